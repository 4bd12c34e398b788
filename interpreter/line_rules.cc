// The readings of script lines that the run and the checker share.
#include "interpreter/line_rules.h"

#include <cstring>

#include "console/strings.h"

std::string_view operand_at(std::string_view text, std::size_t position) {
  // Position 0 has to be caught before the subtraction, which would wrap to a huge offset and make
  // substr throw. In "abc", position 3 gives "c" and position 4 gives nothing.
  if (position == 0 || position > text.size()) return {};
  return text.substr(position - 1);
}

std::uint16_t numeric_operand(std::string_view working, std::size_t position) {
  return static_cast<std::uint16_t>(strict_number(operand_at(working, position)));
}

bool starts_with_keyword(std::string_view working, std::string_view keyword) {
  if (working.size() < keyword.size()) return false;
  // Byte by byte: keywords are short and most tests fail within a few bytes,
  // sooner than a call of memcmp would return.
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (working[i] != keyword[i]) return false;
  }
  return true;
}

text_head head_of(std::string_view text) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, text.data(), text.size() < 16 ? text.size() : 16);
  // The whole size is kept, not the 16 bytes copied, so that head_starts_with can turn down a text
  // shorter than the keyword.
  text_head head{{0, 0}, text.size()};
  std::memcpy(head.words, bytes, sizeof bytes);
  return head;
}

std::size_t condition_rest_start(std::string_view line, std::size_t position) {
  if (position == 0 || position > line.size()) return line.size();
  const std::size_t start = position - 1;
  const std::size_t blank = line.find(' ', start);
  // In "@A BC DE" with position 4 the search starts at offset 3, finds the blank at 5 and gives 6,
  // where "DE" starts. A blank that ends the line gives the line's size, still a valid start for
  // substr.
  return blank == std::string_view::npos ? start : blank + 1;
}

std::string chain_path(std::string_view directory, std::string_view working, std::size_t position) {
  return std::string(directory) + std::string(operand_at(working, position));
}

std::string_view condition_word(std::string_view condition_text) {
  const std::size_t blank = condition_text.find(' ');
  return blank == std::string_view::npos ? std::string_view() : condition_text.substr(0, blank);
}

bool line_matches_label(std::string_view line, std::string_view label) {
  if (line.size() != label.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Only the line is upper-cased, so a label holding a small letter from a to z matches no line.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != label[i]) return false;
  }
  return true;
}

// The cast makes 65535 into -1, so that draw looks for "@##-1".
std::string random_target(std::uint16_t drawn) { return "@##" + number_text(static_cast<std::int16_t>(drawn)); }

std::string answer_target(char key) { return std::string("@##") + key; }
