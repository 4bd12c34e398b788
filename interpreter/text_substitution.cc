// Placeholder until the macros and tokens are written: only the trailing-blank trim acts.
#include "interpreter/text_substitution.h"

std::string trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}
std::string trim_leading_blanks(std::string_view text) { return std::string(text); }
std::string expand_macros(std::string_view text) { return std::string(text); }
std::string substitute_variables(std::string_view text) { return std::string(text); }
