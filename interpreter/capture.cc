// Mail and news capture into the .LOG file beside the first script. Both
// captures write through one descriptor (loop.capture), counted by the number
// of captures open, and every piece goes out with one write() of its own, so
// lines land whole and in order and nothing waits in a buffer of ours.
#include "interpreter/capture.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/file_system.h"
#include "console/files.h"
#include "console/terminal.h"
#include "interpreter/text_substitution.h"

namespace {

constexpr char end_of_file_mark = 26;

// How far from the end an end-of-file mark is looked for before adding.
constexpr off_t mark_window = 128;

const std::string line_end = "\r\n";

const std::string news_separator =
    "     `!-`%=`!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=     "
    "`!-`%=`!-`%=`!-`%=";

// Cuts the file at the first Ctrl-Z mark within its last 128 bytes, so that
// new text follows the old text directly.
void cut_end_of_file_mark(int fd, const std::string& path) {
  struct stat info {};
  if (fs_fstat(fd, info) != 0) end_with_runtime_error(errno, "cannot read", path);
  if (info.st_size <= 0) return;
  const off_t start = info.st_size > mark_window ? info.st_size - mark_window : 0;
  char tail[mark_window];
  const auto wanted = static_cast<std::size_t>(info.st_size - start);
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = fs_pread(fd, tail + got, wanted - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) end_with_runtime_error(errno, "cannot read", path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  for (std::size_t i = 0; i < got; ++i) {
    if (tail[i] == end_of_file_mark) {
      if (fs_ftruncate(fd, start + static_cast<off_t>(i)) != 0) end_with_runtime_error(errno, "cannot write to", path);
      return;
    }
  }
}

// The same cut on the bytes of a memory sink.
void cut_end_of_file_mark(std::string& bytes) {
  const std::size_t start = bytes.size() > mark_window ? bytes.size() - mark_window : 0;
  const std::size_t mark = bytes.find(end_of_file_mark, start);
  if (mark != std::string::npos) bytes.resize(mark);
}

// Opens the memory sink for adding at its end, as a file is opened.
void open_memory(run_loop_state& loop) {
  capture_writer& writer = loop.capture;
  if (writer.users == 0 || !writer.memory_open) {
    writer.path = capture_path(loop);
    loop.run.capture_path = writer.path;
    writer.users = 0;
    writer.memory_open = true;
    cut_end_of_file_mark(*writer.memory);
  }
  ++writer.users;
}

// What a capture file is when it is no regular file, for its error.
const char* kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link that leads to no file";
  return "no regular file";
}

[[noreturn]] void not_a_regular_file(mode_t mode, const std::string& path) {
  end_with_runtime_error(EINVAL, "cannot capture into", path,
                         std::string("it is ") + kind_of_file(mode) + ", not a regular file");
}

// A capture file that cannot be opened or created.
[[noreturn]] void capture_failed(int error, const char* what, const std::string& path) {
  // A script run where it was installed (the examples of the package)
  // cannot capture beside itself.
  const bool folder_closed = error == EACCES || error == EROFS;
  end_with_runtime_error(error, what, path,
                         folder_closed ? "the capture file lands beside the script: copy the script into a folder "
                                         "you can write and run it there"
                                       : "");
}

// Opens the capture file for adding at its end, or creates it. Only a regular
// file takes a capture (a link is followed to one): a named pipe would stop
// the run once it is full, a device would swallow the capture. The open does
// not wait for a pipe's reader, and a name that is no file yet is created
// only as a new file of its own, never through a link. `existed` tells which.
// A file made or removed by another program between the look and the open
// is looked at again, a few times at most.
int open_capture_file(const std::string& path, bool& existed) {
  constexpr int attempts = 8;
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt == attempts;
    struct stat named {};
    int fd = -1;
    existed = fs_lstat(path, named) == 0;
    if (existed) {
      fd = fs_open(path, O_RDWR | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0 && errno == ENOENT && S_ISLNK(named.st_mode)) not_a_regular_file(named.st_mode, path);
      if (fd < 0 && (errno != ENOENT || last)) capture_failed(errno, "cannot open", path);
    } else {
      fd = fs_open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0 && (errno != EEXIST || last)) capture_failed(errno, "cannot create", path);
    }
    if (fd < 0) continue;
    struct stat info {};
    if (fs_fstat(fd, info) != 0) {
      const int error = errno;
      fs_close(fd);
      end_with_runtime_error(error, "cannot open", path);
    }
    if (!S_ISREG(info.st_mode)) {
      fs_close(fd);
      not_a_regular_file(info.st_mode, path);
    }
    return fd;
  }
}

// Opens the capture file for adding at its end (creating it when there is
// none) unless another capture has it open already; counts the new user.
void open_writer(run_loop_state& loop) {
  capture_writer& writer = loop.capture;
  if (writer.memory != nullptr) return open_memory(loop);
  if (writer.users == 0 || writer.fd.get() < 0) {
    const std::string path = find_file_case(capture_path(loop));
    bool existed = false;
    const int fd = open_capture_file(path, existed);
    writer.fd.own(fd, true);
    writer.path = path;
    loop.run.capture_path = path;
    writer.users = 0;
    if (existed) cut_end_of_file_mark(fd, path);
  }
  ++writer.users;
}

// Closes the descriptor and forgets it.
void close_writer(capture_writer& writer) {
  writer.memory_open = false;
  if (writer.fd.get() >= 0) {
    const int fd = writer.fd.release();
    writer.users = 0;
    const int synced = writer.sync ? fs_fsync(fd) : 0;
    const int sync_error = errno;
    if (fs_close(fd) != 0 && errno != EINTR) end_with_runtime_error(errno, "cannot close", writer.path);
    if (synced != 0 && sync_error != EINVAL && sync_error != EROFS) {
      end_with_runtime_error(sync_error, "cannot write to", writer.path);
    }
  }
  writer.users = 0;
}

// One capture less; the file is closed when none is left.
void release_writer(capture_writer& writer) {
  if (writer.users > 1) {
    --writer.users;
    return;
  }
  close_writer(writer);
}

// Writes the bytes with as few write() calls as the system allows. A piece
// that lands only in part (a disk filling up) is taken back, so that the file
// holds every piece written before the failure and no torn one.
void write_bytes(run_loop_state& loop, const std::string& bytes) {
  capture_writer& writer = loop.capture;
  if (writer.memory != nullptr) {
    if (!writer.memory_open) return;
    writer.memory->append(bytes);
    loop.run.capture_bytes += bytes.size();
    return;
  }
  if (writer.fd.get() < 0) return;
  std::size_t stored = 0;
  const int error = write_fully(writer.fd.get(), bytes, &stored);
  if (error != 0) {
    take_back_written(writer.fd.get(), stored);
    end_with_runtime_error(error, "cannot write to", writer.path);
  }
  loop.run.capture_bytes += bytes.size();
}

// How many captures are open (each gets its own copy of what is captured).
int open_captures(const run_loop_state& loop) { return (loop.mail_open ? 1 : 0) + (loop.news_open ? 1 : 0); }

// Writes the bytes once for each open capture.
void write_to_each(run_loop_state& loop, const std::string& bytes) {
  for (int i = open_captures(loop); i > 0; --i) write_bytes(loop, bytes);
}

}  // namespace

std::string capture_path(const run_loop_state& loop) {
  if (!loop.capture_file.empty()) return loop.capture_file;
  const std::size_t dot = loop.full_name.find('.');
  // A path is kept whole: cut at 255 characters it would name another file.
  return loop.directory + loop.full_name.substr(0, dot) + ".LOG";
}

namespace {

// Opens one of the two captures (`open` is its flag) unless it is open already.
void open_capture(run_loop_state& loop, bool& open, const char* name) {
  loop.line_handled = true;
  if (open) return;
  open_writer(loop);
  if (!loop.capturing) {
    loop.capture_file_opened = loop.step_file;
    loop.capture_line_opened = loop.step_line;
  }
  open = true;
  loop.capturing = true;
  if (loop.trace != nullptr) trace_detail(loop, std::string(name) + " capture opened: " + loop.capture.path);
}

// Closes one of the two captures; `other` is the flag of the other one. False
// when the capture was not open.
bool close_capture(run_loop_state& loop, bool& open, bool other) {
  loop.line_handled = true;
  if (!open) return false;
  open = false;
  loop.capturing = other;
  return true;
}

}  // namespace

void command_mail(command_call& call) { open_capture(call.loop, call.loop.mail_open, "mail"); }

void command_news(command_call& call) { open_capture(call.loop, call.loop.news_open, "news"); }

void command_mailend(command_call& call) {
  run_loop_state& loop = call.loop;
  if (!close_capture(loop, loop.mail_open, loop.news_open)) return;
  release_writer(loop.capture);
  if (loop.trace != nullptr) trace_detail(loop, "mail capture closed");
}

void command_newsend(command_call& call) {
  run_loop_state& loop = call.loop;
  if (!close_capture(loop, loop.news_open, loop.mail_open)) return;
  release_writer(loop.capture);
  if (loop.trace != nullptr) trace_detail(loop, "news capture closed");
}

void command_newsline(command_call& call) {
  run_loop_state& loop = call.loop;
  if (!close_capture(loop, loop.news_open, loop.mail_open)) return;
  write_bytes(loop, news_separator + line_end + " " + line_end);
  release_writer(loop.capture);
  if (loop.trace != nullptr) trace_detail(loop, "news capture closed with the separator line");
}

void capture_text_line(run_loop_state& loop, std::string_view line) {
  if (line.starts_with(continue_mark)) {
    write_to_each(loop, std::string(line.substr(continue_mark.size())));
  } else {
    write_to_each(loop, std::string(line) + line_end);
  }
}

void capture_clear(run_loop_state& loop) { write_to_each(loop, "`c" + line_end); }

void capture_space(run_loop_state& loop, const std::string& spaces) { write_to_each(loop, spaces); }

void capture_close_all(run_loop_state& loop) {
  loop.mail_open = false;
  loop.news_open = false;
  loop.capturing = false;
  close_writer(loop.capture);
}

void capture_close_quietly(run_loop_state& loop) {
  loop.mail_open = false;
  loop.news_open = false;
  loop.capturing = false;
  capture_writer& writer = loop.capture;
  if (writer.fd.get() >= 0 && writer.sync) fs_fsync(writer.fd.get());
  writer.fd.drop();
  writer.users = 0;
  writer.memory_open = false;
}
