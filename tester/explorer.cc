// The explorer: the set-up that every run shares, then the waves of runs:
// the decisions' tree, and the tries of player settings for the condition
// outcomes and the players that no run met yet.
#include "tester/explorer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "console/file_snapshot.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/scratch_folder.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "console/worker_pool.h"
#include "tester/explore_pool.h"
#include "tester/explore_progress.h"
#include "tester/explore_report.h"
#include "tester/explore_run.h"
#include "tester/explore_settings.h"
#include "tester/explore_site.h"
#include "tester/explore_tree.h"
#include "tester/start_up.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"

namespace {

// At most this many runs are played between two looks at the tree.
constexpr std::size_t wave_runs = 65536;

// At most this many settings are tried for one outcome of one condition place.
constexpr std::size_t most_tries = 12;

// At most this many starts of runs are kept by the explorer itself.
constexpr std::size_t kept_starts = 256;

// The flag word that makes a player of the kind the bit of shown_for names.
const char* player_word(std::uint8_t bit) {
  switch (bit) {
    case shown_male: return "MALE";
    case shown_female: return "FEMALE";
    case shown_class1: return "FIGHTER";
    case shown_class2: return "MAGIC";
    default: return "THIEF";
  }
}

// The kinds of player a text line that varies should be shown for.
std::uint8_t players_wanted(std::uint8_t varies) {
  std::uint8_t wanted = 0;
  if ((varies & varies_by_sex) != 0) wanted |= shown_male | shown_female;
  if ((varies & varies_by_class) != 0) wanted |= shown_class1 | shown_class2 | shown_class3;
  return wanted;
}

// A path's identity: its seed, its settings and its answers.
std::string path_identity(const explore_path& path) {
  std::string identity = std::to_string(path.seed) + "|" + path.settings + "|";
  for (const std::string& answer : path_answers(path)) identity += answer + ",";
  return identity;
}

// The waves of an exploration and what they share.
struct exploration {
  explore_job job;
  explore_frontier frontier;
  explore_tally tally;
  std::uint64_t played = 0;
  std::map<condition_key, std::array<outcome_search, 2>> searches;  // by the outcome looked for
  std::set<std::string> identities;                                 // of the paths of settings made
  std::set<std::tuple<std::string, std::uint32_t, std::uint8_t>> players_tried;
  std::map<std::pair<std::uint32_t, std::string>, run_state> starts;
  std::map<std::string, std::map<field_id, std::vector<field_driver>>> drivers;  // by script

  // The start of a run of the seed and settings, with the script variables the settings give.
  const run_state& start_of(std::uint32_t seed, const std::string& settings) {
    auto found = starts.find({seed, settings});
    if (found != starts.end()) return found->second;
    if (starts.size() >= kept_starts) starts.clear();
    run_state start = explore_start(job, seed, settings);
    for (const auto& [index, value] : preset_variables(run_settings(job, settings))) start.variables[index] = value;
    return starts.emplace(std::make_pair(seed, settings), std::move(start)).first->second;
  }

  // The fields that each field of the script follows, by its change commands.
  const std::map<field_id, std::vector<field_driver>>& drivers_of(const std::string& file) {
    auto found = drivers.find(file);
    if (found != drivers.end()) return found->second;
    std::vector<std::string> lines;
    text_reader reader;
    if (open_text(reader, file)) {
      while (!text_at_end(reader)) lines.push_back(read_text_line(reader));
      close_text(reader);
    }
    return drivers.emplace(file, driver_fields(lines)).first->second;
  }

  // Queues a path of settings unless one like it was made before.
  bool queue(explore_path path) {
    if (!identities.insert(path_identity(path)).second) return false;
    path.order = frontier.next_order++;
    frontier.pending.push_back(std::move(path));
    return true;
  }

  // The next try of a setting for each condition outcome that no run took.
  void try_conditions() {
    for (const auto& [key, condition] : tally.conditions) {
      if (always_the_same(condition)) continue;
      for (std::size_t wanted = 0; wanted < 2; ++wanted) {
        if (condition.taken[wanted] > 0 || condition.taken[1 - wanted] == 0) continue;
        outcome_search& search = searches[key][wanted];
        if (search.done || !search.pending.empty()) continue;
        if (!search.started) {
          search.wanted = wanted == 1;
          search.from = condition.example[1 - wanted];
          plan_search(search, condition, start_of(search.from.run.seed, search.from.run.settings),
                      drivers_of(std::get<0>(key)));
        }
        const std::vector<std::string> answers = split_replay_list(search.from.run.replay);
        while (const std::optional<std::string> settings = next_try(search, condition, most_tries)) {
          explore_path path = path_with_answers(search.from.run.seed, *settings, answers, search.from.decisions,
                                                std::get<0>(key) + ":" + std::to_string(std::get<1>(key)) +
                                                    " set " + search.tried.back());
          path.probes = true;
          path.probe_file = std::get<0>(key);
          path.probe_line = std::get<1>(key);
          path.probe_depth = std::get<2>(key);
          path.probe_wanted = search.wanted;
          if (queue(std::move(path))) break;
          take_try(search, condition, {});  // that run was played already, and it did not give the outcome
        }
      }
    }
  }

  // A run for each kind of player that a text line that varies was not shown for yet.
  void try_players() {
    for (const auto& [key, variant] : tally.variants) {
      const std::uint8_t missing = players_wanted(variant.varies) & static_cast<std::uint8_t>(~variant.shown);
      for (std::uint8_t bit = shown_male; bit <= shown_class3; bit = static_cast<std::uint8_t>(bit << 1)) {
        if ((missing & bit) == 0 || !players_tried.insert({std::get<0>(key), std::get<1>(key), bit}).second) continue;
        const run_ref& from = variant.example.run;
        const std::string word = player_word(bit);
        const std::vector<std::string> answers = split_replay_list(from.replay);
        queue(path_with_answers(from.seed, with_setting(from.settings, word, "true"), answers, answers.size(),
                                "player " + word));
      }
    }
  }

  // Takes in what the tries of the batch showed at their condition places.
  void take_probes(const std::vector<explore_path>& batch, const std::vector<probe_seen>& probes) {
    for (std::size_t k = 0; k < batch.size(); ++k) {
      const explore_path& path = batch[k];
      if (!path.probes) continue;
      const condition_key key{path.probe_file, path.probe_line, path.probe_depth};
      take_try(searches[key][path.probe_wanted ? 1 : 0], tally.conditions.at(key), probes[k]);
    }
  }

  // True when some try of a setting was cut short by the budget.
  bool tries_left() const {
    for (const auto& [key, pair] : searches) {
      const condition_tally& condition = tally.conditions.at(key);
      for (std::size_t wanted = 0; wanted < 2; ++wanted) {
        if (condition.taken[wanted] == 0 && pair[wanted].started && !pair[wanted].done) return true;
      }
    }
    return false;
  }

  // Why each outcome that no run took was not taken.
  void note_reasons(bool budget_spent) {
    for (auto& [key, condition] : tally.conditions) {
      for (std::size_t wanted = 0; wanted < 2; ++wanted) {
        if (condition.taken[wanted] > 0) continue;
        if (always_the_same(condition)) {
          condition.why[wanted] = constant_reason(condition);
          continue;
        }
        const auto found = searches.find(key);
        const outcome_search* search = found == searches.end() ? nullptr : &found->second[wanted];
        if (search != nullptr) condition.tried[wanted] = search->tried;
        if (search != nullptr && search->done) {
          condition.why[wanted] = "no player setting found";
          if (!search->note.empty()) condition.why[wanted] += " (" + search->note + ")";
        } else {
          condition.why[wanted] = budget_spent ? "budget spent" : "no player setting found";
        }
      }
    }
  }
};

// The problems that only all the runs together show: a question no answer
// leaves (when every path was played), a chain that never runs, a screen
// longer than the terminal.
void add_whole_problems(explore_tally& tally, bool complete) {
  if (complete) {
    for (const auto& [key, question] : tally.questions) {
      if (question.back == 0 || question.unended != question.runs) continue;
      problem_tally& problem = tally.problems[{std::get<0>(key), std::get<1>(key),
                                               "no answer leaves this question: every one leads back to it"}];
      problem.runs = question.runs;
      problem.example = question.example;
      problem.lines = question.jumps;
    }
  }
  for (const auto& [key, chain] : tally.chains) {
    if (chain.unrun == 0 || chain.switched != 0) continue;
    problem_tally& problem = tally.problems[{std::get<0>(key), std::get<1>(key),
                                             "the chain to " + chain.target +
                                                 " never runs: the run ends before the switch on every path"}];
    problem.runs = chain.unrun;
    problem.example = chain.example;
  }
  for (const auto& [key, stretch] : tally.stretches) {
    const std::string& from = std::get<0>(key);
    const std::uint32_t from_line = std::get<1>(key);
    problem_tally& problem =
        tally.problems[{from, std::max<std::uint32_t>(from_line, 1),
                        "a screen of more than " + std::to_string(screen_rows) + " lines before the wait at " +
                            std::get<2>(key) + ":" + std::to_string(std::get<3>(key)) +
                            ": its first lines scroll away unread"}];
    problem.runs = stretch.runs;
    problem.example = stretch.example;
    problem.detail = grouped(static_cast<std::int64_t>(stretch.lines)) + " lines" +
                     (from_line == 0 ? " from the start of the run" : " after the wait at line " + std::to_string(from_line));
  }
}

// An exploration that ends before its report, with the status and the message.
explore_result failure(int code, std::string message) {
  explore_result result;
  result.exit_code = code;
  result.message = std::move(message);
  return result;
}

}  // namespace

unsigned default_workers() {
  if (const char* given = getenv("ZYNTEST_WORKERS"); given != nullptr) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(given, &end, 10);
    if (given[0] >= '0' && given[0] <= '9' && *end == '\0' && n >= 1 && n <= 1024) return static_cast<unsigned>(n);
  }
  return usable_cores();
}

explore_result run_explorer(const explore_request& request) {
  explore_result result;
  const std::string program = console().program;
  console_headless();
  const std::string found = find_file_case(request.script);
  if (request.script.empty() || !file_exists(found)) {
    return failure(2, program + ": cannot open the script \"" + request.script + "\"");
  }
  const test_script script = script_values(found);
  // The coverage is written at the end: a file that cannot take it is found
  // out before the exploration, not after it.
  if (!request.lcov_file.empty()) {
    if (const int error = writable_error(request.lcov_file); error != 0) {
      return failure(2, program + ": cannot write the lcov file " + request.lcov_file + ": " + std::strerror(error));
    }
  }
  if (!request.html_dir.empty()) {
    if (std::string error = site_folder_error(request.html_dir); !error.empty()) return failure(2, program + ": " + error);
  }

  exploration waves;
  explore_job& job = waves.job;
  job.script_dir = script.script_dir;
  job.file_name = script.file_name;
  job.settings = request.settings;
  job.max_steps = request.max_steps;
  job.read_screens = !request.html_dir.empty();

  explore_facts& facts = result.facts;
  facts.program = program;
  facts.script = request.script;
  facts.set_lists = request.set_lists;
  facts.budget = request.runs;
  facts.max_steps = request.max_steps;
  facts.first_seed = request.first_seed;
  facts.last_seed = request.last_seed;
  facts.verbose = request.verbose;
  if (!request.seed_given) {
    run_state clock_run;
    random_seed_from_clock(clock_run.random);
    facts.first_seed = facts.last_seed = clock_run.random.seed;
  }

  // Every run reads the scripts from one copy in memory: the first script
  // is read into it here, by the pre-check, before the workers are forked,
  // so that they share it (a script too large for the copy is read by
  // blocks from the disk by every run, as a normal run reads it).
  const file_snapshot_scope snapshot;

  // The settings and the pre-check, once, as a normal run makes them.
  {
    run_state first;
    if (std::string error = start_test_run(first, facts.first_seed, job.settings).error; !error.empty()) {
      return failure(2, program + ": " + error);
    }
    try {
      const int errors = check_script_syntax(first, script.script_path);
      if (errors > 0) {
        return failure(1, program + ": " + request.script + ": the pre-check found " + std::to_string(errors) +
                           (errors == 1 ? " error" : " errors") +
                           " in the @IF@ lines, so the script cannot run (run it without --explore to see them)");
      }
      pause_before_run();
      job.colours = current_colours();
    } catch (const program_end& end) {
      return failure(2, end.message);
    }
  }

  scratch_folder scratch;
  if (!make_scratch_folder(scratch, "zyntest-explore")) {
    return failure(2, program + ": cannot make a scratch folder: " + std::strerror(errno));
  }
  job.capture_file = scratch.path + "/worker0.LOG";
  // Nothing reads a run's captures back: they go into memory.
  std::string captured;
  job.capture_memory = &captured;

  explore_frontier& frontier = waves.frontier;
  explore_tally& tally = waves.tally;
  // Seeds past the budget could not be played anyway: their first runs are not even made.
  const std::uint64_t seeds = std::uint64_t{facts.last_seed} - facts.first_seed + 1;
  const std::uint64_t started = std::min(seeds, request.runs);
  add_roots(frontier, facts.first_seed, static_cast<std::uint32_t>(facts.first_seed + (started - 1)));
  explore_progress progress = start_progress(request.runs);
  // Ctrl-C (held by the caller) ends the exploration between waves, or while
  // it waits for the workers (which it kills): the pool and then the scratch
  // folder go with the return.
  try {
    // The workers are forked once, while the parent is small; more than the
    // budget could keep busy are not made. With one worker, this process plays.
    const std::string failed = program + ": a worker of the exploration failed";
    const unsigned workers = request.workers != 0 ? request.workers : default_workers();
    const std::uint64_t useful = (request.runs + fewest_chunk_runs - 1) / fewest_chunk_runs;
    worker_pool pool;
    if (workers > 1 && useful > 1 &&
        !start_explore_pool(pool, static_cast<std::size_t>(std::min<std::uint64_t>(workers, useful)), job,
                            scratch.path)) {
      return failure(2, failed);
    }
    start_cache starts;
    std::vector<probe_seen> probes;
    for (;;) {
      end_if_signalled();
      if (waves.played >= request.runs) break;
      // The settings are tried once the tree of decisions is played, or at
      // once when the budget cannot play all of it.
      if (waiting_paths(frontier) == 0 || request.runs - waves.played < waiting_paths(frontier)) {
        waves.try_conditions();
        waves.try_players();
      }
      if (waiting_paths(frontier) == 0) break;
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(request.runs - waves.played, wave_runs));
      const std::vector<explore_path> batch = take_batch(frontier, count, request.runs - waves.played);
      const auto chunk_done = [&](std::uint64_t runs) {
        show_progress(progress, waves.played + runs, tally, waiting_paths(frontier) + batch.size() - runs);
      };
      if (!pool.workers.empty()) {
        if (!play_in_pool(pool, batch, waves.played, tally, frontier, probes, chunk_done)) {
          end_if_signalled();
          return failure(2, failed);
        }
      } else {
        probes.assign(batch.size(), {});
        for (std::size_t begin = 0; begin < batch.size();) {
          const std::size_t size = chunk_runs(batch.size() - begin, 1);
          const std::span<const explore_path> chunk = std::span<const explore_path>(batch).subspan(begin, size);
          take_result(tally, frontier, chunk, play_paths(job, chunk, waves.played + begin, starts),
                      std::span<probe_seen>(probes).subspan(begin, size));
          begin += size;
          chunk_done(begin);
        }
      }
      waves.played += batch.size();
      waves.take_probes(batch, probes);
    }
    if (!pool.workers.empty() && !end_pool(pool)) return failure(2, failed);
  } catch (const program_end& end) {
    end_progress(progress);
    if (end.cause != "signal") throw;
    return failure(end.code, "");
  }
  end_progress(progress);
  console_headless();
  facts.left = waiting_paths(frontier) + (seeds - started);
  facts.merged = frontier.merged;
  facts.tries_left = waves.tries_left();
  const bool budget_spent = facts.left > 0 || facts.tries_left;
  waves.note_reasons(budget_spent);
  add_whole_problems(tally, !budget_spent);

  result.scripts = coverage_lines(tally.coverage);
  result.report = explore_report(facts, tally, result.scripts);
  result.exit_code = tally.problems.empty() ? 0 : 1;
  if (!request.lcov_file.empty()) {
    if (std::string error = write_lcov(request.lcov_file, result.scripts, tally); !error.empty()) {
      result.exit_code = 2;
      result.message = program + ": " + error;
    }
  }
  if (!request.html_dir.empty() && result.exit_code != 2) {
    if (std::string error = write_explore_site(request.html_dir, facts, tally, result.scripts); !error.empty()) {
      result.exit_code = 2;
      result.message = program + ": " + error;
    }
  }
  result.tally = std::move(tally);
  return result;
}
