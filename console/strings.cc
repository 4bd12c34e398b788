// Text helpers: numbers, the number conversion rule, upper-casing,
// runs of blanks and the removal of colour codes.
#include "console/strings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The magnitude of a 32-bit signed value, without overflow for the smallest one.
std::uint32_t magnitude_of(std::int32_t value) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

// The three digits of each number from 0 to 999, "000" to "999".
constexpr std::array<std::array<char, 3>, 1000> make_three_digits() {
  std::array<std::array<char, 3>, 1000> all{};
  for (int n = 0; n < 1000; ++n) {
    all[static_cast<std::size_t>(n)] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                                        static_cast<char>('0' + n % 10)};
  }
  return all;
}
constexpr std::array<std::array<char, 3>, 1000> three_digits = make_three_digits();

// Writes the decimal text of the value so that it ends at `end`, "-" for a
// negative one, with "," between groups of three digits when `grouped` (the
// groups are counted over the digits alone, so no "," ever follows the sign);
// the text's first character. The digits are written a group at a time.
char* decimal_before(char* end, std::int32_t value, bool grouped) {
  std::uint32_t magnitude = magnitude_of(value);
  char* p = end;
  while (magnitude >= 1000) {
    const std::uint32_t rest = magnitude / 1000;
    p -= 3;
    std::memcpy(p, three_digits[magnitude - rest * 1000].data(), 3);
    if (grouped) *--p = ',';
    magnitude = rest;
  }
  // The first group: one to three digits, without leading zeros.
  const std::array<char, 3>& first = three_digits[magnitude];
  *--p = first[2];
  if (magnitude >= 10) *--p = first[1];
  if (magnitude >= 100) *--p = first[0];
  if (value < 0) *--p = '-';
  return p;
}

std::string decimal_text(std::int32_t value, bool grouped) {
  char room[decimal_room];
  char* const end = room + decimal_room;
  const char* start = decimal_before(end, value, grouped);
  return std::string(start, static_cast<std::size_t>(end - start));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

parsed_number failed_at(std::size_t index) {
  parsed_number result;
  result.ok = false;
  result.value = 0;
  result.fail_position = static_cast<int>(index + 1);  // counted from 1
  return result;
}

}  // namespace

std::string cut_text(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, std::min(limit, text.size())));
}

std::string number_text(std::int32_t value) {
  return decimal_text(value, false);
}

std::string thousands_text(std::int32_t value) { return decimal_text(value, true); }

std::size_t decimal_into(char* out, std::int32_t value, bool grouped) {
  char room[decimal_room];
  char* const end = room + decimal_room;
  const char* start = decimal_before(end, value, grouped);
  const auto size = static_cast<std::size_t>(end - start);
  for (std::size_t i = 0; i < size; ++i) out[i] = start[i];  // a few bytes: no call
  return size;
}

parsed_number parse_number(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;

  // 1. Leading blanks (character 32 only).
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return failed_at(n);

  // 2. One optional sign.
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
    if (i == n) return failed_at(n);
  }

  // 3. Hexadecimal after "$", decimal otherwise.
  std::uint32_t value = 0;
  const bool hexadecimal = text[i] == '$';
  if (hexadecimal) {
    ++i;
    if (i == n) return failed_at(n);
    while (i < n) {
      const int digit = hex_digit(text[i]);
      if (digit < 0) break;
      if ((value & 0xF0000000u) != 0) return failed_at(i);  // a set bit would be lost
      value = (value << 4) | static_cast<std::uint32_t>(digit);
      ++i;
    }
  } else {
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      if (value >= 268435456u) return failed_at(i);
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      ++i;
    }
  }

  // 4. Anything left over fails at its position.
  if (i < n) return failed_at(i);

  // 5. Sign and range.
  if (!hexadecimal) {
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    if (value > limit) return failed_at(n);
  }
  const std::uint32_t bits = negative ? 0u - value : value;
  parsed_number result;
  result.ok = true;
  result.value = static_cast<std::int32_t>(bits);  // two's complement pattern
  result.fail_position = 0;
  return result;
}

std::int32_t text_to_number(std::string_view text) {
  parsed_number first = parse_number(text);
  if (first.ok) return first.value;
  const std::size_t keep = static_cast<std::size_t>(first.fail_position - 1);
  const std::string_view cut = text.substr(0, std::min(keep, text.size()));
  if (cut.empty()) return 0;
  parsed_number second = parse_number(cut);
  return second.ok ? second.value : 0;
}

std::int32_t strict_number(std::string_view text) {
  // Most operands are a few plain digits: read them straight.
  if (std::int32_t digits = 0; short_digits_value(text, digits)) return digits;
  parsed_number result = parse_number(text);
  return result.ok ? result.value : 0;
}

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string repeat_char(int count, char c) {
  // Counts are 16-bit signed values; a wider one keeps its low 16 bits.
  const auto count16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(count)));
  if (count16 <= 0) return std::string();
  return std::string(std::min<std::size_t>(static_cast<std::size_t>(count16), max_text), c);
}

std::string blanks(int count) { return repeat_char(count, ' '); }

std::string_view trimmed_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_colour_code_character(char c) {
  return (c >= '0' && c <= '9') || c == '!' || c == '@' || c == '#' || c == '$' || c == '%' ||
         c == ')';
}

std::string strip_colour_codes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '`' && i + 1 < text.size() && is_colour_code_character(text[i + 1])) {
      i += 2;
      continue;
    }
    result.push_back(text[i]);
    ++i;
  }
  return result;
}
