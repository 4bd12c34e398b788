// The command dispatcher: one handler for each row of the keyword table, in
// the table's order, generated from the table itself.
#include "interpreter/dispatcher.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/strings.h"
#include "interpreter/capture.h"
#include "interpreter/char_groups.h"
#include "interpreter/flow_commands.h"
#include "interpreter/line_rules.h"
#include "interpreter/player_events.h"
#include "interpreter/stat_change.h"
#include "interpreter/working_text.h"

namespace {

using command_handler = void (*)(command_call&);

// The handler of each keyword test, in the order of keyword_table.
constexpr command_handler handlers[] = {
#define ZYN_KEYWORD_HANDLER(number, id, text, operand, flow, capture, handler) handler,
    ZYN_KEYWORDS(ZYN_KEYWORD_HANDLER)
#undef ZYN_KEYWORD_HANDLER
};
static_assert(std::size(handlers) == std::size(keyword_table));

constexpr std::size_t test_count = std::size(keyword_table);

constexpr bool every_keyword_starts_with_at() {
  for (const keyword_test& test : keyword_table) {
    if (test.keyword.size() < 2 || test.keyword[0] != '@') return false;
  }
  return true;
}
static_assert(every_keyword_starts_with_at(), "the dispatcher passes over lines that do not start with \"@\"");

// The keyword tests grouped by the character after the "@". Only a test of
// the working text's second character can match it.
constexpr char_groups<test_count> groups =
    make_char_groups<test_count>([](std::size_t i) { return int{static_cast<unsigned char>(keyword_table[i].keyword[1])}; });

// Every keyword as words for the test of a working text's head.
constexpr std::array<keyword_words, test_count> make_keyword_words() {
  std::array<keyword_words, test_count> all{};
  for (std::size_t i = 0; i < test_count; ++i) all[i] = words_of(keyword_table[i].keyword);
  return all;
}
constexpr std::array<keyword_words, test_count> test_words = make_keyword_words();

constexpr bool every_keyword_fits_a_head() {
  for (const keyword_test& test : keyword_table) {
    if (test.keyword.size() > 16) return false;
  }
  return true;
}
static_assert(every_keyword_fits_a_head(), "a keyword is tested in the first 16 bytes of the working text");

// No keyword starts with another: a text that starts with one keyword can
// start with no other, and so once a test matched, the later tests can match
// only if its handler changed the text's head.
constexpr bool no_keyword_starts_with_another() {
  for (std::size_t i = 0; i < test_count; ++i) {
    for (std::size_t j = 0; j < test_count; ++j) {
      const std::string_view a = keyword_table[i].keyword;
      const std::string_view b = keyword_table[j].keyword;
      if (i != j && a.size() <= b.size() && b.substr(0, a.size()) == a) return false;
    }
  }
  return true;
}
static_assert(no_keyword_starts_with_another(), "the dispatcher ends the tests when a handler leaves its keyword in place");

// True when the keyword of the test `id` is the only one whose second
// character is its own: a line with that second character can match no
// other test.
constexpr bool alone_in_its_group(keyword_id id) {
  const char second = keyword_table[static_cast<std::size_t>(id)].keyword[1];
  std::size_t count = 0;
  for (const keyword_test& test : keyword_table) count += test.keyword[1] == second ? 1 : 0;
  return count == 1;
}
static_assert(keyword_table[static_cast<std::size_t>(keyword_id::comment)].keyword == "@;@" &&
                  alone_in_its_group(keyword_id::comment),
              "a plain comment line is passed over before the tests");
static_assert(keyword_table[static_cast<std::size_t>(keyword_id::label)].keyword == "@#" &&
                  alone_in_its_group(keyword_id::label),
              "a label line is passed over before the tests");

// True, for a line that starts with "@", when it is a label line or a
// comment that is no header line ("@;@" and then no "@"): each can match only
// the label or the comment test, which marks it handled and changes nothing
// else.
bool only_marked(std::string_view line) {
  if (line.size() < 2) return false;
  if (line[1] == '#') return true;
  return line.size() >= 3 && line[1] == ';' && line[2] == '@' && (line.size() == 3 || line[3] != '@');
}

// The first test from number `from` on (counted from 0) that can match the
// working text; test_count when none can.
std::size_t next_candidate(const std::string& working, std::size_t from) {
  if (working.size() < 2 || working[0] != '@') return test_count;
  std::size_t i = groups.first[static_cast<unsigned char>(working[1])];
  while (i < from) i = groups.next[i];
  return i;
}

}  // namespace

void dispatch_command(run_loop_state& loop) {
  // Every keyword starts with "@", and upper-casing keeps it: a line that does
  // not start with one holds no command.
  const std::string_view line = loop.current_line;
  if (line.empty() || line[0] != '@') return;
  if (only_marked(line)) {
    loop.line_handled = true;
    return;
  }
  std::string& working = loop.working;
  text_head head = make_working_text(loop.current_line, working);
  // Every test is made in order, whether an earlier one matched or not: a
  // condition leaves its condition text for the later tests. The tests that
  // cannot match the working text as it is are passed over: while no handler
  // has run, the next one is the next of the same group; after a handler
  // the text may have changed, and so its head and its group.
  std::size_t i = next_candidate(working, 0);
  while (i < test_count) {
    if (!head_starts_with(head, test_words[i])) {
      i = groups.next[i];
      continue;
    }
    command_call call{loop, working, keyword_table[i]};
    handlers[i](call);
    // A text that no longer starts with "@", or still starts with this
    // test's keyword, matches no later test.
    if (working.size() < 2 || working[0] != '@') return;
    head = working_head(working);
    if (head_starts_with(head, test_words[i])) return;
    i = next_candidate(working, i + 1);
  }
}

void run_keyword(run_loop_state& loop, keyword_id id) {
  std::string working = cut_text(upper_case(loop.current_line));
  command_call call{loop, working, keyword_of(id)};
  handlers[static_cast<std::size_t>(id)](call);
}
