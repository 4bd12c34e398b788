// zyntest's own options.
#include "tester/zyntest_options.h"

#include <cerrno>
#include <cstdlib>

namespace {

// After the name, the first flag tells that the option takes a value, the second that the value
// may be left out, as with --trace and --explore. Each name needs a branch of the same spelling in
// read_zyntest_options: that chain has no final else, so a name without a branch would be accepted
// and do nothing.
constexpr own_option own_options[] = {
    {"seed", true, false},
    {"replay", true, false},
    {"set", true, false},
    {"trace", true, true},
    {"report", true, false},
    {"check", false, false},
    {"warnings-as-errors", false, false},
    {"explore", true, true},
    {"seeds", true, false},
    {"max-steps", true, false},
    {"lcov", true, false},
    {"html", true, false},
    {"verbose", false, false},
    {"lsp", false, false},
};

// The budget of runs when --explore gives none.
constexpr std::uint64_t default_explore_runs = 10000;

// A whole number from 1 to 10^12.
bool parse_count(const std::string& text, std::uint64_t& count) {
  char* end = nullptr;
  // strtoull reports overflow only through errno and does not clear it on success, so an old value
  // would make a good number look wrong.
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull by itself skips leading blanks and takes a sign, even turning -1 into a huge number;
  // asking for a digit first shuts these out. The test of *end refuses a tail, as in 12a. The
  // upper limit also leaves room in 64 bits for zyntest_steps to multiply the bound by
  // total_step_factor.
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value < 1 ||
      value > 1000000000000ull) {
    return false;
  }
  // Written only on success, so the caller's default survives a refused text.
  count = value;
  return true;
}


// The options that only an exploration reads, and those it cannot take.
std::string check_explore_options(const zyntest_options& options) {
  // Gives the text of the first conflict found, or an empty one. --max-steps and --set are absent
  // because both kinds of run take them.
  if (!options.explore) {
    if (options.seeds) return "option '--seeds' needs --explore";
    if (options.verbose) return "option '--verbose' needs --explore";
    if (!options.lcov_file.empty()) return "option '--lcov' needs --explore";
    if (!options.html_dir.empty()) return "option '--html' needs --explore";
    return "";
  }
  if (options.seed && options.seeds) return "options '--seed' and '--seeds' cannot be combined";
  if (options.replay) return "options '--replay' and '--explore' cannot be combined";
  if (options.trace) return "options '--trace' and '--explore' cannot be combined";
  if (!options.report_file.empty()) return "options '--report' and '--explore' cannot be combined";
  return "";
}

bool parse_seed(const std::string& text, std::uint32_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // Unlike a count, a seed may be 0. The limit is the largest 32-bit value, so the cast below
  // loses nothing; without it 4294967296 would turn into 0.
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) {
    return false;
  }
  seed = static_cast<std::uint32_t>(value);
  return true;
}

// "A-B" with A <= B, both seeds.
bool parse_seed_range(const std::string& text, std::pair<std::uint32_t, std::uint32_t>& range) {
  // Splits at the first dash: 3-9 gives 3 and 9. In 1-2-3 the second part is 2-3, which parse_seed
  // refuses for its tail, and -5 fails on its empty first part.
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  // On failure the range may be half written, so it counts only when the result is true.
  return parse_seed(text.substr(0, dash), range.first) && parse_seed(text.substr(dash + 1), range.second) &&
         range.first <= range.second;
}

}  // namespace

// The span points into the table, which lives as long as the program, so callers may keep it.
std::span<const own_option> zyntest_own_options() { return own_options; }

// Goes through the options in the order given: --set adds up, while a later --seed or --report
// replaces an earlier one. Rules between options wait until the loop is done, since their order on
// the command line is free.
zyntest_options read_zyntest_options(const std::vector<given_option>& given) {
  zyntest_options result;
  for (const given_option& option : given) {
    // Stops at the first error, which also keeps a later --set from overwriting the text with its
    // own result.
    if (!result.error.empty()) break;
    // A missing value and an empty one look the same from here on; --explore alone goes back to
    // option.value to tell them apart.
    const std::string value = option.value.value_or("");
    if (option.name == "seed") {
      std::uint32_t seed = 0;
      if (parse_seed(value, seed)) {
        result.seed = seed;
      } else {
        result.error = "invalid seed '" + value + "' (use a whole number from 0 to 4294967295)";
      }
    } else if (option.name == "replay") {
      result.replay = value;
    } else if (option.name == "set") {
      result.error = read_player_settings(value, result.settings);
      // The raw text is kept beside the parsed settings because repeat_command builds its command
      // from it.
      result.set_lists.push_back(value);
    } else if (option.name == "trace") {
      result.trace = true;
      result.trace_file = value;
    } else if (option.name == "check") {
      result.check = true;
    } else if (option.name == "lsp") {
      result.lsp = true;
    } else if (option.name == "warnings-as-errors") {
      result.warnings_as_errors = true;
    } else if (option.name == "report") {
      // An empty report_file means that no report is wanted, so an empty name has to be refused
      // here or the option would be lost. The same holds for --lcov and --html.
      if (value.empty()) {
        result.error = "option '--report' requires a file name";
      } else {
        result.report_file = value;
      }
    } else if (option.name == "explore") {
      std::uint64_t runs = default_explore_runs;
      // Plain --explore keeps the 10000 runs, while a value that is present but empty is refused
      // by parse_count.
      if (option.value && !parse_count(value, runs)) {
        result.error = "invalid number of runs '" + value + "' for --explore (use a whole number from 1)";
      }
      result.explore = runs;
    } else if (option.name == "seeds") {
      std::pair<std::uint32_t, std::uint32_t> range;
      if (parse_seed_range(value, range)) {
        result.seeds = range;
      } else {
        result.error = "invalid seed range '" + value + "' (use A-B, two seeds from 0 to 4294967295 with A <= B)";
      }
    } else if (option.name == "max-steps") {
      std::uint64_t steps = 0;
      if (parse_count(value, steps)) {
        result.max_steps = steps;
      } else {
        result.error = "invalid step bound '" + value + "' for --max-steps (use a whole number from 1)";
      }
    } else if (option.name == "verbose") {
      result.verbose = true;
    } else if (option.name == "lcov") {
      if (value.empty()) {
        result.error = "option '--lcov' requires a file name";
      } else {
        result.lcov_file = value;
      }
    } else if (option.name == "html") {
      if (value.empty()) {
        result.error = "option '--html' requires a folder name";
      } else {
        result.html_dir = value;
      }
    }
  }
  // From here on each test asks for an empty error first, so the earliest finding is the one
  // reported.
  if (result.error.empty() && result.warnings_as_errors && !result.check) {
    result.error = "option '--warnings-as-errors' works only with '--check'";
  }
  if (result.error.empty()) result.error = check_explore_options(result);
  if (result.error.empty() && result.check && result.explore) {
    result.error = "options '--check' and '--explore' cannot be combined";
  }
  if (result.error.empty() && result.lsp && (result.check || result.explore)) {
    // At most one of the two can be set, since the test before refused them together; the text
    // names that one.
    result.error = std::string("options '--lsp' and '--") + (result.check ? "check" : "explore") + "' cannot be combined";
  }
  return result;
}
