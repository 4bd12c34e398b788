// The viewer's path allocates nothing per line: paging a file ten times as
// long makes no more allocations.
#include <gtest/gtest.h>

#include <string>

#include "bench/allocation_counter.h"
#include "test_support.h"
#include "viewer/viewer.h"

namespace {

// Allocations made while paging the file (every pause returns at once).
std::uint64_t allocations_to_page(const std::string& path) {
  return allocations_of([&] { page_file(path); });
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
