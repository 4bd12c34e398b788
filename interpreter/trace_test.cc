// The trace file: lines land whole, also when a write fails part of the way
// (a full disk, a file-size limit).
#include "interpreter/trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/file_system.h"
#include "console/program_end.h"
#include "test_support.h"

TEST(trace, a_write_that_fails_part_of_the_way_leaves_whole_lines) {
  const std::string path = make_temp_dir() + "/run.trace";
  for (const int error : {EFBIG, ENOSPC}) {
    file_layer_reset();
    std::string written;
    {
      run_trace trace;
      trace_to_file(trace, path);
      trace_line(trace, "a.zyn", 1, "`2first");
      trace_flush(trace);
      written = read_file(path);
      for (unsigned line = 2; line < 40; ++line) trace_line(trace, "a.zyn", line, "`2a line of the trace");
      fail_file_operation(1, error, true);  // the next write stores half of the block
      try {
        trace_flush(trace);
        ADD_FAILURE() << "the failed write went unreported";
      } catch (const program_end& end) {
        EXPECT_EQ(end.code, 2);
        EXPECT_EQ(end.message.rfind("Runtime error " + std::to_string(error) + ": cannot write to \"" + path, 0), 0u)
            << end.message;
      }
    }
    EXPECT_EQ(written, "a.zyn:1: `2first\n");
    EXPECT_EQ(read_file(path), written);
  }
  file_layer_reset();
}
