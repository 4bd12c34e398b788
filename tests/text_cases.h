// Texts for table tests: every text up to a length over a small alphabet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Every text of at most `longest` characters of the alphabet, the empty one
// first, shorter before longer.
inline std::vector<std::string> every_text_up_to(std::string_view alphabet, std::size_t longest) {
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0, length = 1; length <= longest; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t t = from; t < to; ++t) {
      for (char c : alphabet) texts.push_back(texts[t] + c);
    }
    from = to;
  }
  return texts;
}
