// The in-memory snapshot of named files.
#include "console/file_snapshot.h"

#include <utility>

namespace {

// The process's one snapshot (process-wide state: see GLOSSARY.md).
file_snapshot the_snapshot;

}  // namespace

file_snapshot& files_snapshot() { return the_snapshot; }

void start_file_snapshot() {
  // A fresh value drops every copy and kept answer, so starting again while on also ends the
  // pointers handed out earlier.
  the_snapshot = file_snapshot{};
  the_snapshot.on = true;
}

void stop_file_snapshot() { the_snapshot = file_snapshot{}; }

bool file_snapshot_on() { return the_snapshot.on; }

const std::string* snapshot_contents(const std::string& path) {
  if (!the_snapshot.on) return nullptr;
  const auto found = the_snapshot.contents.find(path);
  // The pointer survives later insertions, since an unordered_map never moves its elements when it
  // rehashes.
  return found == the_snapshot.contents.end() ? nullptr : &found->second;
}

void keep_snapshot_contents(const std::string& path, std::string bytes) {
  // try_emplace leaves an existing entry untouched, so text already being served from it cannot
  // change.
  if (the_snapshot.on) the_snapshot.contents.try_emplace(path, std::move(bytes));
}
