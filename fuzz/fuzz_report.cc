// Fuzz target: the --report writer, on the state a whole run of a script
// leaves. The first byte tells how many of the bytes after it are the keys
// typed; the second plans a failing write (its low two bits: none, or the
// first to third write; bit 2: the write stores half first, as a disk
// filling up; the rest: the error). What follows, up to a byte 0, is the
// script's name as given (quoted by the report and its message); the rest is
// the script. Checked: the report is valid JSON with its keys in the fixed
// order, the name and the message given come back unchanged where they are
// UTF-8, each warning of the run is there with its text's code page 437
// glyphs, the file holds the whole report or, after a failed write, nothing,
// and no descriptor is left open.
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/file_system.h"
#include "console/program_end.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_support.h"
#include "tester/run_report.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int fault_errors[] = {EFBIG, ENOSPC, EIO, EDQUOT, EINTR, EROFS};

// The report's keys, in their order.
const std::vector<std::string> report_keys = {
    "program",     "version",     "script",       "seed",       "seed_given",   "replay",
    "decisions",   "ended",       "exit_status",  "message",    "end_reason",   "header",
    "total_lines", "code_lines",  "programs_run", "attributes", "user_variables", "script_variables",
    "flags",       "events",      "capture",      "warnings"};

// True when the bytes are well-formed UTF-8 (which the report keeps as they are).
bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                              : 0;
    if (length == 0 || text.size() - at < length) return false;
    char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    at += length;
  }
  return true;
}

// A script text as the report shows it: ASCII as itself, every other byte as
// its code page 437 glyph.
std::string glyphs(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += b < 128 ? std::string(1, c) : cp437_utf8(b);
  }
  return text;
}

void check_report_text(const std::string& text, const run_state& run, const report_facts& facts) {
  if (text.empty() || text.back() != '\n') finding("the report does not end with a line feed");
  json report;
  try {
    report = json::parse(text);
  } catch (const json::exception& error) {
    finding(std::string("the report is no JSON: ") + error.what());
  }
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  if (keys != report_keys) finding("the report's keys are not in their order");
  if (valid_utf8(facts.script) && report["script"] != facts.script) finding("the script's name came back changed");
  if (valid_utf8(facts.message) && report["message"] != facts.message) finding("the message came back changed");
  if (!report["decisions"].is_array()) finding("the decisions are no list");
  const json& warnings = report["warnings"];
  if (!warnings.is_array() || warnings.size() != run.warnings.size()) finding("the warnings are not all there");
  for (std::size_t i = 0; i < run.warnings.size(); ++i) {
    if (warnings[i]["message"] != glyphs(run.warnings[i].text) || warnings[i]["line"] != run.warnings[i].line) {
      finding("warning " + std::to_string(i) + " came back changed");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t key_count = std::min<std::size_t>(data[0], size - 2);
  const std::uint8_t plan = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2 + key_count), size - 2 - key_count);
  const std::size_t split = rest.find('\0');
  const std::string name(rest.substr(0, split == std::string_view::npos ? 0 : split));
  const std::string script(split == std::string_view::npos ? rest : rest.substr(split + 1));

  const std::string& dir = scratch_dir();
  clear_folder(dir);
  if (!put_file(dir + "FUZZ.ZYN", script)) finding("cannot write the script");
  const int open_before = open_descriptor_count();

  run_state run;
  // The report is written after any ending of the run.
  run_fuzzed_script(run, dir, std::string(reinterpret_cast<const char*>(data + 2), key_count));
  report_facts facts;
  facts.script = name.empty() ? "FUZZ.ZYN" : name;
  facts.seed = fuzz_seed;
  facts.seed_given = (plan & 0x80) != 0;
  facts.ended = "summary";
  facts.message = name;
  const std::string text = run_report_json(run, facts);
  check_report_text(text, run, facts);

  // The file holds the whole report, or after a failed write nothing.
  const std::string path = dir + "r.json";
  file_layer_reset();
  if ((plan & 3) != 0) {
    fail_file_operation(plan & 3, fault_errors[(plan >> 3) % std::size(fault_errors)], (plan & 4) != 0);
  }
  bool failed = false;
  try {
    write_run_report(path, run, facts);
  } catch (const program_end& end) {
    failed = true;
    if (end.code != 2 || end.message.rfind("Runtime error ", 0) != 0) finding("a failed write said: " + end.message);
  }
  file_layer_reset();
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (failed && exists) finding("a report cut short was left behind");
  if (!failed && get_file(path) != text) finding("the report file differs from the report");
  if (open_descriptor_count() != open_before) finding("the report left a descriptor open");
  return 0;
}
