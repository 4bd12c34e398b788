/*
 * Gives the unit tests a recording console, scratch folders, whole-file reads and writes, and
 * checks for leaked descriptors and child processes. Each folder made here is entered in one list
 * shared by the whole program, and the list's destructor deletes them at a normal exit.
 * enter_temp_dir builds on make_temp_dir but leaves the return to the old directory to its caller.
 * A folder or read that fails comes back as an empty string.
 */
#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "console/terminal.h"

namespace {

// Folders made by make_temp_dir, removed when the test program ends.
struct temp_dirs {
  std::vector<std::string> paths;
  ~temp_dirs() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing file system errors out of the
    // destructor.
    for (const auto& p : paths) std::filesystem::remove_all(p, ignored);
  }
};
temp_dirs made_dirs;

}  // namespace

void record_console(const std::string& keys) { console_record(keys, true); }

std::string recorded_output() { return console().recorded; }

std::string make_temp_dir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/zyn_test_XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  // mkdtemp overwrites the six X's in place, so it needs a writable, terminated buffer.
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return "";
  std::string path(name.data());
  made_dirs.paths.push_back(path);
  return path;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string enter_temp_dir(std::string& old_dir) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return "";
  old_dir = here;
  std::string dir = make_temp_dir();
  if (dir.empty() || chdir(dir.c_str()) != 0) return "";
  return dir;
}

news_texts numbered_news(int lines, int every) {
  news_texts texts;
  for (int i = 0; i < lines; ++i) {
    const std::string text = "The dragon was seen in the forest, day " + std::to_string(i) + "\r\n";
    texts.old_news += (i % every == 0 ? "`." : "`2") + text;
    texts.cleaned_news += (i % every == 0 ? "  " : "`2") + text;
  }
  return texts;
}

int open_descriptors() {
  int count = 0;
  // The iterator's own descriptor is counted too, so compare two counts rather than trusting one.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::set<int> descriptors_open() {
  std::set<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  const int own = dirfd(dir);  // the listing's own descriptor is left out
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) fds.insert(std::atoi(entry->d_name));
  }
  closedir(dir);
  return fds;
}

// A child still running gives 0; a finished one is reaped and also gives false.
bool no_child_left() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
