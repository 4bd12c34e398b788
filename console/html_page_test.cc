/*
 * Checks the HTML page writer by writing pages to temporary files and comparing what is read back.
 * Tables of cases fix the exact markup of screens and of escaped names, and other tests look at
 * the head, the style sheet, coloured text inside other markup and a failed write. A randomised
 * test turns the page and the recorded console output into the same list of character and colour
 * cells, so that the two writers of a code table are held to each other and not to hand-written
 * results.
 */
#include "console/html_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "console/colour_codes.h"
#include "console/colour_writer.h"
#include "console/terminal.h"
#include "test_support.h"

namespace {

// The whole page of the lines, written with the code table to a file.
std::string page_of(const std::vector<std::string>& lines, const code_colours& codes = basic_codes,
                    const std::string& title = "t") {
  // The calls must keep this order: page begin, screen begin, lines, screen end, page end. The
  // page is buffered, so the file is complete only after html_page_end, and reading it sooner
  // could miss its tail. The descriptor stays the caller's to close.
  const std::string path = make_temp_dir() + "/page.html";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  html_page page;
  html_page_begin(page, fd, path, title);
  html_screen_begin(page);
  for (const std::string& line : lines) html_page_coded_line(page, line, codes);
  html_screen_end(page);
  html_page_end(page);
  close(fd);
  return read_file(path);
}

// What the page's screen holds: the text between "<pre>\n" and "</pre>".
std::string screen_of(const std::string& page) {
  // The searches cannot hit the shown text, since a "<" in it is written as "&lt;". The 6 below is
  // the length of "<pre>\n".
  const std::size_t start = page.find("<pre>\n");
  const std::size_t end = page.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "(no screen)";
  return page.substr(start + 6, end - start - 6);
}

struct screen_case {
  const char* name;
  std::vector<std::string> lines;
  std::string screen;
  // Kept last with a default, so that a case names a table only when it needs another one.
  const code_colours* codes = &basic_codes;
};

TEST(html_page, screens_show_colours_glyphs_and_escaped_text) {
  const std::string eighty(80, 'x');
  // A span opens only when a glyph follows its code, and a line end stays inside the open span:
  // "`1`2`3" then "x" gives a bare line end, then one c3 span. In "a`xb``1c`" the pairs "`x" and
  // "``" and the last backtick vanish, leaving "ab1c". A full row breaks only when the 81st glyph
  // comes, so 80 glyphs end with one line end, not two, and a code at that point puts the break
  // inside the new span.
  const std::vector<screen_case> cases = {
      {"empty line", {""}, "\n"},
      {"first line empty, kept", {"", "a"}, "\na\n"},
      {"no code: the screen's own colour", {"plain"}, "plain\n"},
      {"red then green", {"`4red`2green"}, "<span class=\"c4\">red</span><span class=\"c2\">green\n</span>"},
      {"codes only leave no empty span", {"`1`2`3", "x"}, "\n<span class=\"c3\">x\n</span>"},
      {"colour lasts into the next line", {"`4a", "b"}, "<span class=\"c4\">a\nb\n</span>"},
      {"back to light grey needs no span", {"`4a`7b"}, "<span class=\"c4\">a</span>b\n"},
      {"unknown code and lone backtick dropped", {"a`xb``1c`"}, "ab1c\n"},
      {"HTML's characters as references", {"<script>&amp;\"'"}, "&lt;script&gt;&amp;amp;\"'\n"},
      {"code page 437 glyphs", {std::string("\xB0\xB1\xB2\xDB\xC9\xCD\xBB\x01\x00\x7F\xFF", 11)},
       "\u2591\u2592\u2593\u2588\u2554\u2550\u2557\u263A \u2302\u00A0\n"},
      {"blinking codes are unknown to the basic table", {"`rR`yY"}, "RY\n"},
      {"blinking codes", {"`rR`)P`yY`$Z"},
       "<span class=\"c4 blink\">RP</span><span class=\"c14 blink\">Y</span><span class=\"c14\">Z\n</span>",
       &blinking_codes},
      {"80 columns fill one row", {eighty}, eighty + "\n"},
      {"the 81st goes on in the next row", {eighty + "yz"}, eighty + "\nyz\n"},
      {"two full rows", {eighty + eighty}, eighty + "\n" + eighty + "\n"},
      {"a code at the wrap", {eighty + "`4y"}, eighty + "<span class=\"c4\">\ny\n</span>"},
  };
  for (const screen_case& c : cases) {
    EXPECT_EQ(screen_of(page_of(c.lines, *c.codes)), c.screen) << c.name;
  }
}

TEST(html_page, page_declares_utf8_and_language_and_holds_no_script) {
  const std::string page = page_of({"`4<script>x</script>"}, basic_codes, "A&B <i>.txt");
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u) << page;
  EXPECT_NE(page.find("<title>A&amp;B &lt;i&gt;.txt</title>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_NE(page.find("<style>\n"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

TEST(html_page, style_sheet_has_the_palette_and_a_blink_that_respects_reduced_motion) {
  const std::string css(html_style_sheet());
  for (const char* rule : {".c1{color:#0000AA}", ".c6{color:#AA5500}", ".c8{color:#555555}", ".c14{color:#FFFF55}",
                           ".c15{color:#FFFFFF}", "color:#AAAAAA;background:#000000", "width:80ch"}) {
    EXPECT_NE(css.find(rule), std::string::npos) << rule;
  }
  const std::size_t motion = css.find("@media (prefers-reduced-motion:no-preference){.blink{animation:");
  EXPECT_NE(motion, std::string::npos) << css;
  // The first "animation" of the whole sheet must be the first one found from the media query on,
  // so none may stand before it.
  EXPECT_EQ(css.find("animation", 0), css.find("animation", motion)) << "an animation outside the media query";
}

// Coloured text inside other markup: the bytes as glyphs, escaped; the span
// closed before the markup goes on; a row that does not wrap runs on.
TEST(html_page, coloured_text_inside_markup) {
  // The length 16 is given because the bytes end in a NUL, which shows as a space. Quotes stay as
  // they are here, while html_text_of_name turns them into "&quot;".
  EXPECT_EQ(html_text_of_bytes(std::string("<a href=\"x\">&\x01\xDB\x00", 16)),
            "&lt;a href=\"x\"&gt;&amp;\u263A\u2588 ");
  const std::string path = make_temp_dir() + "/page.html";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  html_page page;
  html_page_begin(page, fd, path, "t", ".more{color:red}\n");
  // The first cell holds 91 glyphs, "a" and ninety more, so with wrapping on a line end would
  // break the run looked for below.
  page.wrap = false;
  const std::string ninety(90, 'x');
  html_page_markup(page, "<td>");
  html_colour_begin(page);
  html_page_text(page, "a");
  html_page_set_colour(page, 4, false);
  html_page_text(page, ninety);
  html_colour_end(page);
  html_page_markup(page, "</td><td>");
  // Beginning again returns to the screen's own colour: "b" is expected without a span although
  // colour 4 was set before it.
  html_colour_begin(page);
  html_page_text(page, "b");
  html_colour_end(page);
  html_page_markup(page, "</td>\n");
  html_page_end(page);
  close(fd);
  const std::string text = read_file(path);
  EXPECT_NE(text.find(".more{color:red}\n</style>"), std::string::npos) << text;
  EXPECT_NE(text.find("<td>a<span class=\"c4\">" + ninety + "</span></td><td>b</td>\n"), std::string::npos) << text;
}

struct name_case {
  const char* name;
  std::string bytes;
  std::string text;
};

TEST(html_page, names_are_escaped_and_made_valid_utf8) {
  // U+FFFD in UTF-8. One stands for each rejected byte, not for each broken character, so the
  // three bytes of a surrogate give three.
  const std::string bad = "\xEF\xBF\xBD";
  const std::vector<name_case> cases = {
      {"plain", "news.txt", "news.txt"},
      {"references", "a<b>&\"c", "a&lt;b&gt;&amp;&quot;c"},
      {"valid UTF-8 kept", "caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x96\x91 \xF0\x9F\x98\x80"},
      {"control bytes", std::string("a\x1B\x7F\0b", 5), "a" + bad + bad + bad + "b"},
      {"C1 control", "\xC2\x85", bad + bad},
      {"lone byte", "\xFF" "x", bad + "x"},
      {"overlong", "\xC0\xAF", bad + bad},
      {"surrogate", "\xED\xA0\x80", bad + bad + bad},
      {"cut short", "\xE2\x82", bad + bad},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
  };
  for (const name_case& c : cases) EXPECT_EQ(html_text_of_name(c.bytes), c.text) << c.name;
}

// One glyph cell: the character and its colour ("7", "4*" for blinking red);
// a line end has no colour.
struct cell {
  char character;
  std::string colour;
  bool operator==(const cell&) const = default;
};
// Found by GoogleTest through the namespace of cell, so a mismatch prints as "a{4*}" instead of
// raw bytes.
void PrintTo(const cell& c, std::ostream* os) { *os << c.character << '{' << c.colour << '}'; }

// The cells of a recorded console output ("{N}" / "{N*}" marks the colour).
std::vector<cell> cells_of_recording(const std::string& recorded) {
  std::vector<cell> cells;
  std::string colour = "7";
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    // Each "{" is taken as a colour mark, so recorded text must hold no braces of its own.
    if (recorded[i] == '{') {
      const std::size_t end = recorded.find('}', i);
      colour = recorded.substr(i + 1, end - i - 1);
      i = end;
    } else {
      // A line end carries no colour because the page may put it inside or outside a span, which
      // nobody can see.
      cells.push_back({recorded[i], recorded[i] == '\n' ? "" : colour});
    }
  }
  return cells;
}

// The cells of a page's screen of ASCII text.
std::vector<cell> cells_of_screen(const std::string& screen) {
  std::vector<cell> cells;
  std::string colour = "7";
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Spans do not nest, so a closing tag always leads back to colour 7. The index moves 6 here
    // and once more in the loop, past all 7 characters.
    if (screen.compare(i, 7, "</span>") == 0) {
      colour = "7";
      i += 6;
    } else if (screen.compare(i, 14, "<span class=\"c") == 0) {
      const std::size_t end = screen.find("\">", i);
      colour = screen.substr(i + 14, end - i - 14);
      // "4 blink" loses its last 6 characters and becomes "4*", the form the recording uses.
      if (colour.size() > 6 && colour.ends_with(" blink")) colour = colour.substr(0, colour.size() - 6) + "*";
      i = end + 1;
    } else if (screen[i] == '&') {
      const std::size_t end = screen.find(';', i);
      const std::string name = screen.substr(i + 1, end - i - 1);
      // The "?" for any other reference is not in the random alphabet, so such a reference shows
      // up as a mismatch.
      cells.push_back({name == "lt" ? '<' : name == "gt" ? '>' : name == "amp" ? '&' : '?', colour});
      i = end;
    } else {
      cells.push_back({screen[i], screen[i] == '\n' ? "" : colour});
    }
  }
  return cells;
}

// The page shows every cell in the colour the terminal writer of the same
// code table shows it: random coded lines through both.
TEST(html_page, agrees_with_the_terminal_writer_cell_for_cell) {
  // A fixed seed, and plain remainders instead of library distributions, give the same lines on
  // every run.
  std::mt19937 random(27);
  // Six of the 34 characters are backticks, so that codes, unknown codes and doubled backticks
  // come up often.
  const std::string alphabet = "``````ab <>&!@#$%0123456789)ryRY.x";
  for (int round = 0; round < 400; ++round) {
    const bool blinking = round % 2 == 1;
    // Three lines a round also test that a colour lasts across line ends.
    std::vector<std::string> lines(3);
    for (std::string& line : lines) {
      // At most 59 characters, so no row reaches the 80 columns where the page would add a line
      // end of its own.
      const std::size_t size = random() % 60;
      for (std::size_t i = 0; i < size; ++i) line += alphabet[random() % alphabet.size()];
    }
    record_console();
    for (const std::string& line : lines) {
      if (blinking) {
        // This call leaves the line open, so the line end is written apart.
        colour_write_chars(line, 0);
        console_end_line();
      } else {
        colour_write_line(line);
      }
    }
    const std::vector<cell> terminal = cells_of_recording(recorded_output());
    const std::vector<cell> page = cells_of_screen(screen_of(page_of(lines, blinking ? blinking_codes : basic_codes)));
    ASSERT_EQ(page, terminal) << lines[0] << "\n" << lines[1] << "\n" << lines[2];
  }
}

TEST(html_page, failed_write_ends_the_program_naming_the_output) {
  // On Linux this device opens normally and fails each write for lack of space, so the error comes
  // from the writing.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  html_page page;
  try {
    html_page_begin(page, fd, "the page", "t");
    // The head may still sit in the buffer after html_page_begin; ending the page forces it out,
    // so the error must have come by then.
    html_page_end(page);
    ADD_FAILURE() << "no error";
  } catch (const program_end& end) {
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(end.message.rfind("Runtime error 28: cannot write to \"the page\"", 0), 0u) << end.message;
  }
  close(fd);
}

}  // namespace
