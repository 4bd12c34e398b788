// The in-memory snapshot of named files.
#include "console/file_snapshot.h"

#include <utility>

namespace {

// The process's one snapshot (process-wide state: see GLOSSARY.md).
file_snapshot the_snapshot;

}  // namespace

file_snapshot& files_snapshot() { return the_snapshot; }

void start_file_snapshot(std::uint64_t file_limit) {
  the_snapshot = file_snapshot{};
  the_snapshot.on = true;
  the_snapshot.file_limit = file_limit;
}

void stop_file_snapshot() { the_snapshot = file_snapshot{}; }

bool file_snapshot_on() { return the_snapshot.on; }

bool snapshot_keeps(std::uint64_t size) { return the_snapshot.on && size <= the_snapshot.file_limit; }

const std::string* snapshot_contents(const std::string& path) {
  if (!the_snapshot.on) return nullptr;
  const auto found = the_snapshot.contents.find(path);
  return found == the_snapshot.contents.end() ? nullptr : &found->second;
}

void keep_snapshot_contents(const std::string& path, std::string bytes) {
  if (the_snapshot.on) the_snapshot.contents.try_emplace(path, std::move(bytes));
}

void preload_snapshot_file(const std::string& path, std::string bytes) {
  if (!the_snapshot.on) return;
  the_snapshot.contents.insert_or_assign(path, std::move(bytes));
  the_snapshot.exists.insert_or_assign(path, true);
  the_snapshot.preloaded.push_back(path);
}
