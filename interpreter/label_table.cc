// The label texts and their index.
#include "interpreter/label_table.h"

#include <utility>

namespace {

// FNV-1a: cheap, and good enough to spread the short texts of labels.
std::uint32_t hash_of(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The slot that holds the text, or the empty slot where it would go.
std::size_t slot_of(const label_table& table, std::string_view text) {
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t at = hash_of(text) & mask;; at = (at + 1) & mask) {
    const std::uint32_t entry = table.slots[at];
    if (entry == 0 || label_at(table, entry - 1) == text) return at;
  }
}

// Doubles the index (at least 16 slots), so that at most three quarters of it are in use.
void grow(label_table& table) {
  std::vector<std::uint32_t> old = std::move(table.slots);
  table.slots.assign(old.empty() ? 16 : old.size() * 2, 0);
  for (std::uint32_t entry : old) {
    if (entry != 0) table.slots[slot_of(table, label_at(table, entry - 1))] = entry;
  }
}

// The bit of the length in label_table::lengths.
std::pair<std::size_t, std::uint64_t> length_bit(std::size_t length) {
  const std::size_t at = length < 255 ? length : 255;
  return {at / 64, std::uint64_t{1} << (at % 64)};
}

}  // namespace

std::uint32_t label_count(const label_table& table) { return static_cast<std::uint32_t>(table.start.size() - 1); }

std::string_view label_at(const label_table& table, std::uint32_t id) {
  return std::string_view(table.text).substr(table.start[id], table.start[id + 1] - table.start[id]);
}

bool has_label_of_length(const label_table& table, std::size_t length) {
  const auto [word, bit] = length_bit(length);
  return (table.lengths[word] & bit) != 0;
}

std::uint32_t find_label(const label_table& table, std::string_view text) {
  // Most texts looked up are no label, and of another length than all.
  if (!has_label_of_length(table, text.size())) return no_label;
  const std::uint32_t entry = table.slots[slot_of(table, text)];
  return entry == 0 ? no_label : entry - 1;
}

void forget_label_index(label_table& table) {
  table.slots = std::vector<std::uint32_t>();  // frees the room (an empty list would keep it)
  table.lengths = {};
}

void keep_label_texts(label_table& table, const std::vector<bool>& keep) {
  forget_label_index(table);
  std::size_t size = 0;
  for (std::uint32_t id = 0; id < label_count(table); ++id) size += keep[id] ? label_at(table, id).size() : 0;
  std::string kept;
  kept.reserve(size);
  std::vector<std::uint32_t>& start = table.start;
  for (std::uint32_t id = 0; id < label_count(table); ++id) {
    const std::string_view text = label_at(table, id);  // before its start moves
    start[id] = static_cast<std::uint32_t>(kept.size());
    if (keep[id]) kept.append(text);
  }
  start.back() = static_cast<std::uint32_t>(kept.size());
  table.text = std::move(kept);
}

std::uint32_t add_label(label_table& table, std::string_view text) {
  if (const std::uint32_t id = find_label(table, text); id != no_label) return id;
  if ((label_count(table) + 1) * 4 > table.slots.size() * 3) grow(table);
  const std::uint32_t id = label_count(table);
  const auto [word, bit] = length_bit(text.size());
  table.lengths[word] |= bit;
  table.text.append(text);
  table.start.push_back(static_cast<std::uint32_t>(table.text.size()));
  table.slots[slot_of(table, text)] = id + 1;
  return id;
}
