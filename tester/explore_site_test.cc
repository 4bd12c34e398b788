// Tests of the web pages of an exploration: the same bytes for any number of
// workers; the folder made, or taken when it is empty or holds an earlier
// report (whose pages that are no longer written go, and nothing else);
// refused otherwise, before anything is played; every name and text escaped.
#include "tester/explore_site.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "test_support.h"
#include "tester/explorer.h"

namespace {

// A question, a draw, a condition on the gold and text for each sex.
const std::string script =
    "`%Welcome, `0`n`%! `s looks around.\r\n@MORE@\r\n@YESNO@\r\n@##Y\r\n`2Yes: @*@GOLD@*@ gold.\r\n"
    "@RANDOM@ 2\r\n@##1\r\n`4One\r\n@##2\r\n`$Two\r\n@##N\r\n@IF@ GOLD<100 `8Poor.\r\n`5No.\r\n";

std::map<std::string, std::string> folder_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = read_file(entry.path().string());
  }
  return files;
}

struct explore_site : testing::Test {
  std::string dir = make_temp_dir();

  explore_result explore(const std::string& text, const std::string& pages, unsigned workers = 1,
                         std::uint32_t last_seed = 1, const std::string& name = "s.zyn") {
    write_file(dir + "/" + name, text);
    explore_request request;
    request.script = dir + "/" + name;
    request.seed_given = true;
    request.first_seed = 1;
    request.last_seed = last_seed;
    request.workers = workers;
    request.html_dir = pages;
    return run_explorer(request);
  }
};

// The pages are the same bytes for any number of workers, also when a
// budget binds; the report beside them is the report without pages.
TEST_F(explore_site, the_pages_do_not_depend_on_the_number_of_workers) {
  for (const std::uint32_t last_seed : {1u, 40u}) {
    const std::string one = dir + "/one-" + std::to_string(last_seed);
    const explore_result first = explore(script, one, 1, last_seed);
    ASSERT_EQ(first.exit_code, 0) << first.message;
    const std::map<std::string, std::string> pages = folder_files(one);
    EXPECT_GT(pages.size(), 6u);
    EXPECT_EQ(first.report, explore(script, "", 1, last_seed).report);
    for (unsigned workers : {2u, 5u}) {
      const std::string many = dir + "/many-" + std::to_string(last_seed) + "-" + std::to_string(workers);
      const explore_result also = explore(script, many, workers, last_seed);
      EXPECT_EQ(also.report, first.report) << workers;
      EXPECT_EQ(folder_files(many), pages) << workers;
    }
  }
}

// The folder: made when missing, taken when empty or when it holds an
// earlier report (whose pages that the new report does not write go, and
// nothing else), refused when it holds other files or is no folder.
TEST_F(explore_site, the_folder_of_the_pages) {
  const std::string made = dir + "/made";
  ASSERT_EQ(explore(script, made, 1, 3).exit_code, 0);
  const std::map<std::string, std::string> three_seeds = folder_files(made);
  ASSERT_TRUE(three_seeds.count("index.html") && three_seeds.count("screen-1.html") && three_seeds.count("script-1.html"));
  ASSERT_TRUE(three_seeds.count(site_marker));
  // Every page is named in the marker, after its first line.
  const std::string& marker = three_seeds.at(site_marker);
  const auto named = [](const std::string& in_marker, const std::string& name) {
    return in_marker.find("\n" + name + "\n") != std::string::npos;
  };
  for (const auto& [name, text] : three_seeds) {
    if (name != site_marker) {
      EXPECT_TRUE(named(marker, name)) << name;
    }
  }

  // Again with one seed, beside files of the user's: fewer screens, the
  // pages no longer written are gone, the user's files stay.
  write_file(made + "/notes.txt", "mine");
  write_file(made + "/screen-999.html", "mine too: not named in the marker");
  write_file(made + "/" + site_marker, marker + "../s.zyn\nscreens/../../s.zyn\n");  // names no page of ours
  ASSERT_EQ(explore(script, made, 1, 1).exit_code, 0);
  const std::map<std::string, std::string> one_seed = folder_files(made);
  const std::string& new_marker = one_seed.at(site_marker);
  std::size_t gone = 0;
  for (const auto& [name, text] : three_seeds) {
    if (name == site_marker) continue;
    EXPECT_EQ(one_seed.count(name) != 0, named(new_marker, name)) << name;
    gone += one_seed.count(name) == 0 ? 1 : 0;
  }
  EXPECT_GT(gone, 0u) << "the report of one seed has fewer screens";
  for (const auto& [name, text] : one_seed) {
    if (name != site_marker && name != "notes.txt" && name != "screen-999.html") {
      EXPECT_TRUE(named(new_marker, name)) << name;
    }
  }
  EXPECT_EQ(one_seed.at("notes.txt"), "mine");
  EXPECT_EQ(one_seed.at("screen-999.html"), "mine too: not named in the marker");
  EXPECT_EQ(read_file(dir + "/s.zyn"), script);

  // An empty folder is taken.
  const std::string empty = dir + "/empty";
  ASSERT_EQ(mkdir(empty.c_str(), 0777), 0);
  EXPECT_EQ(explore(script, empty).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(empty + "/index.html"));

  // Refused before anything is played: a folder of other files, a file, a folder that cannot be made.
  const std::string other = dir + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0777), 0);
  write_file(other + "/index.html", "the board's own page");
  const struct {
    std::string pages;
    const char* message;
  } refused[] = {
      {other, "it holds other files and no report of zyntest (.zyntest-html): name a new folder, or the folder of an "
              "earlier report"},
      {dir + "/s.zyn", "it is not a folder"},
      {dir + "/missing/pages", "No such file or directory"},
  };
  for (const auto& row : refused) {
    const explore_result result = explore(script, row.pages);
    EXPECT_EQ(result.exit_code, 2) << row.pages;
    EXPECT_TRUE(result.report.empty()) << row.pages;
    EXPECT_NE(result.message.find("cannot write the pages into " + row.pages + ": " + row.message), std::string::npos)
        << result.message;
  }
  EXPECT_EQ(read_file(other + "/index.html"), "the board's own page");
  EXPECT_EQ(folder_files(other).size(), 1u);
  EXPECT_EQ(read_file(dir + "/s.zyn"), script);
}

// A script's name and text are text on every page, never markup: the
// commands name the script quoted for the shell, then escaped.
TEST_F(explore_site, names_and_texts_are_escaped) {
  const std::string name = "it's <b>&.zyn";
  const std::string pages = dir + "/pages";
  const explore_result result =
      explore("<script>document.title='ran'</script> & `4<i>red</i>\r\n@IF@ GOLD<0 <b>\r\n@MORE@\r\n", pages, 1, 1, name);
  ASSERT_EQ(result.exit_code, 0) << result.message;
  const std::string quoted = "'" + dir + "/it'\\''s &lt;b&gt;&amp;.zyn'";
  for (const auto& [file, text] : folder_files(pages)) {
    if (file == site_marker) continue;
    EXPECT_EQ(text.find("<script"), std::string::npos) << file;
    EXPECT_EQ(text.find("<b>"), std::string::npos) << file;
    EXPECT_EQ(text.find("<i>"), std::string::npos) << file;
    EXPECT_EQ(text.find("it's <b>"), std::string::npos) << file;
  }
  const std::string index = read_file(pages + "/index.html");
  EXPECT_NE(index.find("<title>Exploration of " + dir + "/it's &lt;b&gt;&amp;.zyn</title>"), std::string::npos) << index;
  const std::string source = read_file(pages + "/script-1.html");
  EXPECT_NE(source.find("&lt;script&gt;document.title='ran'&lt;/script&gt; &amp; <span class=\"c4\">`4&lt;i&gt;red"),
            std::string::npos)
      << source;
  const std::string screen = read_file(pages + "/screen-1.html");
  EXPECT_NE(screen.find("&lt;script&gt;document.title='ran'&lt;/script&gt; &amp; </span><span class=\"c4\">&lt;i&gt;red"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("<code class=\"command\">zyntest --seed=1 " + quoted + "</code>"), std::string::npos) << screen;
}

}  // namespace
