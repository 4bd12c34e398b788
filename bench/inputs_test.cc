/*
 * Checks the two generated inputs by writing them in memory and reading the text back. The small
 * helpers call the writers without a file, so the whole output stays in `pending`, and dos_lines()
 * cuts it into lines for the tests to examine. The script tests look at the line count, the jumps,
 * the commands that must not occur and the mix of kinds; the colour tests look at exact sizes and
 * the spread of byte values.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/colour_input.h"
#include "bench/script_input.h"

namespace {

// The lines of DOS text, each without its CR LF. `clean` becomes false when a
// line holds a CR, an LF or a byte 26 (which would end the file early), or when
// the text does not end in CR LF.
std::vector<std::string_view> dos_lines(std::string_view text, bool& clean) {
  // The views point into `text`, so the caller's string must outlive them; the tests therefore
  // keep the script in a variable.
  std::vector<std::string_view> lines;
  clean = text.empty() || text.ends_with("\r\n");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // Without a final CR LF the rest becomes the last line, and end + 2 then lies past the text,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // The CR LF pair is already cut off, so a hit is a stray byte: "a\r\r\n" gives the line "a\r".
    if (line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos) clean = false;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// True when the line holds a backtick followed by one of the code characters.
bool has_code(std::string_view line, std::string_view code_characters) {
  // The search goes on at i + 1, so in "``1" the second backtick is still tried. A backtick in
  // last place has no code character and ends the loop.
  for (std::size_t i = line.find('`'); i != std::string_view::npos && i + 1 < line.size(); i = line.find('`', i + 1)) {
    if (code_characters.find(line[i + 1]) != std::string_view::npos) return true;
  }
  return false;
}

std::string script(std::uint64_t lines, std::uint64_t seed = 1) {
  bench_output out;
  write_bench_script(out, lines, seed);
  // This can hold only without a file, since writing a block empties `pending`.
  EXPECT_EQ(out.facts.bytes, out.pending.size());
  return out.pending;
}

std::string colour_file(std::uint64_t bytes, std::uint64_t seed = 1) {
  bench_output out;
  write_bench_colour_file(out, bytes, seed);
  EXPECT_EQ(out.facts.bytes, out.pending.size());
  return out.pending;
}

// The line without the "@IF@"/"@IFNOT@" prefixes and condition words in front
// of it: what the run loop processes when every condition holds.
std::string after_conditions(std::string line) {
  for (;;) {
    const std::string u = upper(line);
    // upper() keeps the length, so a position found in `u` also fits `line`, which is returned in
    // its own case. "@IF@ GOLD>50 @IF@ GEMS>1 old man" loses "@IF@ GOLD>50 " in the first round
    // and "@IF@ GEMS>1 " in the second.
    std::size_t skip = u.starts_with("@IF@ ") ? 5 : u.starts_with("@IFNOT@ ") ? 8 : 0;
    if (skip == 0) return line;
    const std::size_t blank = line.find(' ', skip);
    if (blank == std::string::npos) return "";
    line = line.substr(blank + 1);
  }
}

}  // namespace

TEST(bench_script, has_exactly_the_lines_asked_for_in_dos_form) {
  // The smallest size leaves no line between the header and the final two; one more leaves a
  // single line, too little for a jump.
  for (std::uint64_t lines : {script_min_lines, script_min_lines + 1, std::uint64_t{50}, std::uint64_t{20000}}) {
    SCOPED_TRACE(lines);
    bench_output out;
    write_bench_script(out, lines, 7);
    bool clean = false;
    const auto split = dos_lines(out.pending, clean);
    EXPECT_TRUE(clean);
    EXPECT_EQ(split.size(), lines);
    EXPECT_EQ(out.facts.lines, lines);
    for (std::string_view line : split) EXPECT_LE(line.size(), 255u) << line;
  }
  bool clean = false;
  EXPECT_EQ(dos_lines(script(3), clean).size(), script_min_lines);  // too few lines asked for
}

TEST(bench_inputs, same_seed_same_bytes_other_seed_other_bytes) {
  EXPECT_EQ(script(5000, 3), script(5000, 3));
  EXPECT_NE(script(5000, 3), script(5000, 4));
  EXPECT_EQ(colour_file(200000, 2), colour_file(200000, 2));
  EXPECT_NE(colour_file(200000, 2), colour_file(200000, 3));
}

TEST(bench_script, ends_with_a_value_set_nowhere_else_and_a_text_line) {
  bool clean = false;
  const std::string text = script(20000);
  const auto lines = dos_lines(text, clean);
  // Must stop the test here: with fewer lines, size() - 2 would wrap round to a huge index.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], script_final_command);
  EXPECT_EQ(lines.back(), script_final_text);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    EXPECT_EQ(upper(lines[i]).find("@CHARM@ ="), std::string::npos) << "line " << i + 1 << ": " << lines[i];
  }
}

TEST(bench_script, every_if_line_passes_the_syntax_check) {
  bool clean = false;
  const std::string text = script(20000);
  int checked = 0;
  for (std::string_view line : dos_lines(text, clean)) {
    if (!line.starts_with("@IF@")) continue;
    ++checked;
    // An ASSERT, because line[4] and substr(5) below rely on this length.
    ASSERT_GT(line.size(), 5u) << line;
    EXPECT_EQ(line[4], ' ') << line;
    EXPECT_NE(line.substr(5).find(' '), std::string_view::npos) << line;
  }
  // Keeps the test from passing merely because it met no condition.
  EXPECT_GT(checked, 100);
}

TEST(bench_script, every_jump_finds_its_label_within_four_lines) {
  bool clean = false;
  const std::string text = script(20000);
  const auto lines = dos_lines(text, clean);
  std::set<std::string> labels;
  int jumps = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With the conditions stripped, "@IF@ GOLD>100 @GOTO@ @#J3" counts as a jump too, and upper
    // case lets "@goto@ @#j3" match the label "@#J3".
    const std::string line = upper(after_conditions(std::string(lines[i])));
    if (line.starts_with("@#")) {
      EXPECT_TRUE(labels.insert(line).second) << "label twice: " << line;
    }
    if (!line.starts_with("@GOTO@ ")) continue;
    ++jumps;
    const std::string label = line.substr(7);
    std::size_t found = 0;
    // A jump is followed by at most 3 other lines and then its label, hence i + 4. As j starts at
    // 1 or more, 0 is free to mean "not found".
    for (std::size_t j = i + 1; j < lines.size() && j <= i + 4 && found == 0; ++j) {
      if (upper(lines[j]) == label) found = j;
    }
    EXPECT_NE(found, 0u) << "line " << i + 1 << ": " << lines[i];
  }
  EXPECT_GT(jumps, 200);
}

TEST(bench_script, holds_nothing_that_waits_for_an_answer_or_ends_the_run) {
  bool clean = false;
  const std::string text = script(20000);
  const std::string_view stoppers[] = {"@YESNO@",  "@PROMPT@", "@END@",   "@EXIT@",   "@PRISON@", "@GETROOM@", "@KILL@",
                                       "@KILLSAVE@", "@RUNZYN@", "@RANDOM@", "@MAIL@", "@NEWS@", "@STATS@"};
  for (std::string_view line : dos_lines(text, clean)) {
    const std::string u = upper(line);
    for (std::string_view stopper : stoppers) {
      // Looks at any place in the line, so a command behind a condition is found as well.
      EXPECT_EQ(u.find(stopper), std::string::npos) << line;
    }
  }
}

TEST(bench_script, mixes_every_kind_of_line) {
  bool clean = false;
  const std::string text = script(20000);
  struct kind {
    const char* name;
    std::size_t at_least;  // lines of the 20000
    std::size_t count = 0;
  };
  // A draw in write_bench_script() gives 1.12 lines on average, so 20000 lines take about 17900
  // draws. Comments are 50 in 1000 of them, about 890 lines against the 500 asked for here.
  kind text_lines{"text", 9000}, macros{"text with a macro", 3000}, tokens{"text with a token", 2000},
      colours{"text with a colour code", 6000}, attributes{"attribute command", 2500}, conditions{"condition", 1500},
      labels{"label", 600}, comments{"comment", 500};
  for (std::string_view line : dos_lines(text, clean)) {
    const std::string u = upper(line);
    if (u.starts_with("@IF@ ") || u.starts_with("@IFNOT@ ")) ++conditions.count;
    if (u.starts_with("@#")) ++labels.count;
    if (u.starts_with("@;@")) ++comments.count;
    // A keyword between "@" signs, a blank, then an operator: "@GOLD@ +5", "@BANK@ +GOLD%50".
    const std::size_t keyword_end = u.starts_with('@') ? u.find('@', 1) : std::string::npos;
    // compare() may start right at the end of the line, as for "@SHOW@", and then finds no blank.
    // "@;@ gold" has the blank, but a letter in place of the operator.
    if (keyword_end != std::string::npos && u.compare(keyword_end + 1, 1, " ") == 0 &&
        keyword_end + 2 < u.size() && std::string_view("+-=").find(u[keyword_end + 2]) != std::string_view::npos) {
      ++attributes.count;
    }
    // A line that opens with a token such as "@*@GOLD@*@" is still text, and so is an empty line.
    if (line.starts_with('@') && !line.starts_with("@*@")) continue;
    ++text_lines.count;
    if (has_code(line, "naws[]o<>mu")) ++macros.count;
    if (line.find("@*@") != std::string_view::npos) ++tokens.count;
    if (has_code(line, "1234567890!@#$%")) ++colours.count;
  }
  for (const kind& k : {text_lines, macros, tokens, colours, attributes, conditions, labels, comments}) {
    EXPECT_GE(k.count, k.at_least) << k.name;
  }
}

TEST(bench_colour_file, has_exactly_the_bytes_asked_for) {
  const std::uint64_t final_size = colour_final_text.size() + 2;
  // Sizes around the ends of the filler steps: none, one byte, one and two fillers.
  for (std::uint64_t bytes : {final_size, final_size + 1, final_size + 2, final_size + 3, final_size + 257,
                              final_size + 258, final_size + 514, final_size + 515, final_size + 516,
                              std::uint64_t{100000}, std::uint64_t{1000003}}) {
    // Up to 514 bytes besides the final line are made of fillers alone, 258 as two of 129; from
    // 515 on a random line comes first.
    SCOPED_TRACE(bytes);
    bench_output out;
    write_bench_colour_file(out, bytes, 5);
    EXPECT_EQ(out.pending.size(), bytes);
    bool clean = false;
    const auto lines = dos_lines(out.pending, clean);
    EXPECT_TRUE(clean);
    EXPECT_EQ(out.facts.lines, lines.size());
    ASSERT_FALSE(lines.empty());
    // Only the start is compared, because at final_size + 1 the odd byte is a blank after the
    // text.
    EXPECT_TRUE(lines.back().starts_with(colour_final_text)) << lines.back();
    for (std::string_view line : lines) EXPECT_LE(line.size(), 255u);
  }
  EXPECT_EQ(colour_file(1).size(), final_size);  // too small a size gives the final line alone
}

TEST(bench_colour_file, holds_box_drawing_high_bytes_colour_codes_and_varied_lines) {
  bool clean = false;
  const std::string text = colour_file(1000000);
  std::size_t box = 0, other_high = 0, codes = 0, control = 0, empty = 0, long_lines = 0;
  for (std::string_view line : dos_lines(text, clean)) {
    if (line.empty()) ++empty;
    if (line.size() > 200) ++long_lines;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Where char is signed, byte 176 would read as -80 and be counted as a control byte.
      const auto b = static_cast<unsigned char>(line[i]);
      if (b >= 176 && b <= 223) ++box;
      else if (b >= 128) ++other_high;
      else if (b < 32 || b == 127) ++control;
      // The window of two bytes counts a code once, at its backtick; at the end of the line
      // substr() shortens it to one byte, which is no code.
      if (has_code(line.substr(i, 2), "1234567890!@#$%")) ++codes;
    }
  }
  EXPECT_GT(box, text.size() / 5);
  EXPECT_GT(other_high, text.size() / 50);
  EXPECT_GT(codes, text.size() / 200);
  EXPECT_EQ(control, 0u);
  EXPECT_GT(empty, 100u);
  EXPECT_GT(long_lines, 100u);
}
