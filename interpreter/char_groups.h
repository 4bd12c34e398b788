// Entries of a constant table grouped by one character each, made at compile
// time: the first entry of each character and, for each entry, the next one
// of the same character, in table order. A lookup then walks only the
// entries that can match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t count>
struct char_groups {
  static_assert(count < 255);
  std::array<std::uint8_t, 256> first{};  // by character: its first entry; count for none
  std::array<std::uint8_t, count> next{};  // by entry: the next of its character; count ends a group
};

// Groups `count` entries; key(i) is the character (0..255) that entry i is
// filed under, or -1 to leave the entry out.
template <std::size_t count, typename key_of>
constexpr char_groups<count> make_char_groups(key_of key) {
  char_groups<count> groups;
  groups.first.fill(static_cast<std::uint8_t>(count));
  groups.next.fill(static_cast<std::uint8_t>(count));
  for (std::size_t i = count; i-- > 0;) {
    const int c = key(i);
    if (c < 0) continue;
    groups.next[i] = groups.first[static_cast<std::size_t>(c)];
    groups.first[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(i);
  }
  return groups;
}
