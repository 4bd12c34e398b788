// The checks of single lines.
#include "tester/check_lines.h"

#include "console/safe_text.h"
#include "console/strings.h"
#include "console/terminal_mode.h"
#include "interpreter/keyword_table.h"
#include "tester/check_registry.h"
#include "tester/check_text.h"
#include "tester/check_operands.h"
#include "tester/syntax_precheck.h"

namespace {

// Finds what is wrong with one script line and appends a diagnostic for each finding to one shared
// list. check_line sets the order: names in an ignore comment, the pre-check of the first script,
// length, encoding, and last the steps that line_steps splits the line into. Whether the pre-check
// reported anything is passed on to check_step, so that an empty condition is not reported twice.
// A step shown as text gets the unknown-command and text checks, while the keywords of other steps
// go to the operand checks. Offsets in the text count from 0, reported columns from 1.
void add(std::vector<diagnostic>& out, std::uint32_t line, std::size_t column, severity level, std::string message,
         const char* check) {
  out.push_back({0, line, static_cast<std::uint32_t>(column), level, std::move(message), check});
}

// Neither "@" nor a blank counts, which makes the scan in keyword_like stop at the closing sign or
// at the end of the word.
bool keyword_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ';' || c == '#';
}

// The "@WORD@" a text starts with, when it looks like a keyword; empty otherwise.
std::string_view keyword_like(std::string_view text) {
  if (text.size() < 3 || text[0] != '@') return {};
  std::size_t end = 1;
  while (end < text.size() && keyword_character(text[end])) ++end;
  // "@@" leaves end at 1, and a word without a closing sign stops at another character or at the
  // end of the text. For "@GOLT@ 5" end stops at 5 and the first 6 characters are returned.
  if (end == 1 || end >= text.size() || text[end] != '@') return {};
  return text.substr(0, end + 1);
}

void check_unknown_command(std::string_view text, std::uint32_t line, std::size_t column,
                           std::vector<diagnostic>& out) {
  const std::string_view word = keyword_like(text);
  if (word.empty() || text.substr(0, 3) == "@*@") return;
  // Near keywords by the letters between their "@" signs.
  auto inner = [](std::string_view keyword) { return keyword.substr(1, keyword.size() - 2); };
  std::vector<std::string_view> keywords;
  for (const keyword_test& test : keyword_tests()) {
    // The size test keeps inner from taking 2 off a shorter keyword, where the unsigned length
    // would wrap round.
    if (test.keyword.size() > 2 && test.keyword.back() == '@') keywords.push_back(inner(test.keyword));
  }
  // Upper-cased so that a lower-case spelling can come near the keywords of the table. The signs
  // that inner took off are put back below for the message.
  std::vector<std::string> near = near_words(upper_case(inner(word)), keywords);
  for (std::string& keyword : near) keyword = "@" + keyword + "@";
  diagnostic item{0, line, static_cast<std::uint32_t>(column), severity::warning,
                  "unknown command " + quoted(word) + ": the line is shown as text" + did_you_mean(near),
                  "unknown-command"};
  // The range includes both ends: a word of 6 characters at column 3 runs from 3 to 8.
  item.range_first = item.column;
  item.range_last = static_cast<std::uint32_t>(column + word.size() - 1);
  out.push_back(std::move(item));
}

void check_precheck(std::string_view text, std::uint32_t line, std::vector<diagnostic>& out) {
  const line_errors errors = precheck_line(text);
  for (int i = 0; i < errors.count; ++i) {
    switch (errors.kinds[static_cast<std::size_t>(i)]) {
      case precheck_error::no_blank_after_command:
        // "@IF@" fills columns 1 to 4 of the line, so the blank belongs in column 5 and the
        // parameters begin in column 6.
        add(out, line, 5, severity::error, "\"@IF@\" must have a blank after it: the run refuses the script",
            "precheck");
        break;
      case precheck_error::no_parameters:
        add(out, line, 5, severity::error, "\"@IF@\" must have parameters: the run refuses the script", "precheck");
        break;
      case precheck_error::one_parameter:
        add(out, line, 6, severity::error,
            "\"@IF@\" requires 2 parameters (a condition, a blank and what runs when it holds): the run refuses the "
            "script",
            "precheck");
        break;
    }
  }
}

// The length of the UTF-8 sequence that starts at the byte; 0 when none does.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 lie past the last Unicode character, so for all of these the length stays 0.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut off by the end of the text counts as none; this test also keeps the loop below
  // inside the text.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

// True when every byte above 127 of the text belongs to a UTF-8 sequence:
// code page 437 art ("─┐" is also a valid pair) seldom is whole UTF-8.
bool all_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string and_more(std::size_t more) {
  return more == 0 ? "" : " (and " + std::to_string(more) + " more on this line)";
}

// The tabs and the UTF-8 sequences of the line: one diagnostic for each kind,
// at the first of them, with how many more the line holds.
void check_encoding(std::string_view text, std::uint32_t line, std::vector<diagnostic>& out) {
  // Decided for the whole line: one byte above 127 outside a sequence makes the line count as code
  // page 437 art, and then no sequence in it is reported. Tabs are counted either way.
  const bool utf8 = all_utf8(text);
  std::size_t tabs = 0;
  std::size_t first_tab = 0;
  std::size_t sequences = 0;
  std::size_t first_sequence = 0;
  std::size_t first_length = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\t') {
      // The old count is compared, so only the first tab sets the position.
      if (tabs++ == 0) first_tab = at;
      continue;
    }
    if (const std::size_t length = utf8 ? utf8_sequence(text, at) : 0; length > 0) {
      if (sequences++ == 0) {
        first_sequence = at;
        first_length = length;
      }
      // The loop's own ++at adds the last step, so a sequence of 3 bytes moves on by 3 and its
      // continuation bytes are not looked at again.
      at += length - 1;
    }
  }
  if (tabs > 0) {
    add(out, line, first_tab + 1, severity::warning,
        "a tab character: the game shows code page 437 and draws it as " + quoted("\t") + and_more(tabs - 1),
        "encoding");
  }
  if (sequences > 0) {
    // The character as the author typed it, where the terminal shows it as such.
    const std::string_view character = text.substr(first_sequence, first_length);
    // The raw bytes go into the message only if the terminal would show the whole sequence as one
    // character; otherwise quoted() writes them.
    const bool shown = locale_is_utf8() && shown_utf8_length(text, first_sequence) == first_length;
    diagnostic item{0, line, static_cast<std::uint32_t>(first_sequence + 1), severity::warning,
                    "UTF-8 " + (shown ? "\"" + std::string(character) + "\"" : quoted(character)) +
                        ": the game shows code page 437, so it appears as " + quoted(character) +
                        and_more(sequences - 1),
                    "encoding"};
    item.range_first = item.column;
    // A sequence of 3 bytes at offset 4 gives columns 5 to 7.
    item.range_last = static_cast<std::uint32_t>(first_sequence + first_length);
    out.push_back(std::move(item));
  }
}

// The keyword checks of one step.
void check_step(const script_step& step, std::string_view line_text, bool precheck_reported,
                std::vector<diagnostic>& out) {
  // substr throws when the start lies past the end, so the start is held to the size of the line
  // and such a step gets an empty text.
  const std::string_view text = line_text.substr(std::min<std::size_t>(step.column - 1, line_text.size()));
  if ((step.effects & effect_text) != 0) {
    check_unknown_command(text, step.line, step.column, out);
    check_text(text, step.line, step.column, out);
    return;
  }
  // Must stay alive through the loop, since each `working` is a view into it.
  const std::string upper = upper_case(text);
  for (const keyword_match& match : matching_keywords(upper)) {
    const std::string_view working = std::string_view(upper).substr(match.offset);
    // A keyword at offset 4 of a step in column 3 stands in column 7.
    const keyword_place place{step.line, static_cast<std::uint32_t>(step.column + match.offset)};
    switch (match.test->operand) {
      case operand_kind::condition:
        // The pre-check reports on an "@IF@" at the start of the line, so only a condition there
        // can have been reported already.
        check_condition(working, *match.test, place, precheck_reported && step.column == 1 && match.offset == 0, out);
        break;
      case operand_kind::change: check_change_operand(working, *match.test, place, out); break;
      case operand_kind::number: check_numeric_operand(working, *match.test, place, out); break;
      default: break;
    }
  }
}

// The names of an ignore comment that are no check.
void check_ignore_comment(std::string_view text, std::uint32_t line, std::vector<diagnostic>& out) {
  const std::vector<ignored_check> names = ignored_checks(text);
  if (names.empty()) return;
  std::vector<std::string_view> checks;
  for (const check_entry& entry : check_registry()) checks.push_back(entry.name);
  for (const ignored_check& name : names) {
    if (find_check(name.name) != nullptr) continue;
    diagnostic item{0, line, name.column, severity::warning,
                    quoted(name.name) + " is not the name of a check, so it silences nothing" +
                        did_you_mean(near_words(name.name, checks)),
                    "unknown-check"};
    // A name holds at least one character, so the last column is not before the first.
    item.range_first = name.column;
    item.range_last = static_cast<std::uint32_t>(name.column + name.name.size() - 1);
    out.push_back(std::move(item));
  }
}

}  // namespace

void check_line(const checked_line& line, std::vector<script_step>& steps, std::vector<diagnostic>& out) {
  check_ignore_comment(line.text, line.number, out);
  bool precheck_reported = false;
  if (line.first_script) {
    // The list may already hold findings of other checks, so growth, not emptiness, shows that the
    // pre-check reported.
    const std::size_t before = out.size();
    check_precheck(line.text, line.number, out);
    precheck_reported = out.size() > before;
  }
  // The length in the file is needed here, because the text is already cut to what the run reads.
  if (line.length > max_text) {
    // Points at the first character the run skips. A line of 300 characters is reported with its
    // length, one that reaches the reader's limit of 65536 as more than 65535.
    add(out, line.number, max_text + 1, severity::warning,
        "line of " + std::string(line.length >= check_line_limit ? "more than " : "") +
            std::to_string(line.length >= check_line_limit ? check_line_limit - 1 : line.length) +
            " characters: the run reads its first 255 and skips the rest",
        "line-length");
  }
  check_encoding(line.text, line.number, out);
  line_steps(line.text, line.number, steps);
  for (const script_step& step : steps) check_step(step, line.text, precheck_reported, out);
}

std::vector<ignored_check> ignored_checks(std::string_view line) {
  constexpr std::string_view marker = "zyntest: ignore";
  std::vector<ignored_check> names;
  // The comment must start in column 1; blanks before the marker are skipped, and the marker is
  // matched with its case.
  if (line.substr(0, 3) != "@;@") return names;
  std::size_t at = 3;
  while (at < line.size() && line[at] == ' ') ++at;
  if (line.substr(at, marker.size()) != marker) return names;
  at += marker.size();
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    // find returns npos for the last name, and min turns that into the end of the line. In "@;@
    // zyntest: ignore encoding" the name runs from offset 20 to end 28 and is stored with column
    // 21.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    names.push_back({std::string(line.substr(at, end - at)), static_cast<std::uint32_t>(at + 1)});
    at = end;
  }
  return names;
}
