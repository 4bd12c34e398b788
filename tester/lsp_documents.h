// The documents a language client has open: their text as the editor holds
// it (UTF-8, split into lines at CR LF, LF or CR as the protocol and the
// script reader both split them), the changes the client sends, and the
// mapping between the client's positions (in UTF-8 bytes or UTF-16 units)
// and the code page 437 bytes of the script: every character that code page
// 437 has is one byte of the file; one it lacks stands as "?" and is noted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class position_encoding { utf8, utf16 };

struct text_position {
  std::uint32_t line = 0;       // from 0
  std::uint32_t character = 0;  // from 0, in the negotiated units
};

struct text_range {
  text_position start;
  text_position end;
};

struct text_document {
  std::string uri;
  std::string path;              // the file it is; the URI itself when it names no file
  std::int64_t version = 0;
  std::vector<std::string> lines;  // the editor's text, without line ends
  std::string line_end = "\r\n";   // the first line end of the text, for lines a fix adds
  std::uint64_t revision = 0;      // grows with every change
};

// A character of the editor's text that code page 437 has no byte for.
struct unmapped_character {
  std::uint32_t line = 0;    // from 0
  std::uint32_t column = 0;  // from 0, in characters (= bytes of the script)
  std::string text;          // the character in UTF-8
};

// The editor's text split into lines.
std::vector<std::string> split_lines(std::string_view text);

// The first line end of the text ("\r\n" when it has none).
std::string first_line_end(std::string_view text);

// A line of the editor's text as the bytes of the script (unmapped
// characters as "?", each appended to `unmapped` when it is given).
std::string script_bytes(std::string_view line, std::uint32_t line_number = 0,
                         std::vector<unmapped_character>* unmapped = nullptr);

// The whole document as the bytes of a script file (lines ended by CR LF).
std::string document_bytes(const text_document& document, std::vector<unmapped_character>* unmapped = nullptr);

// A script line's bytes as UTF-8 for a message or a display: each byte as
// its code page 437 glyph, but ASCII and the control characters as themselves.
std::string bytes_as_text(std::string_view bytes);

// The character index (= script column from 0) of a position's character in
// the line, cut to the line's end; a position inside a character counts as
// that character's start.
std::uint32_t column_of(std::string_view line, std::uint32_t character, position_encoding encoding);

// The position's character of a character index of the line (cut to its end).
std::uint32_t character_of(std::string_view line, std::uint32_t column, position_encoding encoding);

// The byte offset in the UTF-8 line of a character index (cut to its end).
std::size_t utf8_offset(std::string_view line, std::uint32_t column);

// The number of characters of a UTF-8 line.
std::uint32_t character_count(std::string_view line);

// Replaces the range by the text (a position past a line's end counts as its
// end, a line past the document's end as the document's end); false when the
// range's end lies before its start (nothing is changed then).
bool apply_change(text_document& document, const text_range& range, std::string_view text, position_encoding encoding);

// Replaces the whole text.
void replace_text(text_document& document, std::string_view text);

// The path of a file: URI; the URI itself for any other.
std::string path_of_uri(std::string_view uri);

// The file: URI of an absolute path.
std::string uri_of_path(std::string_view path);
