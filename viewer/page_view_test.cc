// Unit tests of tintview --html: the page of a file, the news file cleaned
// first under its locks, the refusals, and no allocation per line.
#include "viewer/page_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "console/colour_codes.h"
#include "console/file_system.h"
#include "console/html_page.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

// Asks lstat, which does not follow links, so a dangling symbolic link still counts as present and
// a leftover of that kind fails the absence checks too.
bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The text between "<pre>\n" and "</pre>" of a page.
std::string screen_of(const std::string& page) {
  const std::size_t start = page.find("<pre>\n");
  const std::size_t end = page.find("</pre>");
  // A page without the two marks comes back whole in the text, so that a failed comparison prints
  // what was really written.
  if (start == std::string::npos || end == std::string::npos) return "(no screen in: " + page + ")";
  // The 6 is the length of "<pre>\n", line end included, so the result begins with the first
  // character of the screen.
  return page.substr(start + 6, end - start - 6);
}

// Each test runs in an empty folder as the current directory.
struct page_folder : testing::Test {
  std::string old_dir;
  void SetUp() override {
    // Fills old_dir with the folder to return to. The tests use bare relative names, so a failure
    // here must stop the test before it writes anywhere else.
    ASSERT_FALSE(enter_temp_dir(old_dir).empty());
    record_console();
  }
  void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }
};

TEST_F(page_folder, page_shows_the_file_as_the_viewer_reads_it) {
  // CR LF, a bare CR, a line longer than 255 bytes, and a Ctrl-Z that ends the file.
  write_file("art.txt", "`4Red\r\n`!Cyan\rstill cyan\r\n" + std::string(300, 'x') + "\r\n\x1Ahidden\r\n");
  const tintview_result result = run_tintview_page("art.txt", "art.html");
  EXPECT_EQ(result.exit_code, 0) << result.message;
  // The 300 x's are cut to 255 by the reader and the page breaks rows at 80 columns: 80 + 80 + 80
  // + 15 = 255.
  const std::string long_rows = std::string(80, 'x') + "\n" + std::string(80, 'x') + "\n" + std::string(80, 'x') +
                                "\n" + std::string(15, 'x') + "\n";
  // A span closes only where the colour changes, so the line end after "Red" is inside the first
  // span and the cyan one runs on to the end. The bare CR ends a line as CR LF does, and nothing
  // after Ctrl-Z appears.
  EXPECT_EQ(screen_of(read_file("art.html")),
            "<span class=\"c4\">Red\n</span><span class=\"c11\">Cyan\nstill cyan\n" + long_rows + "</span>");
  EXPECT_NE(read_file("art.html").find("<title>art.txt</title>"), std::string::npos);
  EXPECT_EQ(recorded_output(), "") << "no waits, pauses or prompts";
  EXPECT_EQ(console().slept_ms, 0);
  EXPECT_EQ(console().key_waits, 0u);
}

TEST_F(page_folder, news_file_is_cleaned_under_its_locks_before_the_page_is_written) {
  ASSERT_EQ(mkdir("bbs", 0700), 0);
  // Three cases for the cleaner: the code at a line start with text after it, the code behind a
  // blank, which must stay, and a line made of the code alone. The capitals also make the
  // lower-case argument depend on the search by letter case.
  write_file("bbs/LOGNOW.TXT", "`.`2Seth wins\r\n `.kept\r\n`.\r\n");
  record_file_operations();
  const tintview_result result = run_tintview_page("bbs/lognow.txt", "news.html");
  EXPECT_EQ(result.exit_code, 0) << result.message;
  EXPECT_EQ(read_file("bbs/LOGNOW.TXT"), "  `2Seth wins\r\n `.kept\r\n  \r\n");
  // The page shows the cleaned text: "`." at a line start became two blanks.
  EXPECT_EQ(screen_of(read_file("news.html")), "  <span class=\"c2\">Seth wins\n kept\n  \n</span>");
  for (const char* left : {"bbs/LOGNOW.TMP", "bbs/lognow.txX", "bbs/lognow.tmX"}) EXPECT_FALSE(path_exists(left)) << left;
  // The locks were taken before the rename and let go after it; the page
  // was written after that.
  std::vector<std::string> steps;
  for (const std::string& entry : file_journal({"open", "rename", "unlink", "write"})) {
    // The last name holds both paths of the rename, so it matches that entry alone and not the
    // opening of the temporary file.
    for (const char* name : {"news.html", "lognow.txX", "lognow.tmX", "LOGNOW.TMP bbs/LOGNOW.TXT"}) {
      if (entry.find(name) != std::string::npos) steps.push_back(entry);
    }
  }
  // The page is opened before the locks are taken because page_steps must compare it with the file
  // to show first. That open does not empty it, and its contents are written only after both locks
  // are gone.
  const std::vector<std::string> expected = {"open news.html",      "open bbs/lognow.txX",
                                             "open bbs/lognow.tmX", "rename bbs/LOGNOW.TMP bbs/LOGNOW.TXT",
                                             "unlink bbs/lognow.txX", "unlink bbs/lognow.tmX",
                                             "write news.html"};
  EXPECT_EQ(steps, expected);
}

TEST_F(page_folder, page_named_as_the_news_file_in_other_letters_is_not_taken_for_it) {
  write_file("LOGNOW.TXT", "`.`2news\r\n");
  // The argument is resolved to LOGNOW.TXT before the output is created. Resolved afterwards, it
  // would match the new, empty lognow.txt exactly, and the page would show nothing.
  EXPECT_EQ(run_tintview_page("lognow.txt", "lognow.txt").exit_code, 0);
  EXPECT_EQ(read_file("LOGNOW.TXT"), "  `2news\r\n");
  EXPECT_EQ(screen_of(read_file("lognow.txt")), "  <span class=\"c2\">news\n</span>");
}

struct refusal_case {
  const char* name;
  std::string argument;
  std::string output;
  std::string message;
};
// Found by GoogleTest through the argument's type; without it a failure would print the raw bytes
// of the struct.
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class page_refusal : public page_folder, public testing::WithParamInterface<refusal_case> {};

TEST_P(page_refusal, leaves_every_file_as_it_was) {
  const refusal_case& c = GetParam();
  write_file("shown.txt", "`4keep me\r\n");
  // Serves two cases: as the argument that is a directory, and as a step in
  // "./folder/../shown.txt", which resolves only while the folder exists.
  ASSERT_EQ(mkdir("folder", 0700), 0);
  const tintview_result result = run_tintview_page(c.argument, c.output);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.message, c.message);
  // When the page is aimed at this very file, it has already been opened for writing by the time
  // of the refusal, so this shows that the open did not empty it.
  EXPECT_EQ(read_file("shown.txt"), "`4keep me\r\n");
  // The argument is checked before the output is opened with O_CREAT, so a refused argument must
  // not leave an empty page behind.
  EXPECT_FALSE(path_exists("page.html"));
}

INSTANTIATE_TEST_SUITE_P(
    page, page_refusal,
    testing::Values(
        refusal_case{"missing_file", "nosuch.txt", "page.html", "tintview: nosuch.txt: No such file or directory"},
        refusal_case{"directory", "folder", "page.html", "tintview: folder: Is a directory"},
        refusal_case{"page_over_the_file_shown", "shown.txt", "shown.txt",
                     "tintview: shown.txt is the file to show; the page would overwrite it"},
        refusal_case{"page_over_the_file_by_another_name", "shown.txt", "./folder/../shown.txt",
                     "tintview: ./folder/../shown.txt is the file to show; the page would overwrite it"},
        refusal_case{"page_in_a_missing_folder", "shown.txt", "nowhere/page.html",
                     "Runtime error 2: cannot create \"nowhere/page.html\": No such file or directory"}),
    [](const testing::TestParamInfo<refusal_case>& info) { return std::string(info.param.name); });

TEST_F(page_folder, existing_page_is_replaced_whole) {
  write_file("shown.txt", "new\r\n");
  // Much longer than the new page, so that old text would remain behind it if the file were not
  // cut to zero length before writing.
  write_file("page.html", std::string(100000, 'o'));
  EXPECT_EQ(run_tintview_page("shown.txt", "page.html").exit_code, 0);
  const std::string page = read_file("page.html");
  EXPECT_EQ(screen_of(page), "new\n");
  // Searches for eleven o's in a row, which only the old contents could supply.
  EXPECT_EQ(page.find('o' + std::string(10, 'o')), std::string::npos);
}

// Allocations made while writing the page of the file (to /dev/null).
std::uint64_t allocations_of_page(const std::string& path) {
  // Opened outside the counted part, so the count covers only the three page calls.
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::uint64_t count = allocations_of([&] {
    html_page page;
    html_page_begin(page, fd, "/dev/null", "t");
    html_page_coded_file(page, path, basic_codes);
    html_page_end(page);
  });
  close(fd);
  return count;
}

TEST_F(page_folder, page_allocates_nothing_per_line) {
  // Mixes bytes above 127, characters that HTML must escape and several colour changes, so that
  // those conversions are counted as well.
  const std::string line = "hero \xA5\xC6the `9\xBB\xBB\xBB\xB7\xB4 <inn> `%gates & `4smiles \xD2\xD2\xC2 " +
                           std::string(150, '\xB1');
  std::string short_file;
  for (int i = 0; i < 230; ++i) short_file += line + "\r\n";
  std::string long_file;
  // Ten copies of 230 lines make 2,300, which is 2,070 more than the short file.
  for (int i = 0; i < 10; ++i) long_file += short_file;
  write_file("short.txt", short_file);
  write_file("long.txt", long_file);
  // A first run whose count is dropped: allocations made once per process would otherwise be
  // charged to the short file alone.
  allocations_of_page("short.txt");
  const std::uint64_t short_count = allocations_of_page("short.txt");
  const std::uint64_t long_count = allocations_of_page("long.txt");
  EXPECT_EQ(long_count, short_count) << "2,070 more lines";
}

}  // namespace
