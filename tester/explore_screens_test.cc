// Tests of the screens read from a run's output through the terminal model:
// the colours and glyphs where the output put them, line ends, wraps,
// scrolling and clears as a terminal shows them, the steps that wrote each
// screen and the wait it was taken at; and the screens of whole runs.
#include "tester/explore_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/file_system.h"
#include "console/terminal.h"
#include "test_support.h"
#include "tester/explore_pool.h"
#include "tester/explore_run.h"
#include "tester/syntax_precheck.h"
#include "tester/test_run_start.h"

namespace {

// The text of a row of the screen, blanks at its end left out.
std::string row_text(const screen_cells& cells, std::size_t row) {
  const auto rows = screen_rows_of(cells);
  std::string text;
  if (row < rows.size()) {
    for (const screen_cell& cell : rows[row]) text.push_back(static_cast<char>(cell.glyph));
  }
  return text;
}

// The colour of a cell, plus 16 when it blinks; -1 for a blank or a cell past the row's end.
int colour_at(const screen_cells& cells, std::size_t row, std::size_t column) {
  const auto rows = screen_rows_of(cells);
  if (row >= rows.size() || column >= rows[row].size() || rows[row][column].glyph == ' ') return -1;
  return rows[row][column].foreground + (rows[row][column].blink ? 16 : 0);
}

std::vector<run_screen> screens_of(terminal_model& model, const std::string& output, std::vector<std::size_t> waits,
                                   std::vector<step_output> steps = {}, start_pen pen = {}) {
  return read_screens(model, output, waits, steps, 0, pen);
}

// Colours and glyphs where the output put them: each SGR colour as its PC
// colour, blink, the pen of the start, code page 437 glyphs as their bytes.
TEST(explore_screens, colours_and_glyphs_where_the_output_put_them) {
  terminal_model model;
  const std::string output =
      "plain\x1b[31mred\x1b[94mblue\n"
      "\x1b[93;5mblink\x1b[25myellow\x1b[92m\xe2\x96\x88\xe2\x98\xba\n";
  const struct {
    const char* name;
    start_pen pen;
    int first;  // the colour of the text before any code
  } rows[] = {{"no pen sent", {}, 7}, {"green sent", {2, 0}, 2}, {"blinking red sent", {4, 1}, 4 + 16}};
  for (const auto& row : rows) {
    const std::vector<run_screen> screens = screens_of(model, output, {output.size()}, {}, row.pen);
    ASSERT_EQ(screens.size(), 1u) << row.name;
    const screen_cells& cells = screens[0].cells;
    EXPECT_EQ(row_text(cells, 0), "plainredblue") << row.name;
    EXPECT_EQ(colour_at(cells, 0, 0), row.first) << row.name;
    EXPECT_EQ(colour_at(cells, 0, 5), 4 + (row.pen.blink == 1 ? 16 : 0)) << row.name;  // red (SGR 31)
    EXPECT_EQ(colour_at(cells, 0, 8), 9 + (row.pen.blink == 1 ? 16 : 0)) << row.name;  // light blue (SGR 94)
    EXPECT_EQ(row_text(cells, 1), "blinkyellow\xdb\x01") << row.name;
    EXPECT_EQ(colour_at(cells, 1, 0), 14 + 16) << row.name;
    EXPECT_EQ(colour_at(cells, 1, 5), 14) << row.name;
    EXPECT_EQ(colour_at(cells, 1, 11), 10) << row.name;
    EXPECT_EQ(row_text(cells, 2), "") << row.name;
  }
}

// A line end starts the next row at its left; a row of 80 cells goes on in
// the next; the 26th line scrolls the first away; a clear empties the screen.
TEST(explore_screens, rows_as_a_terminal_shows_them) {
  terminal_model model;
  std::string lines;
  for (int k = 1; k <= 26; ++k) lines += "line " + std::to_string(k) + "\n";
  const std::string wide = std::string(80, 'x') + " \nnext\n";
  const std::string output = "one\ntwo\n" + wide + lines + "\x1b[2J\x1b[Hafter the clear";
  const std::size_t before_lines = 8 + wide.size();
  const std::vector<run_screen> screens =
      screens_of(model, output, {8, before_lines, before_lines + lines.size(), output.size()});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(row_text(screens[0].cells, 0), "one");
  EXPECT_EQ(row_text(screens[0].cells, 1), "two");
  EXPECT_EQ(row_text(screens[1].cells, 2), std::string(80, 'x'));
  EXPECT_EQ(row_text(screens[1].cells, 3), "");  // the blank after 80 cells, on a row of its own
  EXPECT_EQ(row_text(screens[1].cells, 4), "next");
  // 5 rows, then 26 lines, and the cursor on the row below the last: 7 rows scrolled away.
  EXPECT_EQ(row_text(screens[2].cells, 0), "line 3");
  EXPECT_EQ(row_text(screens[2].cells, 23), "line 26");
  EXPECT_EQ(row_text(screens[2].cells, 24), "");
  EXPECT_EQ(row_text(screens[3].cells, 0), "after the clear");
  for (std::size_t row = 1; row < terminal_rows; ++row) EXPECT_EQ(row_text(screens[3].cells, row), "") << row;
  for (const run_screen& screen : screens) EXPECT_EQ(screen_rows_of(screen.cells).size(), std::size_t{terminal_rows});
}

// The steps that wrote each screen: those whose output lies between the line
// end after the last wait and this wait; the step that waited, or none for
// the pause after the last step; the screens read again from what is known
// are the screens read afresh.
TEST(explore_screens, the_steps_that_wrote_each_screen) {
  // Step 1 writes "a\n", step 2 "b\n" and a prompt (wait 1) and the answer's
  // line end, step 3 "c\n" and a prompt (wait 2) and "Y\n", step 4 "d\n";
  // then the closing pause's prompt (wait 3).
  const std::string output = "a\nb\n<P>\nc\n[Y] Y\nd\n<MoRE>";
  const std::vector<step_output> steps = {{2, 0, 1, 0}, {8, 0, 2, 0}, {16, 1, 5, 1}, {18, 1, 6, 1}};
  const std::vector<std::size_t> waits = {7, 14, output.size()};
  terminal_model model;
  const std::vector<run_screen> first = read_screens(model, output, waits, steps, 2, {});
  ASSERT_EQ(first.size(), 3u);
  using writers = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(first[0].writers, (writers{{0, 1}, {0, 2}}));
  EXPECT_EQ(first[0].wait_line, 2u);
  EXPECT_EQ(first[1].writers, (writers{{1, 5}}));
  EXPECT_EQ(first[1].wait_file, 1u);
  EXPECT_EQ(first[1].wait_line, 5u);
  EXPECT_EQ(first[1].decisions, 1u);
  EXPECT_EQ(first[2].writers, (writers{{1, 6}}));  // not step 3, whose "Y\n" ended the wait before
  EXPECT_EQ(first[2].wait_line, 0u);
  EXPECT_EQ(first[2].decisions, 2u);
  EXPECT_EQ(row_text(first[2].cells, 4), "[Y] Y");
  EXPECT_EQ(row_text(first[2].cells, 6), "<MoRE>");

  // Read again, the screens come from what the model knows; a run that
  // writes otherwise after the same start shows its own later screens.
  const std::vector<run_screen> again = read_screens(model, output, waits, steps, 2, {});
  std::string other = output;
  other[other.find("d\n")] = 'e';
  const std::vector<run_screen> changed = read_screens(model, other, waits, steps, 2, {});
  terminal_model fresh;
  const std::vector<run_screen> afresh = read_screens(fresh, other, waits, steps, 2, {});
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(again[k].cells, first[k].cells) << k;
    EXPECT_EQ(changed[k].cells, afresh[k].cells) << k;
  }
  EXPECT_EQ(changed[1].cells, first[1].cells);
  EXPECT_NE(changed[2].cells, first[2].cells);
  EXPECT_EQ(row_text(changed[2].cells, 5), "e");
}

// The screens of a whole explored run: each wait's screen with its prompt,
// the lines that wrote it, the place of the wait; a run that writes past the
// bound of its recording is read up to it.
struct explored_screens : testing::Test {
  std::string dir = make_temp_dir();
  explore_job job;

  void SetUp() override {
    job.script_dir = dir + "/";
    job.file_name = "s.zyn";
    job.capture_file = dir + "/scratch.LOG";
    job.read_screens = true;
    file_layer_reset();
  }

  explore_tally play(const std::string& script, std::size_t output_limit = 4u << 20) {
    write_file(dir + "/s.zyn", script);
    record_console();
    run_state checked;
    EXPECT_EQ(check_script_syntax(checked, dir + "/s.zyn"), 0);
    pause_before_run();
    job.colours = current_colours();
    explore_path path;
    path.seed = 3;
    run_watch watch;
    watch.keep_outputs = true;
    watch.output_limit = output_limit;
    watch_findings findings;
    explore_tally tally;
    terminal_model model;
    play_path(job, explore_start(job, 3), path, 0, watch, findings, tally, &model);
    return tally;
  }
};

TEST_F(explored_screens, each_wait_shows_its_screen_and_prompt) {
  const explore_tally tally = play("`9Hello\r\n@MORE@\r\n`4World\r\n@YESNO@\r\n@##Y\r\n`$Yes!\r\n@##N\r\n");
  std::vector<const screen_tally*> by_wait(3, nullptr);
  std::vector<const screen_cells*> cells(3, nullptr);
  for (const auto& [key, screen] : tally.screens.screens) {
    ASSERT_LT(screen.example_index, 3u);
    by_wait[screen.example_index] = &screen;
    cells[screen.example_index] = &key.second;
    EXPECT_EQ(screen_hash(key.second), key.first);
    EXPECT_EQ(screen.runs, 1u);
  }
  ASSERT_EQ(tally.screens.screens.size(), 3u);
  const std::string script = dir + "/s.zyn";
  // The pause after "Hello": the text in light blue, the prompt after it.
  EXPECT_EQ(row_text(*cells[0], 0), "Hello");
  EXPECT_EQ(colour_at(*cells[0], 0, 0), 9);
  EXPECT_EQ(row_text(*cells[0], 1), "<MoRE>");
  EXPECT_EQ(colour_at(*cells[0], 1, 1), 2);
  EXPECT_EQ(by_wait[0]->wait.line, 2u);
  ASSERT_EQ(by_wait[0]->lines.size(), 2u);
  EXPECT_EQ(by_wait[0]->lines[0].line, 1u);
  EXPECT_EQ(by_wait[0]->lines[1].line, 2u);
  EXPECT_EQ(by_wait[0]->lines[0].file, script);
  // The question: what was on the screen stays above it.
  EXPECT_EQ(row_text(*cells[1], 0), "Hello");
  EXPECT_EQ(row_text(*cells[1], 2), "World");
  EXPECT_EQ(colour_at(*cells[1], 2, 0), 4);
  EXPECT_EQ(row_text(*cells[1], 3), "  [Y/n]");
  EXPECT_EQ(by_wait[1]->wait.line, 4u);
  // The pause that ends the run, after the answer and the text it led to.
  EXPECT_EQ(row_text(*cells[2], 3), "  [Y/n] Y");
  EXPECT_EQ(row_text(*cells[2], 4), "Yes!");
  EXPECT_EQ(colour_at(*cells[2], 4, 0), 14);
  EXPECT_EQ(row_text(*cells[2], 5), "<MoRE>");
  EXPECT_EQ(by_wait[2]->wait.line, 0u);
  ASSERT_EQ(by_wait[2]->lines.size(), 1u);
  EXPECT_EQ(by_wait[2]->lines[0].line, 6u);
}

TEST_F(explored_screens, a_run_that_writes_without_end_is_read_up_to_the_bound) {
  // A pause, then lines written past the recording's bound before the next.
  std::string script = "first\r\n@MORE@\r\n";
  for (int k = 0; k < 50; ++k) script += "a line of text that fills the recording\r\n";
  script += "@MORE@\r\n";
  const explore_tally whole = play(script);
  EXPECT_EQ(whole.screens.screens.size(), 3u);
  const explore_tally bounded = play(script, 200);
  ASSERT_EQ(bounded.screens.screens.size(), 1u);
  EXPECT_EQ(row_text(bounded.screens.screens.begin()->first.second, 0), "first");
}

}  // namespace
