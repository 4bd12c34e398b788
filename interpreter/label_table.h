// The texts that jumps search for, kept compactly: every text once in one
// buffer, found again by an open-addressing index over the buffer. A label is
// known by its id (the order it was first added in); texts are compared
// exactly, the hash only chooses where to look.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t no_label = UINT32_MAX;

struct label_table {
  std::string text;                     // the labels one after another
  std::vector<std::uint32_t> start{0};  // label id -> its offset in text; then text's size
  std::vector<std::uint32_t> slots;     // the index: label id + 1, or 0 for an empty slot
  std::array<std::uint64_t, 4> lengths{};  // a bit for each length of a label (255 for any longer)
};

// The number of labels in the table.
std::uint32_t label_count(const label_table& table);

// The text of a label.
std::string_view label_at(const label_table& table, std::uint32_t id);

// True when some label has the length: a quick test before a text is made to look up.
bool has_label_of_length(const label_table& table, std::size_t length);

// The id of the label with exactly this text; no_label when there is none.
std::uint32_t find_label(const label_table& table, std::string_view text);

// The id of the label with this text, added when it is new.
std::uint32_t add_label(label_table& table, std::string_view text);

// Frees the index: the texts stay, but find_label finds none of them from then on.
void forget_label_index(label_table& table);

// Frees the index and the texts of the labels not kept (their texts become
// empty); the ids stay.
void keep_label_texts(label_table& table, const std::vector<bool>& keep);
