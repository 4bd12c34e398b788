#include "tester/lcov_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/file_system.h"

#include "test_support.h"

namespace {

// One record per script with its absolute path, a DA line for every line
// (runs included, 0 for none), the lines found and hit; the texts come from
// the script as a run reads it.
TEST(lcov_writer, a_record_per_script_with_exact_counts) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/a.zyn", "one\r\ntwo\r\nthree\r\n");
  write_file(dir + "/b.zyn", "only\r\n");
  std::map<std::string, std::vector<std::uint64_t>> coverage;
  coverage[dir + "/a.zyn"] = {0, 7, 0, 3};
  coverage[dir + "/b.zyn"] = {0};  // chained, its line never ran
  const std::vector<script_lines> scripts = coverage_lines(coverage);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].texts, (std::vector<std::string>{"", "one", "two", "three"}));
  EXPECT_EQ(scripts[1].runs, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(lcov_text(scripts), "TN:\nSF:" + dir + "/a.zyn\nDA:1,7\nDA:2,0\nDA:3,3\nLF:3\nLH:2\nend_of_record\n" +
                                    "SF:" + dir + "/b.zyn\nDA:1,0\nLF:1\nLH:0\nend_of_record\n");
  EXPECT_EQ(write_lcov(dir + "/out.info", scripts), "");
  EXPECT_EQ(read_file(dir + "/out.info"), lcov_text(scripts));
  EXPECT_NE(write_lcov(dir + "/no/such/folder/out.info", scripts), "");
}

// A name with a line break cannot end its record and start forged ones: the
// "SF:" line names it in C escapes, and the tracefile keeps one record per
// script, each with its own lines.
TEST(lcov_writer, a_name_with_control_bytes_stays_on_its_line) {
  const std::string dir = make_temp_dir();
  const std::string forged = dir + "/x\nend_of_record\nSF:forged\nDA:1,9\r\x1b\\.zyn";
  write_file(forged, "one\r\n");
  std::map<std::string, std::vector<std::uint64_t>> coverage;
  coverage[forged] = {0, 2};
  EXPECT_EQ(lcov_text(coverage_lines(coverage)),
            "TN:\nSF:" + dir + "/x\\nend_of_record\\nSF:forged\\nDA:1,9\\r\\033\\\\.zyn\n" +
                "DA:1,2\nLF:1\nLH:1\nend_of_record\n");
  // A backslash of a name without control bytes stays as it is: genhtml opens that file.
  coverage.clear();
  coverage[dir + "/back\\slash.zyn"] = {0, 1};
  write_file(dir + "/back\\slash.zyn", "one\r\n");
  EXPECT_NE(lcov_text(coverage_lines(coverage)).find("SF:" + dir + "/back\\slash.zyn\n"), std::string::npos);
}

}  // namespace

namespace {

// A tracefile whose write fails part of the way is not left behind: its
// counts would name lines it never reached.
TEST(lcov_writer, a_failed_write_leaves_no_part_of_the_tracefile) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/a.zyn", "one\r\ntwo\r\n");
  std::map<std::string, std::vector<std::uint64_t>> coverage;
  coverage[dir + "/a.zyn"] = {0, 1, 1};
  const std::vector<script_lines> scripts = coverage_lines(coverage);
  for (const int error : {EFBIG, ENOSPC}) {
    file_layer_reset();
    fail_file_operation(1, error, true);  // the first write stores half of the text
    EXPECT_EQ(write_lcov(dir + "/out.info", scripts),
              "cannot write the lcov file " + dir + "/out.info: " + std::strerror(error));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.info"));
  }
  file_layer_reset();
}

}  // namespace
