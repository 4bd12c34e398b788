// The run-loop state: lives for one run of a script; the dispatcher and every
// command handler work on it. It refers to the run state it changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/files.h"
#include "console/owned_fd.h"
#include "interpreter/keyword_table.h"
#include "interpreter/run_state.h"
#include "interpreter/run_watch.h"
#include "interpreter/trace.h"

// The one writer of the capture file, shared by mail and news captures so
// that every line lands whole and in order. It owns its descriptor: it is
// move-only, and its end closes the file without syncing it and takes it off
// the exit-sync list (a run that ends early leaves nothing open).
// With a memory sink it writes into that string instead, and no file is
// touched (the explorer's runs, whose captures nobody reads).
struct capture_writer {
  owned_fd fd;
  std::string path;
  int users = 0;  // open captures that write through it
  bool sync = true;  // put on the disk when closed (a scratch capture is not)
  std::string* memory = nullptr;  // the memory sink, or null: the file
  bool memory_open = false;       // the memory sink is open (as a descriptor held is for the file)
};

struct run_loop_state {
  explicit run_loop_state(run_state& state) : run(state) {}

  run_state& run;
  std::string directory;       // with its final "/", or empty for the current directory
  std::string full_name;       // first script's file name
  std::string capture_file;    // where captures go; empty: the .LOG file beside the first script
  std::string script_path;     // path of the script being read
  text_reader script_file;
  std::uint32_t line_number = 0;  // of the line last read from script_file
  std::string step_file;          // where the line of the step being run was read
  bool step_file_is_path = false; // step_file holds script_path (since it was last opened)
  std::uint32_t step_line = 0;
  // The line of the step: a view into the reader's block while it is as read,
  // else into line_copy (a line across two blocks, a condition's rest, a line
  // kept across a switch of files). Valid until the next read of script_file.
  std::string_view current_line;
  std::string line_copy;
  std::string working;            // the dispatcher's upper-cased copy of current_line (its room is reused)
  std::string text;               // a text line after its transforms (its room is reused)
  bool line_handled = false;
  bool reuse_line = false;
  bool end_requested = false;
  bool searching = false;
  std::string jump_label;
  std::uint8_t rewind_count = 0;
  std::string pending_script;
  std::string jump_file;          // where the search in progress was started
  std::uint32_t jump_line = 0;
  std::string chain_file;         // where the pending chain was asked for
  std::uint32_t chain_line = 0;
  std::string capture_file_opened;  // where the open capture (the first of them) was opened
  std::uint32_t capture_line_opened = 0;
  run_trace* trace = nullptr;     // where the steps are traced; null: not traced
  run_watch* watch = nullptr;     // who counts the lines run and the waits; null: nobody

  bool capturing = false;
  bool mail_open = false;
  bool news_open = false;
  capture_writer capture;
};

// What the dispatcher hands a command handler: the run loop, the working text
// (the upper-cased line, which conditions and attribute commands rewrite) and
// the keyword that matched.
struct command_call {
  run_loop_state& loop;
  std::string& working;
  const keyword_test& keyword;
};

// Makes `text` the step's line, held in the loop's line_copy (it may lie there already).
void hold_line(run_loop_state& loop, std::string_view text);

// Traces a detail of the current step ("FILE:LINE:   TEXT"), when the run is traced.
void trace_detail(run_loop_state& loop, std::string_view text);

// Notes a warning for the end of the run at the current line.
void add_warning(run_loop_state& loop, std::string text);
