// Start-up of zyntest: banner, error reports, path split and the test player.
#include "tester/start_up.h"

#include <limits.h>
#include <unistd.h>

#include <array>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/program_end.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "tester/banner.h"

namespace {

// Both name tables have this many rows, and item number n stands in row n - 1.
constexpr std::size_t item_rows = 15;

// The exit status of a run without a script to run, as --check gives for a
// script it cannot read.
constexpr int missing_script_status = 2;

constexpr std::array<std::string_view, item_rows> weapon_rows = {
    "Stick",        "Dagger",        "Short Sword",  "Long Sword",    "Huge Axe",
    "Bone Cruncher", "Twin Swords",  "Power Axe",    "Able's Sword",  "Wan's Weapon",
    "Spear Of Gold", "Crystal Shard", "Niras's Teeth", "Blood Sword", "Death Sword"};

constexpr std::array<std::string_view, item_rows> armour_rows = {
    "Coat",           "Heavy Coat",       "Leather Vest",    "Bronze Armour", "Iron Armour",
    "Graphite Armour", "Erdrick's Armour", "Armour of Death", "Able's Armour", "Full Body Armour",
    "Blood Armour",   "Magic Protection", "Belar's Mail",    "Golden Armour", "Armour of Lore"};

// random(n): 0 to n - 1.
std::uint32_t random_below(random_source& random, std::uint32_t n) { return random_draw(random, n); }

// Keeps the low 16 bits. The largest value passed in here is 31999 + 20 = 32019 for strength,
// below the limit of 32767, so no draw turns negative.
std::int16_t to_int16(std::uint32_t value) { return static_cast<std::int16_t>(value); }

// A 0-or-5 mark from a draw of 0 or 1.
std::uint32_t mark_of_draw(random_source& random) { return random_below(random, 2) == 1 ? 5u : 0u; }

// random(50000) * random(4000) + 1 in 16-bit unsigned arithmetic; the first
// factor is drawn first.
std::int32_t small_fortune(random_source& random) {
  // The draws are separate statements because C++ does not fix the order in which the two operands
  // of a product are evaluated.
  std::uint32_t first = random_below(random, 50000);
  std::uint32_t second = random_below(random, 4000);
  // The product is at most 49999 * 3999, which fits 32 bits; the cast then keeps the remainder by
  // 65536. Draws of 300 and 250 give 75001, which becomes 9465, and 257 and 255 give 65536, which
  // becomes 0. The result is 0 to 65535.
  return static_cast<std::uint16_t>(first * second + 1u);
}

template <typename T>
void raise_to(T& field, int minimum) {
  // Only ever raises the field. The minimum must fit T, as the cast does not check it.
  if (field < minimum) field = static_cast<T>(minimum);
}

void write_error_tail() {
  blank_line();
  colour_write_line("`@  Exiting `0ZYNTEST.EXE `@now. `%");
  blank_line();
}

}  // namespace

std::string split_path(std::string_view path, path_part part) {
  // The path is read from its end and the letters are gathered backwards, then turned round on
  // return. For "quests/demo.zyn" the extension stops at the dot with "zyn"; the other part drops
  // what it has at the dot and goes on to the slash, giving "demo".
  std::string reversed;
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/') break;
    if (c == '.') {
      if (part == path_part::extension) break;
      reversed.clear();
      continue;
    }
    reversed += c;
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string starting_weapon_name(std::uint8_t number) {
  // Numbers 1 to 15 are in the table; 0 and anything above 15 get the fallback name below.
  if (number >= 1 && number <= item_rows) return std::string(weapon_rows[number - 1u]);
  return "Roland's Sword";
}

std::string starting_armour_name(std::uint8_t number) {
  if (number >= 1 && number <= item_rows) return std::string(armour_rows[number - 1u]);
  return "Gold Mesh Armour";
}

void make_test_player(run_state& run) {
  // Each draw advances this one source, so the order of the draws is part of the result: adding,
  // removing or moving one changes every field drawn after it, and a given seed no longer makes
  // the same player.
  random_source& r = run.random;
  player_record& p = run.player;
  player_status& s = run.status;

  p.name = "`!Test player";
  p.hit_max = to_int16(random_below(r, 12000) + 20u);
  // Drawn from 1 to hit_max, which is at least 20 at this point, so the player starts alive and
  // not above the maximum.
  p.hit_points = to_int16(random_below(r, static_cast<std::uint32_t>(p.hit_max)) + 1u);

  p.weapon_num = to_int16(random_below(r, 15) + 1u);
  p.armour_num = to_int16(random_below(r, 15) + 1u);
  p.weapon_name = cut_text(starting_weapon_name(static_cast<std::uint8_t>(p.weapon_num)), 20);
  p.armour_name = cut_text(starting_armour_name(static_cast<std::uint8_t>(p.armour_num)), 20);

  p.forest_fights = to_int16(random_below(r, 10000) + 1u);
  p.player_fights = to_int16(random_below(r, 10000) + 1u);

  p.gold = small_fortune(r);
  p.bank = small_fortune(r);
  p.experience = small_fortune(r);

  // The level must be drawn before the minimums below, several of which are multiples of it.
  p.level = to_int16(random_below(r, 12) + 1u);
  p.gems = to_int16(random_below(r, 100) + 1u);

  raise_to(p.experience, 100);
  raise_to(p.bank, 1000);
  raise_to(p.gold, 500);
  raise_to(p.gems, 10);
  // At level 12 the maximum becomes at least 240 and the hit points at least 120. As the second
  // minimum is half the first, hit_points still does not pass hit_max.
  raise_to(p.hit_max, p.level * 20);
  raise_to(p.hit_points, p.level * 10);
  raise_to(p.forest_fights, 10);
  raise_to(p.player_fights, 5);

  p.defence = to_int16(random_below(r, 32000) + 10u);
  p.strength = to_int16(random_below(r, 32000) + 20u);
  p.charm = to_int16(random_below(r, 32000) + 5u);
  raise_to(p.defence, p.level * 5);
  raise_to(p.strength, p.level * 10);
  raise_to(p.charm, p.level * 8);

  p.sex = static_cast<std::int8_t>(mark_of_draw(r));
  p.seen_master = to_int16(mark_of_draw(r));
  p.seen_dragon = to_int16(mark_of_draw(r));
  p.seth_violet = to_int16(mark_of_draw(r));
  p.bard_song = static_cast<std::int8_t>(mark_of_draw(r));

  p.skill_class = static_cast<std::int8_t>(random_below(r, 3) + 1u);
  // The draw is made signed before 1 is taken off, so the result is -1 or 0. The value -1 means no
  // spouse when spouse_name is chosen further down.
  p.married_to = static_cast<std::int16_t>(static_cast<int>(random_below(r, 2)) - 1);

  p.lays = to_int16(random_below(r, 30) + 1u);
  p.kids = to_int16(random_below(r, 12) + 1u);
  p.wins = to_int16(random_below(r, 6) + 1u);
  raise_to(p.lays, 5);
  raise_to(p.kids, 5);
  raise_to(p.wins, 2);

  // All three skill_points are drawn before the first of the skill_uses; joining the two loops
  // would change the order of the draws.
  for (int index : {death_knight, thieving, mystical})
    p.skill_points[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(random_below(r, 100) + 1u);
  for (int index : {death_knight, thieving, mystical})
    p.skill_uses[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(random_below(r, 50) + 1u);

  p.kills = to_int16(random_below(r, 25) + 1u);

  // Values reach 200, which needs the unsigned byte; drunk_level below stops at 100 and fits a
  // signed one.
  run.deepwell.cave_searches = static_cast<std::uint8_t>(random_below(r, 200) + 1u);
  run.reedmere.drunk_level = static_cast<std::int8_t>(random_below(r, 100) + 1u);
  run.woodshed.forest_searches = static_cast<std::uint8_t>(random_below(r, 200) + 1u);

  run.portals.kids_adopted = to_int16(random_below(r, 100) + 1u);
  run.deepwell.kids_adopted = to_int16(random_below(r, 100) + 1u);
  run.reedmere.kids_adopted = to_int16(random_below(r, 100) + 1u);
  run.woodshed.kids_adopted = to_int16(random_below(r, 100) + 1u);

  s.spouse_name = p.married_to != -1 ? "`#Some player" : " ";

  // Set before the two lines below, which look up their row for this run.
  run.program_number = 1;
  run.portals.user_vars[program_row(run)] = {};
  run.portals.visits[program_row(run)] = 20;

  run.program_id.clear();
  run.program_version.clear();
  run.script_name.clear();
  run.script_version.clear();

  // The event marks start clear, so that one the script sets counts as granted when the end of the
  // run is compared with the snapshot.
  s.dead = 0;
  s.fairy = 0;
  s.fairy_text = "FAIRY NO";
  p.horse = 0;
  p.high_spirits = 0;
  p.weird_event = 0;
  p.flirted = 0;
}

std::string own_directory(std::string_view program_path) {
  char own[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. When the
  // link cannot be read, the path the program was started with is used instead.
  ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
  std::string path = n > 0 ? std::string(own, static_cast<std::size_t>(n)) : std::string(program_path);
  return cut_text(directory_of(path));
}

test_script script_values(std::string_view argument) {
  // home_dir is not filled in here; find_test_script sets it afterwards.
  test_script script;
  script.script_path = std::string(argument);
  script.script_dir = directory_of(argument);
  script.file_name = last_component(argument);
  script.file_ext = split_path(argument, path_part::extension);
  return script;
}

void report_missing_argument() {
  show_banner();
  colour_write_line("  `@ERROR!");
  blank_line();
  colour_write_line("`%  This program needs the filename of an ZYN to run!");
  write_error_tail();
}

void report_missing_file(std::string_view argument) {
  show_banner();
  blank_line();
  colour_write_line("  `@ERROR!");
  blank_line();
  // The name is in upper case on this screen only; the message for standard error keeps the
  // argument as it was typed.
  colour_write_line(cut_text("`%  ZYN file `!\"" + upper_case(argument) + "\" `%does not exist! "));
  colour_write_line("`%  Did you forget possibly to type the `0.ZYN `%extension? ");
  write_error_tail();
}

test_script find_test_script(std::string_view program_path, const char* argument) {
  const std::string home = own_directory(program_path);
  // The report on the screen is the game's; standard error and the status
  // tell a shell or a script that nothing ran.
  if (argument == nullptr || argument[0] == '\0' || std::string_view(argument) == " ") {
    // end_program must not return here: the argument may be null, and the search below would go on
    // to use it.
    report_missing_argument();
    end_program(missing_script_status, console().program + ": missing script operand", "no script");
  }
  // Scripts come from a case-blind system: a name that does not exist exactly
  // is looked for without regard to case in its directory.
  const std::string found = find_file_case(argument);
  if (!file_exists(found)) {
    report_missing_file(argument);
    end_program(missing_script_status, console().program + ": " + argument + ": " + unreadable_reason(found),
                "no script");
  }
  // Built from the name that was found, not the one typed, so the path and its parts have the
  // letter case of the file on disk.
  test_script script = script_values(found);
  script.home_dir = home;
  return script;
}
