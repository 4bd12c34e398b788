// The report of an exploration.
#include "tester/explore_report.h"

#include "console/safe_text.h"
#include "interpreter/run_watch.h"
#include "tester/repeat_command.h"

namespace {

// The text right-aligned in a column of the width.
std::string right(const std::string& text, std::size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string runs_text(std::uint64_t runs) {
  return grouped(static_cast<std::int64_t>(runs)) + (runs == 1 ? " run" : " runs");
}

std::string signed_text(std::int64_t value) {
  std::string text;
  if (value > 0) text.push_back('+');
  text += grouped(value);
  return text;
}

std::string place_text(const script_place& place) {
  const std::string file = terminal_safe(place.file);
  return place.line == 0 ? "the start of " + file : file + ":" + std::to_string(place.line);
}

// A script line's text or a path as the terminal may show it.
std::string shown(const std::string& text) { return terminal_safe(text); }

const std::string* line_text(const std::vector<script_lines>& scripts, const std::string& file, std::uint32_t line) {
  for (const script_lines& script : scripts) {
    if (script.path == file && line < script.texts.size()) return &script.texts[line];
  }
  return nullptr;
}

void coverage_section(std::string& out, const std::vector<script_lines>& scripts) {
  out += "\nCoverage (runs that ran each line)\n";
  for (const script_lines& script : scripts) {
    std::size_t reached = 0;
    for (std::size_t line = 1; line < script.texts.size(); ++line) reached += script.runs[line] > 0 ? 1 : 0;
    out += "  " + shown(script.path) + ": " + std::to_string(reached) + " of " +
           std::to_string(script.texts.size() - 1) + " lines reached\n";
    for (std::size_t line = 1; line < script.texts.size(); ++line) {
      const std::string count = script.runs[line] > 0 ? grouped(static_cast<std::int64_t>(script.runs[line])) : "-";
      out += right(std::to_string(line), 8) + right(count, 10) + "  " + shown(script.texts[line]) + "\n";
    }
    if (reached + 1 == script.texts.size()) continue;
    out += "    Not reached:\n";
    std::size_t line = 1;
    while (line < script.texts.size()) {
      if (script.runs[line] > 0) {
        ++line;
        continue;
      }
      std::size_t last = line;
      while (last + 1 < script.texts.size() && script.runs[last + 1] == 0) ++last;
      out += "      " + (last == line ? "line " + std::to_string(line)
                                      : "lines " + std::to_string(line) + "-" + std::to_string(last)) +
             ":\n";
      for (std::size_t k = line; k <= last; ++k) out += "        " + shown(script.texts[k]) + "\n";
      line = last + 1;
    }
  }
}

std::string ending_text(const std::pair<ending_kind, std::string>& key, const explore_facts& facts) {
  switch (key.first) {
    case ending_kind::end_command: return "ended by a command: " + key.second;
    case ending_kind::end_of_file: return "at the end of the file";
    case ending_kind::label_missing: return "label search found nothing: " + key.second;
    case ending_kind::step_bound:
      return "at the step bound (" + grouped(static_cast<std::int64_t>(facts.max_steps)) + " steps without a wait)";
    case ending_kind::revisited: return "back at a question in a state it was in (the same answer goes round again)";
    case ending_kind::decision_bound: return "at the bound of decisions in one run";
    case ending_kind::runtime_error: return "runtime error: " + key.second;
  }
  return "";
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
    if (!span.changed) continue;
    any = true;
    out += "  " + change_row_name(row) + ": from " + signed_text(span.lowest) + " to " +
           signed_text(span.highest) + "\n";
    out += "    smallest: " + replay_command(facts, span.lowest_run) + "\n";
    out += "    largest:  " + replay_command(facts, span.highest_run) + "\n";
  }
  if (!any) out += "  No run changed an attribute.\n";
}

void screens_section(std::string& out, const explore_facts& facts, const explore_tally& tally) {
  out += "\nScreens (lines written between two waits for a key)\n";
  if (tally.longest.lines == 0) {
    out += "  No run wrote a line.\n";
    return;
  }
  out += "  Longest: " + grouped(static_cast<std::int64_t>(tally.longest.lines)) + " lines, from " +
         place_text(tally.longest.from) + " to " + place_text(tally.longest.to) + "\n";
  out += "    " + replay_command(facts, tally.longest_run) + "\n";
  if (tally.stretches.empty()) {
    out += "  No stretch is longer than " + std::to_string(screen_rows) + " lines.\n";
    return;
  }
  out += "  Longer than " + std::to_string(screen_rows) + " lines (they scroll away unread):\n";
  for (const auto& [key, stretch] : tally.stretches) {
    const script_place from{std::get<0>(key), std::get<1>(key)};
    const script_place to{std::get<2>(key), std::get<3>(key)};
    out += "    " + grouped(static_cast<std::int64_t>(stretch.lines)) + " lines from " + place_text(from) + " to " +
           place_text(to) + " (" + runs_text(stretch.runs) + ")\n";
    out += "      " + replay_command(facts, stretch.example) + "\n";
  }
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
    if (!problem.lines.empty()) {
      out += "    the lines it kept repeating:\n";
      for (const script_place& place : problem.lines) {
        const std::string* text = line_text(scripts, place.file, place.line);
        out += "      " + shown(place.file) + ":" + std::to_string(place.line) + "  " + (text ? shown(*text) : "") +
               "\n";
      }
    }
    out += "    " + replay_command(facts, problem.example) + "\n";
  }
}

}  // namespace

std::string grouped(std::int64_t value) {
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  if (negative) out.push_back('-');
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

std::string replay_command(const explore_facts& facts, const run_ref& run) {
  return repeat_command(facts.program, run.seed, facts.set_lists, run.replay, facts.script);
}

std::string explore_report(const explore_facts& facts, const explore_tally& tally,
                           const std::vector<script_lines>& scripts) {
  std::string out = "Exploration of " + shown(facts.script) + ": " + runs_text(tally.runs) + " played, seed" +
                    (facts.first_seed == facts.last_seed
                         ? " " + std::to_string(facts.first_seed)
                         : "s " + std::to_string(facts.first_seed) + "-" + std::to_string(facts.last_seed)) +
                    "\n";
  if (facts.left == 0) {
    out += "  Every path was played";
  } else {
    out += "  The budget of " + runs_text(facts.budget) + " was spent; " + grouped(static_cast<std::int64_t>(facts.left)) +
           " paths were left unplayed";
  }
  out += facts.merged == 0 ? ".\n"
                           : "; " + runs_text(facts.merged) +
                                 " met a question in a state that another run had been in, and were not followed further.\n";
  coverage_section(out, scripts);
  endings_section(out, facts, tally);
  changes_section(out, facts, tally);
  screens_section(out, facts, tally);
  problems_section(out, facts, tally, scripts);
  return out;
}
