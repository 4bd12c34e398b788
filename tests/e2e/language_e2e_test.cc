// zyntest speaking the language in a real terminal: the stats screen of a
// fixed test player cell by cell, a fairy that rescues the player and one on
// strike, and the mail capture file (two runs, and a run ended by a signal).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string scripts = E2E_SCRIPTS_DIR;

// A row as the test expects it: its text and the colour of each cell.
struct expected_row {
  std::string text;
  std::vector<int> colours;
};

// Reads a row written as "{N}" colour marks and plain characters.
expected_row parse_row(const std::string& symbolic) {
  expected_row row;
  int colour = -1;
  for (std::size_t i = 0; i < symbolic.size(); ++i) {
    if (symbolic[i] == '{') {
      const std::size_t close = symbolic.find('}', i);
      colour = std::stoi(symbolic.substr(i + 1, close - i - 1));
      i = close;
    } else {
      row.text += symbolic[i];
      row.colours.push_back(colour);
    }
  }
  return row;
}

// The number of visible characters of a symbolic row.
std::size_t visible_width(const std::string& symbolic) { return parse_row(symbolic).text.size(); }

// A left item padded with blanks so that the right item starts at 0-based column `at`.
std::string two_columns(const std::string& left, const std::string& right, std::size_t at = 38) {
  const std::size_t width = visible_width(left);
  return left + std::string(at > width ? at - width : 0, ' ') + right;
}

// Checks the row's text and the colour of every non-blank character.
void expect_row(term_session& t, int row, const std::string& symbolic) {
  const expected_row want = parse_row(symbolic);
  std::string text = want.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  EXPECT_EQ(term_row_text(t, row), text) << "row " << row;
  for (std::size_t col = 0; col < text.size(); ++col) {
    if (text[col] == ' ') continue;
    EXPECT_EQ(term_cell_colour(t, row, static_cast<int>(col)), want.colours[col])
        << "row " << row << " column " << col + 1 << " '" << text[col] << "'";
  }
}

// Starts zyntest on the script and lets the pre-check hand over to the run.
testing::AssertionResult start_run(term_session& t, const std::string& script, const std::string& seed,
                                   const term_options& options = {}) {
  testing::AssertionResult started =
      term_start(t, ZYNTEST_BIN, {"--color=always", "--no-delay", "--seed=" + seed, script}, options);
  if (!started) return started;
  testing::AssertionResult checked = term_wait_for_text(t, "Press any key to run program!");
  if (!checked) return checked;
  term_send(t, "k");
  return testing::AssertionSuccess();
}

// Types keys until the program has ended (pauses, then the summary's wait).
void finish_run(term_session& t) {
  for (int i = 0; i < 6 && !t.ended; ++i) {
    term_send(t, "k");
    term_pump(t, 100);
    if (term_wait_exit(t, 200)) break;
  }
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(language_e2e, stats_screen_of_a_fixed_player) {
  term_session t;
  ASSERT_TRUE(start_run(t, scripts + "/language_stats.zyn", "7"));
  ASSERT_TRUE(term_wait_for_text(t, "Visits Today"));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));

  // "-=" 34 times and a closing "-": 69 characters after the colour code.
  const std::string rule = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
  const std::vector<std::string> rows = {
      "{15}  {11}Test player{15}'s Stats ...       {11}Program name:  {14}PORTALS",
      "  {2}" + rule,
      two_columns("{10}  Experience   {11}: {15}44,025", "{10}Script Uses Left{11}: {15}20"),
      two_columns("{10}  Level        {11}: {15}6", "{10}HitPoints    {11}: {12}2,228{10} of {14}2,655"),
      two_columns("{10}  Forest Fights{11}: {15}641", "{10}Player Fights{11}: {15}2,010"),
      two_columns("{10}  Gold in Hand {11}: {15}63,984", "{10}Gold in Bank {11}: {15}36,001"),
      two_columns("{10}  Weapon  [{15}4{10}]  {11}: {15}Long Sword", "{10}Strength     {11}: {15}21,178"),
      two_columns("{10}  Armour  [{15}11{10}] {11}: {15}Blood Armour", "{10}Defense      {11}: {15}22,241"),
      two_columns("{10}  Charm        {11}: {15}2,297", "{10}Gems         {11}: {15}38"),
      two_columns("{10}  Children     {11}: {15}5 {10}Kids", "{10}Kids Adopted {11}: {12}47"),
      two_columns("{10}  Lay Points   {11}: {13}10", "{10}Player Kills {11}: {14}18"),
      two_columns("{10}Torches      : {15}5", "{10}Keys               : {15}0", 33),
      "{10}Coins        : {15}1,500",
      two_columns("{10}  Spouse's Name{11}: {15}** NOT MARRIED", "{15}Horse Status {11}: {11}On Foot."),
      two_columns("{15}  Fairy Status {11}: {12}Has Fairy.", "{15}Life Status: {11}: {14}ALIVE!"),
      two_columns("  {10}Skills Class {11}: {12}Thieving", "{10}Visits Today {11}: {12}33"),
      "",
      // The skill lines put their uses one column further right.
      two_columns("{10}  Death Knight Skills{11}: {15}30", "{10}Uses Today{11}: {15}8", 39),
      two_columns("{10}  Mystical Skills    {11}: {15}70 {10}({11}MASTERED{10})", "Uses Today{11}: {15}39", 39),
      two_columns("{10}  Thieving Skills    {11}: {15}100 {10}({11}MASTERED{10})", "Uses Today{11}: {15}12", 39),
      "",
      "{11}<{2}MoRE{11}>",
  };
  for (std::size_t row = 0; row < rows.size(); ++row) expect_row(t, static_cast<int>(row), rows[row]);

  // The columns themselves, read off the screen.
  for (const char* label : {"Script Uses Left", "HitPoints", "Gold in Bank", "Kids Adopted", "Life Status"}) {
    EXPECT_EQ(term_find(t, label).col + 1, 39) << label;
  }
  EXPECT_EQ(term_find(t, "Keys").col + 1, 34);
  finish_run(t);
}

TEST(language_e2e, fairy_rescues_the_player_and_the_script_goes_on) {
  term_session t;
  ASSERT_TRUE(start_run(t, scripts + "/language_fairy.zyn", "1"));
  ASSERT_TRUE(term_wait_for_text(t, "You were rescued from death by a Fairy earlier today."));
  const term_pos rescued = term_find(t, "You were rescued");
  expect_row(t, rescued.row, "  {10}You were rescued from {12}death {10}by a Fairy earlier today.");
  const term_pos life = term_find(t, "Fairy Status");
  expect_row(t, life.row, two_columns("{15}  Fairy Status {11}: {11}None.", "{15}Life Status: {11}: {14}ALIVE!"));
  const term_pos hit_points = term_find(t, "HitPoints");
  const std::string row = term_row_text(t, hit_points.row);
  const std::string shown = row.substr(static_cast<std::size_t>(hit_points.col) + 15);
  const std::size_t of = shown.find(" of ");
  ASSERT_NE(of, std::string::npos) << row;
  EXPECT_EQ(shown.substr(0, of), shown.substr(of + 4)) << "healed to the maximum";
  finish_run(t);
  const std::string out = term_output(t);
  EXPECT_NE(out.find("resurrected from"), std::string::npos);
  EXPECT_NE(out.find("Back on "), std::string::npos);
  EXPECT_NE(out.find("'s feet!"), std::string::npos);
  EXPECT_NE(out.find("ends on normal Exit."), std::string::npos);
  EXPECT_EQ(out.find("on strike"), std::string::npos);
}

TEST(language_e2e, fairy_on_strike_leaves_the_player_dead) {
  term_session t;
  ASSERT_TRUE(start_run(t, scripts + "/language_fairy.zyn", "3"));
  ASSERT_TRUE(term_wait_for_text(t, "No healing today!"));
  const term_pos dear = term_find(t, "Oh, dear!");
  expect_row(t, dear.row, "{10}   Oh, dear!  You seem to have gotten yourself {12}killed{15}!");
  expect_row(t, dear.row + 2, "{13}    Unfortunately, your Fairy is on strike.  No healing today!");
  expect_row(t, dear.row + 4, "{15}  The Fairy flies off, and your ghost is having a fit. {2}...");
  finish_run(t);
  const std::string out = term_output(t);
  EXPECT_NE(out.find("ends on player's death."), std::string::npos);
  EXPECT_EQ(out.find("Back on"), std::string::npos) << "the run ended at the death";
  EXPECT_EQ(out.find("Stats ..."), std::string::npos);
}

TEST(language_e2e, mail_capture_collects_both_runs) {
  // A folder of its own, so that the capture file does not land among the shared scripts.
  scratch_folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string& dir = folder.path;
  folder.write_lines("Letter.zyn", {"@MAIL@", "`2Dear `0`n,", "@MORE@", "`2you have @*@GEMS@*@ gems.", "@MAILEND@", "`0Mail sent."});
  std::string first_run;
  for (int run = 0; run < 2; ++run) {
    term_session t;
    ASSERT_TRUE(start_run(t, dir + "/Letter.zyn", "11"));
    ASSERT_TRUE(term_wait_for_text(t, "Mail sent."));
    EXPECT_EQ(term_find(t, "Dear").row, -1) << "the mail is not shown";
    finish_run(t);
    if (run == 0) first_run = read_bytes(dir + "/Letter.LOG");
  }
  ASSERT_EQ(first_run.rfind("`2Dear `0`!Test player,\r\n`2you have ", 0), 0u) << first_run;
  EXPECT_EQ(first_run.substr(first_run.size() - 8), " gems.\r\n");
  EXPECT_EQ(read_bytes(dir + "/Letter.LOG"), first_run + first_run);
}

TEST(language_e2e, capture_open_when_a_signal_ends_the_program_is_on_disk) {
  scratch_folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string& dir = folder.path;
  folder.write_lines("NEWS.ZYN", {"@NEWS@", "`0`n `2was here.", "@YESNO@", "@NEWSEND@"});
  term_session t;
  ASSERT_TRUE(start_run(t, dir + "/NEWS.ZYN", "5"));
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  kill(t.pid, SIGTERM);
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_signal(t), SIGTERM);
  EXPECT_EQ(read_bytes(dir + "/NEWS.LOG"), "`0`!Test player `2was here.\r\n");
}

}  // namespace
