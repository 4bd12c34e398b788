// The report of an exploration, plain text in a fixed order: coverage,
// endings, changes, screens, problems, each finding with the command that
// replays a run that showed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tester/explore_tally.h"
#include "tester/lcov_writer.h"

// What the report says about the exploration as a whole.
struct explore_facts {
  std::string program = "zyntest";
  std::string script;                  // as typed
  std::vector<std::string> set_lists;  // --set values as given
  std::uint32_t first_seed = 0;
  std::uint32_t last_seed = 0;
  std::uint64_t budget = 0;            // RUNS
  std::uint64_t max_steps = 0;
  std::uint64_t left = 0;              // paths found but not played when the budget ran out
  std::uint64_t merged = 0;            // runs that met a decision in a state another run had been in
  bool tries_left = false;             // settings were still to be tried when the budget ran out
  bool verbose = false;                // list every line, every condition and the screens
};

// Lines without a wait longer than this scroll away unread.
inline constexpr std::uint64_t screen_rows = 23;

// The shell command that replays the run.
std::string replay_command(const explore_facts& facts, const run_ref& run);

// A number with "," between groups of three digits.
std::string grouped(std::int64_t value);

// What the summary counts, and whether every line and every condition
// outcome that any player can have was reached.
struct summary_figures {
  std::uint64_t lines = 0;
  std::uint64_t lines_reached = 0;
  std::uint64_t outcomes = 0;
  std::uint64_t outcomes_taken = 0;
  bool all_reachable = true;  // every line reached, every outcome taken or never possible
};

// The lines of the script that some run reached.
std::size_t lines_reached(const script_lines& script);

// The last line of the stretch of lines that no run reached from `line` on (a line no run reached).
std::size_t last_unreached(const script_lines& script, std::size_t line);

summary_figures report_figures(const explore_tally& tally, const std::vector<script_lines>& scripts);

// The summary's lines after its figures: the budget spent, or not every
// line and outcome reached, or every path played; and the runs not followed
// on. A line of a list under the one before it starts with two blanks.
std::vector<std::string> verdict_lines(const explore_facts& facts, const summary_figures& figures);

// "N ONE" or "N MANY", the number grouped; "N run(s)".
std::string count_text(std::uint64_t n, const char* one, const char* many);
std::string runs_text(std::uint64_t runs);

// The number grouped, with "+" in front of one above 0.
std::string signed_text(std::int64_t value);

// The text of a line of the scripts; null when there is none.
const std::string* line_text(const std::vector<script_lines>& scripts, const std::string& file, std::uint32_t line);

// The command and condition word of a condition place as the script has them: "@IF@ GOLD>100".
std::string condition_words(const condition_tally& condition);

// An outcome (1: the rest ran, 0: it was dropped) that no run took: "its
// rest never ran", "its rest always ran"; one that runs took: "its rest
// ran", "its rest was dropped".
const char* outcome_missed_text(std::size_t outcome);
const char* outcome_taken_text(std::size_t outcome);

// The settings tried for an outcome, as a list: "GOLD=99, GOLD=100".
std::string tried_text(const std::vector<std::string>& tried);

// How the report names an ending.
std::string ending_text(const std::pair<ending_kind, std::string>& key, const explore_facts& facts);

// What the lines that a problem lists are: "the lines it kept repeating" or "the jumps that lead back".
const char* problem_lines_heading(const std::string& problem_text);

// A flag's change to yes (1) or to no (0): "no to yes", "yes to no".
const char* flag_change_text(std::size_t now);

// The kinds of player a text line that names the sex or class was never shown to: "a female player, a thief"; empty for none.
std::string players_missing(const variant_tally& variant);

// The whole report.
std::string explore_report(const explore_facts& facts, const explore_tally& tally,
                           const std::vector<script_lines>& scripts);
