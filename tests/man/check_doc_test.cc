// The manual page zyntest(1) against the registry of checks: the list of
// checks under --check names every check of the registry, in its order, with
// its severity and its summary, and nothing else.
//
// The page writes each check as an ".It Cm NAME Pq SEVERITY" line followed by
// the summary on a line of its own, inside the list that follows the line
// "The checks, each with the severity of its reports:".
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tester/check_registry.h"

namespace {

std::vector<std::string> page_lines() {
  std::ifstream in(ZYN_ZYNTEST_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each check of the page's list as "NAME (SEVERITY): SUMMARY".
std::vector<std::string> page_checks(const std::vector<std::string>& lines) {
  std::vector<std::string> checks;
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "The checks, each with the severity of its reports:") ++at;
  if (at + 1 >= lines.size() || lines[at + 1].rfind(".Bl ", 0) != 0) return checks;
  for (at += 2; at < lines.size() && lines[at] != ".El"; ++at) {
    const std::string& line = lines[at];
    const std::string head = ".It Cm ";
    const std::size_t pq = line.find(" Pq ");
    if (line.rfind(head, 0) != 0 || pq == std::string::npos || at + 1 >= lines.size()) {
      checks.push_back("not a check entry: " + line);
      continue;
    }
    checks.push_back(line.substr(head.size(), pq - head.size()) + " (" + line.substr(pq + 4) + "): " + lines[at + 1]);
    ++at;
  }
  return checks;
}

TEST(check_doc, the_manual_page_lists_the_registry) {
  std::vector<std::string> registry;
  for (const check_entry& entry : check_registry()) {
    registry.push_back(std::string(entry.name) + " (" + std::string(severity_name(entry.level)) +
                       "): " + std::string(entry.summary));
  }
  const std::vector<std::string> lines = page_lines();
  ASSERT_FALSE(lines.empty()) << ZYN_ZYNTEST_PAGE;
  EXPECT_EQ(page_checks(lines), registry);
}

}  // namespace
