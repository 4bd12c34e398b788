// zyntest's own options.
#include "tester/zyntest_options.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr own_option own_options[] = {
    {"seed", true, false},
    {"replay", true, false},
    {"set", true, false},
    {"trace", true, true},
    {"report", true, false},
    {"check", false, false},
    {"warnings-as-errors", false, false},
};

bool parse_seed(const std::string& text, std::uint32_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) {
    return false;
  }
  seed = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::span<const own_option> zyntest_own_options() { return own_options; }

zyntest_options read_zyntest_options(const std::vector<given_option>& given) {
  zyntest_options result;
  for (const given_option& option : given) {
    if (!result.error.empty()) break;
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
      result.set_lists.push_back(value);
    } else if (option.name == "trace") {
      result.trace = true;
      result.trace_file = value;
    } else if (option.name == "check") {
      result.check = true;
    } else if (option.name == "warnings-as-errors") {
      result.warnings_as_errors = true;
    } else if (option.name == "report") {
      if (value.empty()) {
        result.error = "option '--report' requires a file name";
      } else {
        result.report_file = value;
      }
    }
  }
  if (result.error.empty() && result.warnings_as_errors && !result.check) {
    result.error = "option '--warnings-as-errors' works only with '--check'";
  }
  return result;
}
