// Terminal-safe text.
#include "console/safe_text.h"

#include "console/cp437.h"
#include "console/terminal_mode.h"

namespace {

// 127 (DEL) is left out along with the control bytes below 32, so tab and line feed do not count
// as printable.
bool printable_ascii(unsigned char byte) { return byte >= 32 && byte < 127; }

}  // namespace

std::string terminal_safe(std::string_view bytes) { return terminal_safe(bytes, locale_is_utf8()); }

std::string terminal_safe(std::string_view bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    // Made unsigned so that bytes from 128 up index the table from its start and not before it.
    const auto byte = static_cast<unsigned char>(c);
    if (printable_ascii(byte)) {
      shown += c;
    } else if (utf8) {
      const utf8_glyph& glyph = cp437_utf8_table[byte];
      shown.append(glyph.bytes, glyph.size);
    } else {
      shown += '?';
    }
  }
  return shown;
}

// Gives the byte count of the character at `at`, or 0 when it is malformed, cut short or not to be
// shown. ASCII gives 0 too and is left to the caller. E2 82 AC starts with code 2, grows to 0x82
// and then 0x20AC, and gives 3.
std::size_t shown_utf8_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t smallest = 0;  // the least code point of this length: a longer form is malformed
  // C0 and C1 are missing because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // Codes below 0xA0 include the C1 controls, which a terminal may obey: C2 9B is well formed but
  // gives 0x9B and is refused. F4 90 80 80 gives 0x110000, past the last code point.
  if (code < smallest || code < 0xA0 || surrogate || code > 0x10FFFF) return 0;
  return length;
}

std::string terminal_clean(std::string_view text) { return terminal_clean(text, locale_is_utf8()); }

std::string terminal_clean(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8 ? shown_utf8_length(text, at) : 0;
    if (length > 0) {
      shown.append(text.substr(at, length));
      at += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    shown += printable_ascii(byte) ? text[at] : '?';
    ++at;
  }
  return shown;
}

std::string escaped_byte(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  // Three digits every time, so a digit that follows in the text cannot be read as part of the
  // escape. Byte 27 gives 0, 3, 3, hence \033.
  std::string octal = "\\000";
  octal[1] = static_cast<char>('0' + (byte >> 6));
  octal[2] = static_cast<char>('0' + ((byte >> 3) & 7));
  octal[3] = static_cast<char>('0' + (byte & 7));
  return octal;
}
