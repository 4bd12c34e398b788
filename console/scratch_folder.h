// A scratch folder for files that a program writes and throws away (the
// captures of headless runs): in memory (/dev/shm) where the system has it,
// else under TMPDIR or /tmp; removed with everything in it when dropped.
#pragma once

#include <string>

struct scratch_folder {
  std::string path;  // empty when none could be made

  scratch_folder() = default;
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  ~scratch_folder();
};

// Makes the folder; false (errno set) when none could be made.
bool make_scratch_folder(scratch_folder& folder, const std::string& prefix);

// Empties the file (or deletes it when it cannot be emptied).
void empty_file(const std::string& path);
