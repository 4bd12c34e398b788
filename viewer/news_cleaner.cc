// The news-file cleaner. The news file is shared with other programs of the
// board, which add lines to it under the lock files "lognow.txX" and
// "lognow.tmX", and it must never be lost: the cleaned text goes into the
// temporary file, reaches the disk, and then replaces the news file in one
// rename, so that a crash at any moment leaves either the old or the cleaned
// news under the news file's own name. The clean works in the news file's own
// directory, wherever that is; a news file reached through a symbolic link is
// cleaned where the link leads, under the locks there, where the game's
// writers take them.
//
// A writer that finds the lock older than the protocol's limit takes it for
// stale, removes it and adds its line. So before the cleaned copy replaces
// the news file, the clean checks that both locks are still its own and that
// the news file is the one it read (its size and modification time): if not,
// it gives back what it holds and cleans again from the new content, a few
// times at most, and then reports that it could not.
#include "viewer/news_cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "console/colour_writer.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/owned_fd.h"
#include "console/strings.h"
#include "console/terminal.h"

namespace {

constexpr const char* news_lock_name = "lognow.txt";  // lock lognow.txX
constexpr const char* temp_lock_name = "lognow.tmp";  // lock lognow.tmX
constexpr std::size_t write_block = 64 * 1024;
constexpr long delete_retry_pause_ms = 10;
// How many times a clean starts afresh when the news file changed under it.
constexpr int max_cleans = 5;

// The line written when a file to be deleted is not there.
void report_missing(std::string_view name) {
  plain_write_line(cut_text("Error! Cannot delete " + std::string(name) + "!  File does not actually exist!"));
}

// What one clean holds while it runs: the lock files it took and the temporary
// file it made, all in the news file's directory. Whatever is still held when
// the clean ends early (a failure anywhere, reported or thrown) is given back
// quietly by the destructor, so that no lock and no temporary file of ours is
// left behind except one whose removal itself failed.
struct cleaning_hold {
  std::string news_lock;   // the lock bases, with the news file's directory
  std::string temp_lock;
  std::string temp;        // the temporary file, once this clean made it
  owned_fd temp_fd;        // its descriptor while it is being written
  bool news_locked = false;
  bool temp_locked = false;
  file_identity news_lock_id;  // the locks as this clean made them
  file_identity temp_lock_id;

  ~cleaning_hold() {
    temp_fd.drop();
    if (!temp.empty()) fs_unlink(temp);
    if (news_locked && lock_may_be_ours(news_lock, news_lock_id)) fs_unlink(lock_name(news_lock));
    if (temp_locked && lock_may_be_ours(temp_lock, temp_lock_id)) fs_unlink(lock_name(temp_lock));
  }
};

// Takes both locks, the news file's first.
void take_locks(cleaning_hold& hold) {
  hold.news_lock_id = lock_file(hold.news_lock);
  hold.news_locked = true;
  hold.temp_lock_id = lock_file(hold.temp_lock);
  hold.temp_locked = true;
}

// Releases both locks, reporting a failure (the destructor retries the rest).
void release_locks(cleaning_hold& hold) {
  unlock_file(hold.news_lock, hold.news_lock_id);
  hold.news_locked = false;
  unlock_file(hold.temp_lock, hold.temp_lock_id);
  hold.temp_locked = false;
}

// True when the lock is still the one this clean made; false when it is gone
// or another program's. A lock that cannot be looked at ends the program.
bool still_ours(const std::string& base, const file_identity& ours) {
  const std::string lock = lock_name(base);
  struct stat info {};
  if (fs_lstat(lock, info) == 0) return identity_of(info) == ours;
  if (errno != ENOENT) end_with_runtime_error(errno, "cannot read", lock);
  return false;
}

// True when the news file is still the one the clean read, with the same
// content as far as its status tells (an added line changes its size and its
// modification time); false when it changed or is gone.
bool news_unchanged(const std::string& news, const struct stat& read) {
  struct stat now {};
  if (fs_stat(news, now) != 0) {
    if (errno != ENOENT) end_with_runtime_error(errno, "cannot read", news);
    return false;
  }
  return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
         now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec;
}

// Where a clean works: the news file, and the directory of its lock files and
// of its temporary file.
struct news_place {
  std::string file;       // the news file as named, or the file its symbolic link leads to
  std::string directory;  // with its final "/"; empty for the current one
  bool linked = false;    // the name is a symbolic link
};

// The place of the news file found under the name (as given: `news_path`).
news_place place_of(const std::string& found, const std::string& news_path) {
  struct stat info {};
  if (fs_lstat(found, info) != 0 || !S_ISLNK(info.st_mode)) return {found, directory_of(news_path), false};
  std::string real;
  if (fs_real_path(found, real) != 0) end_with_runtime_error(errno, "cannot follow the link", found);
  return {real, directory_of(real), true};
}

// Writes all bytes to the descriptor; a failure ends the program.
void write_all(int fd, const std::string& bytes, const std::string& file) {
  const int error = write_fully(fd, bytes);
  if (error != 0) end_with_runtime_error(error, "cannot write to", file);
}

// Deletes the file, retrying for a while; a delete that keeps failing ends
// the program.
void delete_retrying(const std::string& name) {
  const std::int64_t start = steady_ms();
  while (fs_unlink(name) != 0) {
    const int error = errno;
    if (error == ENOENT) return;  // gone already: someone else deleted it
    if (error != EINTR && steady_ms() - start >= delete_retry_ms) end_with_runtime_error(error, "cannot delete", name);
    sleep_ms(delete_retry_pause_ms);
  }
}

// Removes what an interrupted earlier clean left under the temporary file's
// name: a file, or a link whatever it points to (the link itself goes). A
// directory of that name is not ours to remove: the clean stops there.
void remove_leftover(const std::string& temp) {
  struct stat info {};
  if (fs_lstat(temp, info) != 0) {
    if (errno == ENOENT) return;
    end_with_runtime_error(errno, "cannot create", temp);
  }
  if (S_ISDIR(info.st_mode)) end_with_runtime_error(EISDIR, "cannot create the temporary file", temp);
  delete_retrying(temp);
}

// Creates the temporary file afresh; the exclusive create never follows a
// link planted there. The hold owns the descriptor until it is closed, so
// that a clean ending early anywhere (a failed read of the news file too)
// leaves it open nowhere.
int create_temp(cleaning_hold& hold, const std::string& temp, mode_t mode) {
  remove_leftover(temp);
  const int fd = fs_open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) end_with_runtime_error(errno, "cannot create", temp);
  hold.temp = temp;
  hold.temp_fd.own(fd);
  // The cleaned file takes the news file's permissions (the create used 0600
  // so that nobody else could open it in between).
  if (fs_fchmod(fd, mode) != 0) end_with_runtime_error(errno, "cannot set the permissions of", temp);
  return fd;
}

// Writes the cleaned lines of the news file into the temporary file and puts
// it on the disk. Every line is carried over whole, whatever its length. The
// news file's status as it was opened.
struct stat write_cleaned_copy(cleaning_hold& hold, const std::string& news, const std::string& temp) {
  text_reader in;
  if (!open_text(in, news, 0)) end_with_runtime_error(errno, "cannot open", news);
  struct stat info {};
  if (fs_fstat(in.fd.get(), info) != 0) end_with_runtime_error(errno, "cannot read", news);
  const mode_t mode = info.st_mode & 07777;

  const int out = create_temp(hold, temp, mode);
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

  if (fs_fsync(out) != 0) end_with_runtime_error(errno, "cannot flush", temp);
  // Closed here, whatever the close says.
  if (fs_close(hold.temp_fd.release()) != 0) end_with_runtime_error(errno, "cannot close", temp);
  return info;
}

// One clean under the locks. False, with everything given back, when the
// news file or a lock changed while it ran, so that the cleaned copy would
// lose what another program wrote.
bool clean_once(const news_place& place, const std::string& news_path) {
  // The lock files and the temporary file stand beside the news file, where
  // the game's other programs look for them.
  const std::string& directory = place.directory;
  cleaning_hold hold;
  hold.news_lock = directory + news_lock_name;
  hold.temp_lock = directory + temp_lock_name;

  // The locks come first, so that no line another program adds can slip in
  // between reading the news file and replacing it.
  take_locks(hold);
  // Another program may have removed the news file while the lock was awaited:
  // then there is nothing to clean, as when there was no news file at all.
  const std::string locked_news = place.linked ? place.file : find_file_case(news_path);
  if (!file_exists(locked_news)) {
    release_locks(hold);
    return true;
  }

  const std::string temp = find_file_case(directory + news_temp_name);
  const struct stat read = write_cleaned_copy(hold, locked_news, temp);

  // The news file vanished meanwhile (removed by another program): say so, as
  // its delete would have; the rename below makes it anew.
  if (!file_exists(locked_news)) {
    report_missing(news_file_name);
  } else if (!news_unchanged(locked_news, read) || !still_ours(hold.news_lock, hold.news_lock_id) ||
             !still_ours(hold.temp_lock, hold.temp_lock_id)) {
    return false;
  }
  if (fs_rename(temp, locked_news) != 0) {
    // The cleaned copy was removed by another program; the news file stays as it was.
    if (errno != ENOENT) end_with_runtime_error(errno, "cannot rename", temp);
    report_missing(news_temp_name);
  } else {
    hold.temp.clear();  // it is the news file now
    const int error = fs_sync_directory(directory.empty() ? "." : directory);
    if (error != 0) end_with_runtime_error(error, "cannot flush", directory.empty() ? "." : directory);
  }
  release_locks(hold);
  return true;
}

}  // namespace

std::string clean_news_line(std::string line) {
  if (line.size() >= 2 && line[0] == '`' && line[1] == '.') {
    line[0] = ' ';
    line[1] = ' ';
  }
  return line;
}

void clean_news_file(const std::string& news_path) {
  const std::string news = find_file_case(news_path);
  if (!file_exists(news)) return;
  const news_place place = place_of(news, news_path);
  for (int attempt = 0; attempt < max_cleans; ++attempt) {
    if (clean_once(place, news_path)) return;
  }
  end_program(2,
              console().program + ": " + place.file + " kept changing while it was cleaned (" +
                  std::to_string(max_cleans) + " times): it is left as it was",
              "runtime error");
}

void delete_with_message(const std::string& name) {
  if (!file_exists(name)) {
    report_missing(name);
    return;
  }
  delete_retrying(name);
}
