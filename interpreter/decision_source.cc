// The record of decisions, and replay lists.
#include "interpreter/decision_source.h"

#include <algorithm>

namespace {

// Writes n in groups of 7 bits, lowest first, and sets the high bit of a byte when another
// follows: 300 becomes 0xAC 0x02. Zero still takes one byte.
void put_number(std::string& bytes, std::uint32_t n) {
  while (n >= 0x80) {
    bytes.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  bytes.push_back(static_cast<char>(n));
}

// Undoes put_number and moves `at` past the bytes it read, so numbers must be read in the order
// they were written. It stops after a byte with a clear high bit, or at the end of the bytes.
std::uint32_t get_number(const std::string& bytes, std::size_t& at) {
  std::uint32_t n = 0;
  for (int shift = 0; at < bytes.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(bytes[at++]);
    n |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  return n;
}

// The zero bytes keep neighbouring fields apart: without them choices "A1" with range 2 and
// choices "A" with range 12 would end in the same text.
std::string place_key(const decision_place& place) {
  std::string key = place.file;
  key += '\0';
  key += std::to_string(place.line);
  key += '\0';
  key += place.what;
  key += '\0';
  key += place.choices;
  key += '\0';
  key += std::to_string(place.range);
  return key;
}

bool same_place(const decision_place& a, const decision_place& b) {
  return a.line == b.line && a.range == b.range && a.kind == b.kind && a.file == b.file && a.what == b.what &&
         a.choices == b.choices;
}

// Reads the record's decisions one after another.
struct record_reader {
  // Held by reference: the record must outlive the reader and stay unchanged while it is read,
  // since next() hands out pointers into its places.
  const decision_record& record;
  std::size_t at = 0;
  std::size_t index = 0;

  // The next decision's place and answer; false after the last.
  bool next(const decision_place*& place, std::string& answer) {
    if (index >= record.count) return false;
    // The place is read first because its kind tells how the answer after it is stored.
    place = &record.places[get_number(record.bytes, at)];
    if (place->kind == decision_kind::number) {
      answer = std::to_string(get_number(record.bytes, at));
    } else {
      answer.assign(1, record.bytes[at++]);
    }
    ++index;
    return true;
  }
};

}  // namespace

void record_decision(decision_record& record, const decision_place& place, const std::string& answer,
                     bool keep_state, std::uint64_t state) {
  std::uint32_t number = record.last_place;
  // In an empty record last_place is 0 and names no place yet, so the bounds test must come before
  // the comparison.
  if (number >= record.places.size() || !same_place(record.places[number], place)) {
    // The number offered is the size before the push, which is the index a new place then gets;
    // for a known key try_emplace keeps the old number.
    const auto [found, added] =
        record.place_numbers.try_emplace(place_key(place), static_cast<std::uint32_t>(record.places.size()));
    if (added) record.places.push_back(place);
    number = found->second;
    record.last_place = number;
  }
  put_number(record.bytes, number);
  if (place.kind == decision_kind::number) {
    // The answer must be decimal digits that std::stoul can read, or it throws.
    put_number(record.bytes, static_cast<std::uint32_t>(std::stoul(answer)));
  } else {
    // An empty answer still stores one byte, because the reader takes exactly one for a letter and
    // would otherwise lose its step.
    record.bytes.push_back(answer.empty() ? '?' : answer[0]);
  }
  ++record.count;
  if (keep_state) record.states.push_back(state);
}

std::vector<decision_taken> decisions_of(const decision_record& record, std::size_t most) {
  std::vector<decision_taken> all;
  all.reserve(std::min(record.count, most));
  record_reader reader{record};
  const decision_place* place = nullptr;
  std::string answer;
  while (all.size() < most && reader.next(place, answer)) {
    decision_taken& d = all.emplace_back();
    d.kind = place->kind;
    d.answer = answer;
    d.choices = place->choices;
    d.range = place->range;
    d.what = place->what;
    d.file = place->file;
    d.line = place->line;
    // The reader has already moved on, so the decision just read is index - 1; without a stored
    // state d.state stays 0.
    if (reader.index - 1 < record.states.size()) d.state = record.states[reader.index - 1];
  }
  return all;
}

// With states 11, 22, 33, 11 and answers Y, B, 300, N, asking for state 11 and "N" passes over the
// first decision and matches the fourth.
bool decided_before(const decision_record& record, std::uint64_t state, const std::string& answer) {
  // A state met for the first time (most are) is told by the states alone,
  // without reading the answers back.
  if (std::find(record.states.begin(), record.states.end(), state) == record.states.end()) return false;
  record_reader reader{record};
  const decision_place* place = nullptr;
  std::string earlier;
  while (reader.next(place, earlier)) {
    if (reader.index - 1 < record.states.size() && record.states[reader.index - 1] == state && earlier == answer) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> answers_of(const decision_record& record) {
  std::vector<std::string> answers;
  answers.reserve(record.count);
  record_reader reader{record};
  const decision_place* place = nullptr;
  std::string answer;
  while (reader.next(place, answer)) answers.push_back(answer);
  return answers;
}

std::string replay_list(const decision_record& taken) {
  std::string list;
  record_reader reader{taken};
  const decision_place* place = nullptr;
  std::string answer;
  while (reader.next(place, answer)) {
    if (!list.empty()) list += ',';
    list += answer;
  }
  return list;
}

std::string replay_list(const std::vector<decision_taken>& taken) {
  std::string list;
  for (const decision_taken& decision : taken) {
    if (!list.empty()) list += ',';
    list += decision.answer;
  }
  return list;
}

// Empty entries are kept: "Y,,N" gives three, and "Y," gives "Y" and an empty one.
std::vector<std::string> split_replay_list(const std::string& list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    entries.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}
