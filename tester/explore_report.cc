// The report of an exploration.
#include "tester/explore_report.h"

#include <algorithm>

#include "console/safe_text.h"
#include "interpreter/line_rules.h"
#include "interpreter/run_loop.h"
#include "interpreter/run_watch.h"
#include "tester/repeat_command.h"

namespace {

// The summary's lines are at most this wide.
constexpr std::size_t summary_width = 80;

// The text right-aligned in a column of the width.
std::string right(const std::string& text, std::size_t width) {
  // A text wider than the column comes back whole; without the test the unsigned subtraction would
  // wrap to a huge count of blanks.
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string place_text(const script_place& place) {
  return place.line == 0 ? "the start of " + place.file : place.file + ":" + std::to_string(place.line);
}

// A text from a script or a path as the report shows it: no byte of it reaches the terminal as a control code.
std::string shown(const std::string& text) { return terminal_safe(text); }

// The command and condition word of a condition place: "@IF@ GOLD>100".
std::string condition_shown(const condition_tally& condition) { return shown(condition_words(condition)); }

// The first line of the report, the script's name shortened from its start when the line would be too wide.
std::string first_line(const explore_facts& facts, const explore_tally& tally) {
  const std::string rest = ": " + runs_text(tally.runs) + " played, seed" +
                           (facts.first_seed == facts.last_seed
                                ? " " + std::to_string(facts.first_seed)
                                : "s " + std::to_string(facts.first_seed) + "-" + std::to_string(facts.last_seed));
  const std::string head = "Exploration of ";
  std::string name = shown(facts.script);
  // The name gets what the rest of the line leaves of the 80 columns, but at least 20, so with a
  // very long rest the line may still pass 80. With 15 bytes of head and 25 of rest the room is
  // 40, and a name of 50 bytes becomes "..." and its last 37.
  const std::size_t room = summary_width - std::min(summary_width - 20, head.size() + rest.size());
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  return head + name + rest + "\n";
}

void summary_section(std::string& out, const explore_facts& facts, const explore_tally& tally,
                     const summary_figures& f) {
  out += first_line(facts, tally);
  out += "  Lines reached:      " + grouped(static_cast<std::int64_t>(f.lines_reached)) + " of " +
         grouped(static_cast<std::int64_t>(f.lines)) + "\n";
  out += "  Condition outcomes: " + grouped(static_cast<std::int64_t>(f.outcomes_taken)) + " of " +
         grouped(static_cast<std::int64_t>(f.outcomes)) + "\n";
  out += "  Problems found:     " +
         (tally.problems.empty() ? std::string("none") : grouped(static_cast<std::int64_t>(tally.problems.size()))) +
         "\n";
  // A verdict line that belongs under the one before it brings two blanks of its own, so it ends
  // up indented one step further.
  for (const std::string& line : verdict_lines(facts, f)) out += "  " + line + "\n";
}

void problems_section(std::string& out, const explore_facts& facts, const explore_tally& tally,
                      const std::vector<script_lines>& scripts) {
  out += "\nProblems\n";
  if (tally.problems.empty()) {
    out += "  No problem found.\n";
    return;
  }
  for (const auto& [key, problem] : tally.problems) {
    out += "  " + shown(std::get<0>(key)) + ":" + std::to_string(std::get<1>(key)) + ": " + shown(std::get<2>(key)) +
           " (" + runs_text(problem.runs) + ")\n";
    if (!problem.detail.empty()) out += "    " + shown(problem.detail) + "\n";
    if (!problem.lines.empty()) {
      out += "    " + std::string(problem_lines_heading(std::get<2>(key))) + ":\n";
      for (const script_place& place : problem.lines) {
        // The text is null for a file that is not among the scripts or a line past its end; the
        // place is then listed without a text.
        const std::string* text = line_text(scripts, place.file, place.line);
        out += "      " + shown(place.file) + ":" + std::to_string(place.line) + "  " + (text ? shown(*text) : "") +
               "\n";
      }
    }
    out += "    " + replay_command(facts, problem.example) + "\n";
  }
}

void not_reached_section(std::string& out, const explore_tally& tally, const std::vector<script_lines>& scripts) {
  // The findings are gathered apart from the report, so that the heading is written only when
  // there is something under it.
  std::string section;
  for (const script_lines& script : scripts) {
    // Lines count from 1, and `runs` is read with the same index as `texts`, so it must be at
    // least as long.
    std::size_t line = 1;
    while (line < script.texts.size()) {
      if (script.runs[line] > 0) {
        ++line;
        continue;
      }
      const std::size_t last = last_unreached(script, line);
      section += "  " + shown(script.path) + ": " +
                 (last == line ? "line " + std::to_string(line)
                               : "lines " + std::to_string(line) + "-" + std::to_string(last)) +
                 "\n";
      for (std::size_t k = line; k <= last; ++k) section += "        " + shown(script.texts[k]) + "\n";
      line = last + 1;
    }
  }
  for (const auto& [key, condition] : tally.conditions) {
    // Outcome 1 (the rest ran) is listed before outcome 0 (it was dropped); the same indices
    // select the counts, the reasons and the settings tried.
    for (std::size_t outcome : {std::size_t{1}, std::size_t{0}}) {
      if (condition.taken[outcome] > 0) continue;
      section += "  " + shown(std::get<0>(key)) + ":" + std::to_string(std::get<1>(key)) + ": " +
                 condition_shown(condition) + ": " + outcome_missed_text(outcome) + ": " + condition.why[outcome] + "\n";
      if (!condition.tried[outcome].empty()) section += "      tried " + shown(tried_text(condition.tried[outcome])) + "\n";
    }
  }
  if (!section.empty()) out += "\nNot reached\n" + section;
}

// The condition outcomes that only runs with player settings took, each with a run that took it.
void settings_section(std::string& out, const explore_facts& facts, const explore_tally& tally) {
  std::string section;
  for (const auto& [key, condition] : tally.conditions) {
    for (std::size_t outcome : {std::size_t{1}, std::size_t{0}}) {
      const run_ref& run = condition.example[outcome].run;
      // The example's settings decide whether the outcome is listed. So "only with settings" holds
      // as far as the tally keeps a run without settings as the example whenever one took the
      // outcome, a choice that `preferred` makes in take_findings.
      if (condition.taken[outcome] == 0 || run.settings.empty()) continue;
      section += "  " + shown(std::get<0>(key)) + ":" + std::to_string(std::get<1>(key)) + ": " +
                 condition_shown(condition) + ": " + outcome_taken_text(outcome) +
                 " with --set " + shown(run.settings) + "\n    " + replay_command(facts, run) + "\n";
    }
  }
  if (!section.empty()) out += "\nReached with player settings\n" + section;
}

void endings_section(std::string& out, const explore_facts& facts, const explore_tally& tally) {
  out += "\nEndings\n";
  for (const auto& [key, ending] : tally.endings) {
    out += right(grouped(static_cast<std::int64_t>(ending.runs)), 10) + "  " + shown(ending_text(key, facts)) + "\n";
  }
}

void changes_section(std::string& out, const explore_facts& facts, const explore_tally& tally) {
  out += "\nChanges (final change of each attribute over all runs)\n";
  bool any = false;
  for (const auto& [row, span] : tally.changes) {
    // A row that no run changed is left out; without a changed row or flag the section says so in
    // one line at its end.
    if (!span.changed) continue;
    any = true;
    out += "  " + shown(change_row_name(tally, row)) + ": from " + signed_text(span.lowest) + " to " +
           signed_text(span.highest) +
           (span.out_of_range ? " (some runs leave the field's range: see Problems)" : "") + "\n";
    // The two ends of the span can come from different runs, so each has its own command.
    out += "    smallest: " + replay_command(facts, span.lowest_run) + "\n";
    out += "    largest:  " + replay_command(facts, span.highest_run) + "\n";
  }
  for (const auto& [word, flag] : tally.flag_changes) {
    // The index is the flag's value after the run: 1 for a change from no to yes, 0 for the
    // opposite. Different runs may change one flag both ways, which gives two entries.
    for (std::size_t now : {std::size_t{1}, std::size_t{0}}) {
      if (flag.runs[now] == 0) continue;
      any = true;
      out += "  " + word + ": from " + flag_change_text(now) + " (" + runs_text(flag.runs[now]) +
             ")\n    " + replay_command(facts, flag.example[now]) + "\n";
    }
  }
  if (!any) out += "  No run changed an attribute.\n";
}

// The full listing: every line with its runs, and each condition's outcomes under its line.
void coverage_section(std::string& out, const explore_tally& tally, const std::vector<script_lines>& scripts) {
  out += "\nCoverage (runs that ran each line; under a condition, the runs of its outcomes)\n";
  for (const script_lines& script : scripts) {
    out += "  " + shown(script.path) + ": " + std::to_string(lines_reached(script)) + " of " +
           count_text(script.texts.size() - 1, "line", "lines") + " reached\n";
    // The conditions are ordered by path first and then by line, so this finds the script's first
    // one. The iterator then only moves forward beside the lines, and no search is needed for each
    // line.
    auto condition = tally.conditions.lower_bound({script.path, 0, 0});
    for (std::size_t line = 1; line < script.texts.size(); ++line) {
      const std::string count = script.runs[line] > 0 ? grouped(static_cast<std::int64_t>(script.runs[line])) : "-";
      out += right(std::to_string(line), 8) + right(count, 10) + "  " + shown(script.texts[line]) + "\n";
      // Several conditions on one line are all written under it, and the iterator then rests on
      // the next one until its line comes. The test of the path stops it at the conditions of
      // another script.
      for (; condition != tally.conditions.end() && std::get<0>(condition->first) == script.path &&
             std::get<1>(condition->first) <= line;
           ++condition) {
        const condition_tally& c = condition->second;
        // The 20 blanks match the 8 columns of the line number, the 10 of the count and the 2
        // blanks after them, so the condition starts under the script's text.
        out += std::string(20, ' ') + condition_shown(c) + ": reached in " + runs_text(c.runs) + "; the rest ran in " +
               grouped(static_cast<std::int64_t>(c.taken[1])) + ", was dropped in " +
               grouped(static_cast<std::int64_t>(c.taken[0])) + "\n";
      }
    }
  }
}

void screens_section(std::string& out, const explore_facts& facts, const explore_tally& tally) {
  out += "\nScreens (lines written between two waits for a key)\n";
  // With no line written there is no stretch whose places and run could be named, so the section
  // ends here.
  if (tally.longest.lines == 0) {
    out += "  No run wrote a line.\n";
    return;
  }
  out += "  Longest: " + count_text(tally.longest.lines, "line", "lines") + ", from " + shown(place_text(tally.longest.from)) +
         " to " + shown(place_text(tally.longest.to)) + "\n";
  out += "    " + replay_command(facts, tally.longest_run) + "\n";
}

// The text lines that depend on the player and were not shown for every kind of player.
void players_section(std::string& out, const explore_tally& tally) {
  std::string section;
  for (const auto& [key, variant] : tally.variants) {
    // An empty answer means that each kind of player the line depends on has seen it, so it needs
    // no entry.
    const std::string missing = players_missing(variant);
    if (!missing.empty()) {
      section += "  " + shown(std::get<0>(key)) + ":" + std::to_string(std::get<1>(key)) + ": never shown to " +
                 missing + "\n";
    }
  }
  if (!section.empty()) out += "\nPlayers (text lines that name the sex or class)\n" + section;
}

}  // namespace

std::string count_text(std::uint64_t n, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 gives "0 runs".
  return grouped(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

std::string runs_text(std::uint64_t runs) { return count_text(runs, "run", "runs"); }

std::string signed_text(std::int64_t value) {
  std::string text;
  // Zero has no sign and a negative number gets its "-" from grouped: 1500 gives "+1,500", -1500
  // gives "-1,500".
  if (value > 0) text.push_back('+');
  text += grouped(value);
  return text;
}

const std::string* line_text(const std::vector<script_lines>& scripts, const std::string& file, std::uint32_t line) {
  for (const script_lines& script : scripts) {
    // The pointer leads into `scripts` itself, so it holds only while that vector and its texts
    // stay unchanged.
    if (script.path == file && line < script.texts.size()) return &script.texts[line];
  }
  return nullptr;
}

std::size_t lines_reached(const script_lines& script) {
  std::size_t reached = 0;
  // Starts at 1 because slot 0 is no line; report_figures leaves the same slot out of its total,
  // so that the two figures can be compared.
  for (std::size_t line = 1; line < script.texts.size(); ++line) reached += script.runs[line] > 0 ? 1 : 0;
  return reached;
}

std::size_t last_unreached(const script_lines& script, std::size_t line) {
  while (line + 1 < script.texts.size() && script.runs[line + 1] == 0) ++line;
  // The line given is not tested itself, only those after it, so the caller must pass an unreached
  // one; the result is then at least that line, and not_reached_section moves on each time.
  return line;
}

summary_figures report_figures(const explore_tally& tally, const std::vector<script_lines>& scripts) {
  summary_figures f;
  for (const script_lines& script : scripts) {
    // The test keeps a script without texts from wrapping the unsigned subtraction.
    if (script.texts.size() > 1) f.lines += script.texts.size() - 1;
    f.lines_reached += lines_reached(script);
  }
  for (const auto& [key, condition] : tally.conditions) {
    for (std::size_t k = 0; k < 2; ++k) {
      // Each condition counts for two outcomes, whether or not a player could bring both about.
      ++f.outcomes;
      if (condition.taken[k] > 0) {
        ++f.outcomes_taken;
      } else if (!condition.reads.empty()) {
        // An outcome not taken clears the flag only when the condition reads something. A
        // condition with empty `reads` that went one way counts as 1 of 2 outcomes, yet leaves the
        // flag set, so the summary can show fewer outcomes than there are and still say that every
        // path was played.
        f.all_reachable = false;
      }
    }
  }
  // A line not reached clears the flag whatever the reason, unlike an outcome.
  if (f.lines_reached != f.lines) f.all_reachable = false;
  return f;
}

std::string ending_text(const std::pair<ending_kind, std::string>& key, const explore_facts& facts) {
  // Only some kinds use the text in the key: play_path fills it with the end command's reason, the
  // label's place or the error's message. A new kind needs a case here, or it is reported with an
  // empty text.
  switch (key.first) {
    case ending_kind::end_command: return "ended by a command: " + key.second;
    case ending_kind::end_of_file: return "at the end of the file";
    case ending_kind::label_missing: return "label search found nothing: " + key.second;
    case ending_kind::step_bound:
      return "at the step bound (" + grouped(static_cast<std::int64_t>(facts.max_steps)) + " steps without a wait)";
    case ending_kind::total_bound:
      // The same product that play_path sets as the run's bound on all steps; the two must stay
      // alike for the number to be true.
      return "at the step bound (" + grouped(static_cast<std::int64_t>(facts.max_steps * total_step_factor)) +
             " steps in all)";
    case ending_kind::revisited: return "back at a question in a state it was in (the same answer goes round again)";
    case ending_kind::decision_bound: return "at the bound of decisions in one run";
    case ending_kind::answers_misfit: return "stopped: a given answer no longer fitted (the settings changed the way)";
    case ending_kind::runtime_error: return "runtime error: " + key.second;
  }
  return "";
}

std::vector<std::string> verdict_lines(const explore_facts& facts, const summary_figures& f) {
  std::vector<std::string> lines;
  // A spent budget comes first, since paths not yet played may still reach what is missing; the
  // "Not reached" verdict is given only when neither paths nor settings were left over.
  if (facts.left > 0 || facts.tries_left) {
    lines.push_back("The budget of " + runs_text(facts.budget) + " was spent before every path was played:");
    if (facts.left > 0) {
      lines.push_back("  " + count_text(facts.left, "branch was", "branches were") +
                      " found and not played (more may lie beyond).");
    }
    if (facts.tries_left) lines.push_back("  some player settings for condition outcomes were not tried.");
  } else if (!f.all_reachable) {
    lines.push_back("Not every line and condition outcome was reached: see \"Not reached\".");
  } else {
    lines.push_back("Every path was played.");
  }
  // This line is added to whichever verdict was given, even to "Every path was played.".
  if (facts.merged > 0) lines.push_back(runs_text(facts.merged) + " met a question in a state seen before: not followed on.");
  return lines;
}

std::string condition_words(const condition_tally& condition) {
  // The sense picks the command: true for @IF@, false for @IFNOT@.
  return std::string(condition.sense ? "@IF@ " : "@IFNOT@ ") + std::string(condition_word(condition.text));
}

const char* outcome_missed_text(std::size_t outcome) { return outcome == 1 ? "its rest never ran" : "its rest always ran"; }

const char* outcome_taken_text(std::size_t outcome) { return outcome == 1 ? "its rest ran" : "its rest was dropped"; }

std::string tried_text(const std::vector<std::string>& tried) {
  std::string text;
  for (const std::string& setting : tried) text += (text.empty() ? "" : ", ") + setting;
  return text;
}

const char* problem_lines_heading(const std::string& problem_text) {
  // Searching backwards from position 0 tests only the start of the text. The words must match
  // those play_path puts in front of its endless loop problems; if they are changed there alone,
  // those problems get the other heading.
  return problem_text.rfind("possible endless loop", 0) == 0 ? "the lines it kept repeating" : "the jumps that lead back";
}

const char* flag_change_text(std::size_t now) { return now == 1 ? "no to yes" : "yes to no"; }

std::string players_missing(const variant_tally& variant) {
  std::string missing;
  const auto lack = [&](std::uint8_t bit, const char* who) {
    // The kinds not seen are joined with commas in the order of the calls below.
    if ((variant.shown & bit) == 0) missing += (missing.empty() ? "" : ", ") + std::string(who);
  };
  // Only what the line depends on is asked for: a line that varies by sex alone lacks no class.
  // One that varies by both and was shown to a male player, a death knight and a thief gives "a
  // female player, a mystic".
  if ((variant.varies & varies_by_sex) != 0) {
    lack(shown_male, "a male player");
    lack(shown_female, "a female player");
  }
  if ((variant.varies & varies_by_class) != 0) {
    lack(shown_class1, "a death knight");
    lack(shown_class2, "a mystic");
    lack(shown_class3, "a thief");
  }
  return missing;
}

std::string grouped(std::int64_t value) {
  const bool negative = value < 0;
  // The sign is taken off in unsigned arithmetic, because the lowest 64-bit number has no positive
  // counterpart and negating it as a signed value would overflow.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  if (negative) out.push_back('-');
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in front of a digit when the digits from it to the end make whole groups of
    // three: in 1234567 that is before the 2 and the 5, giving 1,234,567. The test of k keeps 123
    // from starting with one.
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string replay_command(const explore_facts& facts, const run_ref& run) {
  std::vector<std::string> set_lists = facts.set_lists;
  // The run's own settings go after the --set values, the order in which run_settings reads them
  // for the run itself.
  if (!run.settings.empty()) set_lists.push_back(run.settings);
  // play_path leaves the run's max_steps at 0 unless a step bound ended the run.
  return repeat_command(facts.program, run.seed, set_lists, run.replay, facts.script, run.max_steps);
}

std::string explore_report(const explore_facts& facts, const explore_tally& tally,
                           const std::vector<script_lines>& scripts) {
  std::string out;
  // The figures are counted once, before any section; each section then appends to the same text,
  // so the order of the calls is the order of the report.
  const summary_figures f = report_figures(tally, scripts);
  summary_section(out, facts, tally, f);
  problems_section(out, facts, tally, scripts);
  not_reached_section(out, tally, scripts);
  settings_section(out, facts, tally);
  endings_section(out, facts, tally);
  changes_section(out, facts, tally);
  if (facts.verbose) {
    coverage_section(out, tally, scripts);
    screens_section(out, facts, tally);
    players_section(out, tally);
  }
  return out;
}
