// The file seam: every file operation of both programs (open, read, write,
// sync, rename, delete, truncate, close, directory listing) goes through these
// functions. A test can make the Nth operation fail with a chosen error number,
// and can keep a journal of the operations, so that the order of writes, syncs
// and renames that durability rests on is checked rather than assumed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An operation made to fail on purpose.
struct file_fault {
  std::uint64_t at = 0;  // number of the operation that fails (1: the first); 0: none
  int error = 0;         // its error number
  bool torn = false;     // a failing write first stores half its bytes and reports
                         // that, and the write after it fails (a disk filling up)
  bool lasting = false;  // every operation from `at` on fails (a disk gone for good)
};

// The state of the seam: the operation count, the planned fault and the journal.
struct file_layer_state {
  std::uint64_t count = 0;                  // operations so far
  file_fault fault;
  bool fault_pending = false;               // a torn write happened; the next write fails
  bool recording = false;                   // keep the journal
  std::vector<std::string> journal;         // "OP PATH" per operation; a failed one "OP PATH failed"
  std::map<int, std::string> names;         // open descriptors' paths (while recording)
  void (*interference)(const char* op, const std::string& what) = nullptr;  // see interfere_before_operations
};

// The program's one file layer.
file_layer_state& file_layer();

// Starts the seam afresh: no fault, no journal, the count at 0.
void file_layer_reset();

// Makes operation number `at` (counted from now on) fail with `error`.
void fail_file_operation(std::uint64_t at, int error, bool torn = false);

// Makes operation number `at` and every one after it fail with `error`.
void fail_file_operations_from(std::uint64_t at, int error);

// A test's stand-in for another program at work on the same files: called
// with each operation's name and path (a descriptor's path while the journal
// is kept) just before the operation, until it is set to nullptr. It works on
// the files directly, not through the seam.
void interfere_before_operations(void (*action)(const char* op, const std::string& what));

// Starts keeping the journal (cleared).
void record_file_operations();

// The journal entries whose operation is one of `kinds` (for example
// {"fsync", "rename"}), in order.
std::vector<std::string> file_journal(const std::vector<std::string>& kinds);

// open(2); -1 with errno on failure.
int fs_open(const std::string& path, int flags, mode_t mode = 0);

// read(2), pread(2), write(2): the byte count, or -1 with errno.
ssize_t fs_read(int fd, void* data, std::size_t size);
ssize_t fs_pread(int fd, void* data, std::size_t size, off_t offset);
ssize_t fs_write(int fd, const void* data, std::size_t size);

// fsync(2), close(2), ftruncate(2), fstat(2), fchmod(2): 0, or -1 with errno.
int fs_fsync(int fd);
int fs_close(int fd);
int fs_ftruncate(int fd, off_t size);
int fs_fstat(int fd, struct stat& info);
int fs_fchmod(int fd, mode_t mode);

// stat(2), lstat(2), rename(2), unlink(2): 0, or -1 with errno.
int fs_stat(const std::string& path, struct stat& info);
int fs_lstat(const std::string& path, struct stat& info);
int fs_rename(const std::string& from, const std::string& to);
int fs_unlink(const std::string& path);

// realpath(3): the path with every symbolic link and "." and ".." resolved;
// 0, or -1 with errno.
int fs_real_path(const std::string& path, std::string& resolved);

// The entry names of a directory ("." and ".." left out); 0, or the error number.
int fs_list_directory(const std::string& path, std::vector<std::string>& names);

// Puts a directory's entries (a rename, a create) on the disk. A file system
// that cannot sync a directory (EINVAL, EROFS) counts as done. 0, or the
// error number of the failed open or sync.
int fs_sync_directory(const std::string& path);
