// Web pages of console screens: a standalone HTML5 page (no scripts, no
// outside files, one small style sheet inside) that shows text as the console
// shows it: the 16 PC colours on black, one class per colour, blinking text
// as an animation that a reader who prefers reduced motion does not get,
// every byte as its code page 437 glyph, 80 columns with longer lines wrapped
// as a terminal wraps them. The page streams to a descriptor through a buffer
// of fixed size: nothing is allocated per line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.h"

// Columns of a screen line; a longer line goes on in the next screen row.
inline constexpr int html_screen_columns = 80;

// The colour-and-blink value of text in the screen's own colour (light grey,
// not blinking), which needs no markup.
inline constexpr int html_plain_colour = 7;

struct html_page {
  int fd = -1;
  std::string output_name;  // the output's name in error messages
  std::vector<char> buffer;
  std::size_t used = 0;
  int foreground = html_plain_colour;  // the colour of the text that follows
  bool blink = false;
  int shown = html_plain_colour;  // the colour of the open span: foreground + 16 for blink
  int column = 0;                 // glyphs in the current screen row
  bool wrap = true;               // a row longer than the screen goes on in the next (else it runs on)
};

// The page's style sheet.
std::string_view html_style_sheet();

// The CSS colour ("#RRGGBB") of a PC colour, 0 to 15, in the pages' palette.
std::string html_colour(int colour);

// The bytes as text of a page: HTML's special characters as references,
// printable ASCII and the UTF-8 characters a terminal shows as they are,
// every other byte (control bytes and stray UTF-8) as U+FFFD.
std::string html_text_of_name(std::string_view bytes);

// The bytes as text of a page as the console shows them: each byte as its
// code page 437 glyph, HTML's special characters as references.
std::string html_text_of_bytes(std::string_view bytes);

// Starts the page on the descriptor: the document's head, with the title
// (bytes, shown as html_text_of_name shows them) and the style sheet with
// the rules of `more_style` after it, and the opening of its body.
void html_page_begin(html_page& page, int fd, std::string output_name, std::string_view title,
                     std::string_view more_style = {});

// Writes markup as it stands (the caller made its text safe).
void html_page_markup(html_page& page, std::string_view markup);

// Opens a screen: the text that follows is in its own colour, from column 0.
void html_screen_begin(html_page& page);

// Starts coloured text inside other markup: the screen's own colour, from column 0.
void html_colour_begin(html_page& page);

// Ends coloured text: the span of a colour still open is closed.
void html_colour_end(html_page& page);

// Sets the foreground colour (0..15) and the blink flag of the text that follows.
void html_page_set_colour(html_page& page, int foreground, bool blink);

// Writes text bytes, each as its code page 437 glyph in the current colour.
void html_page_text(html_page& page, std::string_view bytes);

// Ends the screen line.
void html_page_end_line(html_page& page);

// Writes a colour-coded line with the code table (as the terminal's writer of
// that table shows it), then ends the line.
void html_page_coded_line(html_page& page, std::string_view text, const code_colours& codes);

// Writes the DOS text file as one screen, each line colour-coded with the
// code table; a file that cannot be read ends the program with a runtime error.
void html_page_coded_file(html_page& page, const std::string& name, const code_colours& codes);

// Closes the screen.
void html_screen_end(html_page& page);

// Ends the page and writes out what is buffered; a failed write ends the
// program with a runtime error naming the output.
void html_page_end(html_page& page);

// Writes out what is buffered.
void html_page_flush(html_page& page);
