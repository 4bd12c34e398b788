/*
 * Checks what zyntest does before and around a script run: the path split, the starting items, the
 * random test player, the banner, the two error reports and the seed lines. The player tests set
 * state.random.seed, call make_test_player and read the fields back; two of them replay the
 * generator beside it, so they depend on the exact order of the draws. The tests of the whole
 * program go through run_with, which runs run_zyntest on a run state that the test keeps and can
 * read afterwards. Where output is checked, record_console comes before the call and
 * recorded_output after it, with colours appearing as numbers in braces.
 */
#include "tester/start_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/terminal.h"
#include "test_support.h"
#include "interpreter/run_state.h"
#include "tester/banner.h"
#include "tester/zyntest_flow.h"

namespace {

// Runs zyntest on the argument (null: none) with the run state given.
zyntest_result run_with(run_state& state, const char* argument, std::optional<std::uint32_t> seed = {}) {
  // request.script stays unset for a null argument, so a test can tell no argument at all from an
  // empty one. An unset seed likewise stays unset, which is the case in which the run names its
  // seed in seed_lines.
  zyntest_request request;
  request.program_path = "zyntest";
  if (argument != nullptr) request.script = argument;
  request.seed = seed;
  return run_zyntest(state, request);
}

// The banner as the recorder gives it, up to but not including the separator line. The start-up
// reports compare it with the beginning of their output, so a changed banner text fails those
// tests as well as the banner's own.
const std::string banner =
    " \n"
    "   {12}ZYN Test {15} {10}v1.68 Beta by {11}the ZYN tools team\n"
    " \n"
    "   {14} {10}v1.68 Beta:  {13}Compile Date:  {10}May 02, 2010.\n"
    " \n"
    "   {15}Maintained by {10}the ZYN tools team{15}.\n"
    " \n"
    "   {13}Thanks to {10}the ZYN tools team {13}for their help with\n"
    "   the ZYN script-language library.\n"
    " \n"
    "   {11}For use with:  {10}The Woodshed, The Portals, \n"
    "   The Deep Well, The Reedmere Inn {15}IGM Betas worked on in 2008-2010.\n"
    " \n";

}  // namespace

// The name ends at the first dot and the extension starts after the last, so "a.b.c" gives "a" and
// "c" and the middle part is in neither. Without a dot in the last component both parts are the
// whole component: "noext" gives "noext" twice. The dot in "dir.d/file" does not count, because
// the scan stops at the "/". A path that ends in "/" has an empty last component and gives two
// empty parts.
TEST(split_path, name_and_extension_of_the_last_component) {
  struct case_row {
    const char* path;
    const char* name;
    const char* extension;
  };
  const case_row rows[] = {
      {"TEST.ZYN", "TEST", "ZYN"},        {"/igm/TEST.ZYN", "TEST", "ZYN"}, {"../TEST.ZYN", "TEST", "ZYN"},
      {"a.b.c", "a", "c"},                {"noext", "noext", "noext"},      {"dir.d/file", "file", "file"},
      {"", "", ""},                       {"dir/", "", ""},
  };
  for (const case_row& row : rows) {
    EXPECT_EQ(split_path(row.path, path_part::name), row.name) << row.path;
    EXPECT_EQ(split_path(row.path, path_part::extension), row.extension) << row.path;
  }
}

// The directory keeps its final "/" and is empty when the path has none, so directory plus file
// name gives back the argument with nothing inserted between them. The file name keeps all its
// dots, unlike the name part of split_path.
TEST(script_values, directory_and_name_rebuild_the_typed_path) {
  struct case_row {
    const char* argument;
    const char* directory;
    const char* file;
    const char* extension;
  };
  const case_row rows[] = {
      {"test.zyn", "", "test.zyn", "zyn"},
      {"/igm/TEST.ZYN", "/igm/", "TEST.ZYN", "ZYN"},
      {"../TEST.ZYN", "../", "TEST.ZYN", "ZYN"},
      {"scripts/my.long.script.zyn", "scripts/", "my.long.script.zyn", "zyn"},
      {"a/b/plain", "a/b/", "plain", "plain"},
  };
  for (const case_row& row : rows) {
    const test_script script = script_values(row.argument);
    EXPECT_EQ(script.script_path, row.argument);
    EXPECT_EQ(script.script_dir, row.directory) << row.argument;
    EXPECT_EQ(script.file_name, row.file) << row.argument;
    EXPECT_EQ(script.file_ext, row.extension) << row.argument;
    EXPECT_EQ(script.script_dir + script.file_name, row.argument);
  }
}

// Rows 1 to 15 are the ones the test player can draw. A number outside them still gives an item,
// the fallback pair, and 0, 16 and 255 check both edges of the table and the top of the 8-bit
// range.
TEST(starting_items, rows_and_fallbacks) {
  EXPECT_EQ(starting_weapon_name(1), "Stick");
  EXPECT_EQ(starting_armour_name(1), "Coat");
  EXPECT_EQ(starting_weapon_name(7), "Twin Swords");
  EXPECT_EQ(starting_armour_name(7), "Erdrick's Armour");
  EXPECT_EQ(starting_weapon_name(15), "Death Sword");
  EXPECT_EQ(starting_armour_name(15), "Armour of Lore");
  for (int row : {0, 16, 255}) {
    EXPECT_EQ(starting_weapon_name(static_cast<std::uint8_t>(row)), "Roland's Sword");
    EXPECT_EQ(starting_armour_name(static_cast<std::uint8_t>(row)), "Gold Mesh Armour");
  }
}

TEST(test_player, ranges_hold_for_many_seeds) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    run_state state;
    // The product wraps modulo 2 to the 32nd. The multiplier is odd, so the 300 seeds stay
    // distinct while being spread over the whole range instead of lying side by side.
    state.random.seed = seed * 2654435761u;
    make_test_player(state);
    const player_record& p = state.player;
    SCOPED_TRACE(seed);
    EXPECT_EQ(p.name, "`!Test player");
    EXPECT_GE(p.level, 1);
    EXPECT_LE(p.level, 12);
    EXPECT_GE(p.hit_max, 20);
    // The upper bounds follow from the draws: random(12000) gives at most 11999, and adding 20
    // makes 12019. Defence, strength and charm come from random(32000) in the same way, so 31999 +
    // 10 gives 32009.
    EXPECT_LE(p.hit_max, 12019);
    // Floors that rise with the level are applied after the draws. At level 12 a drawn maximum of
    // 20 becomes 240, and hit points drawn as 1 become 120.
    EXPECT_GE(p.hit_max, p.level * 20);
    EXPECT_GE(p.hit_points, 1);
    EXPECT_GE(p.hit_points, p.level * 10);
    EXPECT_GE(p.weapon_num, 1);
    EXPECT_LE(p.weapon_num, 15);
    EXPECT_EQ(p.weapon_name, starting_weapon_name(static_cast<std::uint8_t>(p.weapon_num)));
    EXPECT_EQ(p.armour_name, starting_armour_name(static_cast<std::uint8_t>(p.armour_num)));
    EXPECT_GE(p.forest_fights, 10);
    EXPECT_LE(p.forest_fights, 10000);
    EXPECT_GE(p.player_fights, 5);
    EXPECT_GE(p.gold, 500);
    // Gold, bank and experience are cut to 16 bits before their floors are applied, hence the
    // common upper bound of 65535.
    EXPECT_LE(p.gold, 65535);
    EXPECT_GE(p.bank, 1000);
    EXPECT_LE(p.bank, 65535);
    EXPECT_GE(p.experience, 100);
    EXPECT_LE(p.experience, 65535);
    EXPECT_GE(p.gems, 10);
    EXPECT_LE(p.gems, 100);
    EXPECT_GE(p.defence, p.level * 5);
    EXPECT_LE(p.defence, 32009);
    EXPECT_GE(p.strength, p.level * 10);
    EXPECT_LE(p.strength, 32019);
    EXPECT_GE(p.charm, p.level * 8);
    EXPECT_LE(p.charm, 32004);
    for (int mark : {int{p.sex}, int{p.seen_master}, int{p.seen_dragon}, int{p.seth_violet}, int{p.bard_song}})
      EXPECT_TRUE(mark == 0 || mark == 5);
    EXPECT_GE(p.skill_class, 1);
    EXPECT_LE(p.skill_class, 3);
    // The two values go with two spouse names: 0 with a named player, -1 with a single blank.
    EXPECT_TRUE(p.married_to == -1 || p.married_to == 0);
    EXPECT_EQ(state.status.spouse_name, p.married_to == 0 ? "`#Some player" : " ");
    EXPECT_GE(p.lays, 5);
    EXPECT_LE(p.lays, 30);
    EXPECT_GE(p.kids, 5);
    EXPECT_LE(p.kids, 12);
    EXPECT_GE(p.wins, 2);
    EXPECT_LE(p.wins, 6);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_GE(p.skill_points[i], 1);
      EXPECT_LE(p.skill_points[i], 100);
      EXPECT_GE(p.skill_uses[i], 1);
      EXPECT_LE(p.skill_uses[i], 50);
    }
    EXPECT_GE(p.kills, 1);
    EXPECT_LE(p.kills, 25);
    EXPECT_GE(state.deepwell.cave_searches, 1);
    EXPECT_LE(state.deepwell.cave_searches, 200);
    EXPECT_GE(state.woodshed.forest_searches, 1);
    EXPECT_LE(state.woodshed.forest_searches, 200);
    EXPECT_GE(state.reedmere.drunk_level, 1);
    EXPECT_LE(state.reedmere.drunk_level, 100);
    for (int adopted : {int{state.portals.kids_adopted}, int{state.deepwell.kids_adopted},
                        int{state.reedmere.kids_adopted}, int{state.woodshed.kids_adopted}}) {
      EXPECT_GE(adopted, 1);
      EXPECT_LE(adopted, 100);
    }
    // From here on the values are fixed for every seed and use no draw.
    EXPECT_EQ(state.program_number, 1);
    EXPECT_EQ(state.portals.visits[0], 20);
    EXPECT_EQ(state.status.fairy_text, "FAIRY NO");
    EXPECT_EQ(p.horse, 0);
    EXPECT_EQ(p.killed, 0);
  }
}

TEST(test_player, a_seed_gives_the_same_player) {
  run_state state;
  state.random.seed = 7;
  make_test_player(state);
  // The record is copied because the state is replaced before the second run. Starting again from
  // a fresh run_state shows that the player depends on the seed and not on what the first call
  // left behind.
  player_record first = state.player;
  std::uint32_t seed_after = state.random.seed;
  state = run_state{};
  state.random.seed = 7;
  make_test_player(state);
  EXPECT_EQ(state.player.gold, first.gold);
  EXPECT_EQ(state.player.hit_max, first.hit_max);
  EXPECT_EQ(state.player.skill_uses, first.skill_uses);
  // Equal end seeds mean that both calls used up the generator equally.
  EXPECT_EQ(state.random.seed, seed_after);
}

TEST(test_player, gold_is_the_seventh_and_eighth_draw_in_sixteen_bits) {
  // Replays the generator: draws 1 to 6 go to hit points, items and fights;
  // gold is random(50000) (draw 7) times random(4000) (draw 8) plus 1, mod 65536.
  for (std::uint32_t seed : {0u, 7u, 99u, 4000000000u, 123456789u}) {
    std::uint32_t s = seed;
    // Slot 0 is unused, so that an index is the number of its draw.
    std::uint64_t draws[9] = {};
    // Draw 2 (hit points) has the range hit_max; its value is not needed here.
    const std::uint32_t ranges[9] = {0, 12000, 1, 15, 15, 10000, 10000, 50000, 4000};
    for (int i = 1; i <= 8; ++i) {
      s = s * 134775813u + 1u;
      // The upper half of the 64-bit product scales the state to 0 up to range - 1. A state of
      // 2147483648, half of the full range, gives 7 for the range 15, which is weapon 8.
      draws[i] = (static_cast<std::uint64_t>(s) * ranges[i]) >> 32;
    }
    run_state state;
    state.random.seed = seed;
    make_test_player(state);
    // Draws of 300 and 1000 make 300001, which leaves 37857 in 16 bits. Draws of 256 and 256 make
    // 65537, which leaves 1 and is then raised to the floor of 500, so the floor must come after
    // the cut.
    std::int32_t raw = static_cast<std::int32_t>((draws[7] * draws[8] + 1) & 0xFFFF);
    EXPECT_EQ(state.player.gold, std::max(raw, 500)) << seed;
    EXPECT_EQ(state.player.weapon_num, static_cast<std::int16_t>(draws[3] + 1)) << seed;
  }
}

// The statements below are in the order of the draws, 41 in all. Moving, adding or removing one
// shifts every later value, so a change to the draws in make_test_player needs the same change at
// the same place here.
TEST(test_player, every_draw_in_order) {
  for (std::uint32_t seed : {0u, 7u, 99u, 4000000000u, 123456789u}) {
    std::uint32_t s = seed;
    // The generator replayed: each call is the next draw of random(n).
    auto next = [&s](std::uint32_t n) {
      s = s * 134775813u + 1u;
      return static_cast<int>((static_cast<std::uint64_t>(s) * n) >> 32);
    };
    // The two draws are separate statements because C++ does not fix which operand of a product is
    // evaluated first. Each call uses two draws, so gold takes 7 and 8, bank 9 and 10, experience
    // 11 and 12.
    auto fortune = [&next] {
      int first = next(50000);
      int second = next(4000);
      return static_cast<int>((static_cast<std::uint32_t>(first) * static_cast<std::uint32_t>(second) + 1u) & 0xFFFFu);
    };
    auto mark = [&next] { return next(2) * 5; };
    run_state state;
    state.random.seed = seed;
    make_test_player(state);
    const player_record& p = state.player;
    SCOPED_TRACE(seed);

    // Drawn first but compared only after the level, the thirteenth draw, since the level sets
    // their floors. Hit points are drawn from the maximum before its floor is applied.
    int hit_max = next(12000) + 20;
    int hit_points = next(static_cast<std::uint32_t>(hit_max)) + 1;
    EXPECT_EQ(p.weapon_num, next(15) + 1);
    EXPECT_EQ(p.armour_num, next(15) + 1);
    EXPECT_EQ(p.forest_fights, std::max(next(10000) + 1, 10));
    EXPECT_EQ(p.player_fights, std::max(next(10000) + 1, 5));
    EXPECT_EQ(p.gold, std::max(fortune(), 500));
    EXPECT_EQ(p.bank, std::max(fortune(), 1000));
    EXPECT_EQ(p.experience, std::max(fortune(), 100));
    int level = next(12) + 1;
    EXPECT_EQ(p.level, level);
    EXPECT_EQ(p.gems, std::max(next(100) + 1, 10));
    EXPECT_EQ(p.hit_max, std::max(hit_max, level * 20));
    EXPECT_EQ(p.hit_points, std::max(hit_points, level * 10));
    EXPECT_EQ(p.defence, std::max(next(32000) + 10, level * 5));
    EXPECT_EQ(p.strength, std::max(next(32000) + 20, level * 10));
    EXPECT_EQ(p.charm, std::max(next(32000) + 5, level * 8));
    EXPECT_EQ(p.sex, mark());
    EXPECT_EQ(p.seen_master, mark());
    EXPECT_EQ(p.seen_dragon, mark());
    EXPECT_EQ(p.seth_violet, mark());
    EXPECT_EQ(p.bard_song, mark());
    EXPECT_EQ(p.skill_class, next(3) + 1);
    EXPECT_EQ(p.married_to, next(2) - 1);
    EXPECT_EQ(p.lays, std::max(next(30) + 1, 5));
    EXPECT_EQ(p.kids, std::max(next(12) + 1, 5));
    EXPECT_EQ(p.wins, std::max(next(6) + 1, 2));
    // The points of all three skills are drawn before the uses of any. The order is that of the
    // named skills, whatever their index values are.
    for (std::size_t index : {std::size_t{death_knight}, std::size_t{thieving}, std::size_t{mystical}})
      EXPECT_EQ(p.skill_points[index], next(100) + 1) << index;
    for (std::size_t index : {std::size_t{death_knight}, std::size_t{thieving}, std::size_t{mystical}})
      EXPECT_EQ(p.skill_uses[index], next(50) + 1) << index;
    EXPECT_EQ(p.kills, next(25) + 1);
    // These add-on draws go deepwell, reedmere, woodshed, while the adopted children after them
    // start with portals.
    EXPECT_EQ(state.deepwell.cave_searches, next(200) + 1);
    EXPECT_EQ(state.reedmere.drunk_level, next(100) + 1);
    EXPECT_EQ(state.woodshed.forest_searches, next(200) + 1);
    EXPECT_EQ(state.portals.kids_adopted, next(100) + 1);
    EXPECT_EQ(state.deepwell.kids_adopted, next(100) + 1);
    EXPECT_EQ(state.reedmere.kids_adopted, next(100) + 1);
    EXPECT_EQ(state.woodshed.kids_adopted, next(100) + 1);
    EXPECT_EQ(state.random.seed, s);  // no draw more
  }
}

TEST(banner, is_written_exactly) {
  record_console();
  show_banner();
  // One pair here and twenty from the loop make 21 pairs, a line of 42 visible characters.
  std::string separator = "{10}-{14}=";
  for (int i = 1; i < 21; ++i) separator += "{10}-{14}=";
  EXPECT_EQ(recorded_output(), banner + separator + "\n");
}

TEST(start_up_reports, missing_argument) {
  // No argument, an empty one and a single blank all count as missing and end with the same report
  // and status.
  for (const char* argument : {static_cast<const char*>(nullptr), "", " "}) {
    record_console();
    run_state state;
    const zyntest_result result = run_with(state, argument);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.message, "zyntest: missing script operand");
    // No run began, so there is no seed to repeat.
    EXPECT_TRUE(result.seed_lines.empty());
    std::string out = recorded_output();
    EXPECT_EQ(out.substr(0, banner.size()), banner);
    EXPECT_NE(out.find("  {12}ERROR!\n \n{15}  This program needs the filename of an ZYN to run!\n \n"
                       "{12}  Exiting {10}ZYNTEST.EXE {12}now. {15}\n \n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("does not exist"), std::string::npos);
  }
}

TEST(start_up_reports, missing_file_in_capitals) {
  record_console();
  std::string dir = make_temp_dir();
  std::string argument = dir + "/test";
  run_state state;
  const zyntest_result result = run_with(state, argument.c_str());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.message, "zyntest: " + argument + ": No such file or directory");
  std::string out = recorded_output();
  std::string shown = "\"";
  // The screen report shows the path in capitals, folders included, changing only a to z: 'a' is
  // 97 and becomes 65, 'A'. The message for standard error, checked above, keeps the path as
  // typed.
  for (char c : argument) shown += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  EXPECT_NE(out.find("\n \n  {12}ERROR!\n \n{15}  ZYN file {11}" + shown + "\" {15}does not exist! \n"
                     "  Did you forget possibly to type the {10}.ZYN {15}extension? \n \n"
                     "{12}  Exiting {10}ZYNTEST.EXE {12}now. {15}\n \n"),
            std::string::npos)
      << out;
  // The program ends before the screen is cleared, whereas a run that begins clears it first.
  EXPECT_EQ(out.find("{clear}"), std::string::npos);
}

TEST(zyntest_flow, a_clean_script_runs_to_the_summary) {
  std::string dir = make_temp_dir();
  write_file(dir + "/ok.zyn", "@GOLD@ =1\r\n");
  // The one key answers the wait before the script is run.
  record_console("x");
  run_state state;
  EXPECT_EQ(run_with(state, (dir + "/ok.zyn").c_str(), 5).exit_code, 0);
  std::string out = recorded_output();
  EXPECT_EQ(out.find("{clear}"), 0u);
  EXPECT_NE(out.find("ZYN Testing Done."), std::string::npos);
  // The test player starts with at least 500 gold, so a value of 1 can only come from the script's
  // own line.
  EXPECT_EQ(state.player.gold, 1);
  const std::optional<test_script> script = find_test_script("zyntest", (dir + "/ok.zyn").c_str());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->script_dir, dir + "/");
  EXPECT_EQ(script->file_name, "ok.zyn");
}

// An unseeded run that began names its seed and the command that repeats it,
// however it ended: at its end, or where the piped input ran out at a question.
TEST(zyntest_flow, an_unseeded_run_names_its_seed_however_it_ends) {
  std::string dir = make_temp_dir();
  write_file(dir + "/ends.zyn", "@GOLD@ =1\r\n");
  write_file(dir + "/asks.zyn", "@YESNO@\r\n@##Y\r\n@##N\r\n");
  // The script that asks a question ends with status 1 because the single key is already used up.
  // Its second row gives a seed, and then no seed lines are due even though the run ended in the
  // same way.
  const struct {
    const char* name;
    std::optional<std::uint32_t> seed;
    int exit_code;
    bool named;
  } cases[] = {
      {"ends.zyn", std::nullopt, 0, true},
      {"asks.zyn", std::nullopt, 1, true},
      {"asks.zyn", 5, 1, false},
  };
  for (const auto& c : cases) {
    record_console("x");
    run_state state;
    const std::string script = dir + "/" + c.name;
    const zyntest_result result = run_with(state, script.c_str(), c.seed);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
    if (!c.named) {
      EXPECT_TRUE(result.seed_lines.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(result.seed_lines.size(), 2u) << c.name;
    const std::string lead = "zyntest: the seed was ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(result.seed_lines[0].rfind(lead, 0), 0u) << result.seed_lines[0];
    // Cuts out the text between the lead and the semicolon. The lead has 22 characters, so with
    // the seed 42 the semicolon is at 24 and two characters are taken. Both lines must then name
    // this same seed, which is not known beforehand.
    const std::string named = result.seed_lines[0].substr(lead.size(), result.seed_lines[0].find(';') - lead.size());
    EXPECT_EQ(result.seed_lines[0], lead + named + "; repeat this run exactly with:");
    EXPECT_EQ(result.seed_lines[1], "  zyntest --seed=" + named + " " + script);
  }
}
