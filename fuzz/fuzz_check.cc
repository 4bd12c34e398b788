// Fuzz target: zyntest --check of one script and a small chained script. The
// first byte of the input tells how many of the bytes after it are the
// chained script (OTHER.ZYN, which the script reaches by "@RUNZYN@
// OTHER.ZYN"); the rest is the script. Checked after every check: two checks
// of the same files agree; every diagnostic and note lies on a line of its
// file and within (or just after) that line; the report written for a
// terminal holds no control code but its colours (SGR sequences) and line
// ends; the precheck diagnostics are as many as the errors the run's own
// pre-check counts; no descriptor is left open.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "fuzz/fuzz_support.h"
#include "interpreter/run_state.h"
#include "tester/check_command.h"
#include "tester/check_lines.h"
#include "tester/syntax_precheck.h"

namespace {

// The lengths of the lines of a file as the run reads them (the whole of each).
std::vector<std::size_t> line_lengths(const std::string& path) {
  std::vector<std::size_t> lengths;
  text_reader reader;
  if (!open_text(reader, path, check_line_limit)) return lengths;
  std::string spill;
  do {
    lengths.push_back(read_text_line_view(reader, spill).size());
  } while (!text_at_end(reader));
  close_text(reader);
  return lengths;
}

std::string described(const diagnostic& item) {
  std::string text = std::to_string(item.file) + ":" + std::to_string(item.line) + ":" + std::to_string(item.column) +
                     ":" + std::to_string(item.range_first) + "-" + std::to_string(item.range_last) + ":" +
                     std::string(severity_name(item.level)) + ":" + item.check + ":" + item.message;
  for (const diagnostic_note& note : item.notes) {
    text += "|" + std::to_string(note.line) + ":" + std::to_string(note.column) + ":" + note.message;
  }
  return text;
}

void check_place(std::uint32_t line, std::uint32_t column, const std::vector<std::size_t>& lengths,
                 const std::string& what) {
  if (line < 1 || line > std::max<std::size_t>(lengths.size(), 1)) finding(what + ": line out of range");
  const std::size_t length = line <= lengths.size() ? lengths[line - 1] : 0;
  // A line longer than the run reads is reported just past its 255 characters.
  if (column < 1 || column > std::max<std::size_t>(length, 256) + 1) finding(what + ": column out of range");
}

// The report of run_check written for a terminal, from its standard output.
std::string terminal_report(const std::string& dir, const check_request& request) {
  const std::string path = dir + "report.txt";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int saved_out = ::dup(STDOUT_FILENO);
  const int saved_err = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (file < 0 || saved_out < 0 || saved_err < 0 || null < 0) finding("cannot redirect the output");
  ::dup2(file, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  run_check(request);
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  for (const int fd : {file, saved_out, saved_err, null}) ::close(fd);
  return get_file(path);
}

// No control code but SGR sequences and line ends, no C1 control as a
// character, and nothing that is not UTF-8.
void check_terminal_safe(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0x1b) {
      std::size_t end = at + 1;
      if (end >= text.size() || text[end] != '[') finding("an escape that is no SGR sequence");
      ++end;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
      if (end >= text.size() || text[end] != 'm') finding("an escape that is no SGR sequence");
      at = end;
      continue;
    }
    if (byte == '\n') continue;
    if (byte < 0x20 || byte == 0x7f) finding("a control byte " + std::to_string(byte) + " in the report");
    if (byte < 0x80) continue;
    std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) finding("a byte of no UTF-8 character in the report");
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) finding("a broken UTF-8 character in the report");
    }
    if (byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) finding("a C1 control in the report");
    at += length - 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chained_size = std::min<std::size_t>(data[0], size - 1);
  const std::string chained(reinterpret_cast<const char*>(data + 1), chained_size);
  const std::string script(reinterpret_cast<const char*>(data + 1 + chained_size), size - 1 - chained_size);

  const std::string& dir = scratch_dir();
  clear_folder(dir);
  if (!put_file(dir + "FUZZ.ZYN", script) || !put_file(dir + "OTHER.ZYN", chained)) finding("cannot write the scripts");
  const int open_before = open_descriptor_count();

  const check_request request{{dir + "FUZZ.ZYN"}, colour_when::never, false};
  const check_outcome first = check_scripts(request);
  const check_outcome second = check_scripts(request);
  if (first.diagnostics.size() != second.diagnostics.size()) finding("two checks found different numbers");
  for (std::size_t i = 0; i < first.diagnostics.size() && i < second.diagnostics.size(); ++i) {
    if (described(first.diagnostics[i]) != described(second.diagnostics[i])) finding("two checks disagree");
  }

  std::vector<std::vector<std::size_t>> lengths;
  for (const std::string& path : first.paths) lengths.push_back(line_lengths(path));
  int prechecked = 0;
  for (const diagnostic& item : first.diagnostics) {
    if (item.file >= lengths.size()) finding("a diagnostic of no script checked");
    const std::string what = item.check + " \"" + item.message + "\"";
    check_place(item.line, item.column, lengths[item.file], what);
    if (item.range_first != 0) {
      check_place(item.line, item.range_first, lengths[item.file], what + " (its range)");
      check_place(item.line, item.range_last, lengths[item.file], what + " (its range)");
      if (item.range_last < item.range_first) finding(what + ": a range that ends before it starts");
    }
    for (const diagnostic_note& note : item.notes) {
      if (note.file >= lengths.size()) finding("a note of no script checked");
      check_place(note.line, note.column, lengths[note.file], what + " (a note)");
    }
    if (item.check == "precheck") ++prechecked;
  }

  // The run's own pre-check of the script, with the console recording.
  console_record("");
  run_state run;
  try {
    const int errors = check_script_syntax(run, dir + "FUZZ.ZYN");
    if (errors != prechecked) {
      finding("the pre-check counts " + std::to_string(errors) + " errors, --check " + std::to_string(prechecked));
    }
  } catch (const program_end& end) {
    finding("the pre-check ended the program: " + end.message);
  }

  check_request coloured = request;
  coloured.colour = colour_when::always;
  check_terminal_safe(terminal_report(dir, coloured));

  if (open_descriptor_count() != open_before) finding("the check left a descriptor open");
  return 0;
}
