// The keywords of the ZYN language, in the order in which the dispatcher tests
// them, with what each takes after it and how it moves the run. The
// dispatcher and the checker both expand this one table.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// What follows a keyword. The operand starts after the keyword and one
// separator character (normally a blank) and runs to the end of the line.
enum class operand_kind {
  none,       // nothing: text after the keyword is ignored
  condition,  // a condition word, a blank, and the rest of the line
  change,     // an attribute change: an operator and a number or a named term
  number,     // a number (a random range, a count of blanks)
  label,      // the text of a line to jump to
  file_name,  // a script to chain to, in the first script's directory
  choices,    // the letters a prompt accepts; the first is the default
  text,       // comments, header lines and label lines: any text
};

// How a command moves the run on.
enum class flow_kind {
  next,       // on to the next line
  condition,  // the rest of the line runs in the next step when the condition holds
  jump,       // a label search: to the line that equals the target
  chain,      // the next step switches to another script
  ends,       // the run ends after this step (unless a capture is open)
  may_end,    // the run ends unless a fairy rescues the player
};

// What a command does while a mail or news capture is open.
enum class capture_kind {
  acts,        // as always
  suppressed,  // nothing: no pause, no wait, no ending, no death
  captured,    // writes into the capture file instead of the screen
};

// X(number, id, keyword, operand, flow, capture, handler): the dispatcher
// tests every row in this order; test 68 has two keywords.
#define ZYN_KEYWORDS(X)                                                          \
  X(1, if_, "@IF@", condition, condition, acts, command_if)                      \
  X(2, ifnot, "@IFNOT@", condition, condition, acts, command_ifnot)              \
  X(3, forest, "@FOREST@", change, next, acts, command_change)                   \
  X(4, fights, "@FIGHTS@", change, next, acts, command_change)                   \
  X(5, kids, "@KIDS@", change, next, acts, command_change)                       \
  X(6, defense, "@DEFENSE@", change, next, acts, command_change)                 \
  X(7, strength, "@STRENGTH@", change, next, acts, command_change)               \
  X(8, experience, "@EXPERIENCE@", change, next, acts, command_change)           \
  X(9, lays, "@LAYS@", change, next, acts, command_change)                       \
  X(10, skill, "@SKILL@", change, next, acts, command_change)                    \
  X(11, skilluse, "@SKILLUSE@", change, next, acts, command_change)              \
  X(12, hitpoints, "@HITPOINTS@", change, next, acts, command_change)            \
  X(13, hitmax, "@HITMAX@", change, next, acts, command_change)                  \
  X(14, charm, "@CHARM@", change, next, acts, command_change)                    \
  X(15, gold, "@GOLD@", change, next, acts, command_change)                      \
  X(16, bank, "@BANK@", change, next, acts, command_change)                      \
  X(17, gems, "@GEMS@", change, next, acts, command_change)                      \
  X(18, kills, "@KILLS@", change, next, acts, command_change)                    \
  X(19, variable1, "@VARIABLE1@", change, next, acts, command_change)            \
  X(20, variable2, "@VARIABLE2@", change, next, acts, command_change)            \
  X(21, variable3, "@VARIABLE3@", change, next, acts, command_change)            \
  X(22, variable4, "@VARIABLE4@", change, next, acts, command_change)            \
  X(23, variable5, "@VARIABLE5@", change, next, acts, command_change)            \
  X(24, user1, "@USER1@", change, next, acts, command_change)                    \
  X(25, user2, "@USER2@", change, next, acts, command_change)                    \
  X(26, user3, "@USER3@", change, next, acts, command_change)                    \
  X(27, user4, "@USER4@", change, next, acts, command_change)                    \
  X(28, user5, "@USER5@", change, next, acts, command_change)                    \
  X(29, visits, "@VISITS@", change, next, acts, command_change)                  \
  X(30, search, "@SEARCH@", change, next, acts, command_change)                  \
  X(31, drunklevel, "@DRUNKLEVEL@", change, next, acts, command_change)          \
  X(32, forestsearch, "@FORESTSEARCH@", change, next, acts, command_change)      \
  X(33, noshow, "@NOSHOW@", none, next, acts, command_noshow)                    \
  X(34, show, "@SHOW@", none, next, acts, command_show)                          \
  X(35, randomu1, "@RANDOMU1@", number, next, acts, command_randomu1)            \
  X(36, heal, "@HEAL@", none, next, acts, command_heal)                          \
  X(37, fairy, "@FAIRY@", none, next, acts, command_fairy)                       \
  X(38, horse, "@HORSE@", none, next, acts, command_toggle)                      \
  X(39, sex, "@SEX@", none, next, acts, command_toggle)                          \
  X(40, spirits, "@SPIRITS@", none, next, acts, command_toggle)                  \
  X(41, weirdevent, "@WEIRDEVENT@", none, next, acts, command_toggle)            \
  X(42, sethviolet, "@SETHVIOLET@", none, next, acts, command_toggle)            \
  X(43, bardsong, "@BARDSONG@", none, next, acts, command_toggle)                \
  X(44, flirted, "@FLIRTED@", none, next, acts, command_toggle)                  \
  X(45, seenmaster, "@SEENMASTER@", none, next, acts, command_toggle)            \
  X(46, seendragon, "@SEENDRAGON@", none, next, acts, command_toggle)            \
  X(47, comment, "@;@", text, next, acts, command_comment)                       \
  X(48, label, "@#", text, next, acts, command_label)                            \
  X(49, stats, "@STATS@", none, next, acts, command_stats)                       \
  X(50, clear, "@CLEAR@", none, next, captured, command_clear)                   \
  X(51, space, "@SPACE@", number, next, captured, command_space)                 \
  X(52, goto_, "@GOTO@", label, jump, acts, command_goto)                        \
  X(53, mailend, "@MAILEND@", none, next, acts, command_mailend)                 \
  X(54, newsline, "@NEWSLINE@", none, next, acts, command_newsline)              \
  X(55, newsend, "@NEWSEND@", none, next, acts, command_newsend)                 \
  X(56, runzyn, "@RUNZYN@", file_name, chain, acts, command_runzyn)              \
  X(57, more, "@MORE@", none, next, suppressed, command_more)                    \
  X(58, delay, "@DELAY@", none, next, suppressed, command_delay)                 \
  X(59, end, "@END@", none, ends, suppressed, command_end)                       \
  X(60, kill, "@KILL@", none, ends, suppressed, command_kill)                    \
  X(61, killsave, "@KILLSAVE@", none, may_end, suppressed, command_killsave)     \
  X(62, exit, "@EXIT@", none, ends, suppressed, command_exit)                    \
  X(63, prison, "@PRISON@", none, ends, suppressed, command_prison)              \
  X(64, getroom, "@GETROOM@", none, ends, suppressed, command_getroom)           \
  X(65, weapon, "@WEAPON@", none, next, acts, command_weapon)                    \
  X(66, armour, "@ARMOUR@", none, next, acts, command_armour)                    \
  X(67, weaponnum, "@WEAPONNUM@", none, next, acts, command_weapon)              \
  X(68, armornum, "@ARMORNUM@", none, next, acts, command_armour)                \
  X(68, armournum, "@ARMOURNUM@", none, next, acts, command_armour)              \
  X(69, yesno, "@YESNO@", none, jump, acts, command_yesno)                       \
  X(70, mail, "@MAIL@", none, next, acts, command_mail)                          \
  X(71, news, "@NEWS@", none, next, acts, command_news)                          \
  X(72, random, "@RANDOM@", number, jump, acts, command_random)                  \
  X(73, prompt, "@PROMPT@", choices, jump, acts, command_prompt)

enum class keyword_id {
#define ZYN_KEYWORD_ID(number, id, text, operand, flow, capture, handler) id,
  ZYN_KEYWORDS(ZYN_KEYWORD_ID)
#undef ZYN_KEYWORD_ID
};

// One keyword test of the dispatcher.
struct keyword_test {
  int number;                    // 1 to 73, the place in the test order
  keyword_id id;
  std::string_view keyword;      // upper case, "@" first
  operand_kind operand;
  flow_kind flow;
  capture_kind capture;
  std::size_t operand_position;  // from 1: just after the keyword and its separator
};

inline constexpr keyword_test keyword_table[] = {
#define ZYN_KEYWORD_ROW(number, id, text, operand, flow, capture, handler)                                      \
  {number,           keyword_id::id,           text, operand_kind::operand, flow_kind::flow, capture_kind::capture, \
   std::string_view(text).size() + 2},
    ZYN_KEYWORDS(ZYN_KEYWORD_ROW)
#undef ZYN_KEYWORD_ROW
};

// The keyword tests in their order.
constexpr std::span<const keyword_test> keyword_tests() { return keyword_table; }

// The test of a keyword id.
constexpr const keyword_test& keyword_of(keyword_id id) { return keyword_table[static_cast<std::size_t>(id)]; }
