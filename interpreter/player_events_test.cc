// Tests of the event and item commands on a fixed test player: messages and
// colours, the toggles, the command item tables, the deaths and the fairy's draw.
#include "interpreter/player_events.h"

#include "interpreter/dispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "interpreter/run_state.h"

namespace {

// A fixed test player and a fresh recording console for each test.
struct player_events_test : ::testing::Test {
  run_state state;
  // Bound to the state above, which therefore has to be declared first. The tests change the state
  // directly and see what the commands did through the loop.
  run_loop_state loop{state};

  void SetUp() override {
    // Assigned in place, so the loop stays bound to the same object.
    state = run_state{};
    player_record& p = state.player;
    p.name = "Mira";
    p.hit_points = 30;
    p.hit_max = 55;
    p.weapon_num = 9;
    p.weapon_name = "Starting Weapon";
    p.armour_num = 4;
    p.armour_name = "Starting Armour";
    state.status.fairy_text = "FAIRY NO";
    state.status.spouse_name = " ";
    // A known seed lets a test show that no number was drawn: it is still 77 afterwards.
    state.random.seed = 77;
    record_console();
  }

  // Sets the random source so that the next random_draw(n) gives `wanted`.
  void seed_for_draw(std::uint32_t n, std::uint32_t wanted) {
    // Tries the seeds from 0 upwards. A match is the only way out, so `wanted` must be a value
    // that a draw from n can give.
    for (std::uint32_t seed = 0;; ++seed) {
      state.random.seed = seed;
      if (random_draw(state.random, n) == wanted) {
        // The trial draw has moved the seed on, so it is put back for the command to make the same
        // draw.
        state.random.seed = seed;
        return;
      }
    }
  }
};

// In the recorded output a number in braces is the colour switched to, so "`!" appears as {11} and
// "`$" as {14}. The blank line at the start is recorded as one space.
const std::string heal_lines_start = " \n  {11}Suddenly, all of your injuries are completely {14}healed! \n";

// One healing: the hit points and maximum before it, the hit points expected after it, and the
// amount as the message writes it.
struct heal_case {
  std::int16_t hit_points;
  std::int16_t hit_max;
  std::int16_t hit_points_after;
  std::string healed;
};

TEST_F(player_events_test, heal_restores_hit_points_and_always_reports) {
  // The cases are a plain healing, a player already at the maximum, one above it who must not lose
  // points, an amount that needs a thousands comma, and the widest gap 16-bit values allow, which
  // would overflow if it were not taken in 32 bits.
  const heal_case cases[] = {
      {30, 55, 55, "25"},
      {55, 55, 55, "0"},
      {70, 55, 70, "0"},
      {5, 12005, 12005, "12,000"},
      {-32768, 32767, 32767, "65,535"},
  };
  for (const heal_case& c : cases) {
    // Recording starts afresh for each case, so the output compared below is that of one healing
    // only.
    record_console();
    loop.line_handled = false;
    state.player.hit_points = c.hit_points;
    state.player.hit_max = c.hit_max;
    run_keyword(loop, keyword_id::heal);
    EXPECT_TRUE(loop.line_handled);
    EXPECT_EQ(state.player.hit_points, c.hit_points_after);
    EXPECT_EQ(recorded_output(),
              heal_lines_start + "  {10}  You had {13}" + c.healed + " {15}Hit-Points {10}healed.\n");
  }
}

TEST_F(player_events_test, fairy_toggles_with_its_messages) {
  // The fixture starts without a fairy, so the first call gains one and the second, further down,
  // loses it. The flag, the text and the granted mark are checked both times because they must
  // change together.
  run_keyword(loop, keyword_id::fairy);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_EQ(state.status.fairy, 1);
  EXPECT_EQ(state.status.fairy_text, "FAIRY YES");
  EXPECT_EQ(state.status.fairy_granted, 1);
  EXPECT_EQ(recorded_output(), "    {14}A wondrous event occurs. {11}You gain a {10}Fairy.\n \n");

  record_console();
  run_keyword(loop, keyword_id::fairy);
  EXPECT_EQ(state.status.fairy, 0);
  EXPECT_EQ(state.status.fairy_text, "FAIRY NO");
  EXPECT_EQ(state.status.fairy_granted, 0);
  EXPECT_EQ(recorded_output(), "  {12}Oops, something bad happened.  {15}Your {11}Fairy {15}has escaped! \n \n");
}

// The value of a toggled field, widened.
int toggled_value(const run_state& state, keyword_id field) {
  // Reads the field that command_toggle changes for the same keyword. The two switches and the one
  // in set_toggled have to name the same fields, or a test would look at the wrong one.
  const player_record& p = state.player;
  switch (field) {
    case keyword_id::horse: return p.horse;
    case keyword_id::sex: return p.sex;
    case keyword_id::spirits: return p.high_spirits;
    case keyword_id::weirdevent: return p.weird_event;
    case keyword_id::sethviolet: return p.seth_violet;
    case keyword_id::bardsong: return p.bard_song;
    case keyword_id::flirted: return p.flirted;
    case keyword_id::seenmaster: return p.seen_master;
    case keyword_id::seendragon: return p.seen_dragon;
    default: break;
  }
  // No case expects -1, so a keyword missing from the switch fails its test instead of passing
  // unseen.
  return -1;
}

void set_toggled(run_state& state, keyword_id field, int value) {
  // Each value is narrowed to its field's own type, and the values used, 0 to 9, fit them all. An
  // unlisted keyword sets nothing.
  player_record& p = state.player;
  switch (field) {
    case keyword_id::horse: p.horse = static_cast<std::int16_t>(value); break;
    case keyword_id::sex: p.sex = static_cast<std::int8_t>(value); break;
    case keyword_id::spirits: p.high_spirits = static_cast<std::uint8_t>(value); break;
    case keyword_id::weirdevent: p.weird_event = static_cast<std::int16_t>(value); break;
    case keyword_id::sethviolet: p.seth_violet = static_cast<std::int16_t>(value); break;
    case keyword_id::bardsong: p.bard_song = static_cast<std::int8_t>(value); break;
    case keyword_id::flirted: p.flirted = static_cast<std::uint8_t>(value); break;
    case keyword_id::seenmaster: p.seen_master = static_cast<std::int16_t>(value); break;
    case keyword_id::seendragon: p.seen_dragon = static_cast<std::int16_t>(value); break;
    default: break;
  }
}

// One switch of a field: the value put in before the command and the value expected after it.
struct toggle_case {
  keyword_id field;
  int before;
  int after;
};

TEST_F(player_events_test, toggles_switch_their_fields_silently) {
  // Besides the plain on and off values, some cases start from values outside the pair, where the
  // rules differ: the horse goes from 7 to 1, high spirits from 9 to 0, and the marks from 1, 2 or
  // 3 to 5.
  const toggle_case cases[] = {
      {keyword_id::horse, 0, 1},       {keyword_id::horse, 1, 0},
      {keyword_id::horse, 7, 1},       {keyword_id::sex, 0, 5},
      {keyword_id::sex, 5, 0},         {keyword_id::sex, 3, 5},
      {keyword_id::spirits, 0, 1},     {keyword_id::spirits, 1, 0},
      {keyword_id::spirits, 9, 0},     {keyword_id::weirdevent, 0, 5},
      {keyword_id::weirdevent, 5, 0}, {keyword_id::weirdevent, 1, 5},
      {keyword_id::sethviolet, 0, 5}, {keyword_id::sethviolet, 5, 0},
      {keyword_id::bardsong, 2, 5},   {keyword_id::bardsong, 5, 0},
      {keyword_id::flirted, 0, 5},     {keyword_id::flirted, 5, 0},
      {keyword_id::seenmaster, 0, 5}, {keyword_id::seenmaster, 5, 0},
      {keyword_id::seendragon, 0, 5}, {keyword_id::seendragon, 5, 0},
  };
  for (const toggle_case& c : cases) {
    set_toggled(state, c.field, c.before);
    // Reset for each case, or the mark left by the case before would satisfy the check.
    loop.line_handled = false;
    run_keyword(loop, c.field);
    EXPECT_TRUE(loop.line_handled);
    EXPECT_EQ(toggled_value(state, c.field), c.after) << static_cast<int>(c.field) << " from " << c.before;
  }
  // The console was not restarted between the cases, so this covers all of them together.
  EXPECT_EQ(recorded_output(), "");
}

struct item_case {
  std::int16_t number;
  std::string weapon;
  std::string armour;
};

TEST_F(player_events_test, item_commands_name_items_from_the_command_tables) {
  // Row 20 is the last in the tables and 21 the first to get the fallback. The numbers beyond a
  // byte show that only the low 8 bits count: 256 is row 0, 258 is row 2 and -1 is row 255.
  const item_case cases[] = {
      {0, "Gloves", "Leaves"},
      {1, "Club", "Bear Armour"},
      {9, "Viking Axe", "Viking Suit"},
      {15, "Excalibur Sword", "Dragon Armour"},
      {18, "Diamond Axe", "Dragon Scale Armor"},
      {20, "Gold Dragon Sword", "Mystic Gold Armor"},
      {21, "Titanium Sword", "Diamond Armour"},
      {255, "Titanium Sword", "Diamond Armour"},
      {256, "Gloves", "Leaves"},
      {258, "Mace", "Puma Armour"},
      {-1, "Titanium Sword", "Diamond Armour"},
  };
  for (const item_case& c : cases) {
    state.player.weapon_num = c.number;
    state.player.armour_num = c.number;
    loop.line_handled = false;
    run_keyword(loop, keyword_id::weapon);
    EXPECT_TRUE(loop.line_handled);
    loop.line_handled = false;
    run_keyword(loop, keyword_id::armour);
    EXPECT_TRUE(loop.line_handled);
    EXPECT_EQ(state.player.weapon_name, c.weapon) << c.number;
    EXPECT_EQ(state.player.armour_name, c.armour) << c.number;
    // The commands write the names only; the numbers must come through unreduced, 258 staying 258.
    EXPECT_EQ(state.player.weapon_num, c.number);
    EXPECT_EQ(state.player.armour_num, c.number);
  }
  EXPECT_EQ(recorded_output(), "");
}

TEST_F(player_events_test, kill_ends_the_run_with_the_players_death) {
  // The player starts with 30 hit points and a living status, so each value checked below was set
  // by the command.
  run_keyword(loop, keyword_id::kill);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_TRUE(loop.end_requested);
  EXPECT_EQ(state.status.dead, 1);
  EXPECT_EQ(state.player.killed, 5);
  EXPECT_EQ(state.player.hit_points, 0);
  EXPECT_EQ(state.end_reason, 3);
  EXPECT_EQ(recorded_output(), " \n{10}   Oh, dear!  You seem to have gotten yourself killed!\n \n");
}

TEST_F(player_events_test, deaths_do_nothing_while_capturing) {
  loop.capturing = true;
  // With a fairy present, @KILLSAVE@ would draw a number and then lose the fairy if it went past
  // its test for capturing. The unchanged fairy and the seed still at 77 show that it did not.
  state.status.fairy = 1;
  run_keyword(loop, keyword_id::kill);
  EXPECT_TRUE(loop.line_handled);
  loop.line_handled = false;
  run_keyword(loop, keyword_id::killsave);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.end_requested);
  EXPECT_EQ(state.status.dead, 0);
  EXPECT_EQ(state.status.fairy, 1);
  EXPECT_EQ(state.player.hit_points, 30);
  EXPECT_EQ(state.end_reason, 0);
  EXPECT_EQ(state.random.seed, 77u);
  EXPECT_EQ(recorded_output(), "");
}

// The death message that opens each @KILLSAVE@ output, with or without a fairy; the tests below
// add what the fairy brings.
const std::string killsave_death =
    " \n{10}   Oh, dear!  You seem to have gotten yourself {12}killed{15}!\n \n";

TEST_F(player_events_test, killsave_without_fairy_is_a_death) {
  // Both marks start set, so the zeros checked below show that they are cleared even when there is
  // no fairy to lose.
  state.status.fairy_granted = 1;
  state.status.rescued_today = 1;
  run_keyword(loop, keyword_id::killsave);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_TRUE(loop.end_requested);
  EXPECT_EQ(state.status.dead, 1);
  EXPECT_EQ(state.player.killed, 5);
  EXPECT_EQ(state.player.hit_points, 0);
  EXPECT_EQ(state.end_reason, 3);
  EXPECT_EQ(state.status.rescued_today, 0);
  EXPECT_EQ(state.status.fairy_granted, 0);
  EXPECT_EQ(state.status.fairy_text, "FAIRY NO");
  EXPECT_EQ(state.random.seed, 77u);  // no draw without a fairy
  EXPECT_EQ(recorded_output(), killsave_death);
}

TEST_F(player_events_test, killsave_fairy_on_strike) {
  state.status.fairy = 1;
  state.status.fairy_text = "FAIRY YES";
  state.status.fairy_granted = 1;
  // The draw counts from 0 and the command's number from 1, so a draw of 0 is the command's 1, the
  // strike.
  seed_for_draw(2, 0);
  const std::uint32_t seed_before = state.random.seed;
  run_keyword(loop, keyword_id::killsave);
  // The expected seed is one step of the generator, computed in unsigned 32-bit arithmetic that
  // wraps. A second draw would leave another value.
  EXPECT_EQ(state.random.seed, seed_before * 134775813u + 1u);  // one draw, not re-seeded
  EXPECT_TRUE(loop.end_requested);
  EXPECT_EQ(state.status.dead, 1);
  EXPECT_EQ(state.end_reason, 3);
  EXPECT_EQ(state.status.fairy, 0);
  EXPECT_EQ(state.status.fairy_text, "FAIRY NO");
  EXPECT_EQ(state.status.fairy_granted, 0);
  EXPECT_EQ(state.status.rescued_today, 0);
  EXPECT_EQ(recorded_output(), killsave_death +
                                   "{13}    Unfortunately, your Fairy is on strike.  No healing today!\n \n"
                                   "{15}  The Fairy flies off, and your ghost is having a fit. {2}...\n \n \n");
}

TEST_F(player_events_test, killsave_fairy_rescue) {
  state.status.fairy = 1;
  state.status.fairy_text = "FAIRY YES";
  // The message must report 1,500 and not 1,470: the death takes the 30 hit points before the
  // fairy heals.
  state.player.hit_max = 1500;
  // A draw of 1 is the command's 2, the rescue.
  seed_for_draw(2, 1);
  run_keyword(loop, keyword_id::killsave);
  EXPECT_TRUE(loop.line_handled);
  EXPECT_FALSE(loop.end_requested);
  EXPECT_EQ(state.status.dead, 0);
  EXPECT_EQ(state.player.killed, 0);
  EXPECT_EQ(state.player.hit_points, 1500);
  // The rescue clears the dead flag before the command looks at it, so no end reason is set.
  EXPECT_EQ(state.end_reason, 0);
  EXPECT_EQ(state.status.rescued_today, 1);
  EXPECT_EQ(state.status.fairy, 0);
  EXPECT_EQ(state.status.fairy_text, "FAIRY NO");
  // A colour is recorded only when it changes. The first rescue line therefore starts without
  // {15}, which the death message left on, while the line after "HEALED!." has it because {12}
  // came before.
  EXPECT_EQ(recorded_output(),
            killsave_death +
                "  Oh my, just as you realize you have {12}died, {15}something happens!\n"
                "  There is a buzzing noise in your pouch, and your {11}Fairy {15}emerges.\n"
                " \n"
                "  He taps you with a wand, and you are {12}HEALED!.\n"
                "{15}  Having earned his freedom, he then flies off.\n"
                " \n"
                "    You had {13}1,500 {11}Hit-Points {10}healed.\n"
                "  {15}  You have been resurrected from {12}death {15}by your {11}Fairy.\n"
                " \n"
                " \n");

  // A second one, now without a fairy, clears the rescue and ends the run.
  run_keyword(loop, keyword_id::killsave);
  // The first call used up the fairy, so this death makes no draw and clears the mark that the
  // rescue had set.
  EXPECT_EQ(state.status.rescued_today, 0);
  EXPECT_TRUE(loop.end_requested);
  EXPECT_EQ(state.end_reason, 3);
}

}  // namespace
