// What the fuzz targets share: a scratch folder of their own for the files a
// target writes, and the helpers that read and clear it.
#pragma once

#include <string>
#include <vector>

// The target's scratch folder (made once per process, below the temporary
// folder), with its final "/".
const std::string& scratch_dir();

// The entry names of a folder, sorted.
std::vector<std::string> folder_entries(const std::string& dir);

// Removes every entry of the folder (one level: what the targets make).
void clear_folder(const std::string& dir);

// Writes the bytes to the file (created or emptied); false on failure.
bool put_file(const std::string& path, const std::string& bytes);

// The whole file ("" when it cannot be read).
std::string get_file(const std::string& path);

// How many descriptors the process has open.
int open_descriptor_count();

// Ends the process with a message on standard error: a finding.
[[noreturn]] void finding(const std::string& what);
