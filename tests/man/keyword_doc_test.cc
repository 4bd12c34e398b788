// The language reference zyn(5) against the dispatcher's keyword table: every
// keyword test has a command entry in the page, every command entry names a
// keyword test, and the page's list of the test order is the dispatcher's.
//
// The page marks a command entry as an ".It Cm KEYWORD" line, one keyword a
// line, and writes each cell of its order list as "NUMBER Li KEYWORD".
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/keyword_table.h"

namespace {

using numbered_keyword = std::pair<int, std::string>;

// The blank-separated words of a line of markup.
std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The keyword of each command entry, in the order of the page.
std::vector<std::string> command_entries(const std::vector<std::string>& lines) {
  std::vector<std::string> keywords;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = split_words(line);
    if (words.size() >= 3 && words[0] == ".It" && words[1] == "Cm") keywords.push_back(words[2]);
  }
  return keywords;
}

// One cell of the order list: "NUMBER Li KEYWORD", or number -1 with the
// cell's words when it is not of that shape, so that it shows in a failure.
numbered_keyword order_cell(const std::vector<std::string>& words) {
  int number = -1;
  if (words.size() == 3 && words[1] == "Li") {
    const std::string& first = words[0];
    const auto parsed = std::from_chars(first.data(), first.data() + first.size(), number);
    if (parsed.ec == std::errc() && parsed.ptr == first.data() + first.size()) return {number, words[2]};
  }
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return {-1, text};
}

// The cells of the list that follows the heading of the test order, row by
// row; "Ta" separates the cells of a row.
std::vector<numbered_keyword> order_cells(const std::vector<std::string>& lines) {
  std::vector<numbered_keyword> cells;
  auto line = std::find(lines.begin(), lines.end(), ".Ss The order of the tests");
  if (line == lines.end()) return cells;
  line = std::find_if(line, lines.end(), [](const std::string& l) { return l.rfind(".Bl ", 0) == 0; });
  for (; line != lines.end() && *line != ".El"; ++line) {
    const std::vector<std::string> words = split_words(*line);
    if (words.empty() || words[0] != ".It") continue;
    std::vector<std::string> cell;
    for (std::size_t i = 1; i <= words.size(); ++i) {
      if (i < words.size() && words[i] != "Ta") {
        cell.push_back(words[i]);
        continue;
      }
      if (!cell.empty()) cells.push_back(order_cell(cell));
      cell.clear();
    }
  }
  return cells;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> table_keywords() {
  std::vector<std::string> keywords;
  for (const keyword_test& test : keyword_tests()) keywords.emplace_back(test.keyword);
  return keywords;
}

// The entries of `a` that `b` lacks, counting repeats.
template <typename T>
std::vector<T> missing_from(std::vector<T> a, std::vector<T> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<T> missing;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
  return missing;
}

struct language_page : testing::Test {
  std::vector<std::string> lines;
  void SetUp() override {
    lines = read_lines(ZYN_LANGUAGE_PAGE);
    ASSERT_FALSE(lines.empty()) << "cannot read " << ZYN_LANGUAGE_PAGE;
  }
};

TEST_F(language_page, documents_every_keyword_test) {
  EXPECT_EQ(missing_from(table_keywords(), command_entries(lines)), std::vector<std::string>{})
      << "keywords of the dispatcher without a command entry in " << ZYN_LANGUAGE_PAGE;
}

TEST_F(language_page, documents_no_command_the_dispatcher_lacks) {
  EXPECT_EQ(missing_from(command_entries(lines), table_keywords()), std::vector<std::string>{})
      << "command entries (or repeated entries) that name no keyword test";
}

TEST_F(language_page, lists_the_tests_in_the_dispatcher_order) {
  std::vector<numbered_keyword> expected;
  for (const keyword_test& test : keyword_tests()) expected.emplace_back(test.number, std::string(test.keyword));
  const std::vector<numbered_keyword> listed = order_cells(lines);
  EXPECT_EQ(missing_from(expected, listed), std::vector<numbered_keyword>{}) << "tests missing from the order list";
  EXPECT_EQ(missing_from(listed, expected), std::vector<numbered_keyword>{})
      << "cells of the order list (or repeated cells) that are no test of the dispatcher";
}

// The reading of the markup, on a page made for it: consecutive entries that
// share a description, an entry with text joined to its keyword, other lists
// left out, and an order list read across its columns.
TEST(language_page_markup, is_read_as_the_page_writes_it) {
  const std::vector<std::string> page = {
      ".Bl -tag -width Ds",
      ".It Cm @ARMORNUM@",
      ".It Cm @ARMOURNUM@",
      "Names the armour.",
      ".It Cm @# Ns Ar text",
      ".It Li FEMALE",
      ".It Cm",
      ".El",
      ".Ss The order of the tests",
      "text",
      ".Bl -column \"a\" \"b\"",
      ".It 1 Li @IF@ Ta 3 Li @FOREST@",
      ".It 2 Li @IFNOT@ Ta",
      ".It x Li @GOLD@",
      ".El",
      ".It 9 Li @AFTER@"};
  EXPECT_EQ(command_entries(page), (std::vector<std::string>{"@ARMORNUM@", "@ARMOURNUM@", "@#"}));
  EXPECT_EQ(order_cells(page), (std::vector<numbered_keyword>{
                                   {1, "@IF@"}, {3, "@FOREST@"}, {2, "@IFNOT@"}, {-1, "x Li @GOLD@"}}));
}

}  // namespace
