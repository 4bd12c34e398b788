#include "tester/zyntest_options.h"

#include <gtest/gtest.h>

namespace {

TEST(zyntest_options, seed_values) {
  struct case_row {
    const char* value;
    bool ok;
    std::uint32_t seed;
  } rows[] = {
      {"0", true, 0},        {"7", true, 7},      {"4294967295", true, 4294967295u},
      {"-1", false, 0},      {"12a", false, 0},   {"4294967296", false, 0},
      {"", false, 0},        {" 5", false, 0},    {"+5", false, 0},
  };
  for (const case_row& row : rows) {
    const zyntest_options o = read_zyntest_options({{"seed", std::string(row.value)}});
    EXPECT_EQ(o.error.empty(), row.ok) << row.value;
    if (row.ok) {
      EXPECT_EQ(o.seed, row.seed) << row.value;
    } else {
      EXPECT_EQ(o.error, "invalid seed '" + std::string(row.value) + "' (use a whole number from 0 to 4294967295)");
    }
  }
}

}  // namespace
