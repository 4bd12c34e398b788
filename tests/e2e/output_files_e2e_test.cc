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

namespace {

// The 500 lines of a mail, 40 bytes each (20,000 bytes).
std::string mail_lines() {
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "mail line " + std::to_string(1000 + i) + " with text to fill it up\r\n";
  return lines;
}
constexpr std::size_t mail_line_size = 40;

// A script that sends the mail.
std::string mailing_script() { return "@MAIL@\r\n" + mail_lines() + "@MAILEND@\r\n"; }

}  // namespace

// A named pipe in place of the capture file stops the run at once with a
// runtime error, instead of blocking it once the pipe is full.
TEST(output_files_e2e, a_named_pipe_as_capture_file_is_a_runtime_error) {
  scratch_folder folder;
  folder.write("mail.zyn", mailing_script());
  ASSERT_EQ(mkfifo((folder.path + "/mail.LOG").c_str(), 0600), 0);
  const piped_run run = run_with_keys(folder, ZYNTEST_BIN, {"--no-delay", "--seed=1", "mail.zyn"}, "");
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("Runtime error 22: cannot capture into \"mail.LOG\": Invalid argument (it is a named pipe"),
            std::string::npos)
      << run.errors;
}

// Under a file-size limit (ulimit -f 16: 16,384 bytes) both programs report
// the failed write as they report a full disk: zyntest keeps whole lines in
// the capture file and writes its report, tintview leaves the news file as it
// was with no lock and no temporary file. Neither is ended by SIGXFSZ.
TEST(output_files_e2e, a_file_size_limit_is_a_write_error) {
  scratch_folder folder;
  folder.write("mail.zyn", mailing_script());
  const piped_run run = run_with_keys(folder, ZYNTEST_BIN, {"--no-delay", "--seed=1", "--report=r.json", "mail.zyn"},
                                      "", "ulimit -f 16 && timeout 20");
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("Runtime error 27: cannot write to \"mail.LOG\": File too large"), std::string::npos)
      << run.errors;
  const std::string log = folder.read("mail.LOG");
  EXPECT_GT(log.size(), 0u);
  EXPECT_EQ(log.size() % mail_line_size, 0u) << "a line was cut";
  EXPECT_EQ(log, mail_lines().substr(0, log.size()));
  EXPECT_NE(folder.read("r.json").find("\"ended\": \"runtime error\""), std::string::npos);

  std::string news;
  for (int i = 0; i < 1000; ++i) news += "`.news line " + std::to_string(1000 + i) + " of the day\r\n";
  folder.write("LOGNOW.TXT", news);
  const piped_run view = run_with_keys(folder, TINTVIEW_BIN, {"--no-delay", "LOGNOW.TXT"}, "",
                                       "ulimit -f 16 && timeout 20");
  EXPECT_EQ(view.status, 2) << view.errors;
  EXPECT_NE(view.errors.find("Runtime error 27: cannot write to \"LOGNOW.TMP\": File too large"), std::string::npos)
      << view.errors;
  EXPECT_EQ(folder.read("LOGNOW.TXT"), news);
  for (const char* left : {"LOGNOW.TMP", "lognow.txX", "lognow.tmX"}) {
    struct stat info {};
    EXPECT_NE(lstat((folder.path + "/" + left).c_str(), &info), 0) << left << " left behind";
  }
}
