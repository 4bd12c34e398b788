// Replay lists: the answers of a run's decisions, joined and split.
#include "interpreter/decision_source.h"

std::string replay_list(const std::vector<decision_taken>& taken) {
  std::string list;
  for (const decision_taken& decision : taken) {
    if (!list.empty()) list += ',';
    list += decision.answer;
  }
  return list;
}

std::vector<std::string> split_replay_list(const std::string& list) {
  std::vector<std::string> entries;
  // The loop adds an entry before it can end, so an empty list would give one empty entry.
  if (list.empty()) return entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // After a last comma start equals the length and substr gives "": "Y," splits into "Y" and "".
    entries.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}
