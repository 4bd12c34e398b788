// The trace of a run: one line for every executed step, "FILE:LINE: " and
// the line as written, and below it what a deciding step decided (a
// condition with its values, a jump and where its search ended, a chain, a
// stat change, a capture, a decision). It goes to standard error or a file.
#pragma once

#include <string>
#include <string_view>

// Where the trace goes. It owns a descriptor it opened, and writes what it
// holds when it is dropped.
struct run_trace {
  int fd = -1;
  bool owns_fd = false;
  std::string path;  // as named in messages
  std::string buffer;

  run_trace() = default;
  run_trace(const run_trace&) = delete;
  run_trace& operator=(const run_trace&) = delete;
  ~run_trace();
};

// Traces to standard error.
void trace_to_standard_error(run_trace& trace);

// Traces to the file (created or emptied); a failure ends the program.
void trace_to_file(run_trace& trace, const std::string& path);

// Writes one trace line: the location, ": " and the text, both shown
// terminal-safe (the trace is read on a terminal).
void trace_line(run_trace& trace, std::string_view file, unsigned line, std::string_view text);

// Writes what the trace holds; a failure ends the program.
void trace_flush(run_trace& trace);
