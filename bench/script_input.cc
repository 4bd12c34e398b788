/*
 * Writes a script as a fixed header, a random body and two fixed final lines. The body loop draws
 * a kind of line by weight and takes it from the tables or builds it with the helpers, all of
 * which draw from one random state, so an added or removed draw changes everything after it.
 * Progress is measured by the line count in `out`, which put_line() raises, so a kind that writes
 * several lines needs no count of its own.
 */
#include "bench/script_input.h"

#include <string>

#include "bench/bench_random.h"
#include "bench/text_pieces.h"

namespace {

constexpr std::string_view header[] = {
    "@;@@NAME@ Benchmark script",
    "@;@@SCRIPTVERSION@ 1.0",
    "@;@@PROGRAM@ WOODSHED",
    "@;@@VERSION@ 1.68",
    "@;@ Made by make_bench_inputs; every jump finds its label a few lines on.",
    "@NOSHOW@",
};
// 6 header lines and the final two make 8; a new header line must raise script_min_lines too.
static_assert(std::size(header) + 2 == script_min_lines);

constexpr std::string_view macros[] = {"`n", "`s", "`o", "`[", "`]", "`<", "`>", "`a", "`w", "`m", "`u"};
constexpr std::string_view tokens[] = {
    "@*@GOLD@*@",  "@*@BANK@*@",      "@*@LEVEL@*@", "@*@GEMS@*@",   "@*@EXPERIENCE@*@", "@*@NAME@*@",
    "@*@CHARM@*@", "@*@CLASS@*@",     "@*@gold@*@",  "@*@ALLGOLD@*@", "@*@WEAPON@*@",    "@*@HITPOINTS@*@",
    "@*@SKILL@*@", "@*@VARIABLE1@*@", "@*@FOO@*@",
};
// Repeats serve as weights: a full stop and no ending at all each come up 3 times in 10.
constexpr std::string_view sentence_ends[] = {".", ".", ".", "!", "?", "", "", "", "...", "!"};

constexpr std::string_view attribute_commands[] = {
    "@GOLD@ +5",      "@GOLD@ -3",           "@gold@ +7",          "@EXPERIENCE@ +LEVEL*2", "@GEMS@ +1",
    "@GEMS@ -1",      "@CHARM@ +1",          "@STRENGTH@ +2",      "@DEFENSE@ -1",          "@HITPOINTS@ -2",
    "@BANK@ +GOLD%50", "@VARIABLE1@ +1",     "@VARIABLE2@ =LEVEL*3", "@KIDS@ +1",           "@FOREST@ -1",
    "@USER1@ +1",     "@EXPERIENCE@ +10",    "@GEMS@ =LEVEL%50",   "@HITMAX@ +1",           "@BANK@ -1",
};

// Conditions whose rest is a command; those with a text rest are made below.
constexpr std::string_view command_conditions[] = {
    "@IF@ LEVEL<>5 @GOLD@ +1", "@IF@ GOLD+BANK>1000 @GEMS@ +1", "@IF@ CHARM<50 @CHARM@ +2",
    "@IF@ GEMS=0 @GEMS@ +3",   "@IFNOT@ MALE @KIDS@ +1",        "@IF@ EXPERIENCE>LEVEL*100 @STRENGTH@ +1",
};
// Each ends in a blank, because condition_line() appends the text directly.
constexpr std::string_view text_conditions[] = {
    "@IF@ GOLD>100 ",  "@IFNOT@ FEMALE ", "@IFNOT@ HORSE ",         "@IF@ FAIRY ",
    "@IF@ LEVEL>2 ",   "@IF@ GOLD<BANK ", "@IF@ GOLD>50 @IF@ GEMS>1 ", "@if@ charm>10 ",
};

// Lines that are rare in a real script; each still takes the real path (a
// pause or a delay returns at once with no input and --no-delay).
constexpr std::string_view rare_commands[] = {
    "@SHOW@",  "@NOSHOW@",  "@MORE@", "@DELAY@",  "@CLEAR@",   "@SPACE@ 5",
    "@HEAL@",  "@HORSE@",   "@SPIRITS@", "@WEAPON@", "@ARMOUR@", "@SEX@",
};

std::string text_line(bench_random& r) {
  if (chance(r, 25)) return "";
  std::string line;
  if (chance(r, 700)) line += colour_code(r);
  // A least length in bytes, codes included; the last piece may run past it. The longest result is
  // about 100 bytes, so even behind a condition it stays well under the 255 that the tests allow.
  const std::uint32_t target = draw_between(r, 10, 78);
  bool first = true;
  while (line.size() < target) {
    if (!first) line += ' ';
    first = false;
    if (chance(r, 90)) line += colour_code(r);
    if (chance(r, 70)) {
      line += pick(r, macros);
    } else if (chance(r, 45)) {
      // Reached only when no macro was drawn, so tokens make up 0.93 * 45, about 42 pieces in
      // 1000.
      line += pick(r, tokens);
    } else {
      line += pick(r, words);
    }
  }
  line += pick(r, sentence_ends);
  if (chance(r, 20)) line += "`l";
  if (chance(r, 30)) line += "   ";
  return line;
}

std::string condition_line(bench_random& r) {
  if (chance(r, 400)) return std::string(pick(r, command_conditions));
  return std::string(pick(r, text_conditions)) + text_line(r);
}

// A line that a jump may pass over: anything but a label or a jump.
std::string passed_line(bench_random& r) {
  return chance(r, 600) ? text_line(r) : std::string(pick(r, attribute_commands));
}

// A jump, 1 to 3 lines passed over, and its label.
void write_jump(bench_output& out, bench_random& r, std::uint64_t label_number) {
  const std::string label = "@#J" + std::to_string(label_number);
  // One jump in four is conditional, one in four is in lower case and half are plain.
  switch (draw(r, 4)) {
    case 0: put_line(out, "@IF@ GOLD>100 @GOTO@ " + label); break;
    case 1: put_line(out, "@goto@ @#j" + std::to_string(label_number)); break;
    default: put_line(out, "@GOTO@ " + label); break;
  }
  const std::uint32_t passed = draw_between(r, 1, 3);
  for (std::uint32_t i = 0; i < passed; ++i) put_line(out, passed_line(r));
  put_line(out, label);
}

}  // namespace

void write_bench_script(bench_output& out, std::uint64_t lines, std::uint64_t seed) {
  if (lines < script_min_lines) lines = script_min_lines;
  bench_random r{seed};
  const std::uint64_t start = out.facts.lines;
  for (std::string_view line : header) put_line(out, line);
  const std::uint64_t body_end = start + lines - 2;
  std::uint64_t label_number = 0;
  while (out.facts.lines < body_end) {
    const std::uint64_t left = body_end - out.facts.lines;
    const std::uint32_t kind = draw(r, 1000);
    // A jump takes up to 5 lines: itself, 3 passed over and the label. With less room the draw
    // falls through to the single label below, so the body cannot overrun.
    if (kind < 40 && left >= 5) {
      write_jump(out, r, ++label_number);
    } else if (kind < 60) {
      // Shares its counter with the jumps, so no number is used twice.
      put_line(out, "@#P" + std::to_string(++label_number));  // a label that no jump names
    } else if (kind < 230) {
      put_line(out, pick(r, attribute_commands));
    } else if (kind < 340) {
      put_line(out, condition_line(r));
    } else if (kind < 390) {
      put_line(out, "@;@ " + std::string(pick(r, words)) + " " + std::string(pick(r, words)));
    } else if (kind < 402) {
      put_line(out, pick(r, rare_commands));
    } else {
      put_line(out, text_line(r));
    }
  }
  put_line(out, script_final_command);
  put_line(out, script_final_text);
}
