// The run-loop state: lives for one run of a script; the dispatcher and every
// command handler work on it.
#pragma once

#include <cstdint>
#include <string>

#include "console/files.h"

// The one writer of the capture file, shared by mail and news captures so
// that every line lands whole and in order.
struct capture_writer {
  int fd = -1;
  std::string path;
  int users = 0;  // open captures that write through it
};

struct run_loop_state {
  std::string directory;       // with its final "/", or empty for the current directory
  std::string full_name;       // first script's file name
  std::string script_path;     // path of the script being read
  text_reader script_file;
  std::string current_line;
  bool line_handled = false;
  bool reuse_line = false;
  bool end_requested = false;
  bool searching = false;
  std::string jump_label;
  std::uint8_t rewind_count = 0;
  std::string pending_script;

  bool capturing = false;
  bool mail_open = false;
  bool news_open = false;
  capture_writer capture;
};
