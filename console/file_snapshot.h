// A read-only in-memory snapshot of named files, for a process that reads the
// same files again and again (the explorer's runs). While it is on, the seam's
// readers (the text reader, file_exists, find_file_case) read a file, or look a
// name up, on the disk once and serve every later read of it from memory: a
// negative answer (no such file) is kept too. Nothing looks at the disk again,
// so the files must not change while it is on; a failed open or read is not
// kept (the next reader tries the disk again).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A file larger than this is not kept: every reader reads it from the disk
// by blocks, so that the memory of a process that reads it stays flat in
// its size.
inline constexpr std::uint64_t snapshot_file_limit = 16 * 1024 * 1024;

// What the snapshot holds.
struct file_snapshot {
  bool on = false;
  std::uint64_t file_limit = snapshot_file_limit;         // the largest file kept
  std::unordered_map<std::string, std::string> contents;  // whole files, by the path they were opened with
  std::unordered_map<std::string, bool> exists;           // file_exists answers
  std::unordered_map<std::string, std::string> cased;     // find_file_case answers
  std::vector<std::string> preloaded;                     // the paths given by preload_snapshot_file
};

// The process's one snapshot.
file_snapshot& files_snapshot();

// Turns the snapshot on, empty; files larger than `file_limit` are not kept.
void start_file_snapshot(std::uint64_t file_limit = snapshot_file_limit);

// Turns the snapshot off and forgets what it held (no reader may still serve from it).
void stop_file_snapshot();

// True while the snapshot is on.
bool file_snapshot_on();

// True when the snapshot is on and would keep a file of this size.
bool snapshot_keeps(std::uint64_t size);

// The snapshot's copy of the file opened with this path; null when there is
// none or the snapshot is off. The copy stays in place until the snapshot stops.
const std::string* snapshot_contents(const std::string& path);

// Keeps the whole bytes of the file opened with this path (a copy kept before stays).
void keep_snapshot_contents(const std::string& path, std::string bytes);

// Serves the bytes as the whole file at the path, whether or not the disk
// holds one (an editor's unsaved text): readers read them, file_exists says
// yes, and find_file_case finds the name as it finds a directory's entries.
// The snapshot must be on, and nothing may have looked the path up yet.
void preload_snapshot_file(const std::string& path, std::string bytes);

// Turns the snapshot on for its lifetime (off again, and forgotten, at its end).
struct file_snapshot_scope {
  file_snapshot_scope() { start_file_snapshot(); }
  ~file_snapshot_scope() { stop_file_snapshot(); }
  file_snapshot_scope(const file_snapshot_scope&) = delete;
  file_snapshot_scope& operator=(const file_snapshot_scope&) = delete;
};
