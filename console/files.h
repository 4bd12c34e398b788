// File helpers: the parts of a path, existence, copy, delete, lock files, the
// DOS text-line reader and the case-blind lookup of names that come from a
// case-blind system.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/owned_fd.h"

// The path up to and including its last "/"; empty for a bare name.
std::string directory_of(std::string_view path);

// The last component of the path, as typed.
std::string last_component(std::string_view path);

// True when the name is a regular file that can be opened for reading.
bool file_exists(const std::string& name);

// Why the name is no regular file that can be opened for reading, in the
// system's words ("No such file or directory", "Is a directory", ...);
// empty when it is one.
std::string unreadable_reason(const std::string& name);

// The name as it exists on disk: the name itself when it exists exactly,
// otherwise the first entry of its directory (in byte order) that matches its
// last component without regard to case; the name itself when none matches.
std::string find_file_case(const std::string& name);

// 0 when the file can be written: an existing file that opens for writing,
// or a new one that can be made in its folder; else the error number. The
// file is left as it was (a new one made for the test is removed again).
int writable_error(const std::string& path);

// Copies source to destination byte for byte (destination created or emptied).
void copy_file(const std::string& source, const std::string& destination);

// Deletes the file when it exists.
void delete_if_exists(const std::string& name);

// The lock name: the name with its last character replaced by "X".
std::string lock_name(const std::string& name);

// What tells a file from another that later takes its name: its device, its
// inode and the time its inode last changed (a file made anew in the inode
// of a deleted one has a later one).
struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const file_identity&) const = default;
};

// The identity of the file that the status describes.
file_identity identity_of(const struct stat& info);

// Waits until the lock for the name is gone (a lock older than 55 ticks is
// stale and removed), then creates it with an exclusive create; the lock's
// identity, by which the program later knows it from another program's.
file_identity lock_file(const std::string& name);

// Removes the lock for the name, when there is one.
void unlock_file(const std::string& name);

// False only when the lock for the name is seen to be another program's (a
// lock that cannot be looked at, or is gone, counts as ours).
bool lock_may_be_ours(const std::string& name, const file_identity& ours);

// Removes the lock for the name when it may be ours (lock_may_be_ours);
// another program's lock in its place is left to that program.
void unlock_file(const std::string& name, const file_identity& ours);

// A DOS text file read line by line: a line ends at CR, CR LF or LF, a byte 26
// ends the file, and a line longer than `max_line` is cut and its rest skipped
// (max_line 0: no limit).
// The reader owns its descriptor: it is move-only, and its end closes the
// file (a run that ends early leaves nothing open).
// While the file snapshot is on, a file it holds is read from its copy, in the
// same blocks as from the disk; a file read from the disk is kept in it (a
// reader closed early reads the rest first).
struct text_reader {
  owned_fd fd;
  std::string path;
  std::vector<char> buffer;          // the block read from the disk (a vector: its bytes stay put when it moves)
  std::string_view block;            // the block being read: the buffer, or a part of the snapshot's copy
  const std::string* copy = nullptr; // the snapshot's copy, when the file is read from it
  std::size_t copy_at = 0;           // how much of the copy the blocks so far took
  bool keeping = false;              // the bytes read from the disk are kept for the snapshot
  std::string kept;                  // ... these
  std::size_t pos = 0;
  static constexpr std::size_t no_bits = static_cast<std::size_t>(-1);
  std::size_t bits_at = no_bits;  // offset in the buffer of the 64 bytes marked in end_bits
  std::uint64_t end_bits = 0;     // their line-end bytes, one bit each
  bool eof_seen = false;     // no more bytes in the file
  bool ctrl_z_seen = false;  // a byte 26 ended the file
  std::size_t max_line = 255;

  text_reader() = default;
  text_reader(text_reader&&) noexcept = default;
  text_reader& operator=(text_reader&&) noexcept = default;
  ~text_reader();  // close_text: a file read from the disk is kept for the snapshot
};

// The size of the blocks that a text reader reads from the disk.
constexpr std::size_t text_block = 64 * 1024;

// Opens the file for reading; false (errno set) when it cannot be opened.
bool open_text(text_reader& reader, const std::string& path, std::size_t max_line = 255);

// Reads the next line (empty at the end).
std::string read_text_line(text_reader& reader);

// Reads the next line into `line` (emptied first; its room is kept, so a
// buffer used for every line allocates nothing once it has grown).
void read_text_line_into(text_reader& reader, std::string& line);

// Reads the next line as a view, cut as read_text_line cuts it: into the
// reader's block when the line ends inside it, else copied into `line_copy`
// (a line that runs on into the next block). The view holds until the next
// read from the reader or a change of `line_copy`.
std::string_view read_text_line_view(text_reader& reader, std::string& line_copy);

// The whole test of text_at_end, which may read the next block.
bool text_at_end_of_block(text_reader& reader);

// True when nothing is left to read: a byte in the block that is no byte 26
// answers at once; anything else (the end of the block, a byte 26, a closed
// reader) takes text_at_end_of_block.
inline bool text_at_end(text_reader& reader) {
  constexpr char end_of_file = 26;
  if (reader.pos < reader.block.size() && !reader.ctrl_z_seen && reader.block[reader.pos] != end_of_file) return false;
  return text_at_end_of_block(reader);
}

// Closes the file.
void close_text(text_reader& reader);

// Writes every byte to the descriptor, retrying short and interrupted writes.
// 0 on success, else the error number (ENOSPC when the system took nothing);
// `stored`, when given, receives how many bytes were written.
int write_fully(int fd, std::string_view bytes, std::size_t* stored = nullptr);

// Cuts the last `stored` bytes off a regular file: the part of a piece that
// landed before its write failed, so that the file ends with a whole piece.
// Failures go unreported, as the failed write itself is reported.
void take_back_written(int fd, std::size_t stored);

// Elapsed timer ticks of 1/18.2 second since an arbitrary start (the seam's
// steady clock).
std::int64_t timer_ticks();
