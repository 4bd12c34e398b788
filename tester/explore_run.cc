// One run of an exploration.
#include "tester/explore_run.h"

#include <algorithm>
#include <set>

#include "console/scratch_folder.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "tester/explore_report.h"
#include "tester/explore_settings.h"
#include "tester/run_summary.h"
#include "tester/test_run_start.h"

namespace {

// The flag fields whose summary rows show as flag words instead.
constexpr field_id flag_rows[] = {field_id::sex, field_id::seth_violet, field_id::bard_song, field_id::horse,
                                  field_id::seen_master, field_id::seen_dragon};

template <typename T, std::size_t N>
bool holds(const T (&list)[N], const T& item) {
  return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

// The place of the last step the run ran, or the start of the script.
script_place last_place(const run_watch& watch, const explore_job& job) {
  if (watch.steps_seen == 0 || watch.coverage.files.empty()) return {job.script_dir + job.file_name, 0};
  const recent_step& step = watch.recent[(watch.steps_seen - 1) % recent_steps];
  return {watch.coverage.files[step.file], step.line};
}

// The name of a field in the words of --set and conditions.
std::string field_name(field_id field) {
  const std::string name = numeric_setting_name(field);
  return name.empty() ? "a field" : name;
}

// The width of a field in bits, as its range shows it.
int width_bits(const run_state& run, field_id field) {
  const field_range range = range_of(run, field);
  const std::int64_t span = range.highest - range.lowest;
  return span <= 255 ? 8 : span <= 65535 ? 16 : 32;
}

script_place watch_place(const run_watch& watch, std::uint32_t file, std::uint32_t line) {
  return {watch.coverage.files[file], line};
}

const field_change* last_change(const run_watch& watch, field_id field) {
  for (const field_change& change : watch.changes) {
    if (change.field == field) return &change;
  }
  return nullptr;
}

// What one run found, each problem and long stretch once.
struct run_problems {
  std::map<problem_key, std::pair<std::string, std::vector<script_place>>> problems;  // detail, lines

  void add(const script_place& at, const std::string& text, std::string detail = "",
           std::vector<script_place> lines = {}) {
    problems.try_emplace({at.file, at.line, text}, std::move(detail), std::move(lines));
  }
};

// The values at the end that no real player can have, and the wraps on the way.
void find_value_problems(const run_state& start, const run_state& run, const run_watch& watch, run_problems& found) {
  for (field_id field : never_negative_fields) {
    const std::int32_t now = field_value(run, field).value_or(0);
    const field_change* change = last_change(watch, field);
    if (now >= 0 || change == nullptr) continue;
    found.add(watch_place(watch, change->file, change->line), field_name(field) + " ends below 0, which no real player has",
              "this change took it from " + grouped(change->before) + " to " + grouped(change->after) + "; it was " +
                  grouped(field_value(start, field).value_or(0)) + " at the start");
  }
  for (const field_change& wrap : watch.wraps) {
    found.add(watch_place(watch, wrap.file, wrap.line), field_name(wrap.field) + " wrapped at its width of " + std::to_string(width_bits(run, wrap.field)) +
                           " bits",
              "this change made " + grouped(wrap.result) + " of " + grouped(wrap.before) + ", and the field keeps " +
                  grouped(wrap.after));
  }
  const field_change* points = last_change(watch, field_id::hit_points);
  const field_change* most = last_change(watch, field_id::hit_max);
  if (run.player.hit_points > run.player.hit_max && (points != nullptr || most != nullptr)) {
    const field_change& last = points != nullptr ? *points : *most;
    found.add(watch_place(watch, last.file, last.line), "HITPOINTS ends above HITMAX, which no real player has",
              grouped(run.player.hit_points) + " hit points of at most " + grouped(run.player.hit_max));
  }
}

// The final changes of the summary's rows, of the add-on's USER values and of
// the script's variables (from their values at the start of the run), and
// the flag words that changed.
void tally_changes(explore_tally& tally, const run_state& start, const run_state& run, const run_watch& watch,
                   const std::vector<std::pair<std::size_t, std::int32_t>>& presets, const run_ref& ref) {
  // The rows of numbers: not the names, not the flags (shown as flag words).
  static const std::vector<bool> number_rows = [] {
    std::vector<bool> rows;
    for (const summary_row& row : summary_rows()) {
      rows.push_back(row.text == summary_text::none && !holds(flag_rows, row.field));
    }
    return rows;
  }();
  const std::vector<summary_change> changes = summary_changes(run);
  for (std::size_t row = 0; row < changes.size(); ++row) {
    if (!number_rows[row]) continue;
    const summary_change& change = changes[row];
    const field_id field = change.row->field;
    bool out_of_range = change.new_value < 0 && never_negative(field);
    for (const field_change& wrap : watch.wraps) out_of_range = out_of_range || wrap.field == field;
    add_change(tally, row, change.difference, change.changed, ref, out_of_range);
  }
  const std::size_t program = program_row(run);
  for (std::size_t k = 0; k < user_rows; ++k) {
    const std::int64_t change = static_cast<std::int64_t>(run.portals.user_vars[program][k]) -
                                run.snapshot.portals.user_vars[program][k];
    add_change(tally, changes.size() + k, change, change != 0, ref);
    const std::string& name = run.variable_names[k];
    if (!name.empty() && (tally.user_names[k].empty() || name < tally.user_names[k])) tally.user_names[k] = name;
  }
  std::array<std::int32_t, variable_rows> preset{};
  for (const auto& [index, value] : presets) preset[index] = value;
  for (std::size_t k = 0; k < variable_rows; ++k) {
    const std::int64_t change = static_cast<std::int64_t>(run.variables[k]) - preset[k];
    add_change(tally, changes.size() + user_rows + k, change, change != 0, ref);
  }
  // The flags at the start are those of the run's start, which its snapshot holds.
  for (const flag_word& flag : flag_words()) {
    if (flag.test == flag_test::never) continue;
    const bool before = flag_holds(start, flag);
    const bool after = flag_holds(run, flag);
    if (before != after) add_flag_change(tally, std::string(flag.word), after, ref);
  }
}

// The questions the run met, and whether it ended back at one of them or never ended.
void tally_questions(explore_tally& tally, const std::vector<decision_taken>& taken, ending_kind kind,
                     const script_place& last, const run_watch& watch, const run_ref& ref) {
  std::set<place_key> met;
  for (const decision_taken& d : taken) {
    if (d.kind != decision_kind::number) met.insert({d.file, d.line});
  }
  const bool stuck = kind == ending_kind::revisited || kind == ending_kind::decision_bound;
  for (const place_key& key : met) {
    question_tally& question = tally.questions[key];
    ++question.runs;
    if (stopped_ending(kind)) ++question.unended;
    if (stuck && std::get<0>(key) == last.file && std::get<1>(key) == last.line) {
      ++question.back;
      if (preferred(ref, question.example)) {
        question.example = ref;
        question.jumps = jumps_of_last_round(watch);
      }
    }
  }
}

// The chains the run asked for: switched, or left unrun at its end.
void tally_chains(explore_tally& tally, const run_watch& watch, const run_outcome& outcome, const run_ref& ref) {
  std::set<place_key> switched;
  for (const script_place& at : watch.chains_switched) switched.insert({at.file, at.line});
  for (const place_key& key : switched) ++tally.chains[key].switched;
  if (outcome.pending_chain.empty()) return;
  chain_tally& chain = tally.chains[{outcome.chain_file, outcome.chain_line}];
  ++chain.unrun;
  if (chain.target.empty()) chain.target = outcome.pending_chain;
  keep_first(chain.example, ref);
}

// The first outcomes of conditions and the text lines for a kind of player
// that the run met, into the findings by the watch's numbers.
void take_findings(const run_watch& watch, watch_findings& findings, const run_ref& ref) {
  if (findings.conditions.size() < watch.conditions.size()) {
    findings.conditions.resize(watch.conditions.size());
    findings.condition_stamps.resize(watch.conditions.size(), 0);
  }
  for (const condition_seen& seen : watch.conditions_seen) {
    condition_tally& condition = findings.conditions[seen.place];
    if (findings.condition_stamps[seen.place] != watch.coverage.run) {
      findings.condition_stamps[seen.place] = watch.coverage.run;
      ++condition.runs;
    }
    const std::size_t outcome = seen.held ? 1 : 0;
    ++condition.taken[outcome];
    if (preferred(ref, condition.example[outcome].run)) condition.example[outcome] = {ref, seen.decisions, seen.values};
  }
  if (findings.variants.size() < watch.text_lines.size()) findings.variants.resize(watch.text_lines.size());
  for (const variant_seen& seen : watch.variants_seen) {
    std::vector<variant_tally>& lines = findings.variants[seen.file];
    if (lines.size() <= seen.line) lines.resize(seen.line + 1);
    variant_tally& variant = lines[seen.line];
    variant.varies = seen.varies;
    variant.shown |= seen.shown;
    if (preferred(ref, variant.example.run)) variant.example = {ref, seen.decisions, {}};
  }
}

// What the run met at the path's probe: the first evaluation of the condition place there.
probe_seen probe_of(const run_watch& watch, const explore_path& path) {
  probe_seen probe;
  for (const condition_seen& seen : watch.conditions_seen) {
    const watched_condition& place = watch.conditions[seen.place];
    if (place.line != path.probe_line || place.depth != path.probe_depth ||
        watch.coverage.files[place.file] != path.probe_file) {
      continue;
    }
    probe.reached = true;
    probe.values = seen.values;
    break;
  }
  return probe;
}

// The kind of player of the run's start, as shown_for bits: its sex and its class.
std::uint8_t player_kind(const run_state& start) {
  std::uint8_t kind = start.player.sex == 5 ? shown_female : shown_male;
  if (start.player.skill_class >= 1 && start.player.skill_class <= 3) {
    kind = static_cast<std::uint8_t>(kind | (shown_class1 << (start.player.skill_class - 1)));
  }
  return kind;
}

}  // namespace

screen_colours current_colours() {
  const console_io& c = console();
  return {c.foreground, c.blink, c.shown_foreground, c.shown_blink};
}

std::vector<player_setting> run_settings(const explore_job& job, const std::string& settings) {
  std::vector<player_setting> all = job.settings;
  if (!settings.empty()) read_player_settings(settings, all);
  return all;
}

run_state explore_start(const explore_job& job, std::uint32_t seed, const std::string& settings) {
  run_state run;
  start_test_run(run, seed, run_settings(job, settings));
  return run;
}

void add_findings(explore_tally& tally, const run_watch& watch, const watch_findings& findings) {
  for (std::size_t k = 0; k < findings.conditions.size(); ++k) {
    const condition_tally& found = findings.conditions[k];
    if (found.runs == 0) continue;
    const watched_condition& place = watch.conditions[k];
    condition_tally named = found;
    named.text = place.text;
    named.sense = place.sense;
    named.reads = place.reads;
    add_condition(tally, {watch.coverage.files[place.file], place.line, place.depth}, named);
  }
  for (std::size_t file = 0; file < findings.variants.size(); ++file) {
    for (std::size_t line = 0; line < findings.variants[file].size(); ++line) {
      const variant_tally& found = findings.variants[file][line];
      if (found.shown == 0 && found.varies == 0) continue;
      add_variant(tally, {watch.coverage.files[file], static_cast<std::uint32_t>(line)}, found);
    }
  }
}

played_run play_path(const explore_job& job, const run_state& start, const explore_path& path, std::uint64_t order,
                     run_watch& watch, watch_findings& findings, explore_tally& tally, terminal_model* screens) {
  console_headless();
  console_io& c = console();
  c.discard = !job.keep_screen;
  if (screens != nullptr) {
    // The bytes a terminal would get, and where each wait for a key was in them.
    c.discard = false;
    c.symbolic = false;
    c.utf8 = true;
    c.mark_waits = true;
  }
  c.foreground = job.colours.foreground;
  c.blink = job.colours.blink;
  c.shown_foreground = job.colours.shown_foreground;
  c.shown_blink = job.colours.shown_blink;
  run_state run = start;
  run.decisions.given = path_answers(path);
  run.decisions.after = after_given::first;
  run.decisions.watch_states = true;
  run.decisions.max_taken = explore_max_decisions;

  run_request request = script_request(job.script_dir, job.file_name);
  request.capture_file = job.capture_file;
  request.scratch_capture = true;
  request.capture_memory = job.capture_memory;
  request.preset_variables = preset_variables(run_settings(job, path.settings));
  request.watch = &watch;
  request.max_quiet_steps = job.max_steps;
  request.max_steps = job.max_steps * total_step_factor;

  ending_kind kind = ending_kind::end_of_file;
  std::string detail;
  run_outcome outcome;
  try {
    outcome = run_script(run, request);
    if (outcome.step_bound) {
      kind = outcome.quiet_bound ? ending_kind::step_bound : ending_kind::total_bound;
    } else if (outcome.label_missing) {
      kind = ending_kind::label_missing;
    } else if (outcome.end_commanded) {
      kind = ending_kind::end_command;
      detail = end_reason_text(run);
    }
  } catch (const program_end& end) {
    if (end.cause == "signal") throw;  // Ctrl-C ends the exploration, not the run
    if (end.cause == revisit_cause) {
      kind = ending_kind::revisited;
    } else if (end.cause == decision_bound_cause) {
      kind = ending_kind::decision_bound;
    } else if (end.cause == misfit_cause) {
      kind = ending_kind::answers_misfit;
    } else {
      kind = ending_kind::runtime_error;
      detail = end.message;
    }
  }
  // The scratch capture is emptied for the next run (kept, so the next one
  // finds it at once); a memory sink is emptied when the next run starts.
  if (job.capture_memory == nullptr && !run.capture_path.empty()) empty_file(run.capture_path);

  const bool bounded = kind == ending_kind::step_bound || kind == ending_kind::total_bound;
  const run_ref ref{order, path.seed, path.settings, replay_list(run.decisions.taken), bounded ? job.max_steps : 0};
  ++tally.runs;
  run_problems found;
  for (const run_warning& warning : run.warnings) {
    if (kind == ending_kind::label_missing && warning.text.find("not found: the run ended there") != std::string::npos) {
      detail = warning.file + ":" + std::to_string(warning.line) + " " + warning.text.substr(0, warning.text.find(" not found"));
    }
    found.add({warning.file, warning.line}, warning.text);
  }
  const script_place last = last_place(watch, job);
  if (bounded) {
    const std::vector<script_place> lines = repeated_lines(watch);
    const script_place at = lines.empty() ? last : lines.front();
    const std::string text = kind == ending_kind::step_bound
                                 ? grouped(static_cast<std::int64_t>(job.max_steps)) + " steps without a wait for a key"
                                 : grouped(static_cast<std::int64_t>(job.max_steps * total_step_factor)) +
                                       " steps in all, waiting for keys on the way round";
    found.add(at, "possible endless loop: " + text, "", lines);
  } else if (kind == ending_kind::runtime_error) {
    found.add(last, detail);
  }
  // A player that no real player is may end with values that none has.
  if (path.settings.empty() || plausible_settings(path.settings)) find_value_problems(start, run, watch, found);
  for (const wiped_text& wiped : watch.wiped) {
    found.add(wiped.at, "@CLEAR@ wipes text that no wait for a key showed: the player never sees it",
              grouped(static_cast<std::int64_t>(wiped.lines)) + (wiped.lines == 1 ? " line" : " lines") +
                  " written since " + (wiped.from.line == 0 ? "the start" : "line " + std::to_string(wiped.from.line)));
  }
  for (const auto& [key, rest] : found.problems) add_problem(tally, key, ref, rest.first, rest.second);
  add_ending(tally, kind, detail, ref);
  tally_changes(tally, start, run, watch, request.preset_variables, ref);
  add_stretch(tally, watch.longest, false, ref);
  // The run counts once for the places of its long stretches, with the longest between them.
  std::map<stretch_key, const screen_stretch*> long_ones;
  for (const screen_stretch& stretch : watch.long_stretches) {
    // A run stopped at a bound ends in the middle of what it writes: its last stretch is no screen.
    if (bounded && stretch.at_end) continue;
    const stretch_key key{stretch.from.file, stretch.from.line, stretch.to.file, stretch.to.line};
    const auto [entry, fresh] = long_ones.try_emplace(key, &stretch);
    if (!fresh && stretch.lines > entry->second->lines) entry->second = &stretch;
    add_stretch(tally, stretch, false, ref);
  }
  for (const auto& [key, stretch] : long_ones) add_stretch(tally, *stretch, true, ref);
  played_run played;
  played.decisions = decisions_of(run.decisions.taken);
  tally_questions(tally, played.decisions, kind, last, watch, ref);
  tally_chains(tally, watch, outcome, ref);
  take_findings(watch, findings, ref);
  if (path.probes) played.probe = probe_of(watch, path);
  if (screens != nullptr) {
    const std::vector<run_screen> shown =
        read_screens(*screens, c.recorded, c.wait_marks, watch.outputs, static_cast<std::uint32_t>(run.decisions.taken.count),
                     {job.colours.shown_foreground, job.colours.shown_blink});
    tally_screens(tally.screens, shown, watch, {ref, player_kind(start), without_player_kind(path.settings)});
  }
  return played;
}
