// Fuzz target: the news cleaner in a scratch folder. The first byte chooses
// what an earlier run left beside the news file (nothing, a temporary file, a
// dangling link, a directory of the temporary file's name, a stale lock) and
// the second an operation of the file layer made to fail (0: none); the rest
// is the news file. Checked: after a clean the file holds exactly the cleaned
// text (no line lost or added); after a failure it holds its old or its
// cleaned text; no lock or temporary file of the clean is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "fuzz/fuzz_support.h"
#include "viewer/news_cleaner.h"

namespace {

// What the clean must make of the news text, by the text-file rules: a line
// ends at CR, CR LF or LF, a byte 26 ends the file, an empty file is one empty
// line, and every line is written back whole with CR LF.
std::string expected_clean(const std::string& news) {
  const std::string body = news.substr(0, news.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  if (body.empty()) lines.emplace_back();
  while (at < body.size()) {
    const std::size_t end = body.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(body.substr(at));
      break;
    }
    lines.push_back(body.substr(at, end - at));
    at = end + 1;
    if (body[end] == '\r' && at < body.size() && body[at] == '\n') ++at;
  }
  std::string out;
  for (std::string& line : lines) {
    if (line.starts_with("`.")) line.replace(0, 2, "  ");
    out += line + "\r\n";
  }
  return out;
}

constexpr int fault_errors[] = {EIO, ENOSPC, EACCES, EINTR, EDQUOT, EROFS, ENOENT, EEXIST};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int leftover = data[0] % 5;
  const int fault_at = data[1] & 0x1F;
  const int fault_error = fault_errors[(data[1] >> 5) & 7];
  const std::string news(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string& dir = scratch_dir();
  clear_folder(dir);
  const std::string news_path = dir + "LOGNOW.TXT";
  if (!put_file(news_path, news)) finding("cannot write the news file");
  switch (leftover) {
    case 1: put_file(dir + "LOGNOW.TMP", "left over"); break;
    case 2: symlink("nowhere", (dir + "lognow.tmp").c_str()); break;
    case 3: mkdir((dir + "LOGNOW.TMP").c_str(), 0700); break;
    case 4: put_file(dir + "lognow.txX", ""); break;
    default: break;
  }
  const int open_before = open_descriptor_count();

  console_record();
  console().virtual_clock = true;
  record_file_operations();
  if (fault_at != 0) fail_file_operation(static_cast<std::uint64_t>(fault_at), fault_error, (data[0] & 0x80) != 0);
  bool ended = false;
  std::string ending;
  try {
    clean_news_file(news_path);
  } catch (const program_end& end) {
    ended = true;
    ending = end.message;
    if (!end.message.starts_with("Runtime error ")) finding("an ending without a runtime error: " + end.message);
  }
  const std::vector<std::string> failed_unlinks = file_journal({"unlink"});
  bool replaced = false;  // the cleaned copy was renamed over the news file
  for (const std::string& entry : file_journal({"rename"})) replaced = replaced || !entry.ends_with(" failed");
  file_layer_reset();

  const std::string cleaned = expected_clean(news);
  const std::string now = get_file(news_path);
  if (!ended && leftover == 3 && fault_at == 0) finding("the clean went on beside a directory named as the temporary file");
  // Without a fault the clean must succeed. With one, it may also have gone
  // quietly (an existence test that failed reads as "no news file").
  if (fault_at == 0 && leftover != 3 && (ended || now != cleaned)) {
    finding("the news file does not hold the cleaned text (" + std::to_string(now.size()) + " bytes, " +
            std::to_string(cleaned.size()) + " expected)" + (ended ? "; the clean ended: " + ending : ""));
  }
  if (now != cleaned && now != news) finding("the news file is neither old nor cleaned");
  if (ended && !replaced && now != news) finding("a clean that failed before its rename changed the news file");
  // What is left: the news file; a directory in the temporary file's place
  // stays (it is not the clean's to remove); what an earlier run left may
  // stay when an operation failed before the clean got to it, and so may a
  // file whose removal was the operation that failed.
  const char* leftover_names[] = {nullptr, "LOGNOW.TMP", "lognow.tmp", "LOGNOW.TMP", "lognow.txX"};
  for (const std::string& name : folder_entries(dir)) {
    if (name == "LOGNOW.TXT") continue;
    const bool earlier = leftover_names[leftover] != nullptr && name == leftover_names[leftover];
    if (earlier && (leftover == 3 || ended || fault_at != 0)) continue;
    // A lock or temporary file whose own removal was the failed operation.
    const std::string failed_removal = "unlink " + dir + name + " failed";
    if (std::find(failed_unlinks.begin(), failed_unlinks.end(), failed_removal) != failed_unlinks.end()) continue;
    finding("the clean left " + name + " behind");
  }
  if (open_descriptor_count() != open_before) finding("the clean left a descriptor open");
  return 0;
}
