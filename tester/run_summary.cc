// The run summary of zyntest.
#include "tester/run_summary.h"

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/strings.h"
#include "interpreter/attributes.h"
#include "interpreter/run_state.h"

namespace {

std::string number_in(std::int32_t value, number_form form) {
  return form == number_form::thousands ? thousands_text(value) : number_text(value);
}


// Derives the width from the top of the field's range: 255 gives 8 bits, 65535 gives 16 and 65536
// or more gives 32. The lowest value plays no part. The width decides how width_difference wraps.
field_width width_of(const run_state& run, field_id field) {
  const field_range range = range_of(run, field);
  if (range.highest <= 255) return field_width::bits8;
  if (range.highest <= 65535) return field_width::bits16;
  return field_width::bits32;
}

// An event line whose title stands between double quotes.
std::string granted_line(std::string_view title) {
  return "`0  Player was granted `!\"" + std::string(title) + "\" `0by script.";
}

// Adjacent literals join at compile time, which keeps the labels constant: Q("Seen Master?")
// becomes one label with the question in double quotes. The argument must be a string literal.
#define Q(question) "`!  \"" question "\" `0status changed from `#"

// The order here is the order of the printed lines and of the report's attributes. Each label ends
// in a colour code, so the old value follows it directly. A row is either numeric, with a field
// and summary_text::none, or a text row with field_id::none; summary_changes chooses its path by
// the last member.
constexpr summary_row rows[] = {
    {"`!  Cave Searches `0changed from `#", "Cave Searches", field_id::cave_searches, number_form::plain, summary_text::none},
    {"`!  Forest Searches `0changed from `#", "Forest Searches", field_id::forest_searches, number_form::plain, summary_text::none},
    {"`!  Hit Points `0changed from `#", "Hit Points", field_id::hit_points, number_form::thousands, summary_text::none},
    {"`!  Max Hit Points `0changed from `#", "Max Hit Points", field_id::hit_max, number_form::thousands, summary_text::none},
    {"`!  Forest Fights `0changed from `#", "Forest Fights", field_id::forest_fights, number_form::thousands, summary_text::none},
    {"`!  Human Fights `0changed from `#", "Human Fights", field_id::player_fights, number_form::thousands, summary_text::none},
    {"`!  Gems `0changed from `#", "Gems", field_id::gems, number_form::thousands, summary_text::none},
    {"`!  Experience Points `0changed from `#", "Experience Points", field_id::experience, number_form::thousands, summary_text::none},
    {"`!  Strength Points `0changed from `#", "Strength Points", field_id::strength, number_form::thousands, summary_text::none},
    {"`!  Defense Points `0changed from `#", "Defense Points", field_id::defence, number_form::thousands, summary_text::none},
    {"`!  Gold in Hand `0changed from `#", "Gold in Hand", field_id::gold, number_form::thousands, summary_text::none},
    {"`!  Bank Gold `0changed from `#", "Bank Gold", field_id::bank, number_form::thousands, summary_text::none},
    {"`!  Charm Points `0changed from `#", "Charm Points", field_id::charm, number_form::thousands, summary_text::none},
    {"`!  Player's Kills `0changed from `#", "Player's Kills", field_id::kills, number_form::thousands, summary_text::none},
    {"`!  Drunk Level `0changed from `#", "Drunk Level", field_id::drunk_level, number_form::plain, summary_text::none},
    {"`!  Visits `0changed from `#", "Visits", field_id::visits, number_form::plain, summary_text::none},
    {"`!  Player's Sex `0changed from `#", "Player's Sex", field_id::sex, number_form::plain, summary_text::none},
    {"`!  Player's Lays `0changed from `#", "Player's Lays", field_id::lays, number_form::thousands, summary_text::none},
    {"`!  Player's Kids `0changed from `#", "Player's Kids", field_id::kids, number_form::thousands, summary_text::none},
    {"`!  Player's Death Knight Skill Points `0changed from `#", "Player's Death Knight Skill Points",
     field_id::death_knight_points, number_form::plain, summary_text::none},
    {"`!  Player's Mystic Skill Points `0changed from `#", "Player's Mystic Skill Points", field_id::mystical_points,
     number_form::plain, summary_text::none},
    {"`!  Player's Thief Skill Points `0changed from `#", "Player's Thief Skill Points", field_id::thieving_points,
     number_form::plain, summary_text::none},
    {"`!  Player's Death Knight Skill Use Points `0changed from `#", "Player's Death Knight Skill Use Points",
     field_id::death_knight_uses, number_form::plain, summary_text::none},
    {"`!  Player's Mystic Skill Use Points `0changed from `#", "Player's Mystic Skill Use Points",
     field_id::mystical_uses, number_form::plain, summary_text::none},
    {"`!  Player's Thief Skill Use Points `0changed from `#", "Player's Thief Skill Use Points",
     field_id::thieving_uses, number_form::plain, summary_text::none},
    {"`!  Player's Weapon Name `0was changed from `#", "Player's Weapon Name", field_id::none, number_form::plain,
     summary_text::weapon_name},
    {"`!  Player's Armour Name `0was changed from `#", "Player's Armour Name", field_id::none, number_form::plain,
     summary_text::armour_name},
    {Q("Flirted with Violet/Seth Able?"), "Flirted with Violet/Seth Able?", field_id::seth_violet, number_form::plain,
     summary_text::none},
    {Q("Heard Bard Sing?"), "Heard Bard Sing?", field_id::bard_song, number_form::plain, summary_text::none},
    {"`!  Horse `0status changed from `#", "Horse", field_id::horse, number_form::plain, summary_text::none},
    {Q("Seen Master?"), "Seen Master?", field_id::seen_master, number_form::plain, summary_text::none},
    {Q("Seen Red Dragon?"), "Seen Red Dragon?", field_id::seen_dragon, number_form::plain, summary_text::none},
};

#undef Q

// Whether an event holds in the values of a run.
bool event_holds(const run_state& run, summary_event event) {
  const player_record& p = run.player;
  // The fairy is read from the run's status, the other events from the player. Fairy and high
  // spirits count when they are not 0, while the rest need an exact value: killed = 1 does not
  // count, killed = 5 does.
  switch (event) {
    case summary_event::fairy: return run.status.fairy != 0;
    case summary_event::high_spirits: return p.high_spirits != 0;
    case summary_event::horse: return p.horse == 1;
    case summary_event::killed: return p.killed == 5;
    case summary_event::weird_event: return p.weird_event == 5;
    case summary_event::flirted: return p.flirted == 5;
  }
  return false;
}

// granted_events goes through this list, so it sets the order of the event lines. A new event
// needs an entry here and a case in both event_holds and event_line.
constexpr summary_event events[] = {summary_event::fairy, summary_event::high_spirits, summary_event::horse,
                                    summary_event::killed, summary_event::weird_event, summary_event::flirted};

std::string event_line(summary_event event) {
  switch (event) {
    case summary_event::fairy: return "`0  Player received a `!Fairy `0from a script event.";
    case summary_event::high_spirits: return granted_line("High Spirits");
    case summary_event::horse: return "`0  Player was granted a `!Horse `0by a script event.";
    case summary_event::killed: return "`0  Player was `@Killed `0by a script event.";
    case summary_event::weird_event: return granted_line("Weird Event in Forest");
    case summary_event::flirted: return granted_line("Flirt with Player");
  }
  return "";
}

// Prints only the rows that changed, while the report takes the same list whole.
void write_change_lines(const run_state& run) {
  for (const summary_change& change : summary_changes(run)) {
    if (!change.changed) continue;
    const summary_row& row = *change.row;
    // Text rows have no difference to show, so their line ends after the new name.
    if (row.text != summary_text::none) {
      colour_write_line(cut_text(std::string(row.label) + change.old_text + " `0to `@" + change.new_text + "."));
    } else {
      colour_write_line(numeric_change_line(row.label, change.old_value, change.new_value, change.width, row.form));
    }
  }
}

void write_event_lines(const run_state& run) {
  for (summary_event event : granted_events(run)) colour_write_line(event_line(event));
}

}  // namespace

// A view of the static table: no row is copied, and it stays valid for the whole program.
std::span<const summary_row> summary_rows() { return rows; }

// Returns one entry per row, unchanged ones included, in the order of summary_rows. The snapshot
// is taken after --set has been applied to the player, so a preset value is not seen as a change
// made by the script.
std::vector<summary_change> summary_changes(const run_state& run) {
  const run_state then = state_at_snapshot(run);
  std::vector<summary_change> changes;
  for (const summary_row& row : rows) {
    summary_change change;
    change.row = &row;
    if (row.text != summary_text::none) {
      // Any text kind other than weapon_name is read as the armour name, so a further kind would
      // need its own branch.
      const bool weapon = row.text == summary_text::weapon_name;
      change.old_text = weapon ? then.player.weapon_name : then.player.armour_name;
      change.new_text = weapon ? run.player.weapon_name : run.player.armour_name;
      change.changed = change.old_text != change.new_text;
    } else {
      change.width = width_of(run, row.field);
      // A field without a value in one of the two states counts as 0 there, so gaining such a
      // field can show as a change from 0.
      change.old_value = field_value(then, row.field).value_or(0);
      change.new_value = field_value(run, row.field).value_or(0);
      change.difference = width_difference(change.old_value, change.new_value, change.width);
      // Compared directly and not through the difference, which may have wrapped.
      change.changed = change.old_value != change.new_value;
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

// Only the step from no to yes counts: an event that held at the snapshot and no longer does is
// not listed either.
std::vector<summary_event> granted_events(const run_state& run) {
  const run_state then = state_at_snapshot(run);
  std::vector<summary_event> granted;
  // An event that already held before the script ran (a player set up with
  // --set) is not the script's doing.
  for (summary_event event : events) {
    if (event_holds(run, event) && !event_holds(then, event)) granted.push_back(event);
  }
  return granted;
}

// Gives the signed difference as a value of the given width would hold it. With 16 bits, 0 to
// 40000 gives 40000 - 65536 = -25536, and 65535 to 0 gives 1.
std::int32_t width_difference(std::int32_t old_value, std::int32_t new_value, field_width width) {
  // Unsigned subtraction wraps by definition, where signed subtraction could overflow: from
  // -2147483648 to 1 it gives 2147483649, which reads as -2147483647 in 32 signed bits.
  std::uint32_t difference = static_cast<std::uint32_t>(new_value) - static_cast<std::uint32_t>(old_value);
  switch (width) {
    case field_width::bits8: return new_value - old_value;  // widened 8-bit values cannot overflow
    case field_width::bits16: return static_cast<std::int16_t>(difference);
    case field_width::bits32: break;
  }
  return static_cast<std::int32_t>(difference);
}

// For a Gems row that goes from 5 to 8 the line reads, without its colour codes, "Gems changed
// from 5 to 8 (3)". The number form applies to the difference as well as to both values.
std::string numeric_change_line(std::string_view label, std::int32_t old_value, std::int32_t new_value,
                                field_width width, number_form form) {
  return cut_text(std::string(label) + number_in(old_value, form) + " `0to `@" + number_in(new_value, form) +
                  " `0(`@" + number_in(width_difference(old_value, new_value, width), form) + "`0)");
}

// The words finish the sentence that write_summary begins with "ZYN Script ends on", and they also
// stand in the report. A number other than 1 to 3 counts as a normal exit.
std::string end_reason_text(const run_state& run) {
  switch (run.end_reason) {
    case 1: return "Staying in a room.";
    case 2: return "being arrested.";
    // Reason 3 covers two endings, told apart by whether the player is dead.
    case 3: return run.status.dead != 0 ? "player's death." : "IGM closing.";
    default: return "normal Exit.";
  }
}

// The id is compared exactly, case included. An unlisted id is shown as it stands behind "Unknown
// Program", and an empty one becomes "Not Specified".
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
  // The reason texts hold no colour codes, so plain output is enough.
  plain_write_line(end_reason_text(run));
  blank_line();
  if (run.script_name.empty()) {
    colour_write_line("`$  Summary for Script:");
  } else {
    // The length of the name depends on the script, so the finished line goes through cut_text.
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
  // Changes come first, then events; a run that changed nothing and was granted nothing prints
  // neither, and its summary ends with the blank line above.
  write_change_lines(run);
  write_event_lines(run);
}

void run_summary(const run_state& run) {
  write_summary(run);
  // The pause follows the last summary line, so the reader can finish before the closing line is
  // written.
  more_pause();
  colour_write_line(" `%");
}
