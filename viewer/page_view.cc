// tintview --html: checks the argument and the output, cleans the news file,
// then streams the page of the file to the output.
#include "viewer/page_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/colour_codes.h"
#include "console/file_system.h"
#include "console/html_page.h"
#include "console/owned_fd.h"
#include "console/files.h"
#include "console/terminal.h"
#include "viewer/news_cleaner.h"

namespace {

// True when the descriptor is a regular file.
bool regular_file(int fd) {
  struct stat info {};
  return fs_fstat(fd, info) == 0 && S_ISREG(info.st_mode);
}

// True when the descriptor holds the file of that name.
bool holds_file(int fd, const std::string& name) {
  struct stat out {};
  struct stat in {};
  if (fs_fstat(fd, out) != 0 || !S_ISREG(out.st_mode)) return false;
  const int in_fd = fs_open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in_fd < 0) return false;
  const bool same = fs_fstat(in_fd, in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  fs_close(in_fd);
  return same;
}

// The steps; a failure ends the program from inside.
tintview_result page_steps(const std::string& argument, const std::string& output) {
  const std::string name = find_file_case(argument);
  if (!file_exists(name)) return {2, "tintview: " + argument + ": " + unreadable_reason(name)};

  // The page's output file while it is open; closed quietly when the run
  // ends early. Opened without emptying it, so that a page that would
  // overwrite the file to show is refused before anything of it is lost.
  owned_fd file;
  if (!output.empty()) {
    file.own(fs_open(output, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0) end_with_runtime_error(errno, "cannot create", output);
  }
  const int out_fd = output.empty() ? STDOUT_FILENO : file.get();
  const std::string out_name = output.empty() ? "standard output" : output;
  if (holds_file(out_fd, name)) return {2, "tintview: " + out_name + " is the file to show; the page would overwrite it"};
  // A page given as a device or a pipe (/dev/stdout) is written as it is.
  if (!output.empty() && regular_file(out_fd) && fs_ftruncate(out_fd, 0) != 0) {
    end_with_runtime_error(errno, "cannot write to", output);
  }

  // The file as found before the page was made: a page whose name differs
  // from it only in letter case is never taken for it.
  if (is_news_file_argument(argument)) clean_news_file(name);

  html_page page;
  html_page_begin(page, out_fd, out_name, argument);
  html_page_coded_file(page, name, basic_codes);
  html_page_end(page);
  // Closed here, whatever the close says.
  if (!output.empty() && fs_close(file.release()) != 0) end_with_runtime_error(errno, "cannot close", output);
  return {0, ""};
}

}  // namespace

tintview_result run_tintview_page(const std::string& argument, const std::string& output) {
  // The page is the output: whatever the console says goes to standard
  // error, plainly.
  console_io& c = console();
  console_flush();
  c.out_fd = STDERR_FILENO;
  c.colour = false;
  c.screen_control = false;
  try {
    const tintview_result result = page_steps(argument, output);
    console_flush();
    return result;
  } catch (const program_end& end) {
    return {end.code, end.message};
  }
}
