// The checker held against the run on generated scripts: labels, jumps,
// draws, questions, prompts, conditions, captures, endings, chains with a
// jump right after them and scripts that chain to themselves. Every claim
// of --check that the run must bear out is checked against what --explore
// covered and what traced runs did:
// - "never reached": no run covers a line of the range;
// - a missing label: no traced run finds that label from that jump;
// - a loop the run can never leave: no traced run that ran the loop's
//   closing jump ended other than at the step bound.
// Any contradiction fails, with the script that shows it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "console/program_end.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "interpreter/trace.h"
#include "tester/check_command.h"
#include "tester/explorer.h"
#include "tester/test_run_start.h"
#include "test_support.h"

namespace {

constexpr int generated_scripts = 120;
constexpr int traced_runs = 8;
constexpr std::uint64_t traced_steps = 3000;

// The lines of a generated script. Pauses are left out: a loop through one
// is a path the explorer cannot bound by its steps without a wait.
std::vector<std::string> generated_script(std::mt19937& random, const std::string& self, bool chained) {
  auto pick = [&](std::initializer_list<const char*> choices) {
    return std::string(*(choices.begin() + std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)));
  };
  auto command = [&]() -> std::string {
    switch (std::uniform_int_distribution<int>(0, 13)(random)) {
      case 0: return "@GOTO@ " + pick({"@#A", "@#B", "@#C", "@#D"});
      case 1: return "@RANDOM@ " + pick({"1", "2", "3", "4"});
      case 2: return "@YESNO@";
      case 3: return "@PROMPT@ " + pick({"AB", "ABC", "B"});
      case 4: return pick({"@END@", "@EXIT@", "@KILL@", "@KILLSAVE@"});
      case 5: return pick({"@MAIL@", "@NEWS@"});
      case 6: return pick({"@MAILEND@", "@NEWSEND@", "@NEWSLINE@"});
      case 7:
      case 11: return "@RUNZYN@ " + pick({"OTHER.ZYN", "OTHER.ZYN", "NONE.ZYN"});
      case 8: return "@RUNZYN@ " + self;
      case 9: return "@GOLD@ +" + pick({"5", "500"});
      default: return "`2text " + pick({"a", "b", "c"});
    }
  };
  std::vector<std::string> lines;
  const int count = std::uniform_int_distribution<int>(chained ? 4 : 8, chained ? 12 : 26)(random);
  for (int i = 0; i < count; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind <= 2) {
      lines.push_back(pick({"@#A", "@#B", "@#C", "@#D", "@##1", "@##2", "@##3", "@##Y", "@##N", "@##A", "@##B"}));
    } else if (kind == 3) {
      lines.push_back(pick({"@IF@ MALE ", "@IF@ FEMALE ", "@IFNOT@ GOLD>1000 ", "@IF@ GOLD>500 "}) + command());
    } else if (!lines.empty() && lines.back().find("@RUNZYN@") != std::string::npos && kind <= 7) {
      // The line after a chain runs as the scripts switch: often a jump, which searches the new script.
      lines.push_back(pick({"@GOTO@ @#A", "@GOTO@ @#B", "@RANDOM@ 2", "@YESNO@", "@END@", "@IF@ MALE @GOTO@ @#C"}));
    } else if (kind == 5) {
      lines.push_back("@;@ " + pick({"a comment", "zyntest: ignore unreachable"}));
    } else {
      lines.push_back(command());
    }
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the runs did: the lines each file ran, and the labels found from each jump.
struct observed {
  std::map<std::string, std::set<std::uint32_t>> covered;  // file base name -> lines
  // (file, jump line) -> (label, the file it was found in)
  std::map<std::pair<std::string, std::uint32_t>, std::set<std::pair<std::string, std::string>>> found;
  std::set<std::pair<std::string, std::uint32_t>> ran_then_ended;  // (file, line) of runs that ended on their own
};

// "FILE:LINE: text": the file's base name, the line and the text; false for another shape.
bool split_trace_line(const std::string& line, std::string& file, std::uint32_t& number, std::string& text) {
  const std::size_t first = line.find(':');
  if (first == std::string::npos) return false;
  const std::size_t second = line.find(':', first + 1);
  if (second == std::string::npos || second + 2 > line.size()) return false;
  try {
    number = static_cast<std::uint32_t>(std::stoul(line.substr(first + 1, second - first - 1)));
  } catch (const std::exception&) {
    return false;
  }
  file = base_name(line.substr(0, first));
  text = line.substr(second + 2);
  return true;
}

// One traced run of the seed with the keys, its trace read into `seen`.
void traced_run(const std::string& dir, std::uint32_t seed, const std::string& keys, observed& seen) {
  record_console(keys);
  console().virtual_clock = true;
  run_state run;
  start_test_run(run, seed, {});
  const std::string trace_path = dir + "/trace.txt";
  bool ended_itself = false;
  {
    run_trace trace;
    trace_to_file(trace, trace_path);
    run_request request = script_request(dir + "/", "T.ZYN");
    request.max_steps = traced_steps;
    request.trace = &trace;
    request.scratch_capture = true;
    request.capture_file = dir + "/capture.log";
    try {
      const run_outcome outcome = run_script(run, request);
      ended_itself = !outcome.step_bound;
    } catch (const program_end&) {
      // The keys ran out at a question: the run says nothing of the loops.
    }
    trace_flush(trace);
  }
  std::istringstream lines(read_file(trace_path));
  std::set<std::pair<std::string, std::uint32_t>> ran;
  for (std::string line; std::getline(lines, line);) {
    std::string file;
    std::uint32_t number = 0;
    std::string text;
    if (!split_trace_line(line, file, number, text)) continue;
    if (text.rfind("  ", 0) != 0) {
      seen.covered[file].insert(number);
      ran.emplace(file, number);
      continue;
    }
    // "  label "X" found at line N[ of FILE]": where the search from the jump
    // ended, in the jump's own file unless another is named.
    const std::size_t quote = text.find("label \"");
    const std::size_t found = text.find("\" found at line ");
    if (quote != std::string::npos && found != std::string::npos) {
      const std::size_t of = text.find(" of ", found);
      const std::string in = of == std::string::npos ? file : base_name(text.substr(of + 4));
      seen.found[{file, number}].emplace(text.substr(quote + 7, found - quote - 7), in);
    }
  }
  if (ended_itself) seen.ran_then_ended.insert(ran.begin(), ran.end());
}

// The lines the exploration covered, from its tracefile.
void explored_lines(const std::string& dir, observed& seen) {
  explore_request request;
  request.script = dir + "/T.ZYN";
  request.seed_given = true;
  request.first_seed = 1;
  request.last_seed = 6;
  request.runs = 400;
  request.max_steps = 2000;
  request.workers = 1;
  request.lcov_file = dir + "/t.info";
  run_explorer(request);
  std::istringstream lines(read_file(dir + "/t.info"));
  std::string file;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SF:", 0) == 0) file = base_name(line.substr(3));
    if (line.rfind("DA:", 0) != 0) continue;
    const std::size_t comma = line.find(',');
    if (std::stoull(line.substr(comma + 1)) > 0) {
      seen.covered[file].insert(static_cast<std::uint32_t>(std::stoul(line.substr(3, comma - 3))));
    }
  }
}

// The quoted texts of a message ("@#A" and "@##Y" ...) and its draws
// ("@##2" or "@##2 to @##4"): the labels it says no line is.
std::set<std::string> claimed_missing(const std::string& message) {
  std::set<std::string> labels;
  const std::size_t is = message.find(" is ");
  const std::size_t colon = message.find(": ", is);
  if (is == std::string::npos || colon == std::string::npos) return labels;
  const std::string list = message.substr(is, colon - is);
  for (std::size_t at = list.find("@##"); at != std::string::npos; at = list.find("@##", at + 3)) {
    std::size_t end = at + 3;
    while (end < list.size() && list[end] != '"' && list[end] != ' ' && list[end] != ',') ++end;
    const std::string label = list.substr(at, end - at);
    labels.insert(label);
    // A range of draws: every draw from this one to the next named.
    if (list.compare(end, 5, " to @") == 0) {
      const int from = std::stoi(label.substr(3));
      const int to = std::stoi(list.substr(end + 7));
      for (int r = from; r <= to; ++r) labels.insert("@##" + std::to_string(r));
    }
  }
  for (std::size_t at = list.find("\"@#"); at != std::string::npos; at = list.find("\"@#", at + 1)) {
    labels.insert(list.substr(at + 1, list.find('"', at + 1) - at - 1));
  }
  return labels;
}

TEST(check_property, no_claim_of_the_checker_contradicts_a_run) {
  std::mt19937 random(20250101);
  int claims = 0;
  for (int n = 0; n < generated_scripts; ++n) {
    const std::string dir = make_temp_dir();
    const std::string main = joined(generated_script(random, "T.ZYN", false));
    const std::string other = joined(generated_script(random, "T.ZYN", true));
    write_file(dir + "/T.ZYN", main);
    write_file(dir + "/OTHER.ZYN", other);
    const check_outcome outcome = check_scripts({{dir + "/T.ZYN"}, colour_when::never, false});
    observed seen;
    explored_lines(dir, seen);
    for (int r = 0; r < traced_runs; ++r) {
      std::string keys;
      for (int k = 0; k < 40; ++k) keys += "YNABC\r"[std::uniform_int_distribution<int>(0, 5)(random)];
      traced_run(dir, static_cast<std::uint32_t>(r + 1), keys, seen);
    }
    const std::string shown = "T.ZYN:\n" + main + "OTHER.ZYN:\n" + other;
    for (const diagnostic& item : outcome.diagnostics) {
      const std::string file = base_name(outcome.shown[item.file]);
      const std::string where = file + ":" + std::to_string(item.line) + ": " + item.message + "\n" + shown;
      if (item.check == "unreachable" && item.message.find("never reached") != std::string::npos) {
        ++claims;
        std::uint32_t last = item.line;
        if (const std::size_t to = item.message.find(" to "); to != std::string::npos) {
          last = static_cast<std::uint32_t>(std::stoul(item.message.substr(to + 4)));
        }
        for (std::uint32_t line = item.line; line <= last; ++line) {
          EXPECT_EQ(seen.covered[file].count(line), 0u) << "line " << line << " ran: " << where;
        }
      } else if (item.check == "missing-label") {
        ++claims;
        // The script searched: the one the message names, or the jump's own.
        std::string searched = file;
        if (const std::size_t of = item.message.find("no line of \""); of != std::string::npos) {
          searched = base_name(item.message.substr(of + 12, item.message.find('"', of + 12) - of - 12));
        }
        for (const std::string& label : claimed_missing(item.message)) {
          const auto& found = seen.found[std::make_pair(file, item.line)];
          EXPECT_EQ(found.count({label, searched}), 0u) << label << " was found: " << where;
        }
      } else if (item.check == "never-ends" && item.level == severity::error) {
        ++claims;
        EXPECT_EQ(seen.ran_then_ended.count(std::make_pair(file, item.line)), 0u) << "a run left the loop: " << where;
      }
    }
  }
  // The scripts are of the kinds that make the claims.
  EXPECT_GT(claims, generated_scripts);
}

}  // namespace
