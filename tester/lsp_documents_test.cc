// Tests of the open documents: line splitting, changes in both position
// encodings, the code page 437 bytes of the editor's text, and URIs.
#include "tester/lsp_documents.h"

#include <gtest/gtest.h>

namespace {

// Builds documents from literal text, runs the conversions and edits on them and compares the
// outcome with literal bytes. The edits are a table of cases run through one parameterised test:
// the text before is loaded with replace_text, changed with apply_change and joined again for
// comparison. The other tests call the functions directly, with characters of one to four UTF-8
// bytes where the two position encodings differ.
text_document document_of(const std::string& text) {
  text_document document;
  replace_text(document, text);
  return document;
}

// Lines are joined with LF whatever line end the document had, so expected texts are written with
// "\n" alone.
std::string text_of(const text_document& document) {
  std::string text;
  for (std::size_t i = 0; i < document.lines.size(); ++i) text += (i > 0 ? "\n" : "") + document.lines[i];
  return text;
}

TEST(documents, split_lines_at_every_line_end_as_the_script_reader_does) {
  EXPECT_EQ(split_lines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(split_lines("a\r\n"), (std::vector<std::string>{"a", ""}));
  // The first CR stands alone and the second belongs to the CR LF, which makes two line ends and
  // three empty lines.
  EXPECT_EQ(split_lines("\r\r\n"), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(first_line_end("x\ny\r\n"), "\n");
  EXPECT_EQ(first_line_end("no end"), "\r\n");
}

// One edit with the text before and after it. The range is in the units of `encoding`, so the same
// edit has different numbers in UTF-8 and UTF-16.
struct change_case {
  const char* name;
  std::string before;
  text_range range;
  std::string text;
  position_encoding encoding;
  std::string after;
};

// "─" is one character of code page 437 (3 UTF-8 bytes, 1 UTF-16 unit); "😀"
// is none (4 UTF-8 bytes, 2 UTF-16 units).
const change_case change_cases[] = {
    {"insert_in_a_line", "@GOLD@ +5", {{0, 7}, {0, 7}}, "-", position_encoding::utf16, "@GOLD@ -+5"},
    {"replace_across_lines", "one\ntwo\nthree", {{0, 1}, {2, 2}}, "X\nY", position_encoding::utf16, "oX\nYree"},
    {"join_lines", "a\nb", {{0, 1}, {1, 0}}, "", position_encoding::utf16, "ab"},
    {"after_a_box_character_utf16", "\xE2\x94\x80x", {{0, 1}, {0, 2}}, "y", position_encoding::utf16, "\xE2\x94\x80y"},
    {"after_a_box_character_utf8", "\xE2\x94\x80x", {{0, 3}, {0, 4}}, "y", position_encoding::utf8, "\xE2\x94\x80y"},
    {"after_an_emoji_utf16", "\xF0\x9F\x98\x80x", {{0, 2}, {0, 3}}, "y", position_encoding::utf16, "\xF0\x9F\x98\x80y"},
    {"inside_a_surrogate_pair_counts_as_its_start", "\xF0\x9F\x98\x80x", {{0, 1}, {0, 1}}, "y", position_encoding::utf16,
     "y\xF0\x9F\x98\x80x"},
    {"past_the_line_end_is_the_line_end", "ab\ncd", {{0, 99}, {0, 99}}, "!", position_encoding::utf16, "ab!\ncd"},
    {"past_the_last_line_is_the_document_end", "ab", {{7, 0}, {9, 4}}, "!", position_encoding::utf16, "ab!"},
};

class document_change : public testing::TestWithParam<change_case> {};

TEST_P(document_change, applies_as_the_editor_means_it) {
  const change_case& c = GetParam();
  text_document document = document_of(c.before);
  // Loading the text has already raised the revision, so the test compares with the value read
  // here and not with 0.
  const std::uint64_t revision = document.revision;
  ASSERT_TRUE(apply_change(document, c.range, c.text, c.encoding));
  EXPECT_EQ(text_of(document), c.after);
  EXPECT_GT(document.revision, revision);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, document_change, testing::ValuesIn(change_cases),
                         [](const testing::TestParamInfo<change_case>& info) { return info.param.name; });

TEST(documents, a_range_that_ends_before_it_starts_changes_nothing) {
  text_document document = document_of("abc");
  EXPECT_FALSE(apply_change(document, {{0, 2}, {0, 1}}, "x", position_encoding::utf16));
  EXPECT_EQ(text_of(document), "abc");
}

TEST(documents, every_cp437_character_is_one_byte_and_others_are_noted) {
  std::vector<unmapped_character> unmapped;
  // "é" and "─" are code page 437 (0x82, 0xC4); "€" is not.
  EXPECT_EQ(script_bytes("Caf\xC3\xA9 \xE2\x94\x80 \xE2\x82\xAC!", 4, &unmapped), "Caf\x82 \xC4 ?!");
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(unmapped[0].line, 4u);
  // "Caf" fills columns 0 to 2, "é" 3, a space 4, "─" 5 and a space 6, so the unmapped character
  // stands at 7 although its UTF-8 offset is higher.
  EXPECT_EQ(unmapped[0].column, 7u);
  EXPECT_EQ(unmapped[0].text, "\xE2\x82\xAC");
  // The length is given because a NUL would otherwise end the literal.
  EXPECT_EQ(script_bytes(std::string("\t\0x", 3)), std::string("\t\0x", 3));
  EXPECT_EQ(bytes_as_text("Caf\x82 \xC4"), "Caf\xC3\xA9 \xE2\x94\x80");
}

TEST(documents, the_document_bytes_end_lines_with_cr_lf) {
  EXPECT_EQ(document_bytes(document_of("a\nb\n")), "a\r\nb\r\n");
}

TEST(documents, columns_and_characters_convert_both_ways) {
  const std::string line = "a\xE2\x94\x80\xF0\x9F\x98\x80z";  // a ─ 😀 z
  // In UTF-16 the three characters before "z" take 1 + 1 + 2 = 4 units; in UTF-8 they take 1 + 3 +
  // 4 = 8 bytes. Both lead to column 3.
  EXPECT_EQ(column_of(line, 4, position_encoding::utf16), 3u);
  EXPECT_EQ(character_of(line, 3, position_encoding::utf16), 4u);
  EXPECT_EQ(column_of(line, 8, position_encoding::utf8), 3u);
  EXPECT_EQ(character_of(line, 3, position_encoding::utf8), 8u);
  EXPECT_EQ(utf8_offset(line, 2), 4u);
  EXPECT_EQ(character_count(line), 4u);
}

// The accented letter is escaped as its two UTF-8 bytes, and the localhost form loses its host.
TEST(documents, file_uris_and_paths_convert_both_ways) {
  EXPECT_EQ(path_of_uri("file:///home/a%20b/T%C3%A9.zyn"), "/home/a b/T\xC3\xA9.zyn");
  EXPECT_EQ(uri_of_path("/home/a b/T\xC3\xA9.zyn"), "file:///home/a%20b/T%C3%A9.zyn");
  EXPECT_EQ(path_of_uri("file://localhost/x.zyn"), "/x.zyn");
  EXPECT_EQ(path_of_uri("untitled:Untitled-1"), "untitled:Untitled-1");
}

}  // namespace
