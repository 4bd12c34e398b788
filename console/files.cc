// File helpers: existence, copy, delete, lock files; the DOS text-line
// reader; the case-blind lookup of names.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/terminal.h"

namespace {

constexpr std::size_t copy_block = 2048;       // copy_file block
constexpr std::int64_t stale_ticks = 55;       // lock wait before a lock counts as stale
constexpr long lock_poll_ms = 10;              // pause between two lock attempts

constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char ctrl_z = 26;

// Closes a descriptor and keeps errno as it was (used on failure paths).
void close_quietly(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  fs_close(fd);
  errno = saved;
}

// Ends the program for a failed copy, after closing both files.
[[noreturn]] void copy_failed(int error, std::string_view what, const std::string& file, int in, int out) {
  close_quietly(in);
  close_quietly(out);
  end_with_runtime_error(error, what, file);
}

// Reads up to `size` bytes, retrying when interrupted; -1 with errno on failure.
ssize_t read_some(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = fs_read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Removes a lock file (a stale one, or our own). Unlike delete_if_exists it
// also removes a lock that cannot be opened for reading, so that a wait cannot
// last for ever and a failed existence test never leaves a lock in place; a
// lock that vanished meanwhile is fine, any other failure ends the program.
void remove_lock(const std::string& lock) {
  if (fs_unlink(lock) != 0 && errno != ENOENT) end_with_runtime_error(errno, "cannot delete", lock);
}

constexpr std::size_t chunk = 64;  // bytes whose line ends are marked at once

bool is_line_end(char c) { return c == carriage_return || c == line_feed || c == ctrl_z; }

// The line-end bytes (CR, LF, byte 26) of the 64 bytes of the block from
// `base` on, as bits (bit k: byte base + k); bytes past the block's end are none.
std::uint64_t line_end_bits(std::string_view block, std::size_t base) {
  const char* const p = block.data() + base;
  const std::size_t size = std::min(chunk, block.size() - base);
#if defined(__SSE2__)
  // Sixteen bytes a compare where the processor has the vector compares.
  if (size == chunk) {
    const __m128i cr16 = _mm_set1_epi8(carriage_return);
    const __m128i lf16 = _mm_set1_epi8(line_feed);
    const __m128i sub16 = _mm_set1_epi8(ctrl_z);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < chunk; k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr16), _mm_cmpeq_epi8(bytes, lf16)),
                                        _mm_cmpeq_epi8(bytes, sub16));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << k;
    }
    return bits;
  }
#endif
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (is_line_end(p[k])) bits |= std::uint64_t{1} << k;
  }
  return bits;
}

// The offset in the block of the first CR, LF or byte 26 from `from` on, or
// the block's size. The marks of the 64 bytes last looked at are kept in the
// reader, so that the lines within them cost one bit search each.
std::size_t find_line_end(text_reader& reader, std::size_t from) {
  const std::size_t size = reader.block.size();
  std::size_t base = from & ~(chunk - 1);
  if (base != reader.bits_at) {
    reader.end_bits = line_end_bits(reader.block, base);
    reader.bits_at = base;
  }
  std::uint64_t bits = reader.end_bits >> (from - base);
  while (bits == 0) {
    base += chunk;
    if (base >= size) return size;
    reader.end_bits = line_end_bits(reader.block, base);
    reader.bits_at = base;
    bits = reader.end_bits;
    from = base;
  }
  return from + static_cast<std::size_t>(std::countr_zero(bits));
}

bool is_open(const text_reader& reader) { return reader.fd.get() >= 0 || reader.copy != nullptr; }

// The next block of the snapshot's copy, as long as a read from the disk would give.
bool next_copy_block(text_reader& reader) {
  const std::size_t n = std::min(text_block, reader.copy->size() - reader.copy_at);
  reader.block = std::string_view(*reader.copy).substr(reader.copy_at, n);
  reader.copy_at += n;
  reader.pos = 0;
  reader.bits_at = text_reader::no_bits;
  if (n == 0) reader.eof_seen = true;
  return n != 0;
}

// Hands the bytes kept from the disk to the snapshot once the reader has
// read all it ever will (the end of the file, or a byte 26, whose rest is
// never read); a reader closed before reads the rest first. A failure there
// keeps nothing and goes unreported: the next reader reads the disk again.
void finish_keeping(text_reader& reader) {
  if (!reader.keeping || reader.fd.get() < 0) return;
  reader.keeping = false;
  while (!reader.eof_seen && !reader.ctrl_z_seen) {
    char rest[copy_block];
    const ssize_t n = read_some(reader.fd.get(), rest, sizeof rest);
    if (n < 0) return;
    if (n == 0) break;
    if (!snapshot_keeps(reader.kept.size() + static_cast<std::size_t>(n))) return;
    reader.kept.append(rest, static_cast<std::size_t>(n));
  }
  keep_snapshot_contents(reader.path, std::move(reader.kept));
}

// Fetches the next block into the reader's buffer; false at the end of the file.
bool fill_buffer(text_reader& reader) {
  if (!is_open(reader) || reader.eof_seen || reader.ctrl_z_seen) return false;
  if (reader.copy != nullptr) return next_copy_block(reader);
  reader.buffer.resize(text_block);
  const ssize_t n = read_some(reader.fd.get(), reader.buffer.data(), reader.buffer.size());
  if (n < 0) {
    const int error = errno;
    reader.buffer.clear();
    reader.block = {};
    reader.pos = 0;
    reader.keeping = false;
    end_with_runtime_error(error, "cannot read", reader.path);
  }
  reader.buffer.resize(static_cast<std::size_t>(n));
  reader.block = std::string_view(reader.buffer.data(), reader.buffer.size());
  if (reader.keeping && !snapshot_keeps(reader.kept.size() + reader.block.size())) {
    reader.keeping = false;  // it grew past what the snapshot keeps
    std::string().swap(reader.kept);
  }
  if (reader.keeping) reader.kept.append(reader.block);
  reader.pos = 0;
  reader.bits_at = text_reader::no_bits;
  if (n == 0) {
    reader.eof_seen = true;
    finish_keeping(reader);
    return false;
  }
  return true;
}

}  // namespace

std::string directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash + 1));
}

std::string last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

namespace {

// file_exists on the disk: the file has no reason not to be read.
bool file_exists_on_disk(const std::string& name) { return unreadable_reason(name).empty(); }

// The files the snapshot serves without the disk that are in the directory
// (as directory_of gives it), by their last components.
void add_preloaded_entries(const std::string& dir_part, std::vector<std::string>& entries) {
  if (!file_snapshot_on()) return;
  for (const std::string& path : files_snapshot().preloaded) {
    if (directory_of(path) == dir_part) entries.push_back(last_component(path));
  }
}

bool is_preloaded(const std::string& name) {
  if (!file_snapshot_on()) return false;
  const std::vector<std::string>& paths = files_snapshot().preloaded;
  return std::find(paths.begin(), paths.end(), name) != paths.end();
}

// find_file_case on the disk (and among the files preloaded into the snapshot).
std::string find_file_case_on_disk(const std::string& name) {
  struct stat info {};
  if (name.empty() || is_preloaded(name) || fs_lstat(name, info) == 0) return name;

  const std::string dir_part = directory_of(name);
  const std::string last = last_component(name);
  if (last.empty()) return name;

  const int saved = errno;
  std::vector<std::string> entries;
  const int listed = fs_list_directory(dir_part.empty() ? "." : dir_part, entries);
  errno = saved;
  add_preloaded_entries(dir_part, entries);
  if (listed != 0 && entries.empty()) return name;
  std::vector<std::string> matches;
  for (std::string& entry : entries) {
    if (ascii_equal_ignoring_case(entry, last)) matches.push_back(std::move(entry));
  }
  if (matches.empty()) return name;
  std::sort(matches.begin(), matches.end());  // byte order
  return dir_part + matches.front();
}

// The disk's answer for the name: while the snapshot is on, asked once and
// then taken from what the snapshot keeps.
template <typename answer>
answer look_up(const std::string& name, answer (*on_disk)(const std::string&),
               std::unordered_map<std::string, answer>& known) {
  if (!file_snapshot_on()) return on_disk(name);
  if (const auto found = known.find(name); found != known.end()) return found->second;
  return known.emplace(name, on_disk(name)).first->second;
}

}  // namespace

bool file_exists(const std::string& name) { return look_up(name, file_exists_on_disk, files_snapshot().exists); }

std::string find_file_case(const std::string& name) {
  return look_up(name, find_file_case_on_disk, files_snapshot().cased);
}

std::string unreadable_reason(const std::string& name) {
  const int saved = errno;
  std::string reason;
  const int fd = fs_open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
  } else {
    struct stat info {};
    if (fs_fstat(fd, info) != 0) {
      reason = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
      reason = std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
      reason = "Not a regular file";
    }
    fs_close(fd);
  }
  errno = saved;
  return reason;
}

int writable_error(const std::string& path) {
  const int saved = errno;
  int error = 0;
  // Non-blocking, so that a named pipe without a reader says so at once.
  int fd = fs_open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    fs_close(fd);
  } else if (errno != ENOENT) {
    error = errno;
  } else if ((fd = fs_open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666)) >= 0) {
    fs_close(fd);
    fs_unlink(path);
  } else if (errno != EEXIST) {  // EEXIST: a link to a file still to be made, which the write will make
    error = errno;
  }
  errno = saved;
  return error;
}

void copy_file(const std::string& source, const std::string& destination) {
  const int in = fs_open(source, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) end_with_runtime_error(errno, "cannot open", source);
  struct stat info {};
  if (fs_fstat(in, info) != 0) {
    const int error = errno;
    close_quietly(in);
    end_with_runtime_error(error, "cannot open", source);
  }
  if (S_ISDIR(info.st_mode)) {
    close_quietly(in);
    end_with_runtime_error(EISDIR, "cannot open", source);
  }

  const int out = fs_open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (out < 0) {
    const int error = errno;
    close_quietly(in);
    end_with_runtime_error(error, "cannot create", destination);
  }


  char block[copy_block];
  for (;;) {
    const ssize_t got = read_some(in, block, sizeof block);
    if (got < 0) copy_failed(errno, "cannot read", source, in, out);
    if (got == 0) break;
    const int error = write_fully(out, std::string_view(block, static_cast<std::size_t>(got)));
    if (error != 0) copy_failed(error, "cannot write to", destination, in, out);
  }

  if (fs_close(in) != 0) {
    const int error = errno;
    close_quietly(out);
    end_with_runtime_error(error, "cannot close", source);
  }
  if (fs_close(out) != 0) end_with_runtime_error(errno, "cannot close", destination);
}

void delete_if_exists(const std::string& name) {
  if (!file_exists(name)) return;
  // A file that vanished between the test and the delete counts as deleted.
  if (fs_unlink(name) != 0 && errno != ENOENT) end_with_runtime_error(errno, "cannot delete", name);
}

std::string lock_name(const std::string& name) {
  if (name.empty()) return "X";
  std::string lock = name;
  lock.back() = 'X';
  return lock;
}

file_identity identity_of(const struct stat& info) {
  const std::int64_t changed_ns =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + static_cast<std::int64_t>(info.st_ctim.tv_nsec);
  return {info.st_dev, info.st_ino, changed_ns};
}

file_identity lock_file(const std::string& name) {
  const std::string lock = lock_name(name);
  const std::int64_t start = timer_ticks();
  for (;;) {
    const int fd = fs_open(lock, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat info {};
      const int noted = fs_fstat(fd, info);
      const int noted_error = errno;
      if (fs_close(fd) != 0 || noted != 0) {
        // A lock whose create cannot be completed is not left behind.
        const int error = noted != 0 ? noted_error : errno;
        fs_unlink(lock);
        end_with_runtime_error(error, noted != 0 ? "cannot read" : "cannot close", lock);
      }
      return identity_of(info);
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EEXIST) end_with_runtime_error(error, "cannot create", lock);
    // The 55 ticks are counted from the start of the wait only: once they have
    // passed, every further attempt removes a lock that has reappeared.
    if (timer_ticks() - start >= stale_ticks) remove_lock(lock);
    sleep_ms(lock_poll_ms);
  }
}

void unlock_file(const std::string& name) { remove_lock(lock_name(name)); }

bool lock_may_be_ours(const std::string& name, const file_identity& ours) {
  struct stat info {};
  // Only a lock seen to be another's is left: one that cannot be looked at
  // is most likely ours (left in place, it would keep the board's writers
  // waiting), and the removal of one that is gone does no harm.
  if (fs_lstat(lock_name(name), info) != 0) return true;
  return identity_of(info) == ours;
}

void unlock_file(const std::string& name, const file_identity& ours) {
  if (lock_may_be_ours(name, ours)) remove_lock(lock_name(name));
}

text_reader::~text_reader() { close_text(*this); }

bool open_text(text_reader& reader, const std::string& path, std::size_t max_line) {
  if (is_open(reader)) close_text(reader);
  reader = text_reader{};
  if (const std::string* copy = snapshot_contents(path)) {
    reader.copy = copy;
    reader.path = path;
    reader.max_line = max_line;
    return true;
  }
  const int fd = fs_open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fs_fstat(fd, info) != 0) {
    close_quietly(fd);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    fs_close(fd);
    errno = EISDIR;
    return false;
  }
  reader.fd.own(fd);
  reader.path = path;
  reader.max_line = max_line;
  // A file that is not regular, or too large for the snapshot, is read from the disk every time.
  reader.keeping = S_ISREG(info.st_mode) && info.st_size >= 0 && snapshot_keeps(static_cast<std::uint64_t>(info.st_size));
  return true;
}

std::string read_text_line(text_reader& reader) {
  std::string line;
  read_text_line_into(reader, line);
  return line;
}

void read_text_line_into(text_reader& reader, std::string& line) {
  line.clear();
  if (!is_open(reader)) return;
  const std::size_t limit = reader.max_line;
  for (;;) {
    if (reader.ctrl_z_seen) return;
    if (reader.pos >= reader.block.size() && !fill_buffer(reader)) return;

    const char* begin = reader.block.data() + reader.pos;
    const char* end = reader.block.data() + reader.block.size();
    const char* stop = reader.block.data() + find_line_end(reader, reader.pos);

    // Keep what fits; the rest of an overlong line is skipped.
    std::size_t take = static_cast<std::size_t>(stop - begin);
    if (limit != 0) take = std::min(take, limit > line.size() ? limit - line.size() : 0);
    line.append(begin, take);
    reader.pos += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;

    const char c = *stop;
    if (c == ctrl_z) {
      reader.ctrl_z_seen = true;  // the byte stays unread: the file ends here
      return;
    }
    ++reader.pos;
    if (c == carriage_return) {
      // A line feed right after the carriage return belongs to the same line end.
      if (reader.pos >= reader.block.size()) fill_buffer(reader);
      if (reader.pos < reader.block.size() && reader.block[reader.pos] == line_feed) ++reader.pos;
    }
    return;
  }
}

namespace {

// True when the block holds a byte not yet read, once the next block is
// fetched where the last one is used up; false for a closed reader, after a
// byte 26, or at the end of the file.
bool has_bytes_to_read(text_reader& reader) {
  if (!is_open(reader) || reader.ctrl_z_seen) return false;
  return reader.pos < reader.block.size() || fill_buffer(reader);
}

}  // namespace

std::string_view read_text_line_view(text_reader& reader, std::string& line_copy) {
  if (!has_bytes_to_read(reader)) return {};
  const char* const begin = reader.block.data() + reader.pos;
  const char* const end = reader.block.data() + reader.block.size();
  const char* const stop = reader.block.data() + find_line_end(reader, reader.pos);
  // A line that goes on past the block, or a carriage return that may have
  // its line feed in the next one, needs the next block: the copying reader
  // takes it from the same place.
  if (stop == end || (*stop == carriage_return && stop + 1 == end)) {
    read_text_line_into(reader, line_copy);
    return line_copy;
  }
  std::size_t size = static_cast<std::size_t>(stop - begin);
  reader.pos += size;
  if (reader.max_line != 0) size = std::min(size, reader.max_line);
  if (*stop == ctrl_z) {
    reader.ctrl_z_seen = true;  // the byte stays unread: the file ends here
  } else {
    ++reader.pos;
    if (*stop == carriage_return && stop[1] == line_feed) ++reader.pos;
  }
  return {begin, size};
}

bool text_at_end_of_block(text_reader& reader) {
  if (!has_bytes_to_read(reader)) return true;
  if (reader.block[reader.pos] == ctrl_z) {
    reader.ctrl_z_seen = true;
    return true;
  }
  return false;
}

void close_text(text_reader& reader) {
  finish_keeping(reader);
  reader.fd.drop();
  reader.copy = nullptr;
  reader.copy_at = 0;
  reader.block = {};
  reader.kept.clear();
  reader.kept.shrink_to_fit();
  reader.buffer.clear();
  reader.buffer.shrink_to_fit();
  reader.pos = 0;
  reader.bits_at = text_reader::no_bits;
}

std::int64_t timer_ticks() {
  return steady_ms() * 182 / 10000;  // 18.2 ticks per second
}

int write_fully(int fd, std::string_view bytes, std::size_t* stored) {
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t put = fs_write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
    } else if (put == 0) {
      error = ENOSPC;
    } else {
      done += static_cast<std::size_t>(put);
    }
  }
  if (stored != nullptr) *stored = done;
  return error;
}

void take_back_written(int fd, std::size_t stored) {
  struct stat info {};
  if (stored == 0 || fs_fstat(fd, info) != 0 || !S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(stored)) {
    return;
  }
  fs_ftruncate(fd, info.st_size - static_cast<off_t>(stored));
}
