// The trace of a run.
#include "interpreter/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/files.h"
#include "console/program_end.h"
#include "console/safe_text.h"

namespace {

// Gathers trace lines in memory and writes them out in blocks. A trace_to_ function sets the
// descriptor first; trace_line then appends until 64 KiB are held and calls trace_flush. What is
// left goes out with a later flush or the destructor.
constexpr std::size_t trace_block = 64 * 1024;

}  // namespace

run_trace::~run_trace() {
  // A trace dropped on the way out keeps what it can; a failure here has nobody to tell.
  if (fd >= 0 && !buffer.empty()) write_fully(fd, buffer);
  if (owns_fd && fd >= 0) ::close(fd);
}

void trace_to_standard_error(run_trace& trace) {
  trace.fd = STDERR_FILENO;
  trace.owns_fd = false;
  trace.path = "standard error";
}

void trace_to_file(run_trace& trace, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) end_with_runtime_error(errno, "cannot create", path);
  trace.fd = fd;
  trace.owns_fd = true;
  trace.path = path;
}

void trace_line(run_trace& trace, std::string_view file, unsigned line, std::string_view text) {
  // Script lines and paths hold any byte: the trace may be read on a terminal.
  trace.buffer += terminal_safe(file);
  trace.buffer += ':';
  trace.buffer += std::to_string(line);
  trace.buffer += ": ";
  trace.buffer += terminal_safe(text);
  trace.buffer += '\n';
  if (trace.buffer.size() >= trace_block) trace_flush(trace);
}

void trace_flush(run_trace& trace) {
  if (trace.fd < 0 || trace.buffer.empty()) return;
  std::size_t stored = 0;
  const int error = write_fully(trace.fd, trace.buffer, &stored);
  trace.buffer.clear();
  if (error != 0) {
    // The buffer holds whole lines: the part of it that landed is taken back
    // from a trace file, which then ends with a whole line.
    if (trace.owns_fd) take_back_written(trace.fd, stored);
    end_with_runtime_error(error, "cannot write to", trace.path);
  }
}
