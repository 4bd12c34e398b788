// Tests of the language reference read from zyn(5): every keyword of the
// dispatcher has its entry with syntax, text and an example that uses it,
// every name a script can use is in a list of the page, and the mdoc markup
// reads as the page shows it.
#include "tester/lsp_reference.h"

#include <gtest/gtest.h>

#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/keyword_table.h"
#include "interpreter/text_substitution.h"

namespace {

TEST(lsp_reference, every_keyword_has_its_entry_with_an_example_of_it) {
  for (const keyword_test& test : keyword_tests()) {
    const command_reference* entry = find_command(built_in_reference(), test.keyword);
    // Stops the test at a missing entry, since the lines below read through the pointer.
    ASSERT_NE(entry, nullptr) << test.keyword;
    EXPECT_FALSE(entry->text.empty()) << test.keyword;
    // The first syntax line and the first keyword come from the same head, so one must start with
    // the other once in capitals.
    EXPECT_EQ(upper_case(entry->syntax.front()).substr(0, entry->keywords.front().size()), entry->keywords.front());
    bool uses_one = false;
    // Keywords grouped in one entry share one example, so it need start with only one of them.
    for (const std::string& keyword : entry->keywords) uses_one = uses_one || upper_case(entry->example).rfind(keyword, 0) == 0;
    EXPECT_TRUE(uses_one) << test.keyword << ": " << entry->example;
  }
}

// A word can have several readings at once, and each is looked up in its own list. The checks do
// not stop at a failure, so one run names all the words that are absent.
TEST(lsp_reference, every_name_of_conditions_operands_and_tokens_is_in_its_list) {
  for (const attribute_word& word : attribute_words()) {
    if (word.condition != condition_reading::none) {
      EXPECT_NE(find_name(built_in_reference(), "Operand names", word.word), nullptr) << word.word;
    }
    if (word.token != token_reading::none) {
      EXPECT_NE(find_name(built_in_reference(), "Tokens", word.word), nullptr) << word.word;
    }
    if (word.operand_name) {
      EXPECT_NE(find_name(built_in_reference(), "Named operands", word.word), nullptr) << word.word;
    }
  }
  for (const flag_word& flag : flag_words()) {
    EXPECT_NE(find_name(built_in_reference(), "Flag words", flag.word), nullptr) << flag.word;
  }
  for (const char code : macro_codes()) {
    // The page's escaped backtick is resolved on reading, so the names are looked up with the
    // plain character.
    EXPECT_NE(find_name(built_in_reference(), "Macros", std::string("`") + code), nullptr) << code;
  }
  for (const char code : std::string_view("1234567890!@#$%")) {
    EXPECT_NE(find_name(built_in_reference(), "COLOUR CODES", std::string("`") + code), nullptr) << code;
  }
}

TEST(lsp_reference, mdoc_markup_reads_as_markdown) {
  struct markup_case {
    const char* mdoc;
    const char* markdown;
  };
  // The cases cover closing marks set outside the markup, a span that holds a backtick, flags,
  // joined pieces and a line without macros.
  const markup_case cases[] = {
      {".Ql @GOTO@ @#DONE .", "`@GOTO@ @#DONE`."},
      {".Ar n", "*n*"},
      {".Dq You GAIN 500 Gold Coins! ,", "\"You GAIN 500 Gold Coins!\","},
      {".Ql \\(gan", "`` `n ``"},
      {".Xr zyntest 1 ,", "zyntest(1),"},
      {".Nm zyntest Fl \\-seed", "zyntest --seed"},
      {".Ql @## Ns Ar r ,", "`@##`*r*,"},
      {"plain \\- text", "plain - text"},
  };
  for (const markup_case& c : cases) {
    EXPECT_EQ(markdown_of(c.mdoc), c.markdown) << c.mdoc;
  }
}

// The two heads have no text between them, so they share one entry. "X2" is never written in the
// page and is found only because the range from X1 to X3 is spelt out.
TEST(lsp_reference, entries_of_one_page_group_keywords_and_spell_out_ranges) {
  const language_reference reference = read_reference(
      ".Sh COMMANDS\n.Bl -tag -width Ds\n.It Cm @A@ Ar n\n.It Cm @B@\nBoth take\n.Ar n .\n.El\n"
      ".Ss Names\n.Bl -column x y\n.It Li X1 No to Li X3 Ta three names\n.El\n");
  ASSERT_EQ(reference.commands.size(), 1u);
  EXPECT_EQ(reference.commands[0].keywords, (std::vector<std::string>{"@A@", "@B@"}));
  EXPECT_EQ(reference.commands[0].syntax, (std::vector<std::string>{"@A@ n", "@B@"}));
  // Running text and a macro line are joined by one blank, and the full stop attaches to the
  // operand.
  EXPECT_EQ(reference.commands[0].text, "Both take *n*.");
  const name_reference* names = find_name(reference, "Names", "X2");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->text, "three names");
}

}  // namespace
