// The tree of an exploration.
#include "tester/explore_tree.h"

#include <algorithm>
#include <queue>

#include "console/files.h"
#include "console/strings.h"
#include "interpreter/line_rules.h"

namespace {

// Draws of "@RANDOMU1@" and other numbers up to this range are all tried.
constexpr std::uint32_t all_numbers_up_to = 12;

// The draw of "@RANDOM@" that jumps to the label line, or 0 when the line is none.
std::uint16_t draw_of_label(const std::string& line) {
  // Upper case lets a label written in small letters match. At least four characters are needed,
  // so a bare "@##" with no number gives 0.
  const std::string text = upper_case(line);
  if (text.size() < 4 || text.compare(0, 3, "@##") != 0) return 0;
  const std::string number = text.substr(3);
  const parsed_number parsed = parse_number(number);
  // Zero doubles as the "no label" result, so a label numbered 0 is turned away here with the
  // numbers outside 16 bits.
  if (!parsed.ok || parsed.value < -32768 || parsed.value > 32767 || parsed.value == 0) return 0;
  // Draws are unsigned while labels may be signed: "@##-25536" becomes -25536 + 65536 = 40000.
  const auto drawn = static_cast<std::uint16_t>(parsed.value < 0 ? parsed.value + 65536 : parsed.value);
  // The draw is turned back into its label text and compared, which rejects other spellings of a
  // number: "@##007" parses as 7, but no draw jumps to it.
  return random_target(drawn) == text ? drawn : 0;
}

// Builds the key under which absorb_run counts an answer and which a sibling carries as its
// choice, so the two must stay in the same form for take_batch to find the count. The key holds no
// seed: runs of different seeds add to one count.
std::string choice_key(const std::string& point, const std::string& answer) { return point + "=" + answer; }

}  // namespace

// Reads a script once and answers from the cache afterwards. A file that does not open is cached
// as an empty list and is not tried again. The reference stays valid while other scripts are
// added, because a std::map does not move its entries.
const std::vector<std::uint16_t>& label_draws(label_cache& labels, const std::string& file) {
  auto found = labels.draws.find(file);
  if (found != labels.draws.end()) return found->second;
  std::vector<std::uint16_t> draws;
  text_reader reader;
  if (open_text(reader, file)) {
    do {
      if (const std::uint16_t drawn = draw_of_label(read_text_line(reader)); drawn != 0) draws.push_back(drawn);
    } while (!text_at_end(reader));
    close_text(reader);
  }
  // decision_choices stops at the first draw past its range and looks for gaps, so the list must
  // rise and hold no number twice.
  std::sort(draws.begin(), draws.end());
  draws.erase(std::unique(draws.begin(), draws.end()), draws.end());
  return labels.draws.emplace(file, std::move(draws)).first->second;
}

std::vector<std::string> decision_choices(const decision_taken& decision, label_cache& labels) {
  std::vector<std::string> choices;
  if (decision.kind == decision_kind::yes_no) return {"Y", "N"};
  if (decision.kind == decision_kind::letter) {
    for (char letter : decision.choices) {
      const std::string answer(1, letter);
      if (std::find(choices.begin(), choices.end(), answer) == choices.end()) choices.push_back(answer);
    }
    return choices;
  }
  // A range of 0 is handled as 1, so there is at least one number to try.
  const std::uint32_t highest = decision.range == 0 ? 1 : decision.range;
  std::vector<std::uint32_t> numbers;
  if (decision.what == "@RANDOM@") {
    // Finds the lowest draw in range that has no label. With labels 1, 2, 5 and 40000 and a range
    // of 3, the loop stops at 5 while 3 is expected, and 3 is added below. With a range of 65535
    // the gap shows when 5 arrives in place of 3.
    std::uint32_t missing = 0;
    std::uint32_t expected = 1;
    for (std::uint16_t drawn : label_draws(labels, decision.file)) {
      if (drawn > highest) break;
      if (missing == 0 && drawn != expected) missing = expected;
      numbers.push_back(drawn);
      expected = drawn + 1u;
    }
    // Labels that run unbroken from 1 leave the gap after the last of them, unless they fill the
    // whole range.
    if (missing == 0 && expected <= highest) missing = expected;
    if (missing != 0) numbers.push_back(missing);
    std::sort(numbers.begin(), numbers.end());
  } else if (highest <= all_numbers_up_to) {
    for (std::uint32_t n = 1; n <= highest; ++n) numbers.push_back(n);
  } else {
    numbers = {1, 2, highest / 2, highest - 1, highest};
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  }
  for (std::uint32_t n : numbers) choices.push_back(std::to_string(n));
  return choices;
}

std::string decision_point(const decision_taken& decision) {
  return decision.file + ":" + std::to_string(decision.line) + " " + decision.what;
}

// A null list marks a path without answers. A list with a shared_length of 0 still gives one
// answer, the path's own last.
std::size_t path_length(const explore_path& path) { return path.shared ? path.shared_length + 1 : 0; }

std::vector<std::string> path_answers(const explore_path& path) {
  if (!path.shared) return {};
  // The shared list holds all the answers of the run it came from, so what lies past shared_length
  // belongs to that run and not to this path.
  std::vector<std::string> answers(path.shared->begin(),
                                   path.shared->begin() + static_cast<std::ptrdiff_t>(path.shared_length));
  answers.push_back(path.last);
  return answers;
}

explore_path path_with_answers(std::uint32_t seed, std::string settings, const std::vector<std::string>& answers,
                               std::size_t length, std::string choice) {
  explore_path path;
  path.seed = seed;
  path.settings = std::move(settings);
  path.choice = std::move(choice);
  // The clamp keeps the copy within the list. The final answer goes into last, so 3 answers are
  // stored as 2 shared and 1 last; with none, shared stays null and path_length gives 0.
  length = std::min(length, answers.size());
  if (length > 0) {
    path.shared = std::make_shared<const std::vector<std::string>>(answers.begin(),
                                                                   answers.begin() + static_cast<std::ptrdiff_t>(length - 1));
    path.shared_length = length - 1;
    path.last = answers[length - 1];
  }
  return path;
}

void add_roots(explore_frontier& frontier, std::uint32_t first_seed, std::uint32_t last_seed) {
  // The roots wait unmade; each is numbered as if made from the last seed
  // down to the first, so that the lowest seed is the newest.
  frontier.next_root = first_seed;
  frontier.last_root = last_seed;
  // Counted in 64 bits because the full range of seeds, 0 to 4294967295, has one more member than
  // 32 bits can hold. The first seed must not be above the last.
  frontier.roots_left = std::uint64_t{last_seed} - first_seed + 1;
  frontier.root_order = frontier.next_order;
  // Reserves the roots' order numbers, so siblings found later count as newer than any of these
  // roots.
  frontier.next_order += frontier.roots_left;
}

std::uint64_t waiting_paths(const explore_frontier& frontier) { return frontier.pending.size() + frontier.roots_left; }

namespace {

// Makes the newest root not made yet: the one of the lowest seed left.
explore_path make_root(explore_frontier& frontier) {
  explore_path root;
  root.seed = frontier.next_root;
  root.choice = "seed " + std::to_string(root.seed);
  // For seeds 4 to 6 on a new frontier, seed 6 has order 0 and seed 4 has order 2.
  root.order = frontier.root_order + (frontier.last_root - frontier.next_root);
  // After the highest 32-bit seed this wraps to 0, so callers go by roots_left to know whether a
  // root remains.
  ++frontier.next_root;
  --frontier.roots_left;
  return root;
}

}  // namespace

std::vector<explore_path> take_batch(explore_frontier& frontier, std::size_t count, std::uint64_t budget) {
  std::vector<explore_path>& pending = frontier.pending;
  std::vector<explore_path> batch;
  if (budget >= waiting_paths(frontier)) {
    // Paths are added in the order they are found: the newest are at the end.
    const auto older = [](const explore_path& a, const explore_path& b) { return a.order < b.order; };
    // The branch for a short budget can append roots behind newer siblings, so the order is
    // checked before the end of the list is taken as the newest.
    if (!std::is_sorted(pending.begin(), pending.end(), older)) std::sort(pending.begin(), pending.end(), older);
    const std::size_t taken = std::min(count, pending.size());
    batch.assign(std::make_move_iterator(pending.end() - static_cast<std::ptrdiff_t>(taken)),
                 std::make_move_iterator(pending.end()));
    pending.resize(pending.size() - taken);
    std::reverse(batch.begin(), batch.end());
    // The roots not made yet are older than every path made: they come last,
    // the lowest seed first.
    while (batch.size() < count && frontier.roots_left > 0) batch.push_back(make_root(frontier));
    return batch;
  }
  // A root is never tried and has no answers: it goes before every other
  // path, so the roots this batch can take are made now and join the rest.
  for (std::size_t k = 0; k < count && frontier.roots_left > 0; ++k) pending.push_back(make_root(frontier));
  // The least tried choice first, among equals the newest; a choice taken
  // into this batch counts as tried once more.
  struct candidate {
    std::uint64_t tried;
    std::size_t depth;
    std::uint64_t order;
    std::size_t index;
    // The priority queue hands out its greatest element, so the comparisons of tried and depth are
    // turned round: a lower count or a shorter path ranks as greater.
    bool operator<(const candidate& other) const {
      if (tried != other.tried) return tried > other.tried;
      if (depth != other.depth) return depth > other.depth;
      return order < other.order;
    }
  };
  // Choices in this batch are not in the frontier's counts until absorb_run sees their runs, so
  // they are counted here for the length of this call.
  std::unordered_map<std::string, std::uint64_t> taken_now;
  auto tried_of = [&](const std::string& key) {
    auto t = frontier.tried.find(key);
    auto n = taken_now.find(key);
    return (t == frontier.tried.end() ? 0 : t->second) + (n == taken_now.end() ? 0 : n->second);
  };
  std::priority_queue<candidate> queue;
  for (std::size_t k = 0; k < pending.size(); ++k) {
    queue.push({tried_of(pending[k].choice), path_length(pending[k]), pending[k].order, k});
  }
  std::vector<bool> chosen(pending.size(), false);
  while (batch.size() < count && !queue.empty()) {
    candidate best = queue.top();
    queue.pop();
    // An entry's count may be out of date, since taking a path raises the count of others with the
    // same choice. Counts only grow here, so a stale entry surfaces too early, never too late, and
    // goes back with its present count. Of two paths with one untried choice, the second returns
    // to the queue with 1.
    const std::uint64_t now = tried_of(pending[best.index].choice);
    if (now != best.tried) {
      queue.push({now, best.depth, best.order, best.index});
      continue;
    }
    chosen[best.index] = true;
    ++taken_now[pending[best.index].choice];
    batch.push_back(pending[best.index]);
  }
  std::vector<explore_path> rest;
  rest.reserve(pending.size() - batch.size());
  // The queue refers to paths by index, so pending is rebuilt only after the choosing ends. Those
  // left keep their relative order.
  for (std::size_t k = 0; k < pending.size(); ++k) {
    if (!chosen[k]) rest.push_back(std::move(pending[k]));
  }
  pending = std::move(rest);
  return batch;
}

void absorb_run(explore_frontier& frontier, const explore_path& path, const std::vector<decision_taken>& taken) {
  // Counts the given answers too, and does so before the loop below can return early.
  for (const decision_taken& decision : taken) ++frontier.tried[choice_key(decision_point(decision), decision.answer)];
  std::shared_ptr<std::vector<std::string>> answers;  // the run's answers, shared by its siblings
  // When the run met no more decisions than the path gives answers, nothing is expanded.
  for (std::size_t i = path_length(path); i < taken.size(); ++i) {
    const decision_taken& decision = taken[i];
    // The seed is part of the key, so equal states under two seeds are both expanded. On a repeat
    // the rest of the run is dropped, while siblings already added for its earlier decisions stay.
    if (!frontier.seen.insert({path.seed, decision.state}).second) {
      ++frontier.merged;
      return;
    }
    std::vector<std::string> choices = decision_choices(decision, frontier.labels);
    const std::string point = decision_point(decision);
    // Goes backwards so that the first choice gets the highest order and is played first: after A
    // out of A, B and C, C is added before B. Deeper decisions are added later still, which gives
    // depth first.
    for (auto answer = choices.rbegin(); answer != choices.rend(); ++answer) {
      if (*answer == decision.answer) continue;
      explore_path sibling;
      sibling.seed = path.seed;
      sibling.settings = path.settings;
      // The list is built when the first sibling needs it, then shared, so a long run does not
      // copy its answers for each one.
      if (!answers) {
        answers = std::make_shared<std::vector<std::string>>();
        answers->reserve(taken.size());
        for (const decision_taken& d : taken) answers->push_back(d.answer);
      }
      sibling.shared = answers;
      sibling.shared_length = i;
      sibling.last = *answer;
      sibling.choice = choice_key(point, *answer);
      sibling.order = frontier.next_order++;
      frontier.pending.push_back(std::move(sibling));
    }
  }
}
