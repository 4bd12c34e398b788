// The files zyntest writes: an output named on the command line is never a
// script the run reads; the capture file is a regular file, or the run ends
// with a runtime error before it writes to it; a file-size limit is a write
// error like a full disk, never a signal that cuts the run short.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string chaining_script = "`2main\r\n@RUNZYN@ other.zyn\r\n";
const std::string chained_script = "`2other\r\n";

}  // namespace

// The probes of a slip on the command line: each would have emptied a script
// before the run read it. Refused with status 2, and both scripts unchanged.
TEST(output_files_e2e, an_output_that_is_a_script_is_refused_and_the_script_kept) {
  const std::vector<std::vector<std::string>> probes = {
      {"--no-delay", "--trace=x.zyn", "x.zyn"},
      {"--no-delay", "--report=x.zyn", "x.zyn"},
      {"--no-delay", "--report=other.zyn", "x.zyn"},
      {"--no-delay", "--trace=second-name.zyn", "x.zyn"},
      {"--explore", "--lcov=x.zyn", "x.zyn"},
      {"--explore", "--lcov=other.zyn", "X.ZYN"},
  };
  for (const std::vector<std::string>& probe : probes) {
    scratch_folder folder;
    folder.write("x.zyn", chaining_script);
    folder.write("other.zyn", chained_script);
    ASSERT_EQ(link((folder.path + "/x.zyn").c_str(), (folder.path + "/second-name.zyn").c_str()), 0);
    const piped_run run = run_with_keys(folder, ZYNTEST_BIN, probe, "");
    EXPECT_EQ(run.status, 2) << probe[1];
    EXPECT_NE(run.errors.find("is the script"), std::string::npos) << probe[1] << ": " << run.errors;
    EXPECT_EQ(folder.read("x.zyn"), chaining_script) << probe[1];
    EXPECT_EQ(folder.read("other.zyn"), chained_script) << probe[1];
  }
}
