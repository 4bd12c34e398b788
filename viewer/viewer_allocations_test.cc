// The viewer's path allocates nothing per line: paging a file ten times as
// long makes no more allocations.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "allocation_counter.h"
#include "console/terminal.h"
#include "test_support.h"
#include "viewer/viewer.h"

namespace {

// Allocations made while paging the file, with the output going to /dev/null
// through the console's buffer and the input ended (every pause returns).
std::uint64_t allocations_to_page(const std::string& path) {
  console_record("", false);
  console().utf8 = true;
  console().out_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::uint64_t before = allocations_so_far();
  page_file(path);
  console_flush();
  const std::uint64_t made = allocations_so_far() - before;
  close(console().out_fd);
  console_record();
  return made;
}

TEST(viewer_allocations, none_per_line) {
  const std::string dir = make_temp_dir();
  const std::string line = "hero \xA5\xC6the `9\xBB\xBB\xBB\xB7\xB4 inn `%gates `)smiles \xD2\xD2\xC2 " + std::string(150, '\xB1');
  std::string short_file;
  for (int i = 0; i < 230; ++i) short_file += line + "\r\n";
  std::string long_file;
  for (int i = 0; i < 10; ++i) long_file += short_file;
  write_file(dir + "/short.txt", short_file);
  write_file(dir + "/long.txt", long_file);
  allocations_to_page(dir + "/short.txt");  // the console's buffer is made once
  const std::uint64_t short_count = allocations_to_page(dir + "/short.txt");
  const std::uint64_t long_count = allocations_to_page(dir + "/long.txt");
  EXPECT_EQ(long_count, short_count) << "2,070 more lines";
}

}  // namespace
