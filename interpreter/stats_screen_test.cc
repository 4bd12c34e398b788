// Tests of the stats screen: the whole recorded screen of a fixed player, its
// columns measured without the colour marks, the add-on items and the pauses.
#include "interpreter/stats_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// Runs show_stats on a fixed player with a recorded console and checks what was drawn. SetUp fills
// the state and starts the recording; a test then changes some fields, calls show_stats and reads
// the recording. It is compared either as raw text with its "{n}" colour marks, or as rows of
// cells from screen_cells, where line_text and column_of find words and the same index gives the
// colour. Row numbers in the tests count from 0, and rows after the user variables move down when
// more variables are named.
const std::string more = "{11}<{2}MoRE{11}>{2} \n";

// One character on the screen with its foreground colour.
struct cell {
  char ch;
  int colour;
};

// The recorded output as screen lines of coloured cells ("{clear}" dropped).
std::vector<std::vector<cell>> screen_cells(const std::string& recorded) {
  // One empty line is there from the start so that lines.back() is valid; a recording that ends in
  // a line end leaves an empty last line.
  std::vector<std::vector<cell>> lines(1);
  // The colour is kept across line ends; -1 stands for cells written before the first colour mark.
  int colour = -1;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const char c = recorded[i];
    if (c == '{') {
      const std::size_t close = recorded.find('}', i);
      const std::string mark = recorded.substr(i + 1, close - i - 1);
      if (mark != "clear") colour = std::stoi(mark);
      // Stops on the closing brace; the loop's own step then moves past it.
      i = close;
    } else if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back({c, colour});
    }
  }
  return lines;
}

// One character per cell, so a position in this text is also the index of the cell.
std::string line_text(const std::vector<cell>& line) {
  std::string text;
  for (const cell& c : line) text += c.ch;
  return text;
}

// The 1-based screen column at which `word` starts on the line, 0 when absent.
std::size_t column_of(const std::vector<cell>& line, const std::string& word) {
  const std::size_t at = line_text(line).find(word);
  return at == std::string::npos ? 0 : at + 1;
}

// A fixed test player for the Portals add-on.
struct stats_screen_test : ::testing::Test {
  run_state state;
  // The number the first showing must print, worked out in SetUp from the same seed.
  std::uint32_t visits_today = 0;

  void SetUp() override {
    state = run_state{};
    player_record& p = state.player;
    p.name = "Mira";
    p.experience = 12345;
    p.level = 7;
    p.hit_points = 40;
    p.hit_max = 55;
    p.forest_fights = 15;
    p.player_fights = 3;
    p.gold = 2000000;
    p.bank = 1234567;
    p.weapon_num = 9;
    p.weapon_name = "Long Bow";
    p.strength = 120;
    p.armour_num = 10;
    p.armour_name = "Fire Armour";
    p.defence = 95;
    p.charm = 18;
    p.gems = 4;
    p.kids = 2;
    p.lays = 6;
    p.kills = 1;
    p.horse = 1;
    p.skill_class = 2;
    // One class of each kind: 0 points and 0 uses gives no line, 40 is the lowest value marked
    // MASTERED, and 3 is shown as a plain number.
    p.skill_points = {0, 40, 3};
    p.skill_uses = {0, 2, 1};
    state.status.fairy_text = "FAIRY NO";
    // Colour codes at the start and in the middle, so that the stripped "Bob" shows both are
    // removed.
    state.status.spouse_name = "`2Bo`@b";
    state.program_id = "PORTALS";
    state.program_number = 1;
    state.portals.visits[0] = 20;
    state.portals.kids_adopted = 1;
    state.portals.user_vars[0] = {5, 0, 1500, 0, 0};
    // The empty name between the two is skipped without using up a column: "Coins" comes second on
    // the line, yet still takes its value 1500 from index 2.
    state.variable_names = {"Keys", "", "Coins", "", ""};
    state.random.seed = 4242;
    visits_today = random_draw(state.random, 50) + 1;
    // The draw above moved the generator on; setting the seed again lets show_stats draw the same
    // number.
    state.random.seed = 4242;
    record_console("kkk");
  }
};

TEST_F(stats_screen_test, draws_the_whole_screen) {
  show_stats(state);
  const std::string visits = std::to_string(visits_today);
  // A colour code that names the colour already in force leaves no mark: "Kids Adopted" has no
  // {10} because "Kids" before it is in 10 already. The blank runs follow from the value widths,
  // for example 21 - 6 = 15 after "12,345".
  const std::string expected =
      "{clear}{15}  Mira's Stats ...       {11}Program name:  {14}PORTALS\n"
      "  {2}-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
      "{10}  Experience   {11}: {15}12,345" + std::string(15, ' ') +
      "{10}Script Uses Left{11}: {15}20\n"
      "{10}  Level        {11}: {15}7" + std::string(20, ' ') +
      "{10}HitPoints    {11}: {12}40{10} of {14}55\n"
      "{10}  Forest Fights{11}: {15}15" + std::string(19, ' ') +
      "{10}Player Fights{11}: {15}3\n"
      "{10}  Gold in Hand {11}: {15}2,000,000" + std::string(12, ' ') +
      "{10}Gold in Bank {11}: {15}1,234,567\n"
      "{10}  Weapon  [{15}9{10}]  {11}: {15}Long Bow" + std::string(13, ' ') +
      "{10}Strength     {11}: {15}120\n"
      "{10}  Armour  [{15}10{10}] {11}: {15}Fire Armour" + std::string(10, ' ') +
      "{10}Defense      {11}: {15}95\n"
      "{10}  Charm        {11}: {15}18" + std::string(19, ' ') +
      "{10}Gems         {11}: {15}4\n"
      "{10}  Children     {11}: {15}2 {10}Kids" + std::string(15, ' ') +
      "Kids Adopted {11}: {12}1\n"
      "{10}  Lay Points   {11}: {13}6" + std::string(20, ' ') +
      "{10}Player Kills {11}: {14}1\n"
      "{10}Keys         : {15}5" + std::string(17, ' ') +
      "{10}Coins              : {15}1,500\n"
      "{10}  Spouse's Name{11}: {14}Bob" + std::string(18, ' ') +
      "{15}Horse Status {11}: {14}{12}Has Horse.\n"
      "{15}  Fairy Status {11}: {14}{11}None." + std::string(16, ' ') +
      "{15}Life Status: {11}: {15}{14}ALIVE!\n"
      "  {10}Skills Class {11}: {12}Mystical    " + std::string(9, ' ') +
      "{10}Visits Today {11}: {12}" + visits + "\n"
      " \n"
      "{10}  Mystical Skills    {11}: {15}40 {10}({11}MASTERED{10}) " + std::string(2, ' ') +
      "Uses Today{11}: {15}2\n"
      "{10}  Thieving Skills    {11}: {15}3" + std::string(15, ' ') +
      "{10}Uses Today{11}: {15}1\n"
      " \n" + more;
  EXPECT_EQ(recorded_output(), expected);
  // The colour codes are removed from the state itself, not just from the screen.
  EXPECT_EQ(state.status.spouse_name, "Bob");
}

TEST_F(stats_screen_test, columns_line_up) {
  // Three names fill one line and start a second, so the rows from the spouse on stand one lower
  // than in the whole-screen test.
  state.variable_names = {"Keys", "Coins", "Torches", "", ""};
  show_stats(state);
  const auto lines = screen_cells(recorded_output());
  // Right column at screen column 39, whatever the width of the values.
  const char* right_labels[] = {"Script Uses Left", "HitPoints", "Player Fights", "Gold in Bank",
                                "Strength",         "Defense",   "Gems",          "Kids Adopted",
                                "Player Kills",     "Horse Status", "Life Status"};
  for (std::size_t i = 0; i < sizeof(right_labels) / sizeof(right_labels[0]); ++i) {
    // Without this flag a label missing from the screen would pass, since its column is then never
    // compared.
    bool found = false;
    for (const auto& line : lines) {
      const std::size_t column = column_of(line, right_labels[i]);
      if (column == 0) continue;
      found = true;
      EXPECT_EQ(column, 39u) << right_labels[i];
      // These two labels are written in white (15), the other right-column labels in colour 10.
      const bool white = std::string(right_labels[i]) == "Horse Status" ||
                         std::string(right_labels[i]) == "Life Status";
      EXPECT_EQ(line[column - 1].colour, white ? 15 : 10) << right_labels[i];
    }
    EXPECT_TRUE(found) << right_labels[i];
  }
  // User variables: the second of a line at column 34, values in white.
  const auto& first = lines[11];
  EXPECT_EQ(line_text(first).rfind("Keys", 0), 0u);
  // The first name is padded to 13, then come ": " and the value padded to 18: 13 + 2 + 18 = 33,
  // so the second name starts at 34.
  EXPECT_EQ(column_of(first, "Coins"), 34u);
  EXPECT_EQ(first[column_of(first, "Coins") - 1].colour, 10);
  EXPECT_EQ(column_of(first, ": 5"), 14u);
  // Cell 15 is column 16, the "5" right after the ": " at columns 14 and 15.
  EXPECT_EQ(first[15].colour, 15);
  // The second name is padded to 19, which puts its colon at 34 + 19 = 53.
  EXPECT_EQ(column_of(first, ": 0"), 53u);
  // An odd number of variables ends with a blank line end.
  EXPECT_EQ(line_text(lines[12]), "Torches      : 1,500" + std::string(13, ' ') + " ");
  EXPECT_EQ(column_of(lines[13], "Spouse's Name"), 3u);
  // Values take their own colours.
  EXPECT_EQ(lines[3][column_of(lines[3], "40") - 1].colour, 12);
  EXPECT_EQ(lines[3][column_of(lines[3], "55") - 1].colour, 14);
  EXPECT_EQ(lines[10][column_of(lines[10], "6") - 1].colour, 13);
  EXPECT_EQ(lines[14][column_of(lines[14], "None.") - 1].colour, 11);
}

// An unknown id, an empty one and "portals" in small letters all leave the right column empty,
// since ids are compared with regard to case.
TEST_F(stats_screen_test, other_add_ons_show_their_own_values) {
  struct add_on_case {
    std::string id;
    std::string line_3;   // right item beside the experience
    std::string line_10;  // right item beside the children
  };
  state.deepwell = {7, 2};
  state.woodshed = {200, 3};
  state.reedmere = {-4, 4};
  const add_on_case cases[] = {
      {"DEEPWELL", "Cavern Searches: 7", "Kids Adopted : 2"},
      {"WOODSHED", "Forest Searches: 200", "Kids Adopted : 3"},
      {"REEDMERE", "Drunk Level  : -4", "Kids Adopted : 4"},
      {"TALLYMAN", " ", " "},
      {"", " ", " "},
      {"portals", " ", " "},
  };
  for (const add_on_case& c : cases) {
    // Recorded anew for each case, so that the row numbers below count within that case's screen.
    record_console("kkk");
    state.program_id = c.id;
    show_stats(state);
    const auto lines = screen_cells(recorded_output());
    const std::string experience = line_text(lines[2]);
    const std::string children = line_text(lines[9]);
    // The left half is 38 cells wide: a 17-character label and 21 for value and blanks. What
    // follows is the right item, or the single " " of a blank line.
    EXPECT_EQ(experience.substr(38), c.line_3) << c.id;
    EXPECT_EQ(children.substr(38), c.line_10) << c.id;
  }
}

// The padding after the bracket makes up for the missing digit: "[9]  : " and "[10] : " both put
// the name at cell 17.
TEST_F(stats_screen_test, weapon_numbers_of_one_and_two_digits_align_names) {
  state.player.weapon_num = 9;
  state.player.armour_num = 10;
  show_stats(state);
  const auto lines = screen_cells(recorded_output());
  EXPECT_EQ(line_text(lines[6]).substr(0, 26), "  Weapon  [9]  : Long Bow ");
  EXPECT_EQ(line_text(lines[7]).substr(0, 29), "  Armour  [10] : Fire Armour ");
}

// The cases cover both sides of each choice: the fairy text matches in any case but not with an
// extra "!", a granted fairy overrides "FAIRY NO", and 39 and 40 points lie on either side of
// MASTERED. A spouse name of one blank means not married.
TEST_F(stats_screen_test, statuses_and_skills) {
  struct status_case {
    std::string fairy_text;
    std::uint8_t fairy_granted;
    std::uint8_t dead;
    std::string spouse;
    std::int8_t skill_class;
    std::int8_t mystical_points;
    std::string fairy_line;
    std::string class_start;   // line 18 up to the Visits Today item
    std::string skill_line;
  };
  const status_case cases[] = {
      {"fairy yes", 0, 0, " ", 1, 39, "  Fairy Status : Has Fairy." + std::string(11, ' ') + "Life Status: : ALIVE!",
       "  Skills Class : Death Knight" + std::string(9, ' '),
       "  Mystical Skills    : 39" + std::string(14, ' ') + "Uses Today: 2"},
      {"FAIRY NO", 1, 1, " ", 3, 40, "  Fairy Status : Has Fairy." + std::string(11, ' ') + "Life Status: : DEAD!",
       "  Skills Class : Thieving    " + std::string(9, ' '),
       "  Mystical Skills    : 40 (MASTERED)   Uses Today: 2"},
      {"Fairy Yes!", 0, 1, " ", 0, 127, "  Fairy Status : None." + std::string(16, ' ') + "Life Status: : DEAD!",
       std::string(9, ' '), "  Mystical Skills    : 127 (MASTERED)  Uses Today: 2"},
  };
  for (const status_case& c : cases) {
    record_console("kkk");
    state.status.fairy_text = c.fairy_text;
    state.status.fairy_granted = c.fairy_granted;
    state.status.dead = c.dead;
    state.status.spouse_name = c.spouse;
    state.player.skill_class = c.skill_class;
    state.player.skill_points[mystical] = c.mystical_points;
    show_stats(state);
    const auto lines = screen_cells(recorded_output());
    // The label, "** NOT MARRIED" and seven blanks make 17 + 14 + 7 = 38 cells, so the horse
    // status still starts at column 39.
    EXPECT_EQ(line_text(lines[12]).substr(0, 38), "  Spouse's Name: ** NOT MARRIED       ");
    EXPECT_EQ(line_text(lines[13]), c.fairy_line);
    EXPECT_EQ(line_text(lines[14]).substr(0, c.class_start.size()), c.class_start) << int(c.skill_class);
    // Nine blanks precede the item whatever number is drawn: 11 - 2 for two digits, 10 - 1 for
    // one. Class 0 writes no label, so its row starts with those blanks.
    EXPECT_EQ(column_of(lines[14], "Visits Today"), c.class_start.size() + 1);
    // Row 16 is the first skills row; it is the Mystical one because the Death Knight class has no
    // points or uses here.
    EXPECT_EQ(line_text(lines[16]), c.skill_line);
    // show_stats sets this flag anew on every call, so nothing carries over from the case before.
    EXPECT_EQ(state.status.fairy, c.fairy_text == "FAIRY NO" ? c.fairy_granted : (c.fairy_text == "fairy yes"));
  }
}

// A class is left out only when points and uses are both 0 or less: -3 points with 0 uses is
// dropped, 0 points with 1 use is shown.
TEST_F(stats_screen_test, classes_without_points_or_uses_are_not_shown) {
  state.player.skill_points = {0, -3, 0};
  state.player.skill_uses = {0, 0, 1};
  show_stats(state);
  const auto lines = screen_cells(recorded_output());
  EXPECT_EQ(line_text(lines[15]), " ");
  EXPECT_EQ(line_text(lines[16]), "  Thieving Skills    : 0" + std::string(15, ' ') + "Uses Today: 1");
  EXPECT_EQ(line_text(lines[17]), " ");
  EXPECT_EQ(line_text(lines[18]).rfind("<MoRE>", 0), 0u);
}

// The line count adds one per variable name, not per screen line, and one more for an odd number.
// Five names give 11 + 6 + 4 + 3 = 24, above the limit of 22, so a pause comes before the rescue
// message as well as at the end.
TEST_F(stats_screen_test, five_variables_pause_before_the_last_lines) {
  state.variable_names = {"One", "Two", "Three", "Four", "Five"};
  state.status.rescued_today = 1;
  show_stats(state);
  const std::string out = recorded_output();
  const std::string rescue = "  {10}You were rescued from {12}death {10}by a Fairy earlier today.\n";
  EXPECT_NE(out.find("Uses Today{11}: {15}1\n" + more + rescue + " \n" + more), std::string::npos);
  const auto lines = screen_cells(out);
  EXPECT_EQ(line_text(lines[13]), "Five         : 0" + std::string(17, ' ') + " ");
  EXPECT_EQ(column_of(lines[14], "Spouse's Name"), 3u);
}

// Four names give 11 + 4 + 4 + 3 = 22, which is just not above the limit. The empty first name
// adds nothing to the count.
TEST_F(stats_screen_test, four_variables_do_not_pause_early) {
  state.variable_names = {"", "Two", "Three", "Four", "Five"};
  show_stats(state);
  const std::string out = recorded_output();
  // Equal positions mean at most one pause; the next check shows that there is one, at the very
  // end.
  EXPECT_EQ(out.find("MoRE"), out.rfind("MoRE"));
  EXPECT_EQ(out.substr(out.size() - more.size()), more);
  const auto lines = screen_cells(out);
  EXPECT_EQ(column_of(lines[11], "Three"), 34u);
  EXPECT_EQ(column_of(lines[12], "Five"), 34u);
}

TEST_F(stats_screen_test, visits_today_is_drawn_afresh_each_time) {
  show_stats(state);
  show_stats(state);
  state.random.seed = 4242;
  // Skips the number of the first showing; the next draw is the one the second showing used.
  random_draw(state.random, 50);
  const std::uint32_t second = random_draw(state.random, 50) + 1;
  const auto lines = screen_cells(recorded_output());
  std::vector<std::string> shown;
  // Both screens are in one recording, so the rows are found by their label instead of by number.
  for (const auto& line : lines) {
    const std::string text = line_text(line);
    const std::size_t at = text.find("Visits Today : ");
    // 15 is the length of "Visits Today : ".
    if (at != std::string::npos) shown.push_back(text.substr(at + 15));
  }
  // Stops the test here when a showing is missing, since both entries are indexed below.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::to_string(visits_today));
  EXPECT_EQ(shown[1], std::to_string(second));
}

TEST_F(stats_screen_test, long_texts_push_the_line_without_breaking_it) {
  state.status.spouse_name = std::string(300, 'z');
  state.player.name = std::string(255, 'n');
  // Thirteen characters fill the name column exactly, so no blanks stand before the colon.
  state.variable_names = {std::string(13, 'v'), "", "", "", ""};
  // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an int. With
  // its separators it takes 14 characters, which leaves 21 - 14 = 7 blanks.
  state.player.experience = -2147483647 - 1;
  show_stats(state);
  const auto lines = screen_cells(recorded_output());
  EXPECT_EQ(line_text(lines[2]).substr(0, 45), "  Experience   : -2,147,483,648       Script ");
  EXPECT_EQ(line_text(lines[11]), std::string(13, 'v') + ": 5" + std::string(17, ' ') + " ");
  // The name is cut for the screen only; the state keeps all 300 characters.
  EXPECT_EQ(state.status.spouse_name.size(), 300u);
}

}  // namespace
