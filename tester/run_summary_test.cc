/*
 * Pins the text and arithmetic of the run summary. A fixed player is snapshotted, a test then
 * alters chosen fields, and the summary is captured from a recorded console and compared as text.
 * The small helpers for differences, change lines, end reasons and titles are checked first on
 * their own. The later tests check how these pieces join: header, change rows in table order,
 * granted events, and finally the pause. Expected strings hold numbered colour marks such as {12}
 * where the sources write backtick codes.
 */
#include "tester/run_summary.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "console/terminal.h"
#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// A fixed test player whose snapshot equals it.
run_state fixed_player() {
  // The values differ from the defaults just where the tests need a known old value, such as 1500
  // gold or 250 cave searches. Fields not named here, such as the armour name and the horse, keep
  // their defaults and appear below with an old value of empty or 0.
  run_state state;
  player_record& p = state.player;
  p.name = "`!Test player";
  p.gold = 1500;
  p.bank = 2000;
  p.hit_points = 120;
  p.sex = 0;
  p.level = 5;
  p.weapon_name = "Stick";
  state.program_number = 1;
  // Row 0 is the row that the summary reads for program number 1, so the Visits line below starts
  // from 20.
  state.portals.visits[0] = 20;
  state.deepwell.cave_searches = 250;
  state.total_lines = 3;
  state.code_lines = 2;
  state.programs_run = 1;
  // Has to come last: a value set after the snapshot would count as a change, and even an
  // untouched run would then print change lines.
  take_snapshot(state);
  return state;
}

// The header when script name, version, program id and program version are all empty. A colour
// mark stands only where the colour really changes: "Total Lines" has none because the text before
// it already left colour 15 on. The change and event tests use this string's length to cut the
// header off, so it must match to the character.
const std::string header_without_values =
    " \n \n"
    "{12}  ZYN Testing Done.\n"
    "  ZYN Script ends on normal Exit.\n"
    " \n"
    "{14}  Summary for Script:\n"
    " \n"
    "{15}  Script is for:  Not Specified\n"
    "{10}  Program version needed:  {15}  Not Specified\n"
    " \n"
    "  Total Lines:  {14}3\n"
    "{15}  Total code lines (not commented):  {12}2\n"
    "{15}  Number of programs run:  {13}1\n"
    " \n";

}  // namespace

// Each width treats a range overflow in its own way, so the same pair of values can give different
// results at different widths.
TEST(summary_difference, taken_at_the_field_width) {
  struct case_row {
    std::int32_t old_value, new_value;
    field_width width;
    std::int32_t difference;
  };
  // Worked numbers: -30000 to 30000 is 60000, beyond 16 bits signed, so 65536 is taken off and
  // -5536 remains. At 32 bits, 4000000000 loses 4294967296 and gives -294967296. The 8-bit rows do
  // not wrap: -128 to 127 stays 255. The steps from the highest to the lowest value come out as 1.
  const case_row rows[] = {
      {250, 5, field_width::bits8, -245},
      {-128, 127, field_width::bits8, 255},
      {1500, 1450, field_width::bits16, -50},
      {-30000, 30000, field_width::bits16, -5536},
      {32767, -32768, field_width::bits16, 1},
      {2000, 14000, field_width::bits32, 12000},
      {-2000000000, 2000000000, field_width::bits32, -294967296},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), field_width::bits32, 1},
  };
  for (const case_row& row : rows) {
    // The message names the pair of values, since all rows share this one check.
    EXPECT_EQ(width_difference(row.old_value, row.new_value, row.width), row.difference)
        << row.old_value << " -> " << row.new_value;
  }
}

// The label brings its own wording and the colour of the old value; the function adds the rest.
// Separators depend on the number form, the difference on the width.
TEST(summary_lines, numeric_change_line_forms) {
  EXPECT_EQ(numeric_change_line("`!  Gold in Hand `0changed from `#", 1500, 1450, field_width::bits32,
                                number_form::thousands),
            "`!  Gold in Hand `0changed from `#1,500 `0to `@1,450 `0(`@-50`0)");
  EXPECT_EQ(numeric_change_line("`!  Bank Gold `0changed from `#", 2000, 14000, field_width::bits32,
                                number_form::thousands),
            "`!  Bank Gold `0changed from `#2,000 `0to `@14,000 `0(`@12,000`0)");
  // A number below one thousand stays without a separator even in the thousands form, so 120 and
  // 1,120 can share a line.
  EXPECT_EQ(numeric_change_line("`!  Hit Points `0changed from `#", 120, 1120, field_width::bits16,
                                number_form::thousands),
            "`!  Hit Points `0changed from `#120 `0to `@1,120 `0(`@1,000`0)");
  // 4 minus 250 is -246, which does not fit a signed byte; the 8-bit width must keep it exact.
  EXPECT_EQ(numeric_change_line("`!  Cave Searches `0changed from `#", 250, 4, field_width::bits8, number_form::plain),
            "`!  Cave Searches `0changed from `#250 `0to `@4 `0(`@-246`0)");
  // The new value is printed as the signed number it is, while the difference wraps: -30536 minus
  // 30000 is -60536, and adding 65536 gives 5000. Old plus difference therefore need not equal new
  // in plain arithmetic.
  EXPECT_EQ(numeric_change_line("`!  Charm Points `0changed from `#", 30000, -30536, field_width::bits16,
                                number_form::thousands),
            "`!  Charm Points `0changed from `#30,000 `0to `@-30,536 `0(`@5,000`0)");
  EXPECT_EQ(numeric_change_line("`!  Gems `0changed from `#", 1000, 700, field_width::bits16, number_form::thousands),
            "`!  Gems `0changed from `#1,000 `0to `@700 `0(`@-300`0)");
}

TEST(summary_lines, end_reason_texts) {
  struct case_row {
    std::uint8_t reason;
    std::uint8_t dead;
    const char* text;
  };
  // The dead flag matters for reason 3, where it chooses between the death and the closing text.
  // With reason 0 it changes nothing, as the last row shows.
  const case_row rows[] = {{0, 0, "normal Exit."},       {1, 0, "Staying in a room."}, {2, 0, "being arrested."},
                           {3, 1, "player's death."},    {3, 0, "IGM closing."},       {0, 1, "normal Exit."}};
  for (const case_row& row : rows) {
    run_state state;
    state.end_reason = row.reason;
    state.status.dead = row.dead;
    EXPECT_EQ(end_reason_text(state), row.text);
  }
}

TEST(summary_lines, program_titles) {
  // Ids match by exact case: "PORTALS" has a title, but "portals" falls to the unknown form, which
  // repeats the id as given. An empty id is not unknown but has a text of its own.
  const std::pair<const char*, const char*> rows[] = {
      {"DEEPWELL", " `#The Deep Well"}, {"REEDMERE", " `!The Reedmere Inn"}, {"TALLYMAN", " `!Tallyman"},
      {"PORTALS", " `%The Portals"},    {"WOODSHED", " `#The Woodshed"},      {"XYZ", " $Unknown Program`%: `2XYZ"},
      {"", " `%Not Specified"},         {"portals", " $Unknown Program`%: `2portals"}};
  for (const auto& [id, title] : rows) {
    run_state state;
    state.program_id = id;
    EXPECT_EQ(program_title(state), title);
  }
}

// No row may be printed for an equal value and no event for a mark that was not set. No key is
// queued because write_summary stops before the pause.
TEST(summary, a_run_that_changed_nothing_has_only_the_header) {
  run_state state = fixed_player();
  record_console();
  write_summary(state);
  EXPECT_EQ(recorded_output(), header_without_values);
}

TEST(summary, header_values_changes_and_events) {
  run_state state = fixed_player();
  state.script_name = "My Script";
  state.script_version = "2.1";
  state.program_id = "XYZ";
  state.program_version = "1.68";
  // Reason 3 together with the dead flag selects the death text in the header.
  state.end_reason = 3;
  state.status.dead = 1;
  state.player.gold = 1450;
  state.player.hit_points = 0;
  state.player.sex = 5;
  // The horse shows up twice: as a status row in the change table and as a granted event at the
  // end.
  state.player.horse = 1;
  // This mark and the flirted mark below have no change row; they are seen through their event
  // lines alone.
  state.player.killed = 5;
  state.player.weapon_name = "Club";
  state.deepwell.cave_searches = 4;
  state.status.fairy = 1;
  state.player.flirted = 5;
  record_console();
  write_summary(state);
  // Lines follow the table and not the order of the assignments above, so Cave Searches leads
  // although it was set late. Name rows end in a full stop and carry no difference. The title's `%
  // leaves no mark, since colour 15 is already on when it is reached.
  const std::string expected =
      " \n \n"
      "{12}  ZYN Testing Done.\n"
      "  ZYN Script ends on player's death.\n"
      " \n"
      "{14}  Summary for Script {10}\"{11}My Script{10}\"{14}:\n"
      "  Script Version Number is {10}\"{13}2.1{10}\"{14}:\n"
      " \n"
      "{15}  Script is for:  $Unknown Program: {2}XYZ\n"
      "{10}  Program version needed:  {12}1.68\n"
      " \n"
      "{15}  Total Lines:  {14}3\n"
      "{15}  Total code lines (not commented):  {12}2\n"
      "{15}  Number of programs run:  {13}1\n"
      " \n"
      "{11}  Cave Searches {10}changed from {13}250 {10}to {12}4 {10}({12}-246{10})\n"
      "{11}  Hit Points {10}changed from {13}120 {10}to {12}0 {10}({12}-120{10})\n"
      "{11}  Gold in Hand {10}changed from {13}1,500 {10}to {12}1,450 {10}({12}-50{10})\n"
      "{11}  Player's Sex {10}changed from {13}0 {10}to {12}5 {10}({12}5{10})\n"
      "{11}  Player's Weapon Name {10}was changed from {13}Stick {10}to {12}Club.\n"
      "{11}  Horse {10}status changed from {13}0 {10}to {12}1 {10}({12}1{10})\n"
      "  Player received a {11}Fairy {10}from a script event.\n"
      "  Player was granted a {11}Horse {10}by a script event.\n"
      "  Player was {12}Killed {10}by a script event.\n"
      "  Player was granted {11}\"Flirt with Player\" {10}by script.\n";
  EXPECT_EQ(recorded_output(), expected);
}

// Covers rows with a quoted question as label, which say "status changed", and the two events that
// have no change row.
TEST(summary, question_rows_and_plain_forms) {
  run_state state = fixed_player();
  state.player.seth_violet = 5;
  state.player.seen_dragon = 5;
  state.portals.visits[0] = 14;
  state.player.high_spirits = 1;
  state.player.weird_event = 5;
  record_console();
  write_summary(state);
  // Works because no header value was set in this test. If the output were shorter than the
  // header, substr would throw and the test would fail.
  std::string out = recorded_output().substr(header_without_values.size());
  EXPECT_EQ(out,
            "{11}  Visits {10}changed from {13}20 {10}to {12}14 {10}({12}-6{10})\n"
            "{11}  \"Flirted with Violet/Seth Able?\" {10}status changed from {13}0 {10}to {12}5 {10}({12}5{10})\n"
            "{11}  \"Seen Red Dragon?\" {10}status changed from {13}0 {10}to {12}5 {10}({12}5{10})\n"
            "  Player was granted {11}\"High Spirits\" {10}by script.\n"
            "  Player was granted {11}\"Weird Event in Forest\" {10}by script.\n");
}

TEST(summary, every_change_line_in_table_order) {
  run_state state = fixed_player();
  player_record& p = state.player;
  // Only 16-bit fields can be in this list of pointers; the wider and narrower ones are changed
  // one by one below.
  for (std::int16_t* field : {&p.hit_points, &p.hit_max, &p.forest_fights, &p.player_fights, &p.gems, &p.strength,
                              &p.defence, &p.charm, &p.kills, &p.lays, &p.kids, &p.seth_violet, &p.horse,
                              &p.seen_master, &p.seen_dragon})
    ++*field;
  p.experience += 1;
  p.gold += 1;
  p.bank += 1;
  p.sex = 5;
  p.bard_song = 5;
  for (std::size_t i = 0; i < 3; ++i) {
    ++p.skill_points[i];
    ++p.skill_uses[i];
  }
  p.weapon_name = "Club";
  // The old armour name is empty, so its expected line has nothing between the colour mark and the
  // space before "to".
  p.armour_name = "Rags";
  ++state.deepwell.cave_searches;
  ++state.woodshed.forest_searches;
  ++state.reedmere.drunk_level;
  ++state.portals.visits[0];
  record_console();
  write_summary(state);
  const std::string out = recorded_output().substr(header_without_values.size());
  // The order of these labels is the order the table must keep. Numeric rows stop before the
  // values, since only label and position are tested here; the two name rows hold the whole line.
  const char* labels[] = {"  Cave Searches {10}changed from ",
                          "  Forest Searches {10}changed from ",
                          "  Hit Points {10}changed from ",
                          "  Max Hit Points {10}changed from ",
                          "  Forest Fights {10}changed from ",
                          "  Human Fights {10}changed from ",
                          "  Gems {10}changed from ",
                          "  Experience Points {10}changed from ",
                          "  Strength Points {10}changed from ",
                          "  Defense Points {10}changed from ",
                          "  Gold in Hand {10}changed from ",
                          "  Bank Gold {10}changed from ",
                          "  Charm Points {10}changed from ",
                          "  Player's Kills {10}changed from ",
                          "  Drunk Level {10}changed from ",
                          "  Visits {10}changed from ",
                          "  Player's Sex {10}changed from ",
                          "  Player's Lays {10}changed from ",
                          "  Player's Kids {10}changed from ",
                          "  Player's Death Knight Skill Points {10}changed from ",
                          "  Player's Mystic Skill Points {10}changed from ",
                          "  Player's Thief Skill Points {10}changed from ",
                          "  Player's Death Knight Skill Use Points {10}changed from ",
                          "  Player's Mystic Skill Use Points {10}changed from ",
                          "  Player's Thief Skill Use Points {10}changed from ",
                          "  Player's Weapon Name {10}was changed from {13}Stick {10}to {12}Club.\n",
                          "  Player's Armour Name {10}was changed from {13} {10}to {12}Rags.\n",
                          "  \"Flirted with Violet/Seth Able?\" {10}status changed from ",
                          "  \"Heard Bard Sing?\" {10}status changed from ",
                          "  Horse {10}status changed from ",
                          "  \"Seen Master?\" {10}status changed from ",
                          "  \"Seen Red Dragon?\" {10}status changed from "};
  std::vector<std::string> lines;
  // Splits after each line feed and keeps it in the line. Text after the last line feed would not
  // be collected.
  for (std::size_t begin = 0, end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(out.substr(begin, end + 1 - begin));
  // Must stop the test on a mismatch, because the loop below indexes lines by label number.
  ASSERT_EQ(lines.size(), std::size(labels) + 1) << out;  // the horse event line follows
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (std::size_t i = 0; i < std::size(labels); ++i)
    EXPECT_EQ(lines[i].rfind(std::string("{11}") + labels[i], 0), 0u) << lines[i];
}

TEST(summary, ends_with_the_pause_and_the_closing_line) {
  run_state state = fixed_player();
  // The queued key answers the pause; run_summary waits for one before it writes the closing line.
  record_console("x");
  run_summary(state);
  EXPECT_EQ(recorded_output(), header_without_values + "{11}<{2}MoRE{11}>{2} \n {15}\n");
}
