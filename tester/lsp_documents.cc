// Open documents and their positions.
#include "tester/lsp_documents.h"

#include <algorithm>

#include "console/cp437.h"

namespace {

// The code point that starts at `at` and its length in bytes; an invalid
// byte counts as one character of its own.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = 1;
  char32_t value = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    value = lead & 0x07u;
  } else if (lead >= 0xE0) {
    n = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, so they keep n at 1
    // and stand for themselves.
    n = 2;
    value = lead & 0x1Fu;
  }
  // This test must come before the loop, which reads text[at + i] unchecked. A sequence cut off by
  // the end of the text yields its lead byte with length 1, so callers that step by the length
  // still move on.
  if (n == 1 || at + n > text.size()) {
    length = 1;
    return lead;
  }
  // Each continuation byte adds six bits. For E2 94 80 the lead leaves 0x2, the second byte makes
  // it 0x94 and the third 0x2500, the box character "─".
  for (std::size_t i = 1; i < n; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    // Only the lead byte is used up here, so the byte that broke the sequence is decoded afresh on
    // the next call and can start a character of its own.
    if ((next & 0xC0u) != 0x80u) {
      length = 1;
      return lead;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  length = n;
  return value;
}

// The character's width in the encoding's units.
std::uint32_t units_of(char32_t code_point, std::size_t utf8_length, position_encoding encoding) {
  if (encoding == position_encoding::utf8) return static_cast<std::uint32_t>(utf8_length);
  // UTF-16 writes code points from 0x10000 up as a surrogate pair, hence two units.
  return code_point >= 0x10000 ? 2 : 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The result has at least one line: empty text gives one empty line, and a line end at the very
// end leaves an empty last line, so "a\r\n" gives "a" and "".
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    lines.emplace_back(text.substr(start, at - start));
    // The LF of a CR LF pair is stepped over so that the pair ends one line, not two. "\r\r\n" is
    // therefore two line ends and gives three empty lines.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string first_line_end(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

// Each character that decode finds adds exactly one byte, mapped or "?". That keeps the byte index
// in the result equal to the character index that column_of counts.
std::string script_bytes(std::string_view line, std::uint32_t line_number, std::vector<unmapped_character>* unmapped) {
  std::string bytes;
  bytes.reserve(line.size());
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x80) {
      bytes += static_cast<char>(byte);
      ++at;
      continue;
    }
    std::size_t length = 1;
    const char32_t code_point = decode(line, at, length);
    // Length 1 at this point means a byte that starts no complete sequence. Its raw value must not
    // be looked up as if it were a code point, so it goes the way of an unmapped character.
    const int mapped = length > 1 ? cp437_byte_of(code_point) : -1;
    if (mapped >= 0) {
      bytes += static_cast<char>(mapped);
    } else {
      if (unmapped != nullptr) {
        // The size of the output before the "?" is added is the character's column.
        unmapped->push_back({line_number, static_cast<std::uint32_t>(bytes.size()), std::string(line.substr(at, length))});
      }
      bytes += '?';
    }
    at += length;
  }
  return bytes;
}

std::string document_bytes(const text_document& document, std::vector<unmapped_character>* unmapped) {
  std::string bytes;
  for (std::size_t i = 0; i < document.lines.size(); ++i) {
    // The line end goes between lines, not after the last one. Text that ended with a line end has
    // an empty last line, which brings the final CR LF back: "a\nb\n" becomes "a\r\nb\r\n". The
    // document's own line_end plays no part here.
    if (i > 0) bytes += "\r\n";
    bytes += script_bytes(document.lines[i], static_cast<std::uint32_t>(i), unmapped);
  }
  return bytes;
}

std::string bytes_as_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += cp437_utf8(byte);
    }
  }
  return text;
}

std::uint32_t column_of(std::string_view line, std::uint32_t character, position_encoding encoding) {
  std::uint32_t units = 0;
  std::uint32_t column = 0;
  for (std::size_t at = 0; at < line.size(); ++column) {
    std::size_t length = 1;
    const char32_t code_point = decode(line, at, length);
    const std::uint32_t width = units_of(code_point, length, encoding);
    // A character is passed only if all its units fit before the position. With a 2-unit emoji
    // first on the line, UTF-16 character 1 gives 0 + 2 > 1 and so column 0, while character 2
    // gives column 1.
    if (units + width > character) return column;
    units += width;
    at += length;
  }
  return column;
}

// The inverse of column_of for positions at a character's start: it adds up the widths of the
// characters before the column.
std::uint32_t character_of(std::string_view line, std::uint32_t column, position_encoding encoding) {
  std::uint32_t units = 0;
  std::uint32_t index = 0;
  for (std::size_t at = 0; at < line.size() && index < column; ++index) {
    std::size_t length = 1;
    const char32_t code_point = decode(line, at, length);
    units += units_of(code_point, length, encoding);
    at += length;
  }
  return units;
}

std::size_t utf8_offset(std::string_view line, std::uint32_t column) {
  std::size_t at = 0;
  for (std::uint32_t index = 0; at < line.size() && index < column; ++index) {
    std::size_t length = 1;
    decode(line, at, length);
    at += length;
  }
  return at;
}

std::uint32_t character_count(std::string_view line) {
  std::uint32_t count = 0;
  for (std::size_t at = 0; at < line.size(); ++count) {
    std::size_t length = 1;
    decode(line, at, length);
    at += length;
  }
  return count;
}

bool apply_change(text_document& document, const text_range& range, std::string_view text, position_encoding encoding) {
  std::vector<std::string>& lines = document.lines;
  // A document without lines gets an empty one, because the clamping below needs a last line to
  // fall back on.
  if (lines.empty()) lines.emplace_back();
  const auto clamp = [&](text_position position) {
    // A line past the end gives the end of the last line, whatever its character says. The pair
    // returned is a line index and a byte offset that never falls inside a character.
    if (position.line >= lines.size()) {
      position.line = static_cast<std::uint32_t>(lines.size() - 1);
      return std::pair<std::size_t, std::size_t>{position.line, lines.back().size()};
    }
    const std::string& line = lines[position.line];
    return std::pair<std::size_t, std::size_t>{position.line,
                                               utf8_offset(line, column_of(line, position.character, encoding))};
  };
  const auto [first_line, first_at] = clamp(range.start);
  const auto [last_line, last_at] = clamp(range.end);
  // The comparison uses the clamped places, so a range lying wholly past the end becomes an empty
  // range at the end and is accepted.
  if (last_line < first_line || (last_line == first_line && last_at < first_at)) return false;
  // The kept head, the new text and the kept tail are joined and split again, which handles line
  // ends in the new text. Replacing 0:1 to 2:2 of "one\ntwo\nthree" by "X\nY" gives "oX\nYree":
  // two lines are assigned and the third old one is erased.
  std::string joined = lines[first_line].substr(0, first_at);
  joined.append(text);
  joined.append(lines[last_line], last_at);
  std::vector<std::string> replacement = split_lines(joined);
  const auto first = lines.begin() + static_cast<std::ptrdiff_t>(first_line);
  const std::size_t old_count = last_line - first_line + 1;
  // Lines are replaced in place as far as both reach, then the rest is
  // inserted or erased, so that an edit inside one line moves no other line.
  const std::size_t common = std::min(old_count, replacement.size());
  for (std::size_t i = 0; i < common; ++i) first[static_cast<std::ptrdiff_t>(i)] = std::move(replacement[i]);
  if (replacement.size() > old_count) {
    // An insertion may move the vector's storage, so `first` must not be used after this call.
    lines.insert(first + static_cast<std::ptrdiff_t>(old_count),
                 std::make_move_iterator(replacement.begin() + static_cast<std::ptrdiff_t>(common)),
                 std::make_move_iterator(replacement.end()));
  } else if (old_count > replacement.size()) {
    lines.erase(first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(old_count));
  }
  // The revision also grows when the new text equals the old. Results computed from the text are
  // matched to it by this number, as the hover does with its findings.
  ++document.revision;
  return true;
}

void replace_text(text_document& document, std::string_view text) {
  document.lines = split_lines(text);
  // The line end is taken from the whole text only; apply_change leaves it as it is.
  document.line_end = first_line_end(text);
  ++document.revision;
}

std::string path_of_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return std::string(uri);
  std::string_view rest = uri.substr(scheme.size());
  // "file://host/path": only the local host is this machine.
  if (!rest.empty() && rest.front() != '/') {
    const std::size_t slash = rest.find('/');
    // Without a slash the whole rest is compared as the host. A URI of another host is returned
    // unchanged.
    if (rest.substr(0, slash) != "localhost") return std::string(uri);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
  }
  std::string path;
  for (std::size_t at = 0; at < rest.size(); ++at) {
    // Escapes are decoded before the test for "?" and "#", so "%3F" puts a question mark into the
    // path while a bare "?" ends it. A "%" without two hex digits after it is kept as it stands.
    if (rest[at] == '%' && at + 2 < rest.size()) {
      const int high = hex_value(rest[at + 1]);
      const int low = hex_value(rest[at + 2]);
      if (high >= 0 && low >= 0) {
        path += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    if (rest[at] == '?' || rest[at] == '#') break;
    path += rest[at];
  }
  return path;
}

std::string uri_of_path(std::string_view path) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    // The escaping works on bytes, so "é" becomes "%C3%A9". The unsigned value keeps the shift
    // below within 0 to 15 as an index into the digits.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 15];
    }
  }
  return uri;
}
