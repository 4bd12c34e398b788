// Tests of the registry of checks.
#include "tester/check_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(check_registry, names_are_unique_and_written_as_shown) {
  std::set<std::string_view> names;
  for (const check_entry& entry : check_registry()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(entry.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << entry.name;
    EXPECT_FALSE(entry.summary.empty()) << entry.name;
    EXPECT_EQ(entry.summary.find('\n'), std::string_view::npos) << entry.name;
    EXPECT_GT(entry.reference.size(), entry.summary.size()) << entry.name;
  }
}

TEST(check_registry, find_check_finds_each_name_and_no_other) {
  for (const check_entry& entry : check_registry()) {
    ASSERT_NE(find_check(entry.name), nullptr) << entry.name;
    EXPECT_EQ(find_check(entry.name)->name, entry.name);
  }
  for (std::string_view other : {"", "unknwn-command", "Precheck", "precheck ", "never_ends"}) {
    EXPECT_EQ(find_check(other), nullptr) << other;
  }
}

// The checks whose names and severities other programs rely on.
TEST(check_registry, the_fixed_names_have_their_severities) {
  const std::pair<std::string_view, severity> fixed[] = {
      {"colour-code", severity::warning},    {"blink", severity::note},
      {"line-width", severity::warning},     {"screen-length", severity::warning},
      {"cleared-unread", severity::warning}, {"chain-never-runs", severity::error},
      {"unknown-check", severity::warning},  {"missing-label", severity::error},
      {"never-ends", severity::error},       {"unused-label", severity::note},
  };
  for (const auto& [name, level] : fixed) {
    const check_entry* entry = find_check(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->level, level) << name;
  }
}

}  // namespace
