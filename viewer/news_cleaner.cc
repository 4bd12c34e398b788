// The news-file cleaner. The news file is shared with other programs of the
// board, which add lines to it under the lock files "lognow.txX" and
// "lognow.tmX", and it must never be lost: the cleaned text goes into the
// temporary file, reaches the disk, and then replaces the news file in one
// rename, so that a crash at any moment leaves either the old or the cleaned
// news under the news file's own name.
#include "viewer/news_cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/strings.h"
#include "console/terminal.h"

namespace {

constexpr const char* news_lock_base = "lognow.txt";  // lock lognow.txX
constexpr const char* temp_lock_base = "lognow.tmp";  // lock lognow.tmX
constexpr std::size_t write_block = 64 * 1024;
constexpr long delete_retry_pause_ms = 10;

// The line written when a file to be deleted is not there.
void report_missing(std::string_view name) {
  plain_write_line(cut_text("Error! Cannot delete " + std::string(name) + "!  File does not actually exist!"));
}

void release_locks() {
  unlock_file(news_lock_base);
  unlock_file(temp_lock_base);
}

// Releases the locks, then ends the program with the run-time error report.
[[noreturn]] void fail(int error, std::string_view what, const std::string& file) {
  release_locks();
  end_with_runtime_error(error, what, file);
}

// Writes all bytes to the descriptor; a failure ends the program.
void write_all(int fd, const std::string& bytes, const std::string& file) {
  const int error = write_fully(fd, bytes);
  if (error != 0) {
    ::close(fd);
    fail(error, "cannot write to", file);
  }
}

// Creates the temporary file afresh. A leftover of an interrupted earlier run
// is deleted first; the exclusive create never follows a link planted there.
int create_temp(const std::string& temp, mode_t mode) {
  if (file_exists(temp)) delete_with_message(temp);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) fail(errno, "cannot create", temp);
  // The cleaned file takes the news file's permissions (the create used 0600
  // so that nobody else could open it in between).
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    fail(error, "cannot set the permissions of", temp);
  }
  return fd;
}

// Writes the cleaned lines of the news file into the temporary file and puts
// it on the disk. Every line is carried over whole, whatever its length.
void write_cleaned_copy(const std::string& news, const std::string& temp) {
  text_reader in;
  if (!open_text(in, news, 0)) fail(errno, "cannot open", news);
  struct stat info {};
  mode_t mode = 0644;
  if (::fstat(in.fd, &info) == 0) mode = info.st_mode & 07777;

  const int out = create_temp(temp, mode);
  std::string pending;
  // The loop runs at least once: an empty news file becomes one empty line.
  do {
    pending += clean_news_line(read_text_line(in));
    pending += "\r\n";
    if (pending.size() >= write_block) {
      write_all(out, pending, temp);
      pending.clear();
    }
  } while (!text_at_end(in));
  write_all(out, pending, temp);
  close_text(in);

  if (::fsync(out) != 0) {
    const int error = errno;
    ::close(out);
    fail(error, "cannot flush", temp);
  }
  if (::close(out) != 0) fail(errno, "cannot close", temp);
}

// Puts the rename itself on the disk by flushing the current directory.
void sync_current_directory() {
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail(errno, "cannot open", ".");
  // Some file systems cannot flush a directory; the rename is done all the same.
  if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) {
    const int error = errno;
    ::close(dir);
    fail(error, "cannot flush", ".");
  }
  ::close(dir);
}

}  // namespace

std::string clean_news_line(std::string line) {
  if (line.size() >= 2 && line[0] == '`' && line[1] == '.') {
    line[0] = ' ';
    line[1] = ' ';
  }
  return line;
}

void clean_news_file() {
  const std::string news = find_file_case(news_file_name);
  if (!file_exists(news)) return;

  // The locks come first, so that no line another program adds can slip in
  // between reading the news file and replacing it.
  lock_file(news_lock_base);
  lock_file(temp_lock_base);
  // Another program may have removed the news file while the lock was awaited:
  // then there is nothing to clean, as when there was no news file at all.
  const std::string locked_news = find_file_case(news_file_name);
  if (!file_exists(locked_news)) {
    release_locks();
    return;
  }

  const std::string temp = find_file_case(news_temp_name);
  write_cleaned_copy(locked_news, temp);

  // The news file vanished meanwhile (removed by another program): say so, as
  // its delete would have; the rename below makes it anew.
  if (!file_exists(locked_news)) report_missing(news_file_name);
  if (::rename(temp.c_str(), locked_news.c_str()) != 0) {
    // The cleaned copy was removed by another program; the news file stays as it was.
    if (errno != ENOENT) fail(errno, "cannot rename", temp);
    report_missing(news_temp_name);
  } else {
    sync_current_directory();
  }
  release_locks();
}

void delete_with_message(const std::string& name) {
  if (!file_exists(name)) {
    report_missing(name);
    return;
  }
  const std::int64_t start = steady_ms();
  while (::unlink(name.c_str()) != 0) {
    const int error = errno;
    if (error == ENOENT) return;  // gone already: someone else deleted it
    if (error != EINTR && steady_ms() - start >= delete_retry_ms) end_with_runtime_error(error, "cannot delete", name);
    sleep_ms(delete_retry_pause_ms);
  }
}
