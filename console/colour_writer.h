// Writers for texts with LORD colour codes: a backtick and one code character.
#pragma once

#include <string>
#include <string_view>

// Foreground colour of a basic code character, or -1 when it is none.
int basic_code_colour(char code);

// What a code character does in a text written with the blinking codes (a
// script's text line): its colour (-1: none, the pair is dropped) and
// whether it blinks.
struct blinking_code {
  int colour = -1;
  bool blinks = false;
};
blinking_code blinking_code_of(char code);

// The characters a text written with the blinking codes shows: the text
// without its codes, the pairs of a backtick and a character that is no code,
// and a final lone backtick.
std::string shown_text(std::string_view text);

// Writes the text, applying the basic colour codes.
void colour_write(std::string_view text);

// As colour_write, then ends the line.
void colour_write_line(std::string_view text);

// Writes the text with the basic and the blinking codes; with end_line 1 it
// then writes one blank and ends the line.
void colour_write_chars(std::string_view text, int end_line);

// Writes the text unchanged, backticks included.
void plain_write(std::string_view text);

// Writes the text unchanged, then ends the line.
void plain_write_line(std::string_view text);

// Clears the screen to the current colours, cursor top left.
void clear_screen();

// Writes one blank and ends the line.
void blank_line();
