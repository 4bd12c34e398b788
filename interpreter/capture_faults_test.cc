// The capture file with the file layer watched and failing on purpose: every
// close of the capture file is preceded by its sync, also when the run ends
// in a runtime error; and for every operation N of a run that captures mail
// and news, a failure of operation N ends with a runtime error and leaves the
// capture file holding every piece written before the failure and no torn one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/terminal.h"
#include "interpreter/run_loop.h"
#include "interpreter/run_state.h"
#include "test_support.h"

namespace {

// Mail, a news entry closed with the separator, a second news entry closed by
// its end command, and a mail left open at the end of the script.
const std::string capturing_script =
    "before\r\n@MAIL@\r\nmail one\r\nmail two\r\n@MAILEND@\r\n@NEWS@\r\n`2news one\r\n@NEWSLINE@\r\n"
    "between\r\n@NEWS@\r\nnews two\r\n@CLEAR@\r\n@NEWSEND@\r\n@MAIL@\r\nleft open\r\n";

struct capture_faults : testing::Test {
  run_state state;
  std::string dir;
  std::string log_path;

  void SetUp() override {
    dir = make_temp_dir() + "/";
    ASSERT_NE(dir, "/");
    log_path = dir + "TAVERN.LOG";
    write_file(dir + "TAVERN.ZYN", capturing_script);
  }
  void TearDown() override { file_layer_reset(); }

  // Runs the script with the journal kept; true when it ended in a runtime
  // error (its message in `message`).
  bool run(std::string& message) {
    state = run_state{};
    record_console("k");
    record_file_operations();
    try {
      run_script(state, script_request(dir, "TAVERN.ZYN"));
    } catch (const program_end& end) {
      message = end.message;
      return true;
    }
    return false;
  }

  // The journal's operations on the capture file, without its path.
  std::vector<std::string> log_operations() const {
    std::vector<std::string> kept;
    for (const std::string& entry : file_layer().journal) {
      const std::size_t at = entry.find(' ' + log_path);
      if (at != std::string::npos) kept.push_back(entry.substr(0, at) + entry.substr(at + 1 + log_path.size()));
    }
    return kept;
  }
};

// The closes of the capture file as a capture (a write since its open; the
// existence tests open and close it too) each come right after its sync, and
// a sync follows the last write. Gives the number of such closes.
int expect_synced_at_every_close(const std::vector<std::string>& ops) {
  int closes = 0;
  bool written = false;
  bool synced = true;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string& op = ops[i];
    if (op.starts_with("open")) written = false;
    if (op.starts_with("write")) {
      written = true;
      synced = false;
    }
    if (op.starts_with("fsync")) synced = true;
    if (op.starts_with("close") && written) {
      ++closes;
      EXPECT_TRUE(ops[i - 1].starts_with("fsync")) << "close at " << i << " without a sync before it";
    }
  }
  EXPECT_TRUE(synced) << "the last write is not synced";
  return closes;
}

TEST_F(capture_faults, the_capture_file_is_synced_at_every_close) {
  std::string message;
  ASSERT_FALSE(run(message)) << message;
  // The mail, the two news entries, the mail left open.
  EXPECT_EQ(expect_synced_at_every_close(log_operations()), 4);
  EXPECT_EQ(read_file(log_path),
            "mail one\r\nmail two\r\n`2news one\r\n" + std::string(
                "     `!-`%=`!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=      `!-`%=`!-`%=`!-`%=     "
                "`!-`%=`!-`%=`!-`%=\r\n \r\nnews two\r\n`c\r\nleft open\r\n"));
}

struct capture_fault_kind {
  const char* name;
  int error;
  bool torn;
};

class capture_fault_loop : public capture_faults, public testing::WithParamInterface<capture_fault_kind> {};

TEST_P(capture_fault_loop, every_failing_operation_keeps_the_pieces_written_before_it) {
  const capture_fault_kind& kind = GetParam();
  const std::string old_log = "an earlier run\r\n";
  std::string message;
  write_file(log_path, old_log);
  ASSERT_FALSE(run(message)) << message;
  const std::string whole = read_file(log_path).substr(old_log.size());

  int failures = 0;
  std::uint64_t at = 1;
  for (;; ++at) {
    SCOPED_TRACE("operation " + std::to_string(at));
    write_file(log_path, old_log);
    const int open_before = open_descriptors();
    state = run_state{};
    record_console("k");
    record_file_operations();
    fail_file_operation(at, kind.error, kind.torn);
    message.clear();
    bool ended = false;
    try {
      run_script(state, script_request(dir, "TAVERN.ZYN"));
    } catch (const program_end& end) {
      ended = true;
      message = end.message;
    }
    const bool reached = file_layer().count >= at;
    const std::vector<std::string> ops = log_operations();
    file_layer_reset();

    if (ended) {
      ++failures;
      EXPECT_TRUE(message.starts_with("Runtime error " + std::to_string(kind.error) + ": ")) << message;
    }
    // Every piece whose write succeeded is there, and nothing more.
    const std::string log = read_file(log_path);
    ASSERT_TRUE(log.starts_with(old_log)) << "the earlier run's text is damaged";
    ASSERT_LE(state.capture_bytes, whole.size());
    EXPECT_EQ(log.substr(old_log.size()), whole.substr(0, state.capture_bytes)) << "a torn or lost piece";
    expect_synced_at_every_close(ops);
    EXPECT_EQ(open_output_count(), 0);
    EXPECT_EQ(open_descriptors(), open_before) << "a descriptor left open";
    if (!reached) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(log, old_log + whole);
      break;
    }
  }
  EXPECT_GT(at, 30u);
  EXPECT_GT(failures, 20);
  std::cout << "[ fault loop ] capture " << kind.name << ": " << at - 1 << " operations failed in turn, " << failures
            << " runtime errors\n";
}

INSTANTIATE_TEST_SUITE_P(capture, capture_fault_loop,
                         testing::Values(capture_fault_kind{"io_error", EIO, false},
                                         capture_fault_kind{"disk_full_torn", ENOSPC, true}),
                         [](const testing::TestParamInfo<capture_fault_kind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
