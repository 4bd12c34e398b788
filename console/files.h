// File helpers: the parts of a path, existence, copy, delete, lock files, the
// DOS text-line reader and the case-blind lookup of names that come from a
// case-blind system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Waits until the lock for the name is gone (a lock older than 55 ticks is
// stale and removed), then creates it with an exclusive create.
void lock_file(const std::string& name);

// Removes the lock for the name, when there is one.
void unlock_file(const std::string& name);

// A DOS text file read line by line: a line ends at CR, CR LF or LF, a byte 26
// ends the file, and a line longer than `max_line` is cut and its rest skipped
// (max_line 0: no limit).
// The reader owns its descriptor: it is move-only, and its destructor closes
// the file (a run that ends early leaves nothing open).
// While the file snapshot is on, a file it holds is read from its copy, in the
// same blocks as from the disk; a file read from the disk is kept in it.
struct text_reader {
  int fd = -1;
  std::string path;
  std::vector<char> buffer;          // the block read from the disk (a vector: its bytes stay put when it moves or swaps)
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
  bool regular = false;      // a regular file (which can be read at any place)
  std::uint64_t size = 0;    // ... and its size when it was opened
  bool ctrl_z_seen = false;  // a byte 26 ended the file
  std::size_t max_line = 255;

  text_reader() = default;
  text_reader(text_reader&& other) noexcept;
  text_reader& operator=(text_reader&& other) noexcept;
  text_reader(const text_reader&) = delete;
  text_reader& operator=(const text_reader&) = delete;
  ~text_reader();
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
// reader's block when the line ends inside it, else copied into `spill`. The
// view holds until the next read from the reader or a change of `spill`.
std::string_view read_text_line_view(text_reader& reader, std::string& spill);

// The bytes not yet read, a block at a time, for a pass that finds the lines
// itself: the rest of the block being read, then each next block as the line
// reader would fetch it (from the disk or the snapshot's copy); empty at the
// end of the file. The bytes count as read. The view holds until the next
// read from the reader.
std::string_view read_text_block(text_reader& reader);

// read_text_block, with the block's bytes handed to `room` (its buffer
// swapped with the reader's) when they are the reader's: the view then holds
// while `room` is left alone, however many blocks are read after it.
std::string_view read_text_block_into(text_reader& reader, std::vector<char>& room);

// Ends the reader's file once its rest was read apart (at its places, by
// another pass): nothing more is read.
void end_text_read_apart(text_reader& reader);

// Ends the file at a byte 26 that the last block held, as the line reader
// does on reaching it: nothing more is read.
void end_text_at_ctrl_z(text_reader& reader);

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

// Elapsed timer ticks of 1/18.2 second since an arbitrary start (the seam's
// steady clock).
std::int64_t timer_ticks();
