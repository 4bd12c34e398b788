// Start-up of zyntest: banner, error reports, path split and the test player.
#include "tester/start_up.h"

#include <limits.h>
#include <unistd.h>

#include <array>

#include "console/colour_writer.h"
#include "console/files.h"
#include "console/strings.h"
#include "console/terminal.h"
#include "tester/run_state.h"
#include "tester/syntax_precheck.h"

namespace {

constexpr std::size_t item_rows = 15;

constexpr std::array<std::string_view, item_rows> weapon_rows = {
    "Stick",        "Dagger",        "Short Sword",  "Long Sword",    "Huge Axe",
    "Bone Cruncher", "Twin Swords",  "Power Axe",    "Able's Sword",  "Wan's Weapon",
    "Spear Of Gold", "Crystal Shard", "Niras's Teeth", "Blood Sword", "Death Sword"};

constexpr std::array<std::string_view, item_rows> armour_rows = {
    "Coat",           "Heavy Coat",       "Leather Vest",    "Bronze Armour", "Iron Armour",
    "Graphite Armour", "Erdrick's Armour", "Armour of Death", "Able's Armour", "Full Body Armour",
    "Blood Armour",   "Magic Protection", "Belar's Mail",    "Golden Armour", "Armour of Lore"};

// random(n): 0 to n - 1.
std::uint32_t random_below(std::uint32_t n) { return random_draw(n); }

std::int16_t to_int16(std::uint32_t value) { return static_cast<std::int16_t>(value); }

// A 0-or-5 mark from a draw of 0 or 1.
std::uint32_t mark_of_draw() { return random_below(2) == 1 ? 5u : 0u; }

// random(50000) * random(4000) + 1 in 16-bit unsigned arithmetic; the first
// factor is drawn first.
std::int32_t small_fortune() {
  std::uint32_t first = random_below(50000);
  std::uint32_t second = random_below(4000);
  return static_cast<std::uint16_t>(first * second + 1u);
}

template <typename T>
void raise_to(T& field, int minimum) {
  if (field < minimum) field = static_cast<T>(minimum);
}

[[noreturn]] void write_error_tail() {
  blank_line();
  colour_write_line("`@  Exiting `0ZYNTEST.EXE `@now. `%");
  blank_line();
  program_exit(0);
}

}  // namespace

void show_banner() {
  blank_line();
  colour_write_line(cut_text("   `@ZYN Test `%" + std::string(version_text) + " `0by `!" + std::string(author_name)));
  blank_line();
  colour_write_line(cut_text("   `$" + std::string(version_text) + ":  `#Compile Date:  `0" + std::string(compile_date)));
  blank_line();
  colour_write_line("   `%Maintained by `0the ZYN tools team`%.");
  blank_line();
  colour_write_line("   `#Thanks to `0the ZYN tools team `#for their help with");
  colour_write_line("   `#the ZYN script-language library.");
  blank_line();
  colour_write_line("   `!For use with:  `0The Woodshed, The Portals, ");
  colour_write_line("   `0The Deep Well, The Reedmere Inn `%IGM Betas worked on in 2008-2010.");
  blank_line();
  std::string first;
  for (int i = 0; i < 11; ++i) first += "`0-`$=";
  colour_write(first);
  std::string second;
  for (int i = 0; i < 10; ++i) second += "`0-`$=";
  colour_write_line(second);
}

std::string split_path(std::string_view path, path_part part) {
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

std::string directory_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash + 1));
}

std::string last_component(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string starting_weapon_name(std::uint8_t number) {
  if (number >= 1 && number <= item_rows) return std::string(weapon_rows[number - 1u]);
  return "Roland's Sword";
}

std::string starting_armour_name(std::uint8_t number) {
  if (number >= 1 && number <= item_rows) return std::string(armour_rows[number - 1u]);
  return "Gold Mesh Armour";
}

void make_test_player() {
  player_record& p = the_run.player;
  player_status& s = the_run.status;

  p.name = "`!Test player";
  p.hit_max = to_int16(random_below(12000) + 20u);
  p.hit_points = to_int16(random_below(static_cast<std::uint32_t>(p.hit_max)) + 1u);

  p.weapon_num = to_int16(random_below(15) + 1u);
  p.armour_num = to_int16(random_below(15) + 1u);
  p.weapon_name = cut_text(starting_weapon_name(static_cast<std::uint8_t>(p.weapon_num)), 20);
  p.armour_name = cut_text(starting_armour_name(static_cast<std::uint8_t>(p.armour_num)), 20);

  p.forest_fights = to_int16(random_below(10000) + 1u);
  p.player_fights = to_int16(random_below(10000) + 1u);

  p.gold = small_fortune();
  p.bank = small_fortune();
  p.experience = small_fortune();

  p.level = to_int16(random_below(12) + 1u);
  p.gems = to_int16(random_below(100) + 1u);

  raise_to(p.experience, 100);
  raise_to(p.bank, 1000);
  raise_to(p.gold, 500);
  raise_to(p.gems, 10);
  raise_to(p.hit_max, p.level * 20);
  raise_to(p.hit_points, p.level * 10);
  raise_to(p.forest_fights, 10);
  raise_to(p.player_fights, 5);

  p.defence = to_int16(random_below(32000) + 10u);
  p.strength = to_int16(random_below(32000) + 20u);
  p.charm = to_int16(random_below(32000) + 5u);
  raise_to(p.defence, p.level * 5);
  raise_to(p.strength, p.level * 10);
  raise_to(p.charm, p.level * 8);

  p.sex = static_cast<std::int8_t>(mark_of_draw());
  p.seen_master = to_int16(mark_of_draw());
  p.seen_dragon = to_int16(mark_of_draw());
  p.seth_violet = to_int16(mark_of_draw());
  p.bard_song = static_cast<std::int8_t>(mark_of_draw());

  p.skill_class = static_cast<std::int8_t>(random_below(3) + 1u);
  p.married_to = static_cast<std::int16_t>(static_cast<int>(random_below(2)) - 1);

  p.lays = to_int16(random_below(30) + 1u);
  p.kids = to_int16(random_below(12) + 1u);
  p.wins = to_int16(random_below(6) + 1u);
  raise_to(p.lays, 5);
  raise_to(p.kids, 5);
  raise_to(p.wins, 2);

  for (int index : {death_knight, thieving, mystical})
    p.skill_points[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(random_below(100) + 1u);
  for (int index : {death_knight, thieving, mystical})
    p.skill_uses[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(random_below(50) + 1u);

  p.kills = to_int16(random_below(25) + 1u);

  the_run.deepwell.cave_searches = static_cast<std::uint8_t>(random_below(200) + 1u);
  the_run.reedmere.drunk_level = static_cast<std::int8_t>(random_below(100) + 1u);
  the_run.woodshed.forest_searches = static_cast<std::uint8_t>(random_below(200) + 1u);

  the_run.portals.kids_adopted = to_int16(random_below(100) + 1u);
  the_run.deepwell.kids_adopted = to_int16(random_below(100) + 1u);
  the_run.reedmere.kids_adopted = to_int16(random_below(100) + 1u);
  the_run.woodshed.kids_adopted = to_int16(random_below(100) + 1u);

  s.spouse_name = p.married_to != -1 ? "`#Some player" : " ";

  the_run.program_number = 1;
  the_run.portals.user_vars[program_row()] = {};
  the_run.portals.visits[program_row()] = 20;

  the_run.program_id.clear();
  the_run.program_version.clear();
  the_run.script_name.clear();
  the_run.script_version.clear();

  s.dead = 0;
  s.fairy = 0;
  s.fairy_text = "FAIRY NO";
  p.horse = 0;
  p.high_spirits = 0;
  p.weird_event = 0;
  p.flirted = 0;
}

void set_home_dir(std::string_view program_path) {
  char own[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
  std::string path = n > 0 ? std::string(own, static_cast<std::size_t>(n)) : std::string(program_path);
  the_run.home_dir = cut_text(directory_of(path));
}

void set_script_values(std::string_view argument) {
  the_run.script_path = std::string(argument);
  the_run.script_dir = directory_of(argument);
  the_run.file_name = last_component(argument);
  the_run.file_ext = split_path(argument, path_part::extension);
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
  colour_write_line(cut_text("`%  ZYN file `!\"" + upper_case(argument) + "\" `%does not exist! "));
  colour_write_line("`%  Did you forget possibly to type the `0.ZYN `%extension? ");
  write_error_tail();
}

void start_up(std::string_view program_path, const char* argument) {
  set_home_dir(program_path);
  if (argument == nullptr || argument[0] == '\0' || std::string_view(argument) == " ") report_missing_argument();
  // Scripts come from a case-blind system: a name that does not exist exactly
  // is looked for without regard to case in its directory.
  const std::string script = find_file_case(argument);
  if (!file_exists(script)) report_missing_file(argument);
  clear_screen();
  set_script_values(script);
  random_seed_from_clock();
  make_test_player();
  take_snapshot();
  syntax_precheck();
}
