// The fuzz targets' scratch folder and file helpers.
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

// Gives a fuzz target one scratch folder per process, made on the first call, and helpers for
// files and descriptors. One folder listing serves both the clearing and the descriptor count, and
// a failed setup aborts just as a failed check does.
const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zyn-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) finding("cannot make the scratch folder");
    return pattern + "/";
  }();
  return dir;
}

std::vector<std::string> folder_entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = readdir(d)) {
    const std::string name(entry->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void clear_folder(const std::string& dir) {
  for (const std::string& name : folder_entries(dir)) {
    const std::string path = dir + name;
    // unlink refuses a directory, so rmdir takes over; it removes only an empty one.
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
}

bool put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string get_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int open_descriptor_count() {
  // With 0, 1 and 2 open, opendir adds a fourth entry: 4 - 1 = 3.
  return static_cast<int>(folder_entries("/proc/self/fd/").size()) - 1;  // less the listing's own
}

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}
