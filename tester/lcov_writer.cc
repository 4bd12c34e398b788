// The lcov tracefile.
#include "tester/lcov_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/files.h"
#include "console/safe_text.h"

namespace {

// The path as the "SF:" line names it. A tracefile is read line by line and
// has no quoting of its own, so a name with a line break would end its
// record and start forged ones: a path that holds a control byte is written
// with C escapes ("\n", "\033", the backslash as "\\"), one line that
// names the file for the reader; any other path as it stands, so that
// genhtml opens the script itself.
std::string record_path(const std::string& path) {
  bool plain = true;
  for (const char c : path) plain &= static_cast<unsigned char>(c) >= 32 && c != 127;
  if (plain) return path;
  std::string escaped;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte < 32 || byte == 127) {
      escaped += escaped_byte(byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

// Pairs each script's run counts with its text, read again from the file, and turns the pairs into
// an lcov tracefile. Both lists are indexed by line number, with slot 0 a placeholder, so
// lcov_text relies on the equal lengths set here.
std::vector<script_lines> coverage_lines(const std::map<std::string, std::vector<std::uint64_t>>& coverage) {
  std::vector<script_lines> scripts;
  for (const auto& [path, runs] : coverage) {
    script_lines script;
    script.path = path;
    script.texts.emplace_back();
    text_reader reader;
    if (open_text(reader, path)) {
      do {
        script.texts.push_back(read_text_line(reader));
      } while (!text_at_end(reader));
      close_text(reader);
    }
    script.runs = runs;
    // Pads lines without a count with 0 and cuts counts past the end; a script that does not open
    // keeps just slot 0 and gives LF:0.
    script.runs.resize(script.texts.size(), 0);
    scripts.push_back(std::move(script));
  }
  return scripts;
}

std::string lcov_text(const std::vector<script_lines>& scripts) {
  std::string text = "TN:\n";
  for (const script_lines& script : scripts) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(script.path, error);
    text += "SF:" + record_path(error ? script.path : absolute.lexically_normal().string()) + "\n";
    std::size_t hit = 0;
    for (std::size_t line = 1; line < script.texts.size(); ++line) {
      text += "DA:" + std::to_string(line) + "," + std::to_string(script.runs[line]) + "\n";
      if (script.runs[line] > 0) ++hit;
    }
    text += "LF:" + std::to_string(script.texts.size() - 1) + "\n";
    text += "LH:" + std::to_string(hit) + "\n";
    text += "end_of_record\n";
  }
  return text;
}

std::string write_lcov(const std::string& path, const std::vector<script_lines>& scripts) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return "cannot write the lcov file " + path + ": " + std::strerror(errno);
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const int error = write_fully(fd, lcov_text(scripts));
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (error != 0 || closed != 0) {
    if (regular) ::unlink(path.c_str());  // a tracefile cut short would count lines it never names
    return "cannot write the lcov file " + path + ": " + std::strerror(error != 0 ? error : closed);
  }
  return "";
}
