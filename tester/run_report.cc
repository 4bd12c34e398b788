// The JSON report of a run.
#include "tester/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "console/cp437.h"
#include "console/files.h"
#include "console/program_end.h"
#include "interpreter/attributes.h"
#include "tester/run_summary.h"

namespace {

using json = nlohmann::ordered_json;

// Written under the "version" key at the top of the report; the header's own "version" key is
// another value, run.program_version from the script.
constexpr const char* version = "1.68 Beta";

// A text of the script (code page 437) in UTF-8: bytes above 127 become their glyphs.
std::string script_text(const std::string& bytes) {
  // Bytes below 128 are the same in both encodings and are copied. A higher byte can grow: 0x82,
  // an e with an acute accent, becomes the two bytes 0xC3 0xA9, so the result may be longer than
  // the input.
  std::string text;
  for (unsigned char b : bytes) {
    if (b < 128) {
      text += static_cast<char>(b);
    } else {
      text += cp437_utf8(b);
    }
  }
  return text;
}

json decisions_of(const run_state& run) {
  // Made an array from the start: a default json value is null, and a run without decisions would
  // then print null instead of [].
  json list = json::array();
  for (const decision_taken& d : run.decisions.taken) {
    json entry;
    entry["what"] = d.what;
    entry["file"] = d.file;
    entry["line"] = d.line;
    entry["answer"] = d.answer;
    list.push_back(entry);
  }
  return list;
}

json attributes_of(const run_state& run) {
  json list = json::array();
  // Rows that did not change are listed too and told apart by "changed", so the list has the same
  // rows for every run.
  for (const summary_change& change : summary_changes(run)) {
    json entry;
    entry["name"] = change.row->name;
    // A name row carries only its two texts. A number row also has "difference", which is taken at
    // the field's own width and so can differ from new minus old once a 16-bit or 32-bit value has
    // wrapped.
    if (change.row->text != summary_text::none) {
      entry["old"] = script_text(change.old_text);
      entry["new"] = script_text(change.new_text);
    } else {
      entry["old"] = change.old_value;
      entry["new"] = change.new_value;
      entry["difference"] = change.difference;
    }
    entry["changed"] = change.changed;
    list.push_back(entry);
  }
  return list;
}

json user_variables_of(const run_state& run) {
  // The order must match run.variable_names, as index k picks the field, the name and the number
  // in "USER1" to "USER5" together.
  static constexpr field_id users[] = {field_id::user1, field_id::user2, field_id::user3, field_id::user4,
                                       field_id::user5};
  // The snapshot is turned into a run_state so that the same reader, field_value, serves both the
  // old and the new number.
  const run_state then = state_at_snapshot(run);
  json list = json::array();
  for (std::size_t k = 0; k < 5; ++k) {
    json entry;
    entry["variable"] = "USER" + std::to_string(k + 1);
    entry["name"] = script_text(run.variable_names[k]);
    entry["old"] = field_value(then, users[k]).value_or(0);
    entry["new"] = field_value(run, users[k]).value_or(0);
    list.push_back(entry);
  }
  return list;
}

// Every flag word of conditions, before the script and after it.
json flags_of(const run_state& run) {
  const run_state then = state_at_snapshot(run);
  json flags;
  for (const flag_word& flag : flag_words()) {
    // Words whose test is never are left out of the report.
    if (flag.test == flag_test::never) continue;
    json entry;
    entry["old"] = flag_word_value(then, flag.word).value_or(false);
    entry["new"] = flag_word_value(run, flag.word).value_or(false);
    flags[std::string(flag.word)] = entry;
  }
  return flags;
}

json events_of(const run_state& run) {
  json events;
  // These six hold now and did not at the snapshot, so a flag that was already set before the
  // script ran is reported as false.
  const std::vector<summary_event> granted = granted_events(run);
  auto has = [&granted](summary_event e) {
    for (summary_event g : granted) {
      if (g == e) return true;
    }
    return false;
  };
  events["fairy"] = has(summary_event::fairy);
  events["high_spirits"] = has(summary_event::high_spirits);
  events["horse"] = has(summary_event::horse);
  events["killed"] = has(summary_event::killed);
  events["weird_event"] = has(summary_event::weird_event);
  events["flirted"] = has(summary_event::flirted);
  // Unlike the events above, this key and the next are read straight from the final status,
  // without comparing it with the snapshot.
  events["dead"] = run.status.dead != 0;
  events["rescued_by_fairy"] = run.status.rescued_today != 0;
  return events;
}

json warnings_of(const run_state& run) {
  json list = json::array();
  for (const run_warning& w : run.warnings) {
    json entry;
    entry["file"] = w.file;
    entry["line"] = w.line;
    entry["message"] = script_text(w.text);
    list.push_back(entry);
  }
  return list;
}

}  // namespace

std::string run_report_json(const run_state& run, const report_facts& facts) {
  // An ordered_json object keeps its keys in the order they are first assigned, so moving a line
  // below moves its key in the file and disturbs diffs between reports.
  json report;
  report["program"] = "zyntest";
  report["version"] = version;
  report["script"] = facts.script;
  report["seed"] = facts.seed;
  report["seed_given"] = facts.seed_given;
  report["replay"] = replay_list(run.decisions.taken);
  report["decisions"] = decisions_of(run);
  report["ended"] = facts.ended;
  report["exit_status"] = facts.exit_status;
  report["message"] = facts.message;
  report["end_reason"] = end_reason_text(run);
  json header;
  header["program"] = script_text(run.program_id);
  header["version"] = script_text(run.program_version);
  header["name"] = script_text(run.script_name);
  header["script_version"] = script_text(run.script_version);
  report["header"] = header;
  report["total_lines"] = run.total_lines;
  report["code_lines"] = run.code_lines;
  report["programs_run"] = run.programs_run;
  report["attributes"] = attributes_of(run);
  report["user_variables"] = user_variables_of(run);
  report["script_variables"] = json(std::vector<std::int32_t>(run.variables.begin(), run.variables.end()));
  report["flags"] = flags_of(run);
  report["events"] = events_of(run);
  json capture;
  // A run without a capture has null here, not an empty string.
  capture["file"] = run.capture_path.empty() ? json(nullptr) : json(run.capture_path);
  capture["bytes"] = run.capture_bytes;
  report["capture"] = capture;
  report["warnings"] = warnings_of(run);
  // File names that are not UTF-8 have their stray bytes replaced, so the report is always valid JSON.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void write_run_report(const std::string& path, const run_state& run, const report_facts& facts) {
  // The whole text is built before the file is opened, since O_TRUNC empties an existing report at
  // once.
  const std::string text = run_report_json(run, facts);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) end_with_runtime_error(errno, "cannot create", path);
  struct stat info {};
  // Asked while the descriptor is open. Only a regular file may be removed later; a device or a
  // pipe given as the path must stay, and when fstat fails nothing is removed either.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const int error = write_fully(fd, text);
  // The close is checked as well, because some file systems report a failed write only then. It
  // runs even after a write error, so the descriptor is released on both paths.
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (error != 0 || closed != 0) {
    // A report cut short is no JSON document: none is left rather than a part.
    if (regular) ::unlink(path.c_str());
    // When both calls failed, the write error is the one reported, as it came first.
    if (error != 0) end_with_runtime_error(error, "cannot write to", path);
    end_with_runtime_error(closed, "cannot close", path);
  }
}
