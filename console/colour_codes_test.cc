/*
 * Runs each coded text through both walks, the one that reports every code and the one that drops
 * what a writer would not show. The two helpers write down the callbacks in the order they come,
 * so one string comparison checks the order, the borders of the runs and the values together.
 */
#include "console/colour_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The walk of a coded text as its source reads: "[text]" for a run of text,
// "<code=value>" for each code as it stands in the text; and as a writer
// shows it: "[text]" and "{foreground,blink}".
std::string source_walk(const std::string& text, const code_colours& codes) {
  std::string out;
  walk_coded_source(
      text, codes, [&out](std::string_view run) { out += "[" + std::string(run) + "]"; },
      [&out](std::string_view code, int value) { out += "<" + std::string(code) + "=" + std::to_string(value) + ">"; });
  return out;
}

std::string shown_walk(const std::string& text, const code_colours& codes) {
  std::string out;
  // The value arrives here already split: 20 comes as foreground 4 with blink true.
  split_coded_text(
      text, codes, [&out](std::string_view run) { out += "[" + std::string(run) + "]"; },
      [&out](int foreground, bool blink) { out += "{" + std::to_string(foreground) + (blink ? ",b}" : "}"); });
  return out;
}

TEST(colour_codes, the_source_keeps_every_code_a_writer_drops) {
  // In "a`xb``1" the second backtick is the code character of the first, so the "1" after the pair
  // is plain text and sets no colour.
  const struct {
    const char* name;
    std::string text;
    const code_colours* codes;
    const char* source;
    const char* shown;
  } rows[] = {
      {"no code", "plain", &basic_codes, "[plain]", "[plain]"},
      {"two colours", "`4red`0green", &basic_codes, "<`4=4>[red]<`0=10>[green]", "{4}[red]{10}[green]"},
      {"unknown code and a second backtick", "a`xb``1", &basic_codes, "[a]<`x=-1>[b]<``=-1>[1]", "[a][b][1]"},
      {"a lone final backtick", "end`", &basic_codes, "[end]<`=-1>", "[end]"},
      {"blinking codes of script text", "`rR`yY`$Z", &blinking_codes, "<`r=20>[R]<`y=30>[Y]<`$=14>[Z]",
       "{4,b}[R]{14,b}[Y]{14}[Z]"},
      {"blinking codes unknown to the basic table", "`rR", &basic_codes, "<`r=-1>[R]", "[R]"},
      {"codes only", "`1`2", &basic_codes, "<`1=1><`2=2>", "{1}{2}"},
      {"empty", "", &basic_codes, "", ""},
  };
  // The empty text must cause no callback at all, since any call would add a bracket to the
  // result.
  for (const auto& row : rows) {
    EXPECT_EQ(source_walk(row.text, *row.codes), row.source) << row.name;
    EXPECT_EQ(shown_walk(row.text, *row.codes), row.shown) << row.name;
  }
}

}  // namespace
