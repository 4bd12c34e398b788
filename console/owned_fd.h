// A file descriptor with an owner: closed through the file seam when the
// owner goes or takes another one, and handed on by a move (the old owner
// then holds none), so that a record holding one gets its moves and its end
// from the compiler. A descriptor on the list of outputs synced at exit
// (register_open_output) is taken off the list as it closes.
#pragma once

#include <utility>

struct owned_fd {
  owned_fd() = default;
  owned_fd(owned_fd&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), synced_at_exit_(std::exchange(other.synced_at_exit_, false)) {}
  owned_fd& operator=(owned_fd&& other) noexcept;
  owned_fd(const owned_fd&) = delete;
  owned_fd& operator=(const owned_fd&) = delete;
  ~owned_fd() { drop(); }

  // The descriptor, or -1 when none is held.
  int get() const noexcept { return fd_; }

  // Takes `fd` (closing the one held); with `synced_at_exit` it is put on the
  // list of outputs synced at exit.
  void own(int fd, bool synced_at_exit = false);

  // Gives the descriptor up, off the exit-sync list, without closing it:
  // the caller closes it (and sees what the close says).
  int release() noexcept;

  // Closes the descriptor held, if any, without a word about failures.
  void drop() noexcept;

 private:
  int fd_ = -1;
  bool synced_at_exit_ = false;
};
