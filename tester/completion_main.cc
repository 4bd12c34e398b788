// zyn_completion: makes a shell completion file from its template by putting
// in, for their marks, what the programs' own tables hold: the options of
// each program, the words of --color and the names --set takes. So the
// completion offers exactly what the programs accept.
//
// Usage: zyn_completion TEMPLATE OUTPUT
// Marks: @ZYNTEST_OPTIONS@, @TINTVIEW_OPTIONS@ (each option as the shell
// offers it: "--check", "--seed=", both "--trace" and "--trace=" for an
// optional value), @ZYNTEST_VALUE_OPTIONS@ (the options whose value may be
// the next word, as a case pattern "--seed|--set|..."), @COLOUR_WORDS@ and
// @SET_NAMES@ (blank-separated).
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "console/options.h"
#include "tester/player_settings.h"
#include "tester/zyntest_options.h"
#include "viewer/tintview_options.h"

namespace {

std::string joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

// The options as the shell offers them.
std::string offered(std::span<const own_option> own) {
  std::vector<std::string> words;
  for (std::span<const own_option> options : {shared_options(), own}) {
    for (const own_option& o : options) {
      const std::string name = "--" + std::string(o.name);
      if (!o.takes_value || o.value_optional) words.push_back(name);
      if (o.takes_value) words.push_back(name + "=");
    }
  }
  return joined(words, " ");
}

// The options whose value may stand in the next word.
std::string separate_values(std::span<const own_option> own) {
  std::vector<std::string> words;
  for (const own_option& o : own) {
    if (o.takes_value && !o.value_optional) words.push_back("--" + std::string(o.name));
  }
  return joined(words, "|");
}

void replace_all(std::string& text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zyn_completion TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "zyn_completion: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const std::span<const std::string_view> colours = colour_words();
  replace_all(text, "@ZYNTEST_OPTIONS@", offered(zyntest_own_options()));
  replace_all(text, "@TINTVIEW_OPTIONS@", offered(tintview_own_options()));
  replace_all(text, "@ZYNTEST_VALUE_OPTIONS@", separate_values(zyntest_own_options()));
  replace_all(text, "@COLOUR_WORDS@", joined(std::vector<std::string>(colours.begin(), colours.begin() + 3), " "));
  replace_all(text, "@SET_NAMES@", joined(settable_names(), " "));

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::cerr << "zyn_completion: cannot write " << argv[2] << "\n";
    return 2;
  }
  return 0;
}
