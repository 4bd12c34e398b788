// The player event commands (healing, fairy, toggles of the game's event
// flags, death with and without a fairy's rescue) and the item commands that
// bring the weapon and armour names in line with their numbers.
#include "interpreter/player_events.h"

#include <cstdint>

#include "console/colour_writer.h"
#include "console/strings.h"
#include "interpreter/decisions.h"
#include "interpreter/flow_commands.h"
#include "interpreter/run_state.h"

namespace {

// Item names of the commands, row 0 to 20; every other row gives the fallback.
constexpr const char* weapon_table[] = {
    "Gloves",        "Club",           "Mace",           "Ball & Chain",     "Spear",
    "Short Bow",     "Long Bow",       "Two-Handed Sword", "Samurai Sword",  "Viking Axe",
    "Holy Blade",    "Demon Claw Blade", "Fairy Blade",  "Diana's Bow",      "Thor's Hammer",
    "Excalibur Sword", "Gryphon's Claw", "Gandalf's Staff", "Diamond Axe",   "Titanium Spear",
    "Gold Dragon Sword",
};
// Given for rows 21 to 255, so every value of the low byte has a name.
constexpr const char* weapon_fallback = "Titanium Sword";

constexpr const char* armour_table[] = {
    "Leaves",         "Bear Armour",    "Puma Armour",     "Eagle Armour",      "Pikeman's Mail",
    "Rainbow Mail",   "Studded Mail",   "Stone Plate Mail", "Samurai Armour",   "Viking Suit",
    "Fire Armour",    "Demon's Shell",  "Demon Spike Mail", "Blessed Armour",   "Zeus's Armour",
    "Dragon Armour",  "Hercules' Coat", "Turgon's Cloak",  "Dragon Scale Armor", "Adamantium Armour",
    "Mystic Gold Armor",
};
constexpr const char* armour_fallback = "Diamond Armour";

// One row count bounds the lookups in both tables. The assertion below keeps them equally long;
// without it, a shorter armour table could be read past its end.
constexpr std::size_t table_rows = sizeof(weapon_table) / sizeof(weapon_table[0]);
static_assert(table_rows == sizeof(armour_table) / sizeof(armour_table[0]));

// A 0-or-5 mark switched: 5 becomes 0, anything else 5.
template <typename field>
void toggle_mark(field& value) {
  // Values other than 0 and 5 count as off: 3 becomes 5, and the next switch makes it 0.
  value = static_cast<field>(value == 5 ? 0 : 5);
}

// The fairy leaves the player.
void lose_fairy(player_status& status) {
  // The flag, its text and the granted mark change together here. command_killsave also calls this
  // when there is no fairy, which clears a granted mark left behind.
  status.fairy = 0;
  status.fairy_text = "FAIRY NO";
  status.fairy_granted = 0;
}

// The common start of both deaths: the player is dead and the run is to end.
void die(run_loop_state& loop, const char* message) {
  // Sets all of the death except the end reason. That is left to the callers, because in
  // command_killsave a rescue can still take the death back.
  blank_line();
  loop.end_requested = true;
  loop.run.status.dead = 1;
  loop.run.player.killed = 5;
  loop.run.player.hit_points = 0;
  colour_write_line(message);
  blank_line();
}

// Brings the player back to life after the fairy's draw came out well.
void fairy_rescue(run_loop_state& loop) {
  player_record& p = loop.run.player;
  // Takes back the marks that die has set: the request to end, the dead flag and the killed mark.
  // Clearing the dead flag also keeps command_killsave from setting the end reason afterwards.
  loop.end_requested = false;
  loop.run.status.dead = 0;
  p.killed = 0;
  // This has to be worked out before the hit points are overwritten. Since die has set them to 0,
  // the amount reported is the full maximum, not what the player lacked before dying.
  const std::int32_t healed = static_cast<std::int32_t>(p.hit_max) - static_cast<std::int32_t>(p.hit_points);
  p.hit_points = p.hit_max;
  colour_write_line("`%  Oh my, just as you realize you have `@died, `%something happens!");
  colour_write_line("`%  There is a buzzing noise in your pouch, and your `!Fairy `%emerges.");
  blank_line();
  colour_write_line("`%  He taps you with a wand, and you are `@HEALED!.");
  colour_write_line("`%  Having earned his freedom, he then flies off.");
  blank_line();
  colour_write_line("  `%  You had `#" + thousands_text(healed) + " `!Hit-Points `0healed.");
  colour_write_line("  `%  You have been resurrected from `@death `%by your `!Fairy.");
  blank_line();
  loop.run.status.rescued_today = 1;
}

}  // namespace

void command_heal(command_call& call) {
  call.loop.line_handled = true;
  player_record& p = call.loop.run.player;
  std::int32_t healed = 0;
  // Hit points above the maximum are left alone, so 70 of 55 stays 70 and the message reports 0
  // healed. The difference is taken in 32 bits because it can pass the 16-bit range: from -32768
  // to 32767 it is 65535.
  if (p.hit_points < p.hit_max) {
    healed = static_cast<std::int32_t>(p.hit_max) - static_cast<std::int32_t>(p.hit_points);
    p.hit_points = p.hit_max;
  }
  blank_line();
  colour_write_line("  `!Suddenly, all of your injuries are completely `$healed! ");
  colour_write_line("  `0  You had `#" + thousands_text(healed) + " `%Hit-Points `0healed.");
}

void command_fairy(command_call& call) {
  player_status& s = call.loop.run.status;
  if (s.fairy != 0) {
    lose_fairy(s);
    colour_write_line("  `@Oops, something bad happened.  `%Your `!Fairy `%has escaped! ");
  } else {
    s.fairy = 1;
    s.fairy_text = "FAIRY YES";
    colour_write_line("    `$A wondrous event occurs. `!You gain a `0Fairy.");
    s.fairy_granted = 1;
  }
  blank_line();
  call.loop.line_handled = true;
}

void command_toggle(command_call& call) {
  player_record& p = call.loop.run.player;
  // The fields follow three rules. The horse is off only when it is exactly 1, so 7 becomes 1;
  // high spirits are off for any value but 0, so 9 becomes 0; the rest switch between 0 and 5. A
  // keyword without a case changes no field, but its line still counts as handled.
  switch (call.keyword.id) {
    case keyword_id::horse: p.horse = static_cast<std::int16_t>(p.horse == 1 ? 0 : 1); break;
    case keyword_id::sex: toggle_mark(p.sex); break;
    case keyword_id::spirits: p.high_spirits = p.high_spirits != 0 ? 0 : 1; break;
    case keyword_id::weirdevent: toggle_mark(p.weird_event); break;
    case keyword_id::sethviolet: toggle_mark(p.seth_violet); break;
    case keyword_id::bardsong: toggle_mark(p.bard_song); break;
    case keyword_id::flirted: toggle_mark(p.flirted); break;
    case keyword_id::seenmaster: toggle_mark(p.seen_master); break;
    case keyword_id::seendragon: toggle_mark(p.seen_dragon); break;
    default: break;
  }
  call.loop.line_handled = true;
}

void command_kill(command_call& call) {
  run_loop_state& loop = call.loop;
  // While capturing, the player and the run's end are left untouched and the command is only
  // noted, yet the line is still marked handled.
  if (!loop.capturing) {
    die(loop, "`0   Oh, dear!  You seem to have gotten yourself killed!");
    loop.run.end_reason = 3;
  } else {
    note_ignored_ending(call);
  }
  loop.line_handled = true;
}

void command_killsave(command_call& call) {
  run_loop_state& loop = call.loop;
  player_status& s = loop.run.status;
  // Marked at the start so that the early return for capturing leaves the line handled too.
  loop.line_handled = true;
  if (loop.capturing) {
    note_ignored_ending(call);
    return;
  }
  die(loop, "`0   Oh, dear!  You seem to have gotten yourself `@killed`%!");
  // Cleared after the death and before the draw: only fairy_rescue sets it again, so at the end it
  // tells how this death came out, not an earlier one.
  s.rescued_today = 0;
  // The number is drawn only when there is a fairy; without one the random source is not touched.
  if (s.fairy != 0) {
    // 1: the fairy is on strike, 2: it rescues the player.
    const std::uint16_t drawn = decide_number(loop, 2, false, "@KILLSAVE@");
    if (loop.trace != nullptr) {
      trace_detail(loop, std::string("@KILLSAVE@ fairy's draw 2 -> ") + std::to_string(drawn) +
                             (drawn == 1 ? ": on strike, the player stays dead" : ": the player is rescued"));
    }
    if (drawn == 1) {
      colour_write_line("`#    Unfortunately, your Fairy is on strike.  No healing today!");
      blank_line();
      colour_write_line("`%  The Fairy flies off, and your ghost is having a fit. `2...");
      blank_line();
    } else {
      fairy_rescue(loop);
    }
    // Both branches have already ended with a blank line, so two stand after the fairy's messages.
    blank_line();
  }
  // The fairy is gone whether it went on strike or rescued the player. This has to follow the test
  // of the fairy above, which would otherwise find none.
  lose_fairy(s);
  // After a rescue the dead flag is 0 again and the end reason keeps its earlier value.
  if (s.dead == 1) loop.run.end_reason = 3;
}

void command_weapon(command_call& call) {
  player_record& p = call.loop.run.player;
  // The number's low byte picks the row, whatever its sign: 258 gives row 2, while -1 gives row
  // 255 and so the fallback name. The number itself is not changed.
  const auto row = static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.weapon_num) & 0xFFu);
  p.weapon_name = cut_text(command_weapon_name_of(row), 20);
  call.loop.line_handled = true;
}

void command_armour(command_call& call) {
  player_record& p = call.loop.run.player;
  // The same reduction as for the weapon: 256 gives row 0, "Leaves".
  const auto row = static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.armour_num) & 0xFFu);
  p.armour_name = cut_text(command_armour_name_of(row), 20);
  call.loop.line_handled = true;
}

std::string command_weapon_name_of(std::uint8_t number) {
  // The type rules out negative rows, so this one comparison is enough to stay inside the table.
  return number < table_rows ? weapon_table[number] : weapon_fallback;
}

std::string command_armour_name_of(std::uint8_t number) {
  return number < table_rows ? armour_table[number] : armour_fallback;
}
