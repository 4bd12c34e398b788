// The JSON report's file: a write that fails part of the way leaves no part
// of a report, which would be no JSON document.
#include "tester/run_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/file_system.h"
#include "console/program_end.h"
#include "test_support.h"

TEST(run_report, a_failed_write_leaves_no_part_of_the_report) {
  const std::string path = make_temp_dir() + "/r.json";
  run_state run;
  report_facts facts;
  facts.script = "demo.zyn";
  facts.ended = "summary";
  for (const int error : {EFBIG, ENOSPC}) {
    file_layer_reset();
    fail_file_operation(1, error, true);  // the first write stores half of the report
    try {
      write_run_report(path, run, facts);
      ADD_FAILURE() << "the failed write went unreported";
    } catch (const program_end& end) {
      EXPECT_EQ(end.message, "Runtime error " + std::to_string(error) + ": cannot write to \"" + path + "\": " +
                                 std::strerror(error));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  file_layer_reset();
  write_run_report(path, run, facts);
  EXPECT_EQ(read_file(path), run_report_json(run, facts));
}
