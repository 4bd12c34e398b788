// The file seam: counts every operation, fails the planned one, keeps the
// journal when asked, and otherwise calls the system.
#include "console/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The process's one file layer (process-wide state: see GLOSSARY.md).
file_layer_state the_layer;

// The path a descriptor was opened with, for the journal.
std::string name_of(int fd) {
  const auto found = the_layer.names.find(fd);
  return found == the_layer.names.end() ? "fd " + std::to_string(fd) : found->second;
}

void note(const char* op, const std::string& what, bool failed) {
  if (!the_layer.recording) return;
  the_layer.journal.push_back(std::string(op) + " " + what + (failed ? " failed" : ""));
}

// Counts one operation; true (errno set, the failure noted) when it is the one
// planned to fail.
bool planned_failure(const char* op, const std::string& what) {
  file_layer_state& layer = the_layer;
  ++layer.count;
  if (layer.interference != nullptr) layer.interference(op, what);
  if (layer.fault.at == 0 || layer.count < layer.fault.at) return false;
  if (layer.count > layer.fault.at && !layer.fault.lasting) return false;
  note(op, what, true);
  errno = layer.fault.error;
  return true;
}

// Counts an operation on a descriptor and fails it when planned; otherwise
// runs `call` and notes the operation.
template <typename Call>
auto on_descriptor(const char* op, int fd, Call call) -> decltype(call()) {
  if (planned_failure(op, the_layer.recording ? name_of(fd) : std::string())) return -1;
  const auto result = call();
  if (the_layer.recording) note(op, name_of(fd), result < 0);
  return result;
}

// Counts an operation on a path and fails it when planned; otherwise runs
// `call` and notes the operation.
template <typename Call>
int on_path(const char* op, const std::string& path, Call call) {
  if (planned_failure(op, path)) return -1;
  const int result = call();
  note(op, path, result < 0);
  return result;
}

}  // namespace

file_layer_state& file_layer() { return the_layer; }

void file_layer_reset() { the_layer = file_layer_state{}; }

void fail_file_operation(std::uint64_t at, int error, bool torn) {
  the_layer.fault = file_fault{at == 0 ? 0 : the_layer.count + at, error, torn};
  the_layer.fault_pending = false;
}

void fail_file_operations_from(std::uint64_t at, int error) {
  fail_file_operation(at, error);
  the_layer.fault.lasting = at != 0;
}

void interfere_before_operations(void (*action)(const char* op, const std::string& what)) {
  the_layer.interference = action;
}

void record_file_operations() {
  the_layer.recording = true;
  the_layer.journal.clear();
}

std::vector<std::string> file_journal(const std::vector<std::string>& kinds) {
  std::vector<std::string> kept;
  for (const std::string& entry : the_layer.journal) {
    const std::string op = entry.substr(0, entry.find(' '));
    if (std::find(kinds.begin(), kinds.end(), op) != kinds.end()) kept.push_back(entry);
  }
  return kept;
}

int fs_open(const std::string& path, int flags, mode_t mode) {
  if (planned_failure("open", path)) return -1;
  const int fd = ::open(path.c_str(), flags, mode);
  note("open", path, fd < 0);
  if (fd >= 0 && the_layer.recording) the_layer.names[fd] = path;
  return fd;
}

ssize_t fs_read(int fd, void* data, std::size_t size) {
  return on_descriptor("read", fd, [&] { return ::read(fd, data, size); });
}

ssize_t fs_pread(int fd, void* data, std::size_t size, off_t offset) {
  return on_descriptor("pread", fd, [&] { return ::pread(fd, data, size, offset); });
}

ssize_t fs_write(int fd, const void* data, std::size_t size) {
  file_layer_state& layer = the_layer;
  if (layer.fault_pending) {
    layer.fault_pending = false;
    ++layer.count;
    note("write", name_of(fd), true);
    errno = layer.fault.error;
    return -1;
  }
  const bool torn_now = layer.fault.torn && size > 1 && layer.count + 1 == layer.fault.at;
  if (torn_now) {
    // The planned failure of a torn write: half the bytes land, and the
    // write after this one fails.
    ++layer.count;
    layer.fault_pending = true;
    const ssize_t put = ::write(fd, data, size / 2);
    note("write", name_of(fd) + " torn", put < 0);
    return put;
  }
  return on_descriptor("write", fd, [&] { return ::write(fd, data, size); });
}

int fs_fsync(int fd) {
  return on_descriptor("fsync", fd, [&] { return ::fsync(fd); });
}

int fs_close(int fd) {
  const std::string name = the_layer.recording ? name_of(fd) : std::string();
  the_layer.names.erase(fd);
  // A close made to fail still gives the descriptor back, as close(2) does.
  if (planned_failure("close", name)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int result = ::close(fd);
  note("close", name, result < 0);
  return result;
}

int fs_ftruncate(int fd, off_t size) {
  return on_descriptor("ftruncate", fd, [&] { return ::ftruncate(fd, size); });
}

int fs_fstat(int fd, struct stat& info) {
  return on_descriptor("fstat", fd, [&] { return ::fstat(fd, &info); });
}

int fs_fchmod(int fd, mode_t mode) {
  return on_descriptor("fchmod", fd, [&] { return ::fchmod(fd, mode); });
}

int fs_stat(const std::string& path, struct stat& info) {
  return on_path("stat", path, [&] { return ::stat(path.c_str(), &info); });
}

int fs_lstat(const std::string& path, struct stat& info) {
  return on_path("lstat", path, [&] { return ::lstat(path.c_str(), &info); });
}

int fs_rename(const std::string& from, const std::string& to) {
  return on_path("rename", from + " " + to, [&] { return ::rename(from.c_str(), to.c_str()); });
}

int fs_unlink(const std::string& path) {
  return on_path("unlink", path, [&] { return ::unlink(path.c_str()); });
}

int fs_real_path(const std::string& path, std::string& resolved) {
  return on_path("realpath", path, [&] {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return -1;
    resolved = real;
    std::free(real);
    return 0;
  });
}

int fs_list_directory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  const int result = on_path("list", path, [&] {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return -1;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name(entry->d_name);
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0 ? 0 : -1;
  });
  return result == 0 ? 0 : errno;
}

int fs_sync_directory(const std::string& path) {
  const int dir = fs_open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int error = 0;
  if (fs_fsync(dir) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  fs_close(dir);
  return error;
}
