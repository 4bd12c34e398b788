// The screens of an exploration's runs, read through libvterm.
#include "tester/explore_screens.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <set>

#include "console/cp437.h"
#include "console/pc_colours.h"

namespace {

// The output goes to the model in pieces of at most this many bytes (it
// decodes a piece on its stack).
constexpr std::size_t feed_piece = 4096;

// At most this many screens are known by what led to them; then the model starts afresh.
constexpr std::size_t most_known_screens = 4096;

constexpr std::uint64_t hash_start = 14695981039346656037ull;

// FNV-1a, 64 bits, going on from `hash`.
std::uint64_t hash_more(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The PC colour of each of the terminal's 16 indexed colours (SGR 30..37: 0..7, 90..97: 8..15).
constexpr std::array<int, 16> make_pc_of_index() {
  std::array<int, 16> table{};
  for (std::size_t pc = 0; pc < pc_colours.size(); ++pc) {
    const int sgr = pc_colours[pc].sgr_foreground;
    table[static_cast<std::size_t>(sgr < 90 ? sgr - 30 : sgr - 90 + 8)] = static_cast<int>(pc);
  }
  return table;
}
constexpr std::array<int, 16> pc_of_index = make_pc_of_index();

// The code page 437 byte of each glyph outside ASCII, sorted by code point.
const std::vector<std::pair<char32_t, unsigned char>>& glyph_bytes() {
  static const std::vector<std::pair<char32_t, unsigned char>> table = [] {
    std::vector<std::pair<char32_t, unsigned char>> pairs;
    for (int b = 1; b < 256; ++b) {
      if (b >= 32 && b < 127) continue;
      pairs.emplace_back(cp437_glyph(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  return table;
}

// The byte that shows the code point; "?" for one that no byte shows.
unsigned char byte_of_glyph(std::uint32_t code_point) {
  if (code_point == 0) return ' ';
  if (code_point >= 32 && code_point < 127) return static_cast<unsigned char>(code_point);
  const auto& table = glyph_bytes();
  const auto found = std::lower_bound(table.begin(), table.end(), std::make_pair(static_cast<char32_t>(code_point),
                                                                                  static_cast<unsigned char>(0)));
  return found != table.end() && found->first == code_point ? found->second : '?';
}

void feed(VTerm* vt, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), feed_piece);
    vterm_input_write(vt, bytes.data(), n);
    bytes.remove_prefix(n);
  }
}

// The screen the model shows now, as cells. The output only writes at the
// cursor and moves it on (to the right, to the next line, home with a clear
// of the screen): no row below the cursor's holds anything.
screen_cells snapshot(VTerm* vt) {
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  screen_cells cells;
  std::array<char, 2 * terminal_columns> row{};
  for (int r = 0; r < terminal_rows; ++r) {
    if (r > cursor.row) {
      cells.push_back('\0');
      continue;
    }
    int length = 0;
    for (int c = 0; c < terminal_columns; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      const unsigned char glyph = byte_of_glyph(cell.chars[0]);
      int colour = 0;
      if (glyph != ' ') {
        const bool indexed = VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
        colour = indexed && cell.fg.indexed.idx < 16 ? pc_of_index[cell.fg.indexed.idx] : 7;
        if (cell.attrs.blink) colour += 16;
        length = c + 1;
      }
      row[static_cast<std::size_t>(2 * c)] = static_cast<char>(glyph);
      row[static_cast<std::size_t>(2 * c + 1)] = static_cast<char>(colour);
    }
    cells.push_back(static_cast<char>(length));
    cells.append(row.data(), static_cast<std::size_t>(2 * length));
  }
  return cells;
}

// The first `count` entries of a replay list.
std::string_view first_answers(std::string_view replay, std::uint32_t count) {
  std::size_t at = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    at = replay.find(',', at);
    if (at == std::string_view::npos) return replay;
    ++at;
  }
  return count == 0 ? std::string_view() : replay.substr(0, at - 1);
}

}  // namespace

std::vector<std::vector<screen_cell>> screen_rows_of(const screen_cells& cells) {
  std::vector<std::vector<screen_cell>> rows;
  for (std::size_t at = 0; at < cells.size();) {
    const std::size_t length = static_cast<unsigned char>(cells[at++]);
    std::vector<screen_cell>& row = rows.emplace_back();
    for (std::size_t k = 0; k < length && at + 1 < cells.size(); ++k, at += 2) {
      const int colour = static_cast<unsigned char>(cells[at + 1]);
      row.push_back({static_cast<unsigned char>(cells[at]), colour & 15, colour >= 16});
    }
  }
  return rows;
}

std::uint64_t screen_hash(std::string_view cells) { return hash_more(hash_start, cells); }

terminal_model::terminal_model() {
  vt = vterm_new(terminal_rows, terminal_columns);
  vterm_set_utf8(vt, 1);
}

terminal_model::~terminal_model() {
  if (vt != nullptr) vterm_free(vt);
}

std::vector<run_screen> read_screens(terminal_model& model, std::string_view output,
                                     const std::vector<std::size_t>& waits, const std::vector<step_output>& steps,
                                     std::uint32_t decisions, start_pen pen) {
  std::vector<run_screen> screens;
  VTerm* vt = model.vt;
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  // A line end of the output starts the next line at its left (as a
  // terminal's line discipline makes it); then the pen the run starts with.
  std::string start = "\x1b[20h";
  if (pen.foreground >= 0 && pen.foreground < 16) {
    start += "\x1b[" + std::to_string(pc_colours[static_cast<std::size_t>(pen.foreground)].sgr_foreground) + "m";
  }
  if (pen.blink == 1) start += "\x1b[5m";
  feed(vt, start);
  // What led to each screen is hashed as it goes; the model is fed only when
  // it must show a screen it did not show before.
  std::uint64_t led = hash_more(hash_start, start);
  std::size_t hashed = 0;

  std::size_t fed = 0;
  std::size_t step = 0;        // the first step that may still have written into a screen
  std::size_t screen_start = 0;
  for (std::size_t k = 0; k < waits.size(); ++k) {
    const std::size_t wait = std::min(waits[k], output.size());
    led = hash_more(led, output.substr(hashed, wait - hashed));
    hashed = wait;
    run_screen& screen = screens.emplace_back();
    if (const auto known = model.known.find(led); known != model.known.end()) {
      screen.cells = known->second;
    } else {
      feed(vt, output.substr(fed, wait - fed));
      fed = wait;
      screen.cells = snapshot(vt);
      if (model.known.size() >= most_known_screens) model.known.clear();
      model.known.emplace(led, screen.cells);
    }
    screen.index = static_cast<std::uint32_t>(k);
    screen.decisions = decisions;
    // The steps whose output lies in this screen's part of the output: from
    // the line end after the last wait (which the wait wrote itself: the key
    // typed, the pause taken away) to this wait.
    while (step < steps.size() && steps[step].end <= screen_start) ++step;
    for (std::size_t s = step; s < steps.size(); ++s) {
      const std::size_t begin = s == 0 ? 0 : steps[s - 1].end;
      if (begin >= wait) break;
      screen.writers.emplace_back(steps[s].file, steps[s].line);
      if (steps[s].end >= wait) {
        screen.wait_file = steps[s].file;
        screen.wait_line = steps[s].line;
        screen.decisions = steps[s].decisions;
      }
    }
    std::sort(screen.writers.begin(), screen.writers.end());
    screen.writers.erase(std::unique(screen.writers.begin(), screen.writers.end()), screen.writers.end());
    const std::size_t line_end = output.find('\n', wait);
    screen_start = line_end == std::string_view::npos ? output.size() : line_end + 1;
  }
  return screens;
}

void tally_screens(screen_album& album, const std::vector<run_screen>& screens, const run_watch& watch,
                   const screen_run& run) {
  const std::vector<std::string>& files = watch.coverage.files;
  std::set<std::uint64_t> shown;  // the screens this run showed before
  for (const run_screen& screen : screens) {
    const std::uint64_t hash = screen_hash(screen.cells);
    screen_tally found;
    found.runs = shown.insert(hash).second ? 1 : 0;
    found.example = run.ref;
    found.example_index = screen.index;
    if (screen.wait_file < files.size()) found.wait = {files[screen.wait_file], screen.wait_line};
    bool varies = false;
    for (const auto& [file, line] : screen.writers) {
      if (file >= files.size()) continue;
      found.lines.push_back({files[file], line});
      const auto& lines = watch.text_lines[file];
      varies = varies || (line < lines.size() && lines[line].varies != 0);
    }
    std::sort(found.lines.begin(), found.lines.end(), place_before);
    if (found.lines.size() > most_screen_lines) found.lines.resize(most_screen_lines);
    found.players = run.player;
    add_screen(album, {hash, screen.cells}, found);
    if (varies) {
      const std::string rest = run.other_settings + "|" + std::string(first_answers(run.ref.replay, screen.decisions));
      add_screen_variant(album, {run.ref.seed, screen_hash(rest), screen.index}, run.player, hash);
    }
  }
}
