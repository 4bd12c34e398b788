// Descriptors with an owner.
#include "console/owned_fd.h"

#include "console/file_system.h"
#include "console/terminal_mode.h"

owned_fd& owned_fd::operator=(owned_fd&& other) noexcept {
  // Without this test a move onto itself would close the descriptor it should keep.
  if (this != &other) {
    drop();
    fd_ = std::exchange(other.fd_, -1);
    // The flag moves along with the number, so the list entry stays valid and needs no change.
    synced_at_exit_ = std::exchange(other.synced_at_exit_, false);
  }
  return *this;
}

void owned_fd::own(int fd, bool synced_at_exit) {
  drop();
  fd_ = fd;
  synced_at_exit_ = synced_at_exit && fd >= 0;
  if (synced_at_exit_) register_open_output(fd);
}

int owned_fd::release() noexcept {
  if (synced_at_exit_) unregister_open_output(fd_);
  synced_at_exit_ = false;
  return std::exchange(fd_, -1);
}

void owned_fd::drop() noexcept {
  // Releasing first leaves -1 behind, so a second drop closes nothing.
  const int fd = release();
  if (fd >= 0) fs_close(fd);
}
