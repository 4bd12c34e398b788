// The scratch folder.
#include "console/scratch_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

// mkdtemp replaces the X's in place, so name then holds the real path. It is stored only on
// success, so the destructor never removes a folder that was not made.
bool make_in(scratch_folder& folder, const std::string& parent, const std::string& prefix) {
  std::string name = parent + "/" + prefix + "-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return false;
  folder.path = name;
  return true;
}

}  // namespace

scratch_folder::~scratch_folder() {
  std::error_code error;
  if (!path.empty()) std::filesystem::remove_all(path, error);
}

bool make_scratch_folder(scratch_folder& folder, const std::string& prefix) {
  // A TMPDIR the user set is the user's choice; else memory, else /tmp.
  const char* tmp = getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] != '\0') return make_in(folder, tmp, prefix);
  // The folder can still fail after access succeeds, and then /tmp is tried.
  if (access("/dev/shm", W_OK | X_OK) == 0 && make_in(folder, "/dev/shm", prefix)) return true;
  return make_in(folder, "/tmp", prefix);
}

// truncate creates nothing, so a missing file stays missing.
void empty_file(const std::string& path) {
  if (truncate(path.c_str(), 0) != 0) unlink(path.c_str());
}
