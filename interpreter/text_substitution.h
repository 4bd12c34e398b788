// The transforms of a text line before it is shown: trailing blanks, the
// backtick macros with their sentence-start capitals, and the "@*@" tokens.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/run_state.h"

// Two NUL characters at the start of a line: the line continues the screen line.
inline const std::string continue_mark(2, '\0');

// The code characters of the backtick macros in the order they are replaced
// ("`l", which continues the screen line, is not among them).
std::string_view macro_codes();

struct attribute_word;

// The name of the token whose opening "@*@" ends just before `after`, when
// the name and the closing "@*@" follow there (read without regard to case,
// as the run reads tokens); null when none does.
const attribute_word* token_after_marker(std::string_view text, std::size_t after);

// The text without the blanks at its end.
std::string trim_trailing_blanks(std::string_view text);

// The text without the blanks at its start, but never shorter than one character.
std::string trim_leading_blanks(std::string_view text);

// True when a backtick and the character make a macro ("`n", "`s", ...).
bool is_macro_code(char code);

// True when a backtick and the character make a pronoun macro, whose word
// depends on the player's sex ("`s", "`o", "`[", "`]", "`<", "`>").
bool is_pronoun_macro(char code);

// True when the first "`l" of the text (its macros replaced) is its last two
// characters: the line continues on the same screen line.
bool ends_in_continuation(std::string_view text);

// Replaces the macros ("`n", "`s", ...); a final "`l" becomes the continue mark.
// Reads and changes the run's sentence_ended.
std::string expand_macros(run_state& run, std::string_view text);

// Replaces each "@*@NAME@*@" token with the value it names.
std::string substitute_variables(const run_state& run, std::string_view text);

// The three transforms of a text line in order (trailing blanks, macros,
// tokens): the same as substitute_variables(expand_macros(
// trim_trailing_blanks(line))). The result is a view of the line itself when
// the transforms change no more than its end, else of the start of `text`,
// one buffer whose room (a text's length) is reused; it holds while both
// stay unchanged.
std::string_view transform_text_line(run_state& run, std::string_view line, std::string& text);
