// The web pages of an exploration.
#include "tester/explore_site.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "console/colour_codes.h"
#include "console/files.h"
#include "console/html_page.h"
#include "console/owned_fd.h"
#include "console/program_end.h"
#include "interpreter/run_watch.h"
#include "tester/explore_screens.h"

namespace {

// The first line of the marker file; the names of the pages follow, one a line.
constexpr std::string_view marker_head = "zyntest --explore --html: the pages of this report\n";

// At most this many screens are linked from a line of a script page.
constexpr std::size_t most_line_links = 24;
// At most this many groups of screens for other players are shown on a screen's page.
constexpr std::size_t most_variant_groups = 4;

// A name of one of our pages: index.html, screens.html, script-N.html, screen-N.html.
bool our_page_name(std::string_view name) {
  // Both writers of page names and the reader of the marker depend on this test: a name it refuses
  // is dropped from the marker's list, so the clean-up after a report can't delete it.
  if (name == "index.html" || name == "screens.html") return true;
  for (std::string_view head : {std::string_view("script-"), std::string_view("screen-")}) {
    // The size test asks for at least one character between the head and ".html", and keeps the
    // length in the next line from wrapping below zero. "script-.html" has 12 characters, 7 + 5,
    // and is passed over; "script-12.html" has 14 and leaves "12" as its number.
    if (name.substr(0, head.size()) != head || name.size() <= head.size() + 5) continue;
    const std::string_view number = name.substr(head.size(), name.size() - head.size() - 5);
    // A leading zero is refused because std::to_string never writes one for a page number:
    // "screen-7.html" is ours, "screen-07.html" is not.
    if (name.substr(name.size() - 5) == ".html" &&
        number.find_first_not_of("0123456789") == std::string_view::npos && number[0] != '0') {
      return true;
    }
  }
  return false;
}

std::string name_text(std::string_view name) { return html_text_of_name(name); }
std::string script_text(std::string_view bytes) { return html_text_of_bytes(bytes); }
std::string number_text(std::uint64_t n) { return grouped(static_cast<std::int64_t>(n)); }

// The pages' own rules, after the screens' style sheet: prose in the
// screen's grey, links and headings in the palette's light colours.
std::string site_style() {
  const std::string mono = "\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace";
  // The class names in these rules (hit, missed, gap, condition, taken, untaken, shots, lines) are
  // the ones the functions below write into their markup, so a rename has to be made in both
  // places.
  return "body{color:" + html_colour(7) + ";font:15px/1.45 \"DejaVu Sans\",Arial,sans-serif}\n"
         "a{color:" + html_colour(11) + "}\n"
         "h1,h2{color:" + html_colour(15) + ";font-weight:normal;margin:0.7em 0 0.3em}\n"
         "h1{font-size:1.4em}\nh2{font-size:1.15em}\n"
         "code,.command,table.source td{font-family:" + mono + "}\n"
         ".command{white-space:pre-wrap;color:" + html_colour(14) + ";font-size:14px}\n"
         "pre.listing{width:auto;margin:0 0 0.7em 1.5em;font-size:14px}\n"
         "table{border-collapse:collapse}\n"
         "th{text-align:left;font-weight:normal;color:" + html_colour(15) + ";padding:0 12px 0 0}\n"
         "td{padding:0 12px 0 0;vertical-align:top}\n"
         "table.source td{padding:0 10px 0 0;font-size:16px;line-height:18px}\n"
         "td.text{white-space:pre}\n"
         "td.n,td.runs{text-align:right;color:" + html_colour(8) + "}\n"
         "td.count{text-align:right}\n"
         "tr.hit td.runs{color:" + html_colour(10) + "}\n"
         "tr.missed td.n,tr.missed td.runs{background:" + html_colour(4) + ";color:" + html_colour(15) + "}\n"
         "tr.gap td,.untaken{color:" + html_colour(12) + "}\n"
         ".taken{color:" + html_colour(10) + "}\n"
         "tr.condition td{font-family:inherit;font-size:14px}\n"
         ".lines{margin:0.2em 0 0.7em 1.5em}\n"
         ".shots{display:flex;flex-wrap:wrap;gap:24px}\n"
         "figure{margin:0}\nfigcaption{margin-top:4px}\n"
         "pre.screen{border:1px solid " + html_colour(8) + ";padding:4px}\n"
         ".shots pre.screen{font-size:12px;line-height:14px}\n";
}

// A page being written into the folder.
struct page_out {
  // The page writes through this descriptor, so it must stay open until html_page_end has run;
  // close_page keeps that order.
  owned_fd fd;
  html_page page;
  std::string path;
};

// A screen as its pages name it: its number, its cells, its tally.
struct site_screen {
  std::size_t number = 0;
  std::uint64_t hash = 0;
  // Both pointers lead into the entries that kept_screens hands out from the tally's album, not to
  // copies. The album must stay unchanged for as long as the pages are being written.
  const screen_cells* cells = nullptr;
  const screen_tally* tally = nullptr;
};

// What the pages of a report share.
struct site {
  std::string dir;
  int dir_fd = -1;
  // The facts, the tally and the scripts are references: the caller's objects must outlive the
  // site.
  const explore_facts& facts;
  const explore_tally& tally;
  const std::vector<script_lines>& scripts;
  std::map<std::string, std::size_t> script_pages;             // by path: the number of its page
  std::vector<site_screen> screens;                              // in the order of their pages
  std::map<std::uint64_t, std::size_t> screen_numbers;           // by hash
  std::map<place_key, std::vector<std::size_t>> screens_of_line;  // the screens a line wrote
  // A group is a list of pairs, each a screen number and the words for the players who saw that
  // screen. Every screen of a group has the group under its own number, so each of their pages can
  // show the whole set side by side.
  std::map<std::size_t, std::vector<std::vector<std::pair<std::size_t, std::string>>>> variants;  // by screen: groups
  std::uint64_t seen = 0;          // distinct screens seen (at most most_counted_screens + 1)
  std::vector<std::string> written;
};

// The argument is finished markup. Names and script bytes must have gone through name_text or
// script_text before they are joined into it, or a "<" in a script would be taken for a tag.
void put(page_out& out, std::string_view markup) { html_page_markup(out.page, markup); }

// Creates (or empties) a file of the folder for writing; a link in its place is not followed.
int create_in(int dir_fd, const char* name) {
  // The name is looked up relative to the opened folder, so the files land in that folder even if
  // its path comes to mean another one meanwhile. The mode 0666 is narrowed by the process's
  // umask.
  return ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
}

void open_page(site& s, page_out& out, const std::string& name, const std::string& title) {
  out.path = s.dir + "/" + name;
  const int fd = create_in(s.dir_fd, name.c_str());
  if (fd < 0) end_with_runtime_error(errno, "cannot write", out.path);
  out.fd.own(fd);
  // The name is noted only once the file exists. This list becomes the final marker, and it
  // decides which pages of an earlier report are left over.
  s.written.push_back(name);
  html_page_begin(out.page, fd, out.path, title, site_style());
}

void close_page(page_out& out) {
  html_page_end(out.page);
  // The page's end is written first, while the descriptor is still open. It is then released from
  // its owner so that it is closed only once, and the result of close is checked because some file
  // systems report a failed write only there.
  if (::close(out.fd.release()) != 0) end_with_runtime_error(errno, "cannot write", out.path);
}

std::string script_page(std::size_t number) { return "script-" + std::to_string(number) + ".html"; }
std::string screen_page(std::size_t number) { return "screen-" + std::to_string(number) + ".html"; }

// "FILE:LINE" linked to the line on its script's page (the start of the file for line 0).
std::string place_link(const site& s, const std::string& file, std::uint32_t line) {
  const std::string text = line == 0 ? "the start of " + name_text(file) : name_text(file) + ":" + std::to_string(line);
  // A file that has no script page, because it is not among the report's scripts, is named as
  // plain text instead of a link that leads nowhere.
  const auto page = s.script_pages.find(file);
  if (page == s.script_pages.end()) return text;
  return "<a href=\"" + script_page(page->second) + (line == 0 ? "" : "#L" + std::to_string(line)) + "\">" + text +
         "</a>";
}

// The command that repeats the run, as code to copy.
std::string command_code(const site& s, const run_ref& run) {
  return "<code class=\"command\">" + name_text(replay_command(s.facts, run)) + "</code>";
}

// The command on a line of its own under what it repeats.
std::string command_block(const site& s, const run_ref& run) {
  return "<p class=\"lines\">" + command_code(s, run) + "</p>\n";
}

std::string screen_link(std::size_t number) {
  return "<a href=\"" + screen_page(number) + "\">" + std::to_string(number) + "</a>";
}

// A link for the navigation, after the ones before it.
std::string nav_link(const std::string& page, const std::string& text) {
  return " · <a href=\"" + page + "\">" + text + "</a>";
}

// The navigation at the top of every page, with the links of the page's own after the others.
std::string navigation(const site& s, const std::string& own = "") {
  std::string nav = "<p><a href=\"index.html\">Summary</a>";
  // The lookup with at() throws for a path without a number, so number_screens must have filled
  // script_pages before any page is written.
  for (const script_lines& script : s.scripts) nav += nav_link(script_page(s.script_pages.at(script.path)), name_text(script.path));
  return nav + nav_link("screens.html", "Screens") + own + "</p>\n";
}

// How a kind of player is named where the screens of a wait differ: by the
// parts of the kind (sex, class) that differ among the kinds seen there.
std::string player_words(std::uint8_t kind, bool by_sex, bool by_class) {
  // With both flags a female mystic is "a female mystic"; with by_sex alone she is "a female
  // player"; with by_class alone, "a mystic".
  std::string words;
  if (by_sex) words = (kind & shown_female) != 0 ? "female" : "male";
  if (by_class) {
    // The class bits are tested in this order and the last name is the fallback: a kind with
    // neither of the first two bits is called a thief.
    const char* name = (kind & shown_class1) != 0 ? "death knight" : (kind & shown_class2) != 0 ? "mystic" : "thief";
    words += (words.empty() ? "" : " ") + std::string(name);
  }
  if (!by_class) words += " player";
  return "a " + words;
}

// The players a screen was shown to: "male, female; death knight".
std::string players_shown(std::uint8_t players) {
  static constexpr std::pair<std::uint8_t, const char*> sexes[] = {{shown_male, "male"}, {shown_female, "female"}};
  static constexpr std::pair<std::uint8_t, const char*> classes[] = {
      {shown_class1, "death knight"}, {shown_class2, "mystic"}, {shown_class3, "thief"}};
  // One lambda serves both tables, since its parameter is generic. The words come out in the order
  // of the table, whatever the order in which the players were seen.
  const auto words = [players](const auto& kinds) {
    std::string text;
    for (const auto& [bit, word] : kinds) {
      if ((players & bit) != 0) text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
  };
  const std::string sex = words(sexes);
  const std::string kind = words(classes);
  // The semicolon stands only between two parts that both have words; with one part empty the
  // other is returned alone.
  return sex + (sex.empty() || kind.empty() ? "" : "; ") + kind;
}

// The screens in the order of their pages (by the run that showed them and
// their place among its screens), what each line wrote, and the groups of
// screens that runs differing only in the player saw at the same wait.
void number_screens(site& s, screen_album& album) {
  // Script pages are numbered from 1 in the order of the scripts. The emplace keeps the first
  // number if a path comes twice.
  for (std::size_t k = 0; k < s.scripts.size(); ++k) s.script_pages.emplace(s.scripts[k].path, k + 1);
  const auto kept = kept_screens(album);
  for (const auto& entry : kept) s.screens.push_back({0, entry->first.first, &entry->first.second, &entry->second});
  // Asking preferred both ways finds the screens whose example runs rank equal, as those of one
  // run do. These are then ordered by their place in the run, so "previous" and "next" walk
  // through a run in the order it was played.
  std::sort(s.screens.begin(), s.screens.end(), [](const site_screen& a, const site_screen& b) {
    if (preferred(a.tally->example, b.tally->example)) return true;
    if (preferred(b.tally->example, a.tally->example)) return false;
    return a.tally->example_index < b.tally->example_index;
  });
  for (std::size_t k = 0; k < s.screens.size(); ++k) {
    site_screen& screen = s.screens[k];
    // Numbers are given only after the sort and without gaps, so screen n is always s.screens[n -
    // 1]. write_screen_page relies on this for its neighbours and for the screens of a group.
    screen.number = k + 1;
    s.screen_numbers[screen.hash] = screen.number;
    for (const script_place& place : screen.tally->lines) {
      // The screens are visited in rising number, so each line's list is in rising order too, and
      // the links kept on a script page are the lowest numbers.
      s.screens_of_line[{place.file, place.line}].push_back(screen.number);
    }
  }
  // This count takes in screens that were seen but not kept; the summary works out from it how
  // many were left out.
  s.seen = album.seen.size();

  std::set<std::vector<std::size_t>> groups_seen;
  for (const auto& [wait, players] : album.variants) {
    // The map sorts by screen number, so the same set of screens gives the same `numbers` in
    // whatever order the players come. The test for repeated groups needs that.
    std::map<std::size_t, std::vector<std::uint8_t>> members;  // screen number: the kinds that saw it
    std::uint8_t sexes = 0;
    std::uint8_t classes = 0;
    for (const auto& [kind, hash] : players) {
      const auto number = s.screen_numbers.find(hash);
      // A screen that was not kept has no number and no page, so it can't be part of a group.
      if (number == s.screen_numbers.end()) continue;
      members[number->second].push_back(kind);
      sexes |= static_cast<std::uint8_t>(kind & (shown_male | shown_female));
      classes |= static_cast<std::uint8_t>(kind & (shown_class1 | shown_class2 | shown_class3));
    }
    std::vector<std::size_t> numbers;
    for (const auto& [number, kinds] : members) numbers.push_back(number);
    // One screen alone means that all the kinds saw the same, so there is nothing to compare. A
    // set already met at an earlier wait is dropped as well, and the labels of that first wait
    // stand. The size is tested first, so sets of one never enter groups_seen.
    if (numbers.size() < 2 || !groups_seen.insert(numbers).second) continue;
    const bool by_sex = sexes == (shown_male | shown_female);
    // Subtracting 1 and masking clears the lowest set bit, so something is left only when two or
    // more classes were seen: 0110 & 0101 is 0100, but 0100 & 0011 is 0.
    const bool by_class = (classes & (classes - 1)) != 0;
    std::vector<std::pair<std::size_t, std::string>> group;
    for (const auto& [number, kinds] : members) {
      std::string label;
      // Kinds that saw the same screen share one label, such as "a male player or a female
      // player".
      for (std::uint8_t kind : kinds) label += (label.empty() ? "" : " or ") + player_words(kind, by_sex, by_class);
      group.emplace_back(number, label);
    }
    for (std::size_t number : numbers) {
      auto& groups = s.variants[number];
      // The limit counts per screen, not per group: a group can be shown on the page of one of its
      // screens and be left off the page of another that already has its four.
      if (groups.size() < most_variant_groups) groups.push_back(group);
    }
  }
}

// Writes a screen's cells as a screen of the page.
void write_screen(page_out& out, const screen_cells& cells) {
  // The line break after the tag adds no empty row, since HTML drops a newline that directly
  // follows <pre>.
  put(out, "<pre class=\"screen\">\n");
  html_colour_begin(out.page);
  std::string run;
  for (const std::vector<screen_cell>& row : screen_rows_of(cells)) {
    for (const screen_cell& cell : row) {
      // A blank shows no colour: it stays in the run of the cells before it.
      if (cell.glyph != ' ' && (cell.foreground != out.page.foreground || cell.blink != out.page.blink)) {
        // The collected text must go out before the colour changes, since it belongs to the colour
        // set until now. A red "A", a grey blank and a red "B" thus make one run "A B" with a
        // single colour change.
        html_page_text(out.page, run);
        run.clear();
        html_page_set_colour(out.page, cell.foreground, cell.blink);
      }
      run.push_back(static_cast<char>(cell.glyph));
    }
    // The rest of the row is written before the line ends, and the run is emptied so that it
    // doesn't appear again in the next row.
    html_page_text(out.page, run);
    run.clear();
    html_page_end_line(out.page);
  }
  html_colour_end(out.page);
  put(out, "</pre>\n");
}

// The text a screen ends with above its prompt, for the list of screens: the
// last row with text but one (the prompt's), or the only one.
std::string screen_preview(const screen_cells& cells) {
  std::vector<std::string> texts;
  for (const std::vector<screen_cell>& row : screen_rows_of(cells)) {
    std::string text;
    for (const screen_cell& cell : row) text.push_back(static_cast<char>(cell.glyph));
    const std::size_t first = text.find_first_not_of(' ');
    // Rows of blanks alone are skipped, and the others lose their indent.
    if (first != std::string::npos) texts.push_back(text.substr(first));
  }
  if (texts.empty()) return "(an empty screen)";
  // With the rows "Hello", "You die" and "Press a key" the size is 3 and index 1 gives "You die".
  // With a single row, index 0 gives that row.
  return script_text(texts[texts.size() >= 2 ? texts.size() - 2 : 0]);
}

// Where a screen's run waited: "at FILE:LINE (its text)", or at the pause that ends the run.
std::string wait_text(const site& s, const screen_tally& screen) {
  if (screen.wait.line == 0) return "at the pause that ends the run";
  std::string text = "at " + place_link(s, screen.wait.file, screen.wait.line);
  if (const std::string* line = line_text(s.scripts, screen.wait.file, screen.wait.line)) {
    text += " <code>" + script_text(*line) + "</code>";
  }
  return text;
}

// --- index.html -----------------------------------------------------------

void write_summary(site& s, page_out& out, const summary_figures& f) {
  const explore_facts& facts = s.facts;
  const std::string seeds = facts.first_seed == facts.last_seed
                                ? "seed " + std::to_string(facts.first_seed)
                                : "seeds " + std::to_string(facts.first_seed) + "-" + std::to_string(facts.last_seed);
  put(out, "<h1>Exploration of " + name_text(facts.script) + "</h1>\n" + navigation(s));
  put(out, "<table>\n<tr><th>Runs played</th><td>" + number_text(s.tally.runs) + ", " + seeds + "</td></tr>\n");
  put(out, "<tr><th>Lines reached</th><td>" + number_text(f.lines_reached) + " of " + number_text(f.lines) + "</td></tr>\n");
  put(out, "<tr><th>Condition outcomes</th><td>" + number_text(f.outcomes_taken) + " of " + number_text(f.outcomes) +
               "</td></tr>\n");
  put(out, "<tr><th>Problems found</th><td>" +
               (s.tally.problems.empty() ? std::string("none") : number_text(s.tally.problems.size())) + "</td></tr>\n");
  std::string screens = "<a href=\"screens.html\">" + count_text(s.screens.size(), "screen", "screens") + "</a>";
  // The count of seen screens stops at one above most_counted_screens, so that value means "at
  // least this many". The text then says "more than" and subtracts the kept screens from the limit
  // itself; below the limit the difference is exact. The shift by 20 turns bytes into megabytes.
  if (s.seen > s.screens.size()) {
    const bool uncounted = s.seen > most_counted_screens;
    screens += "; " + std::string(uncounted ? "more than " : "") +
               number_text((uncounted ? most_counted_screens : s.seen) - s.screens.size()) +
               " more left out (the pages hold at most " + number_text(most_screens) + " screens and " +
               number_text(most_screen_bytes >> 20) + " MB of them)";
  }
  put(out, "<tr><th>Screens</th><td>" + screens + "</td></tr>\n</table>\n<ul>\n");
  for (const std::string& line : verdict_lines(facts, f)) {
    // A verdict line that starts with two blanks is a detail of the line above it. HTML would
    // swallow the blanks, so they are cut off and non-breaking ones are written instead.
    const bool sub = line.rfind("  ", 0) == 0;
    put(out, std::string(sub ? "<li>&nbsp;&nbsp;" : "<li>") + name_text(sub ? line.substr(2) : line) + "</li>\n");
  }
  put(out, "</ul>\n<h2>Scripts</h2>\n<ul>\n");
  for (const script_lines& script : s.scripts) {
    // Entry 0 of `texts` stands for no line, so that line numbers can be used as indexes; the
    // number of lines is therefore the size minus one.
    put(out, "<li><a href=\"" + script_page(s.script_pages.at(script.path)) + "\">" + name_text(script.path) +
                 "</a>: " + number_text(lines_reached(script)) + " of " + count_text(script.texts.size() - 1, "line", "lines") +
                 " reached</li>\n");
  }
  put(out, "</ul>\n");
}

void write_problems(site& s, page_out& out) {
  put(out, "<h2>Problems</h2>\n");
  if (s.tally.problems.empty()) put(out, "<p>No problem found.</p>\n");
  // The key holds the file, the line and the words of the problem. The map's order by key puts the
  // problems in order of file and then line.
  for (const auto& [key, problem] : s.tally.problems) {
    put(out, "<p>" + place_link(s, std::get<0>(key), std::get<1>(key)) + ": " + script_text(std::get<2>(key)) + " (" +
                 runs_text(problem.runs) + ")");
    if (!problem.detail.empty()) put(out, "<br>\n" + script_text(problem.detail));
    put(out, "</p>\n");
    if (!problem.lines.empty()) {
      put(out, "<p class=\"lines\">" + std::string(problem_lines_heading(std::get<2>(key))) + ":");
      for (const script_place& place : problem.lines) {
        const std::string* text = line_text(s.scripts, place.file, place.line);
        put(out, "<br>\n" + place_link(s, place.file, place.line) +
                     (text != nullptr ? " <code>" + script_text(*text) + "</code>" : ""));
      }
      put(out, "</p>\n");
    }
    put(out, command_block(s, problem.example));
  }
}

void write_not_reached(site& s, page_out& out) {
  std::string section;
  for (const script_lines& script : s.scripts) {
    for (std::size_t line = 1; line < script.texts.size();) {
      if (script.runs[line] > 0) {
        ++line;
        continue;
      }
      const std::size_t last = last_unreached(script, line);
      section += "<p>" + place_link(s, script.path, static_cast<std::uint32_t>(line)) +
                 (last == line ? "" : " to line " + std::to_string(last)) + "</p>\n<pre class=\"listing\">";
      for (std::size_t k = line; k <= last; ++k) section += script_text(script.texts[k]) + "\n";
      section += "</pre>\n";
      line = last + 1;
    }
  }
  for (const auto& [key, condition] : s.tally.conditions) {
    // The outcome is the index into taken, why and tried alike. The sections here and on the
    // script pages go through 1 before 0, so the two outcomes of a condition stand in the same
    // order everywhere.
    for (std::size_t outcome : {std::size_t{1}, std::size_t{0}}) {
      if (condition.taken[outcome] > 0) continue;
      section += "<p>" + place_link(s, std::get<0>(key), std::get<1>(key)) + ": <code>" +
                 script_text(condition_words(condition)) + "</code>: " + outcome_missed_text(outcome) + ": " +
                 script_text(condition.why[outcome]);
      if (!condition.tried[outcome].empty()) section += "<br>\ntried " + script_text(tried_text(condition.tried[outcome]));
      section += "</p>\n";
    }
  }
  // The section is collected first so that its heading appears only when there is something below
  // it.
  if (!section.empty()) put(out, "<h2>Not reached</h2>\n" + section);
}

void write_settings(site& s, page_out& out) {
  std::string section;
  for (const auto& [key, condition] : s.tally.conditions) {
    for (std::size_t outcome : {std::size_t{1}, std::size_t{0}}) {
      const run_ref& run = condition.example[outcome].run;
      // The example run means something only for an outcome that was taken. Empty settings mean
      // that a run without --set already gave the outcome, so it needs no entry here.
      if (condition.taken[outcome] == 0 || run.settings.empty()) continue;
      section += "<p>" + place_link(s, std::get<0>(key), std::get<1>(key)) + ": <code>" +
                 script_text(condition_words(condition)) + "</code>: " + outcome_taken_text(outcome) + " with --set " +
                 script_text(run.settings) + "</p>\n" + command_block(s, run);
    }
  }
  if (!section.empty()) put(out, "<h2>Reached with player settings</h2>\n" + section);
}

void write_endings_and_changes(site& s, page_out& out) {
  put(out, "<h2>Endings</h2>\n<table>\n");
  for (const auto& [key, ending] : s.tally.endings) {
    put(out, "<tr><td class=\"count\">" + number_text(ending.runs) + "</td><td>" + script_text(ending_text(key, s.facts)) +
                 "</td></tr>\n");
  }
  put(out, "</table>\n<h2>Changes (final change of each attribute over all runs)</h2>\n");
  // Set by a changed attribute as well as by a changed flag, so the closing sentence appears only
  // when both loops wrote nothing.
  bool any = false;
  for (const auto& [row, span] : s.tally.changes) {
    if (!span.changed) continue;
    any = true;
    put(out, "<p>" + script_text(change_row_name(s.tally, row)) + ": from " + signed_text(span.lowest) + " to " +
                 signed_text(span.highest) +
                 (span.out_of_range ? " (some runs leave the field's range: see Problems)" : "") +
                 "</p>\n<p class=\"lines\">smallest: " + command_code(s, span.lowest_run) + "<br>\nlargest: " +
                 command_code(s, span.highest_run) + "</p>\n");
  }
  for (const auto& [word, flag] : s.tally.flag_changes) {
    for (std::size_t now : {std::size_t{1}, std::size_t{0}}) {
      if (flag.runs[now] == 0) continue;
      any = true;
      put(out, "<p>" + script_text(word) + ": from " + flag_change_text(now) + " (" + runs_text(flag.runs[now]) + ")</p>\n" +
                   command_block(s, flag.example[now]));
    }
  }
  if (!any) put(out, "<p>No run changed an attribute.</p>\n");
}

void write_index(site& s) {
  page_out out;
  open_page(s, out, "index.html", "Exploration of " + s.facts.script);
  write_summary(s, out, report_figures(s.tally, s.scripts));
  write_problems(s, out);
  write_not_reached(s, out);
  write_settings(s, out);
  write_endings_and_changes(s, out);
  close_page(out);
}

// --- script pages ------------------------------------------------------------

// The source text of a line: its text in the colours its codes set (from the
// screen's own colour), each code shown in the colour it sets.
void write_source_text(page_out& out, const std::string& text) {
  // The codes are shown as text and not carried out unseen. A code's colour is set before the code
  // is written, so it appears in the colour it gives to the text after it.
  html_colour_begin(out.page);
  walk_coded_source(
      text, blinking_codes, [&out](std::string_view run) { html_page_text(out.page, run); },
      [&out](std::string_view code, int value) {
        // The low four bits are the palette colour and values from 16 up blink: 20 is colour 4,
        // blinking. A negative value sets no colour, so that code is shown in the colour already
        // in force.
        if (value >= 0) html_page_set_colour(out.page, value & 15, value >= 16);
        html_page_text(out.page, code);
      });
  html_colour_end(out.page);
}

void write_condition_row(site& s, page_out& out, const condition_tally& condition) {
  // The two empty cells stand under the line number and the runs, and the last cell spans the text
  // and the screens, so the row fits the four columns of the table.
  std::string row = "<tr class=\"condition\"><td></td><td></td><td colspan=\"2\"><code>" +
                    script_text(condition_words(condition)) + "</code>: reached in " + runs_text(condition.runs);
  for (std::size_t outcome : {std::size_t{1}, std::size_t{0}}) {
    if (condition.taken[outcome] > 0) {
      row += "<br>\n<span class=\"taken\">" + std::string(outcome_taken_text(outcome)) + " in " +
             runs_text(condition.taken[outcome]) + "</span>: " + command_code(s, condition.example[outcome].run);
    } else {
      row += "<br>\n<span class=\"untaken\">" + std::string(outcome_missed_text(outcome)) + ": " +
             script_text(condition.why[outcome]) +
             (condition.tried[outcome].empty() ? "" : " (tried " + script_text(tried_text(condition.tried[outcome])) + ")") +
             "</span>";
    }
  }
  put(out, row + "</td></tr>\n");
}

void write_script_page(site& s, const script_lines& script) {
  page_out out;
  open_page(s, out, script_page(s.script_pages.at(script.path)), script.path);
  out.page.wrap = false;
  put(out, "<h1>" + name_text(script.path) + "</h1>\n" + navigation(s) + "<p>" +
               number_text(lines_reached(script)) + " of " +
               count_text(script.texts.size() - 1, "line", "lines") +
               " reached; under a condition, the runs of its outcomes</p>\n");
  put(out, "<table class=\"source\">\n<tr><th>line</th><th>runs</th><th>text</th><th>screens</th></tr>\n");
  // The conditions are sorted by file, then line, so this finds the first one of the script. From
  // there the iterator moves along with the lines in a single pass instead of a search for each
  // line.
  auto condition = s.tally.conditions.lower_bound({script.path, 0, 0});
  for (std::size_t line = 1; line < script.texts.size(); ++line) {
    const bool hit = script.runs[line] > 0;
    if (!hit && (line == 1 || script.runs[line - 1] > 0)) {
      const std::size_t last = last_unreached(script, line);
      const std::string lines = last == line ? "line " + std::to_string(line)
                                             : "lines " + std::to_string(line) + "-" + std::to_string(last);
      put(out, "<tr class=\"gap\"><td></td><td></td><td colspan=\"2\">" + lines + ": not reached</td></tr>\n");
    }
    put(out, "<tr id=\"L" + std::to_string(line) + "\" class=\"" + (hit ? "hit" : "missed") + "\"><td class=\"n\">" +
                 std::to_string(line) + "</td><td class=\"runs\">" + (hit ? number_text(script.runs[line]) : "-") +
                 "</td><td class=\"text\">");
    write_source_text(out, script.texts[line]);
    put(out, "</td><td>");
    const auto shots = s.screens_of_line.find({script.path, static_cast<std::uint32_t>(line)});
    if (shots != s.screens_of_line.end()) {
      const std::vector<std::size_t>& numbers = shots->second;
      std::string links;
      // Of 30 screens the first 24 get links, and the text after them says "and 6 more".
      for (std::size_t k = 0; k < numbers.size() && k < most_line_links; ++k) {
        links += (k == 0 ? "" : " ") + screen_link(numbers[k]);
      }
      if (numbers.size() > most_line_links) links += " and " + number_text(numbers.size() - most_line_links) + " more";
      put(out, links);
    }
    put(out, "</td></tr>\n");
    // A line can hold several conditions, so this takes every one up to the current line and
    // leaves the iterator at the first one of a later line. The test of the path stops it at the
    // conditions of the next script.
    for (; condition != s.tally.conditions.end() && std::get<0>(condition->first) == script.path &&
           std::get<1>(condition->first) <= line;
         ++condition) {
      write_condition_row(s, out, condition->second);
    }
  }
  put(out, "</table>\n");
  close_page(out);
}

// --- screen pages -------------------------------------------------------------

void write_screen_page(site& s, const site_screen& screen) {
  const screen_tally& t = *screen.tally;
  page_out out;
  open_page(s, out, screen_page(screen.number), "Screen " + std::to_string(screen.number) + " of " + s.facts.script);
  std::string own;
  // The first screen has no "previous" link and the last no "next"; between them each number from
  // 1 to the count has a page.
  if (screen.number > 1) own += nav_link(screen_page(screen.number - 1), "previous");
  if (screen.number < s.screens.size()) own += nav_link(screen_page(screen.number + 1), "next");
  put(out, "<h1>Screen " + std::to_string(screen.number) + " of " + number_text(s.screens.size()) + "</h1>\n" +
               navigation(s, own));
  put(out, "<p>Shown " + wait_text(s, t) + ", in " + runs_text(t.runs) + " (players: " + players_shown(t.players) +
               ").</p>\n");
  const auto groups = s.variants.find(screen.number);
  if (groups == s.variants.end()) {
    write_screen(out, *screen.cells);
  } else {
    // A screen is a member of each of its own groups, so it is drawn there among the others and
    // needs no figure of its own.
    for (const auto& group : groups->second) {
      put(out, "<div class=\"shots\">\n");
      for (const auto& [number, label] : group) {
        put(out, "<figure>\n");
        write_screen(out, *s.screens[number - 1].cells);
        put(out, "<figcaption>" + (number == screen.number ? "this screen" : "screen " + screen_link(number)) + ": " +
                     name_text(label) + "</figcaption>\n</figure>\n");
      }
      put(out, "</div>\n");
    }
  }
  // The index counts waits from 0, while the page counts them from 1 for the reader.
  put(out, "<p>A run that shows it (at its wait number " + std::to_string(t.example_index + 1) + " for a key): " +
               command_code(s, t.example) + "</p>\n");
  if (!t.lines.empty()) {
    put(out, "<p>Written by</p>\n<p class=\"lines\">");
    for (std::size_t k = 0; k < t.lines.size(); ++k) {
      const script_place& place = t.lines[k];
      const std::string* text = line_text(s.scripts, place.file, place.line);
      put(out, std::string(k == 0 ? "" : "<br>\n") + place_link(s, place.file, place.line) +
                   (text != nullptr ? " <code>" + script_text(*text) + "</code>" : ""));
    }
    put(out, "</p>\n");
  }
  close_page(out);
}

void write_screen_list(site& s) {
  page_out out;
  open_page(s, out, "screens.html", "Screens of " + s.facts.script);
  put(out, "<h1>Screens of " + name_text(s.facts.script) + "</h1>\n" + navigation(s));
  put(out, "<p>Every screen the runs showed at a wait for a key, once, as a terminal of 80 by 25 showed it.</p>\n");
  if (s.screens.empty()) put(out, "<p>No run waited for a key.</p>\n");
  // The table is opened here and closed after the loop under the same test, so an empty report
  // gets the sentence alone and no table without rows.
  if (!s.screens.empty()) {
    put(out, "<table>\n<tr><th>screen</th><th>runs</th><th>shown at</th><th>the text above its prompt</th></tr>\n");
  }
  for (const site_screen& screen : s.screens) {
    const script_place& wait = screen.tally->wait;
    put(out, "<tr><td>" + screen_link(screen.number) + "</td><td class=\"count\">" + number_text(screen.tally->runs) +
                 "</td><td>" + (wait.line == 0 ? "the end" : place_link(s, wait.file, wait.line)) + "</td><td><code>" +
                 screen_preview(*screen.cells) + "</code></td></tr>\n");
  }
  if (!s.screens.empty()) put(out, "</table>\n");
  close_page(out);
}

// --- the folder ----------------------------------------------------------------

// A marker is at most this long (it names a few thousand pages).
constexpr std::size_t most_marker_bytes = 1u << 20;

// The pages the folder's marker names (names of our pages alone); `marked`
// tells whether the folder holds a marker at all.
std::vector<std::string> marked_pages(int dir_fd, bool& marked) {
  std::vector<std::string> pages;
  marked = false;
  // A missing marker, a link in its place, something that is not a regular file, a file over the
  // size limit or one with another first line all end with `marked` false, and the folder then
  // counts as one without a report.
  const int fd = ::openat(dir_fd, site_marker, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return pages;
  owned_fd held;
  held.own(fd);
  struct stat info {};
  // The check is made on the opened descriptor, so it is about the very file that is read next.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return pages;
  std::string text;
  char buffer[4096];
  // Reading stops once the text passes the limit, so at most one buffer more than the limit is
  // held in memory.
  for (ssize_t n; text.size() <= most_marker_bytes && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (text.size() > most_marker_bytes || text.rfind(marker_head, 0) != 0) return pages;
  marked = true;
  for (std::size_t at = marker_head.size(); at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The caller removes pages named here that the new report did not write. A line such as
    // "notes.txt" in an edited marker is ignored, so that file stays.
    if (our_page_name(name)) pages.push_back(name);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return pages;
}

void write_marker(site& s, const std::vector<std::string>& pages) {
  // The layout must stay the one marked_pages reads: the head, then one name and a line break for
  // each page. With another head, a later run would refuse the folder as not its own.
  std::string text(marker_head);
  for (const std::string& page : pages) text += page + "\n";
  const std::string path = s.dir + "/" + site_marker;
  const int fd = create_in(s.dir_fd, site_marker);
  if (fd < 0) end_with_runtime_error(errno, "cannot write", path);
  owned_fd held;
  held.own(fd);
  if (const int error = write_fully(fd, text); error != 0) end_with_runtime_error(error, "cannot write", path);
  if (::close(held.release()) != 0) end_with_runtime_error(errno, "cannot write", path);
}

// True when the folder holds nothing but the entries "." and "..".
bool empty_folder(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  // A folder that can't be listed counts as not empty, so without a marker it is refused.
  if (d == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(d)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(d);
  return empty;
}

}  // namespace

std::string site_folder_error(const std::string& dir) {
  const std::string head = "cannot write the pages into " + dir + ": ";
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) {
    // Only a folder that doesn't exist yet is acceptable here, since it can be created; other
    // errors, such as a path through a plain file, are reported.
    if (errno != ENOENT) return head + std::strerror(errno);
    // Slashes at the end are skipped before the parent is looked for: "out/run//" has its parent
    // at the slash at index 3, which gives "out". "report" has no slash and gives ".", and
    // "/report" gives "/".
    const std::size_t slash = dir.find_last_of('/', dir.find_last_not_of('/'));
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    // mkdir makes a single level, so the parent must already exist and allow new entries; a
    // missing parent fails this test as well.
    if (::access(parent.c_str(), W_OK | X_OK) != 0) return head + std::strerror(errno);
    return "";
  }
  if (!S_ISDIR(info.st_mode)) return head + "it is not a folder";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return head + std::strerror(errno);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return head + std::strerror(errno);
  owned_fd held;
  held.own(dir_fd);
  bool marked = false;
  marked_pages(dir_fd, marked);
  // An empty folder or one with a marker is accepted. Anything else is refused, so that pages are
  // not mixed into a folder of other files.
  if (!marked && !empty_folder(dir)) {
    return head + "it holds other files and no report of zyntest (" + site_marker +
           "): name a new folder, or the folder of an earlier report";
  }
  return "";
}

std::string write_explore_site(const std::string& dir, const explore_facts& facts, explore_tally& tally,
                               const std::vector<script_lines>& scripts) {
  if (std::string error = site_folder_error(dir); !error.empty()) return error;
  // A folder that is already there is the normal case when a report is written again, so EEXIST is
  // no failure.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    return "cannot write the pages into " + dir + ": " + std::strerror(errno);
  }
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return "cannot write the pages into " + dir + ": " + std::strerror(errno);
  owned_fd held;
  held.own(dir_fd);
  // The values follow the order of the fields in site, so a new or moved field must be matched
  // here.
  site s{dir, dir_fd, facts, tally, scripts, {}, {}, {}, {}, {}, 0, {}};
  try {
    // This comes first because the marker needs the number of screens and each page needs the
    // numbers for its links.
    number_screens(s, tally.screens);
    bool marked = false;
    // The old list has to be read before write_marker empties the file, or the pages of the
    // earlier report would be forgotten and stay in the folder.
    const std::vector<std::string> old_pages = marked_pages(dir_fd, marked);
    // The marker names every page of ours the folder may hold while they are written.
    std::vector<std::string> pages = old_pages;
    pages.emplace_back("index.html");
    pages.emplace_back("screens.html");
    for (std::size_t k = 1; k <= scripts.size(); ++k) pages.push_back(script_page(k));
    for (std::size_t k = 1; k <= s.screens.size(); ++k) pages.push_back(screen_page(k));
    std::sort(pages.begin(), pages.end());
    // std::unique removes only neighbours that are equal, so the names are sorted first; most of
    // them usually stand in the old list and the new one.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // Written before any page, so a run that stops halfway still leaves a folder that the next run
    // knows as a report and can tidy up.
    write_marker(s, pages);

    write_index(s);
    for (const script_lines& script : scripts) write_script_page(s, script);
    write_screen_list(s);
    for (const site_screen& screen : s.screens) write_screen_page(s, screen);

    std::vector<std::string> written = s.written;
    // Sorted for the binary search that decides which old pages are left over.
    std::sort(written.begin(), written.end());
    write_marker(s, written);
    for (const std::string& page : old_pages) {
      // If the earlier report had 12 screens and this one has 9, the pages screen-10.html to
      // screen-12.html are removed. The result is not looked at, so a page that is already gone
      // does no harm.
      if (!std::binary_search(written.begin(), written.end(), page)) ::unlinkat(dir_fd, page.c_str(), 0);
    }
  } catch (const program_end& end) {
    // An end caused by a signal is passed on to the caller; any other becomes the returned
    // message, in the same form as the folder errors above.
    if (end.cause == "signal") throw;
    return end.message;
  }
  return "";
}
