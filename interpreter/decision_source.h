// The record of a run's decisions: where the answers to its questions and
// draws come from (the keyboard and the generator, a replayed list, the
// explorer), and every decision the run took, so that it can be repeated.
// The record is compact: each place that decides is kept once, and each
// decision is the number of its place and its answer, two bytes for most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What a decision point asks.
enum class decision_kind : std::uint8_t {
  yes_no,  // "@YESNO@": Y or N
  letter,  // "@PROMPT@": one of its letters
  number,  // "@RANDOM@", "@RANDOMU1@", the fairy's draw of "@KILLSAVE@": 1 to N
};

// Where a decision is taken and what it asks: the same for every decision taken there.
struct decision_place {
  decision_kind kind = decision_kind::yes_no;
  std::string what;           // the command: "@YESNO@", "@PROMPT@", "@RANDOM@", "@RANDOMU1@", "@KILLSAVE@"
  std::string file;
  std::uint32_t line = 0;
  std::string choices;        // the letters of a choice; "YN" for a question
  std::uint32_t range = 0;    // N of a draw (0 draws 1)
};

// One decision a run took, as read back from the record.
struct decision_taken {
  decision_kind kind = decision_kind::yes_no;
  std::string answer;         // as a replay entry: "Y", "B", "3"
  std::string choices;
  std::uint32_t range = 0;
  std::string what;
  std::string file;
  std::uint32_t line = 0;
  std::uint64_t state = 0;    // the state's fingerprint before it, when the source watches states
};

// Every decision of a run, in order.
struct decision_record {
  std::vector<decision_place> places;  // each once, numbered in the order first met
  std::string bytes;                   // per decision: its place's number, then its answer (a letter as
                                       // its byte, a draw as a number), numbers 7 bits a byte, low first
  std::size_t count = 0;
  std::vector<std::uint64_t> states;   // the state before each decision, when the source watches states
  std::unordered_map<std::string, std::uint32_t> place_numbers;  // by the place's key
  std::uint32_t last_place = 0;        // the place of the last decision: a loop meets it again at once
};

// Adds a decision at the place with its answer (a letter, or a draw's number
// in digits) and, when states are watched, the state before it.
void record_decision(decision_record& record, const decision_place& place, const std::string& answer,
                     bool keep_state, std::uint64_t state);

// Every decision of the record, in order (at most `most` of them).
std::vector<decision_taken> decisions_of(const decision_record& record, std::size_t most = SIZE_MAX);

// True when an earlier decision of the record, in the same state, took the same answer.
bool decided_before(const decision_record& record, std::uint64_t state, const std::string& answer);

// The answers of the record, in order.
std::vector<std::string> answers_of(const decision_record& record);

// What answers a decision once the given list has run out.
enum class after_given {
  ask,    // the keyboard and the generator, as in a normal run
  first,  // the first answer: Y, the default letter (else the first), the generator's draw; no key is read
};

struct decision_source {
  std::vector<std::string> given;  // answers to give in order (--replay, or the explorer's path)
  std::size_t next = 0;            // the next of them
  after_given after = after_given::ask;
  decision_record taken;           // every decision of the run, in order
  bool watch_states = false;  // fingerprint the state at each decision, and stop a run that, past
                              // the given answers, meets a decision again in a state it was in
                              // and would answer it as it did then (it would go round for ever)
  std::size_t max_taken = 0;  // a run that would take more decisions is stopped; 0: no bound
};

// The causes of the program_end that stops a run of a watching source.
inline constexpr const char* revisit_cause = "decision revisited";
inline constexpr const char* decision_bound_cause = "decision bound";
// ... and of a given answer that does not fit its decision.
inline constexpr const char* misfit_cause = "replay entry misfit";

// The replay list of the decisions taken: their answers joined by ",".
std::string replay_list(const decision_record& taken);
std::string replay_list(const std::vector<decision_taken>& taken);

// Splits a replay list ("Y,B,3,N") into its entries; an empty list has none.
std::vector<std::string> split_replay_list(const std::string& list);
