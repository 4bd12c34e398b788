// The run summary of zyntest.
#include "tester/run_summary.h"

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "interpreter/run_state.h"

namespace {

std::string number_in(std::int32_t value, number_form form) {
  return form == number_form::thousands ? thousands_text(value) : number_text(value);
}

template <typename T>
void change_line(std::string_view label, T old_value, T new_value, number_form form) {
  if (old_value == new_value) return;
  constexpr field_width width =
      sizeof(T) == 1 ? field_width::bits8 : sizeof(T) == 2 ? field_width::bits16 : field_width::bits32;
  colour_write_line(numeric_change_line(label, old_value, new_value, width, form));
}

void name_change_line(std::string_view label, const std::string& old_text, const std::string& new_text) {
  if (old_text == new_text) return;
  colour_write_line(cut_text(std::string(label) + old_text + " `0to `@" + new_text + "."));
}

// The label of a status row whose question stands between double quotes.
std::string question_label(std::string_view question) {
  return "`!  \"" + std::string(question) + "\" `0status changed from `#";
}

// An event line whose title stands between double quotes.
std::string granted_line(std::string_view title) {
  return "`0  Player was granted `!\"" + std::string(title) + "\" `0by script.";
}

void write_change_lines(const run_state& run) {
  const player_record& now = run.player;
  const snapshot_record& was = run.snapshot;
  const std::size_t row = program_row(run);
  using nf = number_form;

  change_line("`!  Cave Searches `0changed from `#", was.deepwell.cave_searches, run.deepwell.cave_searches, nf::plain);
  change_line("`!  Forest Searches `0changed from `#", was.woodshed.forest_searches, run.woodshed.forest_searches,
              nf::plain);
  change_line("`!  Hit Points `0changed from `#", was.player.hit_points, now.hit_points, nf::thousands);
  change_line("`!  Max Hit Points `0changed from `#", was.player.hit_max, now.hit_max, nf::thousands);
  change_line("`!  Forest Fights `0changed from `#", was.player.forest_fights, now.forest_fights, nf::thousands);
  change_line("`!  Human Fights `0changed from `#", was.player.player_fights, now.player_fights, nf::thousands);
  change_line("`!  Gems `0changed from `#", was.player.gems, now.gems, nf::thousands);
  change_line("`!  Experience Points `0changed from `#", was.player.experience, now.experience, nf::thousands);
  change_line("`!  Strength Points `0changed from `#", was.player.strength, now.strength, nf::thousands);
  change_line("`!  Defense Points `0changed from `#", was.player.defence, now.defence, nf::thousands);
  change_line("`!  Gold in Hand `0changed from `#", was.player.gold, now.gold, nf::thousands);
  change_line("`!  Bank Gold `0changed from `#", was.player.bank, now.bank, nf::thousands);
  change_line("`!  Charm Points `0changed from `#", was.player.charm, now.charm, nf::thousands);
  change_line("`!  Player's Kills `0changed from `#", was.player.kills, now.kills, nf::thousands);
  change_line("`!  Drunk Level `0changed from `#", was.reedmere.drunk_level, run.reedmere.drunk_level, nf::plain);
  change_line("`!  Visits `0changed from `#", was.portals.visits[row], run.portals.visits[row], nf::plain);
  change_line("`!  Player's Sex `0changed from `#", was.player.sex, now.sex, nf::plain);
  change_line("`!  Player's Lays `0changed from `#", was.player.lays, now.lays, nf::thousands);
  change_line("`!  Player's Kids `0changed from `#", was.player.kids, now.kids, nf::thousands);
  change_line("`!  Player's Death Knight Skill Points `0changed from `#", was.player.skill_points[death_knight],
              now.skill_points[death_knight], nf::plain);
  change_line("`!  Player's Mystic Skill Points `0changed from `#", was.player.skill_points[mystical],
              now.skill_points[mystical], nf::plain);
  change_line("`!  Player's Thief Skill Points `0changed from `#", was.player.skill_points[thieving],
              now.skill_points[thieving], nf::plain);
  change_line("`!  Player's Death Knight Skill Use Points `0changed from `#", was.player.skill_uses[death_knight],
              now.skill_uses[death_knight], nf::plain);
  change_line("`!  Player's Mystic Skill Use Points `0changed from `#", was.player.skill_uses[mystical],
              now.skill_uses[mystical], nf::plain);
  change_line("`!  Player's Thief Skill Use Points `0changed from `#", was.player.skill_uses[thieving],
              now.skill_uses[thieving], nf::plain);
  name_change_line("`!  Player's Weapon Name `0was changed from `#", was.player.weapon_name, now.weapon_name);
  name_change_line("`!  Player's Armour Name `0was changed from `#", was.player.armour_name, now.armour_name);
  change_line(question_label("Flirted with Violet/Seth Able?"), was.player.seth_violet, now.seth_violet, nf::plain);
  change_line(question_label("Heard Bard Sing?"), was.player.bard_song, now.bard_song, nf::plain);
  change_line("`!  Horse `0status changed from `#", was.player.horse, now.horse, nf::plain);
  change_line(question_label("Seen Master?"), was.player.seen_master, now.seen_master, nf::plain);
  change_line(question_label("Seen Red Dragon?"), was.player.seen_dragon, now.seen_dragon, nf::plain);
}

void write_event_lines(const run_state& run) {
  const player_record& p = run.player;
  if (run.status.fairy != 0) colour_write_line("`0  Player received a `!Fairy `0from a script event.");
  if (p.high_spirits != 0) colour_write_line(granted_line("High Spirits"));
  if (p.horse == 1) colour_write_line("`0  Player was granted a `!Horse `0by a script event.");
  if (p.killed == 5) colour_write_line("`0  Player was `@Killed `0by a script event.");
  if (p.weird_event == 5) colour_write_line(granted_line("Weird Event in Forest"));
  if (p.flirted == 5) colour_write_line(granted_line("Flirt with Player"));
}

}  // namespace

std::int32_t width_difference(std::int32_t old_value, std::int32_t new_value, field_width width) {
  std::uint32_t difference = static_cast<std::uint32_t>(new_value) - static_cast<std::uint32_t>(old_value);
  switch (width) {
    case field_width::bits8: return new_value - old_value;  // widened 8-bit values cannot overflow
    case field_width::bits16: return static_cast<std::int16_t>(difference);
    case field_width::bits32: break;
  }
  return static_cast<std::int32_t>(difference);
}

std::string numeric_change_line(std::string_view label, std::int32_t old_value, std::int32_t new_value,
                                field_width width, number_form form) {
  return cut_text(std::string(label) + number_in(old_value, form) + " `0to `@" + number_in(new_value, form) +
                  " `0(`@" + number_in(width_difference(old_value, new_value, width), form) + "`0)");
}

std::string end_reason_text(const run_state& run) {
  switch (run.end_reason) {
    case 1: return "Staying in a room.";
    case 2: return "being arrested.";
    case 3: return run.status.dead != 0 ? "player's death." : "IGM closing.";
    default: return "normal Exit.";
  }
}

std::string program_title(const run_state& run) {
  const std::string& id = run.program_id;
  if (id == "DEEPWELL") return " `#The Deep Well";
  if (id == "REEDMERE") return " `!The Reedmere Inn";
  if (id == "TALLYMAN") return " `!Tallyman";
  if (id == "PORTALS") return " `%The Portals";
  if (id == "WOODSHED") return " `#The Woodshed";
  if (!id.empty()) return " $Unknown Program`%: `2" + id;
  return " `%Not Specified";
}

void write_summary(const run_state& run) {
  blank_line();
  blank_line();
  colour_write_line("`@  ZYN Testing Done.");
  colour_write("`@  ZYN Script ends on ");
  plain_write_line(end_reason_text(run));
  blank_line();
  if (run.script_name.empty()) {
    colour_write_line("`$  Summary for Script:");
  } else {
    colour_write_line(cut_text("`$  Summary for Script `0\"`!" + run.script_name + "`0\"`$:"));
  }
  if (!run.script_version.empty()) {
    colour_write_line(cut_text("`$  Script Version Number is `0\"`#" + run.script_version + "`0\"`$:"));
  }
  blank_line();
  colour_write("`%  Script is for: ");
  colour_write_line(program_title(run));
  colour_write("`0  Program version needed:  ");
  colour_write_line(run.program_version.empty() ? std::string("`%  Not Specified")
                                                    : cut_text("`@" + run.program_version));
  blank_line();
  colour_write_line("`%  Total Lines:  `$" + number_text(run.total_lines));
  colour_write_line("`%  Total code lines (not commented):  `@" + number_text(run.code_lines));
  colour_write_line("`%  Number of programs run:  `#" + number_text(run.programs_run));
  blank_line();
  write_change_lines(run);
  write_event_lines(run);
}

void run_summary(const run_state& run) {
  write_summary(run);
  more_pause();
  colour_write_line(" `%");
}
