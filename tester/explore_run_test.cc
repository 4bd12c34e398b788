// Tests of an exploration's runs: played from the file snapshot with captures
// into memory, they are the runs played from the disk with a scratch capture
// file.
#include "tester/explore_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/file_snapshot.h"
#include "console/file_system.h"
#include "console/files.h"
#include "tester/explore_pool.h"
#include "test_support.h"

namespace {

// Captures (one left open), a chain found without regard to case, one to a
// missing script, and a label search that starts the script again.
const std::string first_script =
    "@GOTO@ @#START\r\n@#BACK\r\n@RUNZYN@ t.zyn\r\n@#START\r\n@YESNO@\r\n@##Y\r\n@MAIL@\r\nDear you\r\n"
    "@MAILEND@\r\n@GOTO@ @#BACK\r\n@##N\r\n@NEWS@\r\nnews\r\n@NEWSLINE@\r\n@RANDOM@ 2\r\n@##1\r\n"
    "@RUNZYN@ gone.zyn\r\n@##2\r\n@MAIL@\r\nleft open\r\n";
const std::string chained_script = "@YESNO@\r\n@##Y\r\n@MAIL@\r\nin the chain\r\n@MAILEND@\r\n@##N\r\nno\r\n";

struct explore_run_test : testing::Test {
  std::string dir = make_temp_dir();
  explore_job job;
  std::string captured;

  void SetUp() override {
    write_file(dir + "/s.zyn", first_script);
    write_file(dir + "/t.zyn", chained_script);
    job.script_dir = dir + "/";
    job.file_name = "s.zyn";
    job.capture_file = dir + "/scratch.LOG";
    file_layer_reset();
  }
  void TearDown() override {
    stop_file_snapshot();
    file_layer_reset();
  }

  // The runs from the disk, as the explorer played them before: no snapshot,
  // the scratch capture file (removed afterwards).
  std::string from_disk(const std::vector<explore_path>& paths) {
    stop_file_snapshot();
    job.capture_memory = nullptr;
    start_cache starts;
    const std::string result = encode_result(play_paths(job, paths, 0, starts));
    unlink(job.capture_file.c_str());
    return result;
  }

  // The runs from the snapshot (started afresh when `fresh`), capturing into memory.
  std::string from_memory(const std::vector<explore_path>& paths, bool fresh) {
    if (fresh) start_file_snapshot();
    job.capture_memory = &captured;
    start_cache starts;
    return encode_result(play_paths(job, paths, 0, starts));
  }
};

// Paths of seeds 1 to 3: their roots and every answer pair of the script.
std::vector<explore_path> some_paths() {
  const std::vector<std::vector<std::string>> answers = {{"Y", "Y"}, {"Y", "N"}, {"N", "1"}, {"N", "2"}};
  std::vector<explore_path> paths;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    paths.push_back(path_with_answers(seed, "", {}, 0, "seed"));
    for (const std::vector<std::string>& pair : answers) paths.push_back(path_with_answers(seed, "", pair, 2, ""));
  }
  return paths;
}

// From the snapshot the runs are the same as from the disk: the first time
// (the files read and kept), again with no file operation at all, and once
// the files are gone from the disk (the chained one served from the copy).
TEST_F(explore_run_test, runs_from_the_snapshot_are_the_runs_from_the_disk) {
  const std::vector<explore_path> paths = some_paths();
  const std::string disk = from_disk(paths);
  EXPECT_NE(disk.find("mail capture still open at the end of the run"), std::string::npos);
  EXPECT_NE(disk.find("GONE.ZYN\" not found"), std::string::npos);
  EXPECT_EQ(from_memory(paths, true), disk) << "the first runs of the snapshot";
  const std::uint64_t operations = file_layer().count;
  EXPECT_EQ(from_memory(paths, false), disk) << "the runs from the copies";
  EXPECT_EQ(file_layer().count, operations) << "a run from the snapshot made a file operation";
  ASSERT_EQ(unlink((dir + "/s.zyn").c_str()), 0);
  ASSERT_EQ(unlink((dir + "/t.zyn").c_str()), 0);
  EXPECT_EQ(from_memory(paths, false), disk) << "the runs with the files gone from the disk";
  EXPECT_FALSE(file_exists(job.capture_file)) << "a capture went to the scratch file";
  // The last run (seed 3, N then 2) captured the news and the open mail.
  EXPECT_EQ(captured.rfind("news\r\n", 0), 0u) << captured;
  EXPECT_TRUE(captured.ends_with("\r\n \r\nleft open\r\n")) << captured;
  EXPECT_EQ(captured.find("Dear"), std::string::npos) << "the memory sink holds more than the last run's captures";
}

}  // namespace
