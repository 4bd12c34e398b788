#include "console/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The folder exists while it is held and goes with everything in it when
// dropped; a file in it is emptied in place.
TEST(scratch_folder, made_emptied_and_removed) {
  std::string path;
  {
    scratch_folder folder;
    ASSERT_TRUE(make_scratch_folder(folder, "zyn-scratch-test"));
    path = folder.path;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    const std::string file = path + "/a.LOG";
    std::ofstream(file) << "captured text";
    empty_file(file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    empty_file(path + "/none.LOG");  // nothing to empty: nothing made
    EXPECT_FALSE(std::filesystem::exists(path + "/none.LOG"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
