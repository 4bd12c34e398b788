// The record of a run's decisions: where the answers to its questions and
// draws come from (the keyboard and the generator, a replayed list, the
// explorer), and every decision the run took, so that it can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a decision point asks.
enum class decision_kind {
  yes_no,  // "@YESNO@": Y or N
  letter,  // "@PROMPT@": one of its letters
  number,  // "@RANDOM@", "@RANDOMU1@", the fairy's draw of "@KILLSAVE@": 1 to N
};

// One decision a run took.
struct decision_taken {
  decision_kind kind = decision_kind::yes_no;
  std::string answer;         // as a replay entry: "Y", "B", "3"
  std::string choices;        // the letters of a choice; "YN" for a question
  std::uint32_t range = 0;    // N of a draw (0 draws 1)
  std::string what;           // the command: "@YESNO@", "@PROMPT@", "@RANDOM@", "@RANDOMU1@", "@KILLSAVE@"
  std::string file;           // where it was taken
  std::uint32_t line = 0;
  std::uint64_t state = 0;    // the state's fingerprint before it, when the source watches states
};

// What answers a decision once the given list has run out.
enum class after_given {
  ask,    // the keyboard and the generator, as in a normal run
  first,  // the first answer: Y, the default letter (else the first), the generator's draw; no key is read
};

struct decision_source {
  std::vector<std::string> given;  // answers to give in order (--replay, or the explorer's path)
  std::size_t next = 0;            // the next of them
  after_given after = after_given::ask;
  std::vector<decision_taken> taken;  // every decision of the run, in order
  bool watch_states = false;  // fingerprint the state at each decision, and stop a run that, past
                              // the given answers, meets a decision again in a state it was in
                              // and would answer it as it did then (it would go round for ever)
  std::size_t max_taken = 0;  // a run that would take more decisions is stopped; 0: no bound
};

// The causes of the program_end that stops a run of a watching source.
inline constexpr const char* revisit_cause = "decision revisited";
inline constexpr const char* decision_bound_cause = "decision bound";

// The replay list of the decisions taken: their answers joined by ",".
std::string replay_list(const std::vector<decision_taken>& taken);

// Splits a replay list ("Y,B,3,N") into its entries; an empty list has none.
std::vector<std::string> split_replay_list(const std::string& list);
