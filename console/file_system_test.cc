// Tests of the file seam's reads planned on one thread and made on another.
#include "console/file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

// A planned read takes its place among the operations when it is planned:
// it is counted and noted then, and fails as planned when it is made, on
// whichever thread; the others read the bytes at their places.
TEST(planned_read, takes_its_place_when_planned_and_fails_as_planned) {
  const std::string path = make_temp_dir() + "/f";
  write_file(path, "abcdef");
  file_layer_reset();
  const int fd = fs_open(path, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  record_file_operations();
  fail_file_operation(2, EIO);
  const planned_read first = fs_plan_pread(fd);
  const planned_read second = fs_plan_pread(fd);
  const planned_read third = fs_plan_pread(fd);
  EXPECT_EQ(file_journal({"pread"}), (std::vector<std::string>{"pread fd " + std::to_string(fd),
                                                                "pread fd " + std::to_string(fd) + " failed",
                                                                "pread fd " + std::to_string(fd)}));
  char a[2] = {};
  char b[2] = {};
  ssize_t second_result = 0;
  int second_error = 0;
  std::thread other([&] {
    EXPECT_EQ(fs_planned_pread(third, b, 2, 4), 2);
    second_result = fs_planned_pread(second, a, 2, 2);
    second_error = errno;
  });
  other.join();
  EXPECT_EQ(fs_planned_pread(first, a, 2, 0), 2);
  EXPECT_EQ(std::string(a, 2), "ab");
  EXPECT_EQ(std::string(b, 2), "ef");
  EXPECT_EQ(second_result, -1);
  EXPECT_EQ(second_error, EIO);
  fs_close(fd);
  file_layer_reset();
}
