/*
 * Runs single script lines through the dispatcher and checks what they leave in the player's
 * record, the run state, the loop's flags and the recorded console output. A fixture fills the
 * state with known values, and its run() queues keys, holds a line and dispatches it, so an output
 * check sees what the latest line wrote. State and loop carry over from one run() to the next
 * within a test, and some tests build on that while others reset by hand. The attribute commands
 * are driven by tables whose rows name the stored field to read back. One test checks the keyword
 * table itself.
 */
#include "interpreter/dispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/terminal.h"
#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// A fixed female mystical test player of level 5.
struct dispatcher : testing::Test {
  // Must be declared before `loop`, which is built on it.
  run_state state;
  run_loop_state loop{state};

  // Also called by hand for each row of the attribute tables. It assigns into the same run_state
  // object, so `loop` stays attached to it. Of the loop it sets the directory alone; flags and
  // labels from an earlier line are not cleared here.
  void SetUp() override {
    state = run_state{};
    player_record& p = state.player;
    p.name = "`!Tester";
    p.gold = 1000;
    p.bank = 2000;
    p.gems = 10;
    p.charm = 10;
    p.level = 5;
    // The condition tests depend on this value making FEMALE true and MALE false.
    p.sex = 5;
    // With this class the skill commands work on the second entry of skill_points and skill_uses,
    // so the tables start from 20 points and 2 uses.
    p.skill_class = 2;
    p.skill_points = {10, 20, 30};
    p.skill_uses = {1, 2, 3};
    p.experience = 500;
    state.program_number = 1;
    state.portals.visits[0] = 20;
    state.deepwell.cave_searches = 10;
    state.reedmere.drunk_level = 10;
    state.programs_run = 1;
    state.random.seed = 12345;
    // A fixed seed makes the time of day virtual: it stands still until pass_virtual_time moves
    // it, which the random tests do themselves.
    state.random.fixed = true;
    loop.directory = "dir/";
    record_console();
  }

  // Dispatches one line with the given keys waiting.
  void run(const std::string& line, const std::string& keys = "") {
    // Starts a new recording as well as queueing the keys, so output and slept time from the line
    // before do not reach the next check.
    record_console(keys);
    hold_line(loop, line);
    // dispatch_command sets this flag but does not clear it, so without the reset an earlier
    // line's result could hide a line that nothing handled.
    loop.line_handled = false;
    dispatch_command(loop);
  }
};

// Which field an attribute case reads back.
enum class field {
  gold, bank, gems, charm, experience, visits, searches, drunk, skill_mystic, skill_use_mystic, variable2, user1,
  forest_searches, kids, forest, fights, defence, strength, lays, hit_points, hit_max, kills, variable1, variable3,
  variable4, variable5, user2, user3, user4, user5
};

// Widens the field to 32 bits with its sign as stored, so that a row can state what is left after
// narrowing: 255 for an unsigned byte, -56 for a signed one.
std::int32_t read_field(const run_state& state, field f) {
  const player_record& p = state.player;
  switch (f) {
    case field::gold: return p.gold;
    case field::bank: return p.bank;
    case field::gems: return p.gems;
    case field::charm: return p.charm;
    case field::experience: return p.experience;
    case field::visits: return state.portals.visits[0];
    case field::searches: return state.deepwell.cave_searches;
    case field::drunk: return state.reedmere.drunk_level;
    case field::skill_mystic: return p.skill_points[1];
    case field::skill_use_mystic: return p.skill_uses[1];
    case field::variable2: return state.variables[1];
    case field::user1: return state.portals.user_vars[0][0];
    case field::forest_searches: return state.woodshed.forest_searches;
    case field::kids: return p.kids;
    case field::forest: return p.forest_fights;
    case field::fights: return p.player_fights;
    case field::defence: return p.defence;
    case field::strength: return p.strength;
    case field::lays: return p.lays;
    case field::hit_points: return p.hit_points;
    case field::hit_max: return p.hit_max;
    case field::kills: return p.kills;
    case field::variable1: return state.variables[0];
    case field::variable3: return state.variables[2];
    case field::variable4: return state.variables[3];
    case field::variable5: return state.variables[4];
    case field::user2: return state.portals.user_vars[0][1];
    case field::user3: return state.portals.user_vars[0][2];
    case field::user4: return state.portals.user_vars[0][3];
    case field::user5: return state.portals.user_vars[0][4];
  }
  // Reached only by a value that is no enumerator, since the switch has a case for each of them.
  return 0;
}

}  // namespace

// The numbers run to 73 while the table has 74 rows, because two spellings share a number. A table
// index is therefore one less than the test's number up to the first spelling, and equal to it
// from the second on.
TEST(keyword_table, seventy_three_tests_in_order) {
  auto tests = keyword_tests();
  ASSERT_EQ(tests.size(), 74u);  // test 68 has two keywords
  std::set<std::string_view> keywords;
  int previous = 0;
  for (const keyword_test& t : tests) {
    // Allows a repeated number but no gap and no step back, which together with the final value of
    // 73 fixes the order.
    EXPECT_TRUE(t.number == previous || t.number == previous + 1) << t.keyword;
    previous = t.number;
    keywords.insert(t.keyword);
  }
  EXPECT_EQ(previous, 73);
  // As many distinct keywords as rows: no keyword stands in the table twice.
  EXPECT_EQ(keywords.size(), 74u);
  EXPECT_EQ(tests[0].keyword, "@IF@");
  EXPECT_EQ(tests[46].keyword, "@;@");
  EXPECT_EQ(tests[47].keyword, "@#");
  EXPECT_EQ(tests[67].keyword, "@ARMORNUM@");
  EXPECT_EQ(tests[68].keyword, "@ARMOURNUM@");
  EXPECT_EQ(tests[73].keyword, "@PROMPT@");
}

// Each row starts from the fixture's values and gives the line, whether changes are shown, and the
// value and output expected. The two @CHARM@ rows show that the setting matters to the result: 10
// + 40000 is 40010, which wraps to -25526 in 16 bits when nothing is shown, but stops at 32000
// when changes are shown.
TEST_F(dispatcher, attribute_commands_store_at_their_width) {
  struct case_row {
    const char* line;
    bool show;
    field which;
    std::int32_t value;
    const char* output;
  };
  // Values that do not fit keep their low bits: @VISITS@ goes from 20 to 270 and stores 14,
  // @SEARCH@ =-1 stores 255, and @DRUNKLEVEL@ =200 stores -56 in a signed byte. Operands are
  // worked out from the player: LEVEL*50 is 250, and LEVEL%50 is half of 5, cut to 2. A "%" thus
  // takes a percentage, not a remainder.
  const case_row rows[] = {
      {"@GOLD@ +100", true, field::gold, 1100, " \n{10}You GAIN {15}100 {10}Gold Coins!\n"},
      {"@gold@ -1", false, field::gold, 999, ""},
      {"@GOLD@ +GOLD*2", true, field::gold, 0, ""},
      {"@BANK@ +50", true, field::bank, 2050, " \n{10}You GAIN {15}50 {10}Bank Gold!\n"},
      {"@EXPERIENCE@ +LEVEL*50", true, field::experience, 750, " \n{10}You GAIN {15}250 {10}Experience points!\n"},
      {"@GEMS@ =LEVEL%50", false, field::gems, 2, ""},
      {"@CHARM@ +40000", false, field::charm, -25526, ""},
      {"@CHARM@ +40000", true, field::charm, 32000,
       " \n{10}You GAIN {15}40,000 {10}Charm points!\n \nYou have the maximum {15}32,000 {10}Charm points!\n"},
      {"@VISITS@ +250", true, field::visits, 14, " \n{10}You GAIN {15}250 {10}Visits!\n"},
      {"@SEARCH@ =256", false, field::searches, 0, ""},
      {"@SEARCH@ =-1", false, field::searches, 255, ""},
      {"@FORESTSEARCH@ =300", false, field::forest_searches, 44, ""},
      {"@DRUNKLEVEL@ +3", false, field::drunk, 13, ""},
      {"@DRUNKLEVEL@ =200", false, field::drunk, -56, ""},
      {"@SKILL@ +5", false, field::skill_mystic, 25, ""},
      {"@SKILL@ +500", true, field::skill_mystic, 100,
       " \n{10}You GAIN {15}500 {10}Skill points!\n \nYou have the maximum {15}100 {10}Skill points!\n"},
      {"@SKILLUSE@ +1", false, field::skill_use_mystic, 3, ""},
      {"@VARIABLE2@ =7", true, field::variable2, 7, ""},
      {"@VARIABLE2@ +7", true, field::variable2, 7, " \n"},
      {"@USER1@ +5", true, field::user1, 5, " \n{10}You GAIN {15}5 {10}VariableName[1]s!\n"},
      {"@KIDS@ +LEVEL", false, field::kids, 5, ""},
  };
  for (const case_row& row : rows) {
    // Must come before show_changes is set, because it replaces the whole state. Without it the
    // amounts would add up from row to row.
    SetUp();
    state.show_changes = row.show ? 1 : 0;
    run(row.line);
    SCOPED_TRACE(row.line);
    EXPECT_TRUE(loop.line_handled);
    EXPECT_EQ(read_field(state, row.which), row.value);
    EXPECT_EQ(recorded_output(), row.output);
  }
}

// Runs two lines for each command, a small gain and then a value far above any maximum, so that
// label, limit and width are checked together.
TEST_F(dispatcher, every_attribute_command_with_its_position_label_and_maximum) {
  // A gain of 2 (read at the command's operand position) names the label with
  // its plural; setting 2,000,000,000 gives the maximum message and stores the
  // maximum at the field's width.
  struct case_row {
    const char* keyword;
    field which;
    const char* gain;     // what follows the amount in the gain message; empty: no message
    const char* maximum;  // the rest of the maximum message
    // The limit after narrowing to the field's width. 32000 is 125 times 256, so a field of one
    // byte is left with 0, while the skill limit of 100 fits its byte unchanged.
    std::int32_t stored;
  };
  const case_row rows[] = {
      {"@FOREST@", field::forest, "Forest Fights", "32,000 {10}Forest Fights", 32000},
      {"@FIGHTS@", field::fights, "Player Fights", "32,000 {10}Player Fights", 32000},
      {"@KIDS@", field::kids, "Kids", "32,000 {10}Kids", 32000},
      {"@DEFENSE@", field::defence, "Defense points", "32,000 {10}Defense points", 32000},
      {"@STRENGTH@", field::strength, "Strength points", "32,000 {10}Strength points", 32000},
      {"@EXPERIENCE@", field::experience, "Experience points", "2,000,000,000 {10}Experience points", 2000000000},
      {"@LAYS@", field::lays, "Lays", "32,000 {10}Lays", 32000},
      {"@SKILL@", field::skill_mystic, "Skill points", "100 {10}Skill points", 100},
      {"@SKILLUSE@", field::skill_use_mystic, "Skill Use points", "100 {10}Skill Use points", 100},
      {"@HITPOINTS@", field::hit_points, "Hitpoints", "32,000 {10}Hitpoints", 32000},
      {"@HITMAX@", field::hit_max, "Max Hitpoints", "32,000 {10}Max Hitpoints", 32000},
      {"@CHARM@", field::charm, "Charm points", "32,000 {10}Charm points", 32000},
      {"@GOLD@", field::gold, "Gold Coins", "2,000,000,000 {10}Gold Coins", 2000000000},
      {"@BANK@", field::bank, "Bank Gold", "2,000,000,000 {10}Bank Gold", 2000000000},
      {"@GEMS@", field::gems, "Gems", "32,000 {10}Gems", 32000},
      {"@KILLS@", field::kills, "Player Kills", "32,000 {10}Player Kills", 32000},
      {"@VARIABLE1@", field::variable1, "", "2,000,000,000 {10}", 2000000000},
      {"@VARIABLE2@", field::variable2, "", "2,000,000,000 {10}", 2000000000},
      {"@VARIABLE3@", field::variable3, "", "2,000,000,000 {10}", 2000000000},
      {"@VARIABLE4@", field::variable4, "", "2,000,000,000 {10}", 2000000000},
      {"@VARIABLE5@", field::variable5, "", "2,000,000,000 {10}", 2000000000},
      {"@USER1@", field::user1, "VariableName[1]s", "32,000 {10}VariableName[1]s", 32000},
      {"@USER2@", field::user2, "VariableName[2]s", "32,000 {10}VariableName[2]s", 32000},
      {"@USER3@", field::user3, "VariableName[3]s", "32,000 {10}VariableName[3]s", 32000},
      {"@USER4@", field::user4, "VariableName[4]s", "32,000 {10}VariableName[4]s", 32000},
      {"@USER5@", field::user5, "VariableName[5]s", "32,000 {10}VariableName[5]s", 32000},
      {"@VISITS@", field::visits, "Visits", "32,000 {10}Visits", 0},  // 32000 keeps its low 8 bits
      {"@SEARCH@", field::searches, "Cave Searchs", "32,000 {10}Cave Searchs", 0},
      {"@DRUNKLEVEL@", field::drunk, "Drunkedness points", "32,000 {10}Drunkedness points", 0},
      {"@FORESTSEARCH@", field::forest_searches, "Forest Searchs", "32,000 {10}Forest Searchs", 0},
  };
  for (const case_row& row : rows) {
    SCOPED_TRACE(row.keyword);
    SetUp();
    state.show_changes = 1;
    // Taken after SetUp, as the fields start from different values; the gain is then checked as a
    // difference of 2.
    std::int32_t before = read_field(state, row.which);
    run(std::string(row.keyword) + " +2");
    EXPECT_TRUE(loop.line_handled);
    EXPECT_EQ(read_field(state, row.which), before + 2);
    // The @VARIABLE1@ to @VARIABLE5@ rows have no gain text, and for them just the blank line is
    // expected.
    std::string gain = *row.gain == '\0' ? "" : std::string("{10}You GAIN {15}2 {10}") + row.gain + "!\n";
    EXPECT_EQ(recorded_output(), " \n" + gain);
    // Runs on the state the gain left behind; "=" sets the value outright, so the 2 added before
    // does not show in the result.
    run(std::string(row.keyword) + " =2000000000");
    EXPECT_EQ(read_field(state, row.which), row.stored);
    EXPECT_EQ(recorded_output(), std::string(" \n{10}You have the maximum {15}") + row.maximum + "!\n");
  }
}

// Without a class there is no skill entry to change. The line still counts as handled, and even
// with changes shown nothing is written.
TEST_F(dispatcher, skill_without_a_class_changes_nothing) {
  state.player.skill_class = 0;
  state.show_changes = 1;
  run("@SKILL@ +5");
  EXPECT_TRUE(loop.line_handled);
  EXPECT_EQ(state.player.skill_points, (std::array<std::int8_t, 3>{10, 20, 30}));
  EXPECT_EQ(recorded_output(), "");
}

// A condition that holds does not run the rest of its line. It puts the rest in current_line, sets
// reuse_line and leaves the line unhandled, so the command takes effect when the line is
// dispatched again.
TEST_F(dispatcher, true_condition_hands_the_rest_to_the_next_step) {
  run("@IF@ FEMALE @GOLD@ +5");
  EXPECT_TRUE(loop.reuse_line);
  EXPECT_FALSE(loop.line_handled);
  EXPECT_EQ(loop.current_line, "@GOLD@ +5");
  EXPECT_EQ(state.player.gold, 1000);  // the change happens in the next step
  // The test plays the loop's part here and dispatches directly, because run() would replace the
  // line that the condition left.
  loop.reuse_line = false;
  dispatch_command(loop);
  EXPECT_EQ(state.player.gold, 1005);
  EXPECT_TRUE(loop.line_handled);

  run("@if@ female Hello There");
  EXPECT_EQ(loop.current_line, "Hello There");  // the case in which it was written

  // The word after the keyword is the remaining text when no further blank follows, so FEMALE is
  // not tested as a condition here, though it would be true for this player.
  run("@IFNOT@ FEMALE");  // empty condition word: false, so "@IFNOT@" holds
  EXPECT_TRUE(loop.reuse_line);
  EXPECT_EQ(loop.current_line, "FEMALE");

  // A rest with no blank leaves the whole condition text, upper-cased.
  run("@IFNOT@ 99999999999<abc");
  EXPECT_TRUE(loop.reuse_line);
  EXPECT_EQ(loop.current_line, "99999999999<ABC");
  run("@ifnot@ female");
  EXPECT_EQ(loop.current_line, "FEMALE");

  // Only the outer condition is used up. The inner one stays in the line with its case kept and is
  // judged in the next step.
  run("@IFNOT@ MALE @IF@ GOLD>5 yes");
  EXPECT_EQ(loop.current_line, "@IF@ GOLD>5 yes");
}

// A false condition marks the line handled and asks for no reuse, so the @GOLD@ part is not
// reached in this step or a later one. A bare @IF@ is likewise handled without output.
TEST_F(dispatcher, false_condition_drops_the_rest) {
  run("@IF@ MALE @GOLD@ +5");
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.reuse_line);
  EXPECT_EQ(state.player.gold, 1000);
  run("@IF@");
  EXPECT_TRUE(loop.line_handled);
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(dispatcher, later_tests_see_the_condition_text) {
  // The condition word "@GOTO@" is false, and the jump test then matches the
  // condition text, so the same call starts a search for "X".
  run("@IF@ @GOTO@ X");
  EXPECT_TRUE(loop.line_handled);
  // The handler left "@GOTO@ X" as the working text, and next_candidate looked through the later
  // tests with it. Were the tests ended after the first match, no search would start.
  EXPECT_TRUE(loop.searching);
  EXPECT_EQ(loop.jump_label, "X");
}

TEST_F(dispatcher, the_condition_text_meets_only_the_tests_after_the_condition) {
  // "@IFNOT@ @IF@ X": the condition word "@IF@" is no flag, so the condition
  // holds; the condition text "@IF@ X" would match test 1, but that test has
  // been made already, and no later one matches it.
  run("@IFNOT@ @IF@ X");
  // Had the @IF@ test been tried again on the condition text, its false condition would have
  // marked the line handled.
  EXPECT_FALSE(loop.line_handled);
  EXPECT_TRUE(loop.reuse_line);
  EXPECT_EQ(loop.current_line, "X");
  // The working text of a line that starts in lower case is upper-cased.
  run("@gold@ +5");
  EXPECT_EQ(state.player.gold, 1005);
  EXPECT_TRUE(loop.line_handled);
}

// The label is taken upper-cased with its trailing blank kept, and the rewind count of 2 goes back
// to 0. Without an operand the label is empty.
TEST_F(dispatcher, goto_sets_the_label_and_resets_rewinds) {
  loop.rewind_count = 2;
  run("@goto@ @#here ");
  EXPECT_TRUE(loop.searching);
  EXPECT_EQ(loop.jump_label, "@#HERE ");
  EXPECT_EQ(loop.rewind_count, 0);
  run("@GOTO@");
  EXPECT_EQ(loop.jump_label, "");
}

TEST_F(dispatcher, random_jumps_draw_from_one_to_n) {
  // Each draw re-seeds from the (virtual) time of day, which moves on here.
  std::set<std::string> labels;
  for (int i = 0; i < 200; ++i) {
    // Without this step each draw would be seeded from the same time, and the set would hold a
    // single label.
    pass_virtual_time(state.random, 1);
    run("@RANDOM@ 3");
    labels.insert(loop.jump_label);
  }
  EXPECT_EQ(labels, (std::set<std::string>{"@##1", "@##2", "@##3"}));
  // These operands all end as range 0: three are not read as numbers, one of them for its trailing
  // blank, and 65536 has nothing in its low 16 bits.
  for (const char* line : {"@RANDOM@ X", "@RANDOM@ 3 ", "@RANDOM@", "@RANDOM@ 65536"}) {
    run(line);
    EXPECT_EQ(loop.jump_label, "@##1") << line;
    // The right side is one generator step from the time of day, in wrapping 32-bit arithmetic. It
    // matches only if the command re-seeded first and then drew exactly once.
    EXPECT_EQ(state.random.seed, state.random.day_time * 134775813u + 1u) << line;  // one draw even for range 0
  }
  // A draw above 32767 is written as a negative number.
  bool negative = false;
  // The number goes into the label as a signed 16-bit value, so a draw of 40000 would give
  // "@##-25536". About half of the range lies above 32767, and the loop ends at the first such
  // draw.
  for (int i = 0; i < 50 && !negative; ++i) {
    pass_virtual_time(state.random, 1);
    run("@RANDOM@ 65535");
    negative = loop.jump_label.rfind("@##-", 0) == 0;
  }
  EXPECT_TRUE(negative);
}

TEST_F(dispatcher, randomu1_sets_the_number) {
  for (int i = 0; i < 50; ++i) {
    // 65542 is 65536 + 6, so both lines draw from 1 to 6.
    run(i % 2 == 0 ? "@RANDOMU1@ 6" : "@RANDOMU1@ 65542");  // only the low 16 bits make the range
    EXPECT_GE(state.random_u1, 1);
    EXPECT_LE(state.random_u1, 6);
    EXPECT_TRUE(loop.line_handled);
  }
  // Range 0 has a single possible answer, so the result can be checked exactly.
  run("@RANDOMU1@ 0");
  EXPECT_EQ(state.random_u1, 1);
}

TEST_F(dispatcher, space_writes_blanks) {
  // The count is read as a signed 16-bit number and then held between 0 and 255: 65541 becomes 5,
  // 300 stops at 255, and a negative or unreadable count gives no blanks. The line end is written
  // in each case.
  const std::pair<const char*, std::string> rows[] = {
      {"@SPACE@ 5", "     \n"}, {"@SPACE@ 300", std::string(255, ' ') + "\n"}, {"@SPACE@ -3", "\n"},
      {"@SPACE@ X", "\n"},       {"@SPACE@ 65541", "     \n"}, {"@SPACE@ 40000", "\n"}};  // 40000: 16-bit -25536
  for (const auto& [line, output] : rows) {
    run(line);
    EXPECT_EQ(recorded_output(), output) << line;
    EXPECT_TRUE(loop.line_handled);
  }
}

TEST_F(dispatcher, prompt_and_yes_no_jump_by_the_key) {
  // Enter picks the default, which is the first letter when the line names no other; the letters
  // are upper-cased for the prompt and the label.
  run("@PROMPT@ abc", "\r");
  EXPECT_EQ(loop.jump_label, "@##A");
  EXPECT_EQ(recorded_output(), " \n \n  {9}[{14}00:00:00{9}] {13}Your choice, {15}{11}Tester{2}?  [{13}A{2}] A\n");
  // 'z' is not among the letters and is passed over, so the 'c' behind it answers.
  run("@PROMPT@ ABC", "zc");
  EXPECT_EQ(loop.jump_label, "@##C");
  EXPECT_EQ(loop.rewind_count, 0);

  // Set to 2 to show the difference from @GOTO@: @YESNO@ starts a search but leaves the rewind
  // count alone.
  loop.rewind_count = 2;
  run("@YESNO@", "\r");
  EXPECT_EQ(loop.jump_label, "@##Y");
  EXPECT_EQ(loop.rewind_count, 2);
  run("@YESNO@", "xn");
  EXPECT_EQ(loop.jump_label, "@##N");
  EXPECT_TRUE(loop.searching);
}

// With no letters there is nothing to choose, so the command is handled without a prompt or a
// jump. No key is queued, so it could not have been answered by one.
TEST_F(dispatcher, prompt_without_letters_does_not_wait) {
  run("@PROMPT@", "");
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.searching);
  EXPECT_EQ(recorded_output(), "");
}

// The directory is put in front as it stands and just the file name is upper-cased. The count goes
// from the fixture's 1 to 2 as soon as the line is run.
TEST_F(dispatcher, chaining_counts_and_names_the_file_in_capitals) {
  run("@RUNZYN@ next.zyn");
  EXPECT_EQ(loop.pending_script, "dir/NEXT.ZYN");
  EXPECT_EQ(state.programs_run, 2);
  EXPECT_TRUE(loop.line_handled);
}

// While text is being captured none of these commands ends the run. @END@ still sets its reason to
// 0 then, while the others leave the reason as it was.
TEST_F(dispatcher, ending_commands) {
  struct case_row {
    const char* line;
    bool capturing;
    bool ends;
    std::uint8_t reason;
  };
  const case_row rows[] = {
      {"@END@", false, true, 0},     {"@END@", true, false, 0},      {"@EXIT@", false, true, 3},
      {"@EXIT@", true, false, 9},    {"@PRISON@", false, true, 2},   {"@PRISON@", true, false, 9},
      {"@GETROOM@", false, true, 1}, {"@GETROOM@", true, false, 9},
  };
  for (const case_row& row : rows) {
    loop.capturing = row.capturing;
    // Reset for each row, because the rows share one loop and an earlier ending would otherwise
    // still show.
    loop.end_requested = false;
    // 9 is not a reason that any row sets, so finding it afterwards proves that the command left
    // the field alone.
    state.end_reason = 9;
    run(row.line);
    EXPECT_EQ(loop.end_requested, row.ends) << row.line;
    EXPECT_EQ(state.end_reason, row.reason) << row.line;
    EXPECT_TRUE(loop.line_handled);
  }
}

// Runs the same three commands twice, first normally and then while capturing, where they neither
// wait nor write but still count as handled.
TEST_F(dispatcher, pauses_and_screen_commands) {
  run("@MORE@", "x");
  EXPECT_EQ(recorded_output(), "{11}<{2}MoRE{11}>{2} \n");
  run("@DELAY@");
  // The console records the pause as a number, which is what lets the captured @DELAY@ below be
  // told from a real one.
  EXPECT_EQ(console().slept_ms, 250);
  run("@CLEAR@");
  EXPECT_EQ(recorded_output(), "{clear}");
  loop.capturing = true;
  run("@MORE@", "x");
  EXPECT_EQ(recorded_output(), "");
  run("@DELAY@");
  EXPECT_EQ(console().slept_ms, 0);
  run("@CLEAR@");
  EXPECT_EQ(recorded_output(), "");
  EXPECT_TRUE(loop.line_handled);
}

// @SHOW@ goes first so that @NOSHOW@ has a 1 to clear; on its own it could pass without doing
// anything.
TEST_F(dispatcher, show_switches) {
  run("@SHOW@");
  EXPECT_EQ(state.show_changes, 1);
  run("@NOSHOW@");
  EXPECT_EQ(state.show_changes, 0);
}

// Header fields differ in how they are kept. The program id is upper-cased and cut to 8
// characters, with a trailing blank counted; the version is upper-cased; the script's name and
// version keep their case; a variable name is cut to 13 characters.
TEST_F(dispatcher, header_lines) {
  run("@;@@PROGRAM@ PORTALS ");
  EXPECT_EQ(state.program_id, "PORTALS ");
  run("@;@@program@ woodshedextra");
  EXPECT_EQ(state.program_id, "WOODSHED");
  run("@;@@VERSION@ 1.5b");
  EXPECT_EQ(state.program_version, "1.5B");
  run("@;@@NAME@ My Script");
  EXPECT_EQ(state.script_name, "My Script");
  run("@;@@SCRIPTVERSION@ v2a");
  EXPECT_EQ(state.script_version, "v2a");
  run("@;@@VARIABLE2@ Very long name here");
  EXPECT_EQ(state.variable_names[1], "Very long nam");
  run("@;@@NAME@");  // no blank after the sub-keyword: a comment
  EXPECT_EQ(state.script_name, "My Script");
  run("@;@ just a comment");
  EXPECT_TRUE(loop.line_handled);
  EXPECT_EQ(recorded_output(), "");
  // A comment runs nothing that it holds, header line or not.
  const auto gold = state.player.gold;
  // Both ways through the dispatcher are covered: a line with "@" right after "@;@" goes through
  // the keyword tests, while the others are marked handled before any test is made.
  for (const char* comment : {"@;@", "@;@ @GOLD@ +5", "@;@@GOLD@ +5", "@;@x @NAME@ Other", "@;@@name@"}) {
    run(comment);
    EXPECT_TRUE(loop.line_handled) << comment;
  }
  EXPECT_EQ(state.player.gold, gold);
  EXPECT_EQ(state.script_name, "My Script");
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(dispatcher, labels_and_text_lines) {
  run("@#label");
  EXPECT_TRUE(loop.line_handled);
  run("@##1");
  EXPECT_TRUE(loop.line_handled);
  // Two characters are enough for a label line, even with no name after them.
  run("@#");
  EXPECT_TRUE(loop.line_handled);
  run("@#x @GOLD@ +5");  // a label runs nothing that it holds
  EXPECT_TRUE(loop.line_handled);
  // None of these holds a command: a keyword counts only at the very start of the line, so a
  // leading blank or other text before it makes the whole line text, and an unknown word between
  // "@" signs matches no test.
  for (const char* text : {" @GOLD@ +5", "@UNKNOWN@", "", "Hello", "GOLD @GOLD@"}) {
    run(text);
    EXPECT_FALSE(loop.line_handled) << text;
    EXPECT_FALSE(loop.reuse_line) << text;
  }
  EXPECT_EQ(state.player.gold, 1000);
}

// Checks no more than that each keyword reaches a handler that marks the line handled. What the
// commands change is not looked at, and their changes carry over from line to line.
TEST_F(dispatcher, event_capture_and_stats_keywords_are_handled) {
  for (const char* line : {"@HEAL@", "@FAIRY@", "@HORSE@", "@SEX@", "@SPIRITS@", "@WEIRDEVENT@", "@SETHVIOLET@",
                           "@BARDSONG@", "@FLIRTED@", "@SEENMASTER@", "@SEENDRAGON@", "@WEAPON@", "@ARMOUR@",
                           "@WEAPONNUM@", "@ARMORNUM@", "@ARMOURNUM@", "@MAILEND@", "@NEWSEND@", "@NEWSLINE@"}) {
    // The supply of Enter keys answers whatever prompts and pauses the events put up, so the test
    // does not need to know how many there are.
    run(line, std::string(40, '\r'));
    EXPECT_TRUE(loop.line_handled) << line;
  }
}
