// The stats screen: the test player's values in two columns (the right one at
// screen column 39), the values of the script's add-on, the named user
// variables two to a line, spouse, horse, fairy and life, class and skills.
#include "interpreter/stats_screen.h"

#include <cstdint>
#include <string>

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "interpreter/run_state.h"

namespace {

// The lines above this count no longer fit the screen with its last lines.
constexpr int screen_lines = 22;

std::string grouped(std::int32_t value) { return thousands_text(value); }
std::string plain(std::int32_t value) { return number_text(value); }

// Width of a text on the screen, its colour codes aside.
int visible_width(const std::string& text) { return static_cast<int>(strip_colour_codes(text).size()); }

// A text made of two pieces, cut at the text limit.
std::string join(const std::string& first, const std::string& second) { return cut_text(first + second); }

// Left-column item: label and value, then blanks up to the right column.
void left_item(const std::string& label, const std::string& value) {
  colour_write(join(label, value));
  plain_write(blanks(21 - visible_width(value)));
}

// Right-column item: label and value, then the line end.
void right_item(const std::string& label, const std::string& value) { colour_write_line(join(label, value)); }

// The add-on value beside the experience, for the add-ons that keep one.
void add_on_item(const run_state& run) {
  const std::string& id = run.program_id;
  if (id == "PORTALS") {
    right_item("`0Script Uses Left`!: `%", plain(run.portals.visits[program_row(run)]));
  } else if (id == "DEEPWELL") {
    right_item("`0Cavern Searches`!: `%", plain(run.deepwell.cave_searches));
  } else if (id == "WOODSHED") {
    right_item("`0Forest Searches`!: `$", plain(run.woodshed.forest_searches));
  } else if (id == "REEDMERE") {
    right_item("`0Drunk Level  `!: `@", plain(run.reedmere.drunk_level));
  } else {
    blank_line();
  }
}

// The kids adopted in the script's add-on, for the add-ons that keep them.
void kids_adopted_item(const run_state& run) {
  const std::string& id = run.program_id;
  const std::int16_t* adopted = nullptr;
  if (id == "PORTALS") adopted = &run.portals.kids_adopted;
  if (id == "DEEPWELL") adopted = &run.deepwell.kids_adopted;
  if (id == "WOODSHED") adopted = &run.woodshed.kids_adopted;
  if (id == "REEDMERE") adopted = &run.reedmere.kids_adopted;
  if (adopted == nullptr) {
    blank_line();
  } else {
    right_item("`0Kids Adopted `!: `@", grouped(*adopted));
  }
}

// Weapon or armour: the number in brackets, then the name, padded so that
// one- and two-digit numbers put the names in the same column.
void item_entry(const std::string& label, std::int16_t number, const std::string& name) {
  const std::string after = number < 10 ? "`0]  `!: `%" : "`0] `!: `%";
  colour_write(cut_text(label + plain(number) + after + name));
  plain_write(blanks(21 - visible_width(name)));
}

// The named user variables, two to a line; returns the lines used.
int user_variables(const run_state& run) {
  int column = 1;
  int lines = 0;
  const auto& values = run.portals.user_vars[program_row(run)];
  for (std::size_t k = 0; k < 5; ++k) {
    const std::string& name = run.variable_names[k];
    if (name.empty()) continue;
    const std::string value = grouped(values[k]);
    if (column % 2 == 1) {
      colour_write(cut_text("`0" + name + blanks(13 - visible_width(name)) + ": `%" + value +
                            blanks(18 - static_cast<int>(value.size()))));
    } else {
      colour_write_line(cut_text("`0" + name + blanks(19 - visible_width(name)) + ": `%" + value));
    }
    ++column;
    ++lines;
  }
  if (column % 2 == 0) {
    blank_line();
    ++lines;
  }
  return lines;
}

void spouse_and_horse(run_state& run) {
  player_status& s = run.status;
  s.spouse_name = strip_colour_codes(s.spouse_name);
  if (s.spouse_name == " ") {
    colour_write("`0  Spouse's Name`!: `%** NOT MARRIED");
    colour_write("       ");
  } else {
    colour_write(join("`0  Spouse's Name`!: `$", s.spouse_name));
    colour_write(blanks(21 - visible_width(s.spouse_name)));
  }
  colour_write_line(join("`%Horse Status `!: `$", run.player.horse == 1 ? "`@Has Horse." : "`!On Foot."));
}

void fairy_and_life(const run_state& run) {
  const std::string status = run.status.fairy != 0 ? "`@Has Fairy." : "`!None.";
  colour_write("`%  Fairy Status `!: `$" + status);
  colour_write(blanks(21 - visible_width(status)));
  colour_write_line(join("`%Life Status: `!: `%", run.status.dead != 0 ? "`@DEAD!" : "`$ALIVE!"));
}

void class_and_visits(run_state& run) {
  switch (run.player.skill_class) {
    case 1: colour_write("  `0Skills Class `!: `@Death Knight"); break;
    case 2: colour_write("  `0Skills Class `!: `@Mystical    "); break;
    case 3: colour_write("  `0Skills Class `!: `@Thieving    "); break;
    default: break;
  }
  // A fresh number on every showing; nothing keeps it.
  const std::int32_t visits = static_cast<std::int32_t>(random_draw(run.random, 50) + 1);
  const std::string visits_text = plain(visits);
  const int width = static_cast<int>(visits_text.size());
  plain_write(blanks(visits > 9 ? 11 - width : 10 - width));
  colour_write_line("`0Visits Today `!: `@" + visits_text);
}

// One line per class with skill points or uses above 0.
void skills(const run_state& run) {
  static constexpr const char* labels[3] = {
      "`0  Death Knight Skills`!: `%",
      "`0  Mystical Skills    `!: `%",
      "`0  Thieving Skills    `!: `%",
  };
  const player_record& p = run.player;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::int32_t points = p.skill_points[c];
    const std::int32_t uses = p.skill_uses[c];
    if (points <= 0 && uses <= 0) continue;
    const std::string points_text = plain(points);
    colour_write(join(labels[c], points_text));
    const int width = static_cast<int>(points_text.size());
    if (points >= 40) {
      colour_write(" `0(`!MASTERED`0) ");
      plain_write(blanks(4 - width));
    } else {
      plain_write(blanks(16 - width));
    }
    colour_write_line("`0Uses Today`!: `%" + plain(uses));
  }
}

}  // namespace

void show_stats(run_state& run) {
  const player_record& p = run.player;
  player_status& s = run.status;
  s.fairy = (upper_case(s.fairy_text) == "FAIRY YES" || s.fairy_granted != 0) ? 1 : 0;
  clear_screen();

  colour_write(cut_text("`%  " + p.name + "`%'s Stats ... "));
  colour_write("      ");
  colour_write_line(join("`!Program name:  `$", run.program_id));
  colour_write_line("  `2-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");

  left_item("`0  Experience   `!: `%", grouped(p.experience));
  add_on_item(run);
  left_item("`0  Level        `!: `%", plain(p.level));
  right_item("`0HitPoints    `!: `@", grouped(p.hit_points) + "`0 of `$" + grouped(p.hit_max));
  left_item("`0  Forest Fights`!: `%", grouped(p.forest_fights));
  right_item("`0Player Fights`!: `%", grouped(p.player_fights));
  left_item("`0  Gold in Hand `!: `%", grouped(p.gold));
  right_item("`0Gold in Bank `!: `%", grouped(p.bank));
  item_entry("`0  Weapon  [`%", p.weapon_num, p.weapon_name);
  right_item("`0Strength     `!: `%", grouped(p.strength));
  item_entry("`0  Armour  [`%", p.armour_num, p.armour_name);
  right_item("`0Defense      `!: `%", grouped(p.defence));
  left_item("`0  Charm        `!: `%", grouped(p.charm));
  right_item("`0Gems         `!: `%", grouped(p.gems));
  const std::string kids = grouped(p.kids);
  colour_write("`0  Children     `!: `%" + kids + " `0Kids");
  plain_write(blanks(16 - static_cast<int>(kids.size())));
  kids_adopted_item(run);
  left_item("`0  Lay Points   `!: `#", grouped(p.lays));
  right_item("`0Player Kills `!: `$", grouped(p.kills));

  int line_count = 11;
  line_count += user_variables(run);
  spouse_and_horse(run);
  ++line_count;
  fairy_and_life(run);
  ++line_count;
  class_and_visits(run);
  ++line_count;
  blank_line();
  ++line_count;
  skills(run);
  line_count += 3;
  if (line_count > screen_lines) more_pause();

  if (s.rescued_today != 0) {
    colour_write_line("  `0You were rescued from `@death `0by a Fairy earlier today.");
  }
  blank_line();
  more_pause();
}
