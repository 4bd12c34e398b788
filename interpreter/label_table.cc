// The label texts and their index.
#include "interpreter/label_table.h"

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

// Doubles the index (at least 16 slots), so that at most half of it is in use.
void grow(label_table& table) {
  std::vector<std::uint32_t> old = std::move(table.slots);
  table.slots.assign(old.empty() ? 16 : old.size() * 2, 0);
  for (std::uint32_t entry : old) {
    if (entry != 0) table.slots[slot_of(table, label_at(table, entry - 1))] = entry;
  }
}

}  // namespace

std::uint32_t label_count(const label_table& table) { return static_cast<std::uint32_t>(table.start.size() - 1); }

std::string_view label_at(const label_table& table, std::uint32_t id) {
  return std::string_view(table.text).substr(table.start[id], table.start[id + 1] - table.start[id]);
}

std::uint32_t find_label(const label_table& table, std::string_view text) {
  if (table.slots.empty()) return no_label;
  const std::uint32_t entry = table.slots[slot_of(table, text)];
  return entry == 0 ? no_label : entry - 1;
}

std::uint32_t add_label(label_table& table, std::string_view text) {
  if (const std::uint32_t id = find_label(table, text); id != no_label) return id;
  if ((label_count(table) + 1) * 2 > table.slots.size()) grow(table);
  const std::uint32_t id = label_count(table);
  table.text.append(text);
  table.start.push_back(static_cast<std::uint32_t>(table.text.size()));
  table.slots[slot_of(table, text)] = id + 1;
  return id;
}
