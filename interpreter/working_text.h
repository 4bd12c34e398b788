// The dispatcher's working text: a script line cut to a text's length and
// upper-cased in its reused room, and the head of a text that the keyword
// tests read, both made a word of eight bytes at a time.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/line_rules.h"

// Makes `working` the line cut to max_text characters with "a".."z" in
// capitals; the head of the result. The line must not lie in `working`.
text_head make_working_text(std::string_view line, std::string& working);

// The head of a text, as head_of gives it, read with fixed-size loads.
text_head working_head(std::string_view text);
