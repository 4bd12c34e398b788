// The language reference read from the manual page's mdoc markup.
#include "tester/lsp_reference.h"

#include <algorithm>
#include <array>

#include "console/strings.h"

namespace {

// The section of the page that holds one line of each command.
constexpr std::string_view example_section = "One line of each command";

// A word equal to one of these ends the argument group before it in render_words, and a macro that
// is not listed reads there as plain text. "Dl" is not among them, so entry_example tests for it
// by name.
constexpr std::array<std::string_view, 22> macro_names = {"Ql", "Li", "Cm", "Ar", "Dq", "Sx", "Xr", "Pa",
                                                          "Em", "No", "Ns", "Nm", "Fl", "Pf", "Ic", "Va",
                                                          "Sy", "Ta", "Sq", "Qq", "Pq", "Aq"};

bool is_macro(std::string_view token) {
  return std::find(macro_names.begin(), macro_names.end(), token) != macro_names.end();
}

// Only a mark that stands alone as a word counts: "." closes a group, while "end." stays an
// argument. The size test comes first so that an empty word never has its first character read.
bool is_closing(std::string_view token) {
  return token.size() == 1 && std::string_view(".,;:?!)]").find(token[0]) != std::string_view::npos;
}

bool is_opening(std::string_view token) { return token == "(" || token == "["; }

// The text of an escaped mdoc word.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A backslash that ends the text has no character to escape and is kept as it is.
    if (text[at] != '\\' || at + 1 >= text.size()) {
      out += text[at];
      continue;
    }
    const char next = text[at + 1];
    // A two-letter name needs both letters inside the text; a cut-off one falls through to the
    // single-character escapes below.
    if (next == '(' && at + 3 < text.size()) {
      // For "\(gan" the name is "ga", which gives a backtick; the step of 3 and the loop's own
      // step then land on the "n". A name outside this list adds nothing.
      const std::string_view name = text.substr(at + 2, 2);
      if (name == "ga") out += '`';
      else if (name == "aq") out += '\'';
      else if (name == "em") out += "\xE2\x80\x94";
      else if (name == "en") out += "\xE2\x80\x93";
      else if (name == "mu") out += "\xC3\x97";
      else if (name == "ti") out += '~';
      else if (name == "ha") out += '^';
      else if (name == "dq") out += '"';
      at += 3;
      continue;
    }
    // The zero-width "\&" adds nothing, and a character without a meaning of its own here stands
    // for itself.
    if (next == '-') out += '-';
    else if (next == 'e') out += '\\';
    else if (next == ' ' || next == '~') out += ' ';
    else if (next != '&') out += next;
    ++at;
  }
  return out;
}

// The words of a macro line, with double-quoted words kept whole.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    std::string word;
    // A quote counts only where a word starts; inside a word it is an ordinary character. An empty
    // pair of quotes still gives a word, an empty one.
    if (line[at] == '"') {
      ++at;
      while (at < line.size() && line[at] != '"') word += line[at++];
      // Steps over the closing quote. When the quote is missing this goes one past the end, which
      // the loop's bound check absorbs.
      ++at;
    } else {
      while (at < line.size() && line[at] != ' ') word += line[at++];
    }
    words.push_back(word);
  }
  return words;
}

// A group of words under one macro as Markdown.
std::string render_group(std::string_view macro, const std::vector<std::string>& args) {
  std::string joined;
  // Escapes are resolved here and not in words_of, so the callers still see raw words when they
  // test for macros and punctuation.
  for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + unescape(arg);
  if (macro == "Ql" || macro == "Li" || macro == "Cm" || macro == "Pa" || macro == "Ic") return code_span(joined);
  if (macro == "Ar" || macro == "Va" || macro == "Em") return "*" + joined + "*";
  if (macro == "Sy") return "**" + joined + "**";
  if (macro == "Dq" || macro == "Qq") return "\"" + joined + "\"";
  if (macro == "Sq") return "'" + joined + "'";
  if (macro == "Pq") return "(" + joined + ")";
  if (macro == "Aq") return "<" + joined + ">";
  // Without exactly a page and its section the words fall through to the plain text at the end.
  if (macro == "Xr" && args.size() == 2) return unescape(args[0]) + "(" + args[1] + ")";
  // Each flag gets its own dash and a bare "Fl" is a single dash. An argument "\-seed" already
  // brings one, so it becomes "--seed".
  if (macro == "Fl") {
    std::string flags;
    for (const std::string& arg : args) flags += (flags.empty() ? "-" : " -") + unescape(arg);
    return args.empty() ? "-" : flags;
  }
  return joined;
}

// Markdown of a macro line's words from the first.
std::string render_words(const std::vector<std::string>& words) {
  // Words gather in args until a macro, a punctuation mark or the end of the line flushes them as
  // one piece. In "Ql @## Ns Ar r ," the "Ns" flushes the code span and sets glue, "r" waits under
  // "Ar", and the comma flushes it and attaches itself, which gives "`@##`*r*,".
  std::string out;
  std::string macro;
  std::vector<std::string> args;
  bool group_open = false;
  bool glue = false;  // the next piece attaches without a blank
  const auto put = [&](const std::string& piece, bool attach) {
    if (!out.empty() && !attach && !glue) out += ' ';
    out += piece;
    // The glue holds for one piece only, so whoever sets it must do so after a flush, which may
    // itself put a piece.
    glue = false;
  };
  const auto flush = [&] {
    // A group without arguments leaves no trace, except "Fl", whose bare form is a dash.
    if (group_open && (!args.empty() || macro == "Fl")) put(render_group(macro, args), false);
    args.clear();
    group_open = false;
  };
  for (const std::string& word : words) {
    if (is_macro(word)) {
      flush();
      if (word == "Ns") {
        glue = true;
        continue;
      }
      if (word == "Ta") {
        put("\xE2\x80\x94", false);  // cells of a table row, set apart by a dash
        continue;
      }
      macro = word;
      group_open = true;
      continue;
    }
    // A mark after at least one argument ends the group and stays outside its markup. As the first
    // word of a group it is the argument itself, so "Ql ," gives a code span of the comma.
    if (is_closing(word) && group_open && !args.empty()) {
      flush();
      put(word, true);
      continue;
    }
    // Further marks after a closed group also attach, as in a closing bracket followed by a full
    // stop.
    if (is_closing(word) && !group_open) {
      put(word, true);
      continue;
    }
    if (is_opening(word)) {
      flush();
      put(word, false);
      glue = true;
      continue;
    }
    // Words outside a group collect under "No", which render_group passes on without markup.
    if (!group_open) {
      macro = "No";
      group_open = true;
    }
    args.push_back(word);
    // "Pf" takes a single word as a prefix, and whatever comes next attaches to it.
    if (macro == "Pf") {
      flush();
      glue = true;
    }
  }
  flush();
  return out;
}

// The names that the head of a list item names: the words of its "Li" and
// "Cm" macros, "A to B" ranges of numbered names spelt out.
std::vector<std::string> head_names(const std::vector<std::string>& words) {
  std::vector<std::string> names;
  bool naming = false;
  bool range = false;
  for (const std::string& word : words) {
    if (is_macro(word)) {
      naming = word == "Li" || word == "Cm";
      continue;
    }
    // Only a "to" outside the literal macros marks a range; inside them it is a name like the
    // others.
    if (word == "to" && !naming) {
      range = true;
      continue;
    }
    if (!naming || is_closing(word)) continue;
    const std::string name = unescape(word);
    if (range && !names.empty()) {
      // This is a copy because the loop below appends to names, which may move its elements.
      const std::string from = names.back();
      // The two ends must differ only in a rising last digit. From "X1" to "X3" the loop adds "X2"
      // and the code after it adds "X3"; ends such as "X9" and "X10" differ in length, so just the
      // two of them are kept.
      if (!from.empty() && !name.empty() && from.size() == name.size() && from.substr(0, from.size() - 1) == name.substr(0, name.size() - 1) &&
          from.back() >= '0' && from.back() < name.back() && name.back() <= '9') {
        for (char digit = static_cast<char>(from.back() + 1); digit < name.back(); ++digit) {
          names.push_back(from.substr(0, from.size() - 1) + digit);
        }
      }
    }
    range = false;
    names.push_back(name);
  }
  return names;
}

// The example of a command entry: the first literal ("Ql", "Dl") of its raw
// lines that starts with one of its keywords.
std::string entry_example(const std::vector<std::string>& raw, const std::vector<std::string>& keywords) {
  for (const std::string& line : raw) {
    // The head lines of an entry were stored without their ".It", so they do not start with a dot
    // and are passed over here.
    if (line.empty() || line[0] != '.') continue;
    const std::vector<std::string> words = words_of(std::string_view(line).substr(1));
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] != "Ql" && words[i] != "Dl") continue;
      std::string literal;
      // The literal runs to the next macro. A closing mark is left out only as the last word of
      // the line, so ".Ql @GOTO@ @#DONE ." gives "@GOTO@ @#DONE".
      for (std::size_t j = i + 1; j < words.size() && !is_macro(words[j]) && !(is_closing(words[j]) && j + 1 == words.size()); ++j) {
        literal += (literal.empty() ? "" : " ") + unescape(words[j]);
      }
      const std::string upper = upper_case(literal);
      for (const std::string& keyword : keywords) {
        // The comparison is in capitals like the keywords, but the literal is returned as the page
        // writes it. An empty literal is never taken.
        if (upper.substr(0, keyword.size()) == keyword && upper.size() > 0) return literal;
      }
    }
  }
  return "";
}

// Splits the page into lines.
std::vector<std::string_view> page_lines(std::string_view page) {
  // The pieces are views into the page, so the page must outlive them. An empty page gives one
  // empty line, and a final line end gives an empty last line.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= page.size()) {
    const std::size_t end = std::min(page.find('\n', start), page.size());
    lines.push_back(page.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The state that read_reference carries from line to line. While an entry is open, entry_depth is
// its list's depth and body is set; between entries they are -1 and null, and finish_entry resets
// both together.
struct reading {
  language_reference reference;
  std::string section;
  int depth = 0;                    // lists open
  int entry_depth = -1;             // the depth of the list of the entry being read; -1 for none
  bool command_entry = false;       // the entry is a command's
  bool body_started = false;        // text came after the entry's heads
  bool literal = false;             // inside a literal display
  std::vector<std::string> raw;     // the raw lines of the command entry
  std::vector<std::string> example_lines;  // the literal lines of the EXAMPLES section
  // Points at the text of the last element of the commands or the names. Growing that vector may
  // move the element, so read_item closes the entry before it appends and sets the pointer anew
  // afterwards.
  std::string* body = nullptr;

  // Closes the open entry, and does no harm when there is none. The example is searched for only
  // now because it needs all the raw lines of the entry.
  void finish_entry() {
    if (command_entry && !reference.commands.empty()) {
      command_reference& entry = reference.commands.back();
      entry.example = entry_example(raw, entry.keywords);
    }
    raw.clear();
    entry_depth = -1;
    command_entry = false;
    body = nullptr;
  }

  void add_text(const std::string& piece) {
    if (body == nullptr || piece.empty()) return;
    if (!body->empty() && body->back() != '\n' && body->back() != ' ') *body += ' ';
    *body += piece;
    // From here on a further ".It Cm" starts an entry of its own instead of joining this one.
    body_started = true;
  }
};

// Takes one list item outside any nested list. A "Cm" item opens a command entry or joins the open
// one, a row of a column list becomes one or two finished name entries, and an item of another
// list becomes a name entry whose text continues on the lines below it.
void read_item(reading& r, std::string_view rest, bool column_list) {
  const std::vector<std::string> words = words_of(rest);
  if (!words.empty() && words[0] == "Cm") {
    // One ".It Cm KEYWORD ..." line; several in a row share one description.
    const bool joins = r.command_entry && !r.body_started && r.entry_depth == r.depth;
    if (!joins) {
      r.finish_entry();
      r.reference.commands.emplace_back();
    }
    command_reference& entry = r.reference.commands.back();
    std::string syntax;
    bool glue = true;  // no blank before the next word
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "Ns") {
        glue = true;
        continue;
      }
      // The syntax line keeps the arguments and drops the macro names: "Cm @A@ Ar n" becomes "@A@
      // n".
      if (is_macro(words[i])) continue;
      if (!glue) syntax += ' ';
      syntax += unescape(words[i]);
      glue = false;
    }
    // Only the first word is the keyword; the operands after it appear in the syntax alone.
    entry.keywords.push_back(upper_case(unescape(words.size() > 1 ? words[1] : "")));
    entry.syntax.push_back(syntax);
    r.command_entry = true;
    r.entry_depth = r.depth;
    r.body_started = false;
    r.body = &entry.text;
    r.raw.emplace_back(rest);
    return;
  }
  r.finish_entry();
  // A row of a table may hold two entries (code, name, code, name).
  std::vector<std::vector<std::string>> cells(1);
  for (const std::string& word : words) {
    if (word == "Ta") {
      cells.emplace_back();
    } else {
      cells.back().push_back(word);
    }
  }
  // Four cells whose third starts with "Li" are two entries side by side: cells 0 and 1, then 2
  // and 3. In other rows the step is the whole row, so the loop runs once and all cells after the
  // first make up the text.
  const bool pairs = column_list && cells.size() >= 4 && cells.size() % 2 == 0 && !cells[2].empty() && cells[2][0] == "Li";
  const std::size_t step = pairs ? 2 : cells.size();
  for (std::size_t c = 0; c < cells.size(); c += step) {
    name_reference entry;
    entry.section = r.section;
    entry.names = head_names(cells[c]);
    for (std::size_t d = c + 1; d < std::min(cells.size(), c + step); ++d) {
      const std::string cell = render_words(cells[d]);
      if (!cell.empty()) entry.text += (entry.text.empty() ? "" : " ") + cell;
    }
    // An item whose head has no "Li" or "Cm" word names nothing and leaves no entry.
    if (!entry.names.empty()) r.reference.names.push_back(std::move(entry));
  }
  // A table row is complete on its own line, so only the items of other lists stay open for the
  // lines that follow.
  if (!column_list && !r.reference.names.empty()) {
    r.entry_depth = r.depth;
    r.body = &r.reference.names.back().text;
  }
}

}  // namespace

std::string code_span(const std::string& text) {
  if (text.find('`') == std::string::npos) return "`" + text + "`";
  // The blanks keep a backtick at either end of the text apart from the delimiters.
  return "`` " + text + " ``";
}

std::string markdown_of(std::string_view line) {
  if (line.empty()) return "";
  // A line without a leading dot is running text, where a word such as "No" is not a macro and
  // only the escapes count.
  if (line[0] != '.') return unescape(line);
  return render_words(words_of(line.substr(1)));
}

language_reference read_reference(std::string_view page) {
  reading r;
  std::vector<bool> column_lists;
  for (const std::string_view line : page_lines(page)) {
    // A roff comment line is dropped first, even inside a literal display.
    if (line.substr(0, 3) == ".\\\"") continue;
    // Inside a literal display nothing is a macro until ".Ed", so this comes before the tests for
    // the others.
    if (r.literal) {
      if (line.substr(0, 3) == ".Ed") {
        r.literal = false;
        // The closing fence is written only for an entry, as the opening one was.
        if (r.body != nullptr) *r.body += "\n```\n";
        continue;
      }
      if (r.section == "EXAMPLES") r.example_lines.push_back(unescape(line));
      if (r.body != nullptr) *r.body += unescape(line) + "\n";
      continue;
    }
    const std::string_view macro = line.substr(0, 3);
    // A heading ends the open entry, and its rendered title becomes the section that find_name
    // compares with.
    if (macro == ".Sh" || macro == ".Ss") {
      r.finish_entry();
      r.section = render_words(words_of(line.substr(3)));
      continue;
    }
    // The stack remembers for each open list whether it is a table, so that the outer list's kind
    // is back after a nested one closes.
    if (macro == ".Bl") {
      column_lists.push_back(line.find("-column") != std::string_view::npos);
      ++r.depth;
      continue;
    }
    if (macro == ".El") {
      // The end of a nested list leaves the entry open, because its depth is greater than the
      // entry's. The comparison must come before the depth is lowered.
      if (r.entry_depth == r.depth) r.finish_entry();
      if (!column_lists.empty()) column_lists.pop_back();
      --r.depth;
      continue;
    }
    if (macro == ".It") {
      if (r.entry_depth >= 0 && r.depth > r.entry_depth) {
        r.add_text("\n- " + render_words(words_of(line.substr(3))));  // an item of a list inside an entry
        continue;
      }
      read_item(r, line.substr(3), !column_lists.empty() && column_lists.back());
      continue;
    }
    // Text between entries is not part of the reference; just the start of a literal display is
    // noted, for the example lines.
    if (r.entry_depth < 0) {
      if (macro == ".Bd" && line.find("-literal") != std::string_view::npos) r.literal = true;
      continue;
    }
    // Literal displays and items of nested lists were handled above and never get here, so
    // entry_example does not see them.
    if (r.command_entry) r.raw.emplace_back(line);
    if (macro == ".Pp") {
      if (r.body != nullptr) *r.body += "\n\n";
      continue;
    }
    if (macro == ".Bd") {
      r.literal = line.find("-literal") != std::string_view::npos;
      if (r.body != nullptr && r.literal) *r.body += "\n```zyn\n";
      continue;
    }
    if (macro == ".Dl") {
      // The text starts after the four characters of ".Dl "; the bound keeps a bare ".Dl" from
      // starting past the end of the line, which would throw.
      if (r.body != nullptr) *r.body += "\n```zyn\n" + unescape(line.substr(std::min<std::size_t>(4, line.size()))) + "\n```\n";
      continue;
    }
    r.add_text(markdown_of(line));
  }
  // The page may end with an entry still open, and its example is found only on closing.
  r.finish_entry();
  // The example of a command: its line in the page's list of one line of
  // each command; else a literal of its own entry or a line of the examples.
  for (command_reference& entry : r.reference.commands) {
    bool from_list = false;  // the example is already a line of that list
    for (const name_reference& line : r.reference.names) {
      if (line.section != example_section || line.names.empty()) continue;
      const std::string upper = upper_case(line.names.front());
      for (const std::string& keyword : entry.keywords) {
        // The keyword must be followed by a blank or the end of the line, so that it does not
        // match a longer word. "@#" is exempt because the label's name follows it directly.
        if (upper.substr(0, keyword.size()) == keyword && (upper.size() == keyword.size() || upper[keyword.size()] == ' ' || keyword == "@#")) {
          // The first line of the list replaces an example from the entry itself; later matches
          // change nothing.
          if (entry.example.empty() || !from_list) {
            entry.example = line.names.front();
            from_list = true;
          }
        }
      }
    }
    if (!entry.example.empty()) continue;
    for (const std::string& line : r.example_lines) {
      const std::string upper = upper_case(line);
      for (const std::string& keyword : entry.keywords) {
        if (entry.example.empty() && upper.substr(0, keyword.size()) == keyword) entry.example = line;
      }
    }
  }
  return r.reference;
}

// The static lives to the end of the program, so pointers found in it can be kept while the
// program runs.
const language_reference& built_in_reference() {
  static const language_reference reference = read_reference(language_page());
  return reference;
}

// The result points into the given reference, which must outlive it. The comparison is exact, so a
// keyword in small letters is not found.
const command_reference* find_command(const language_reference& reference, std::string_view keyword) {
  for (const command_reference& entry : reference.commands) {
    if (std::find(entry.keywords.begin(), entry.keywords.end(), keyword) != entry.keywords.end()) return &entry;
  }
  return nullptr;
}

// One word may stand in several lists with different texts, so the section is compared as well;
// the first entry that fits is returned.
const name_reference* find_name(const language_reference& reference, std::string_view section, std::string_view name) {
  for (const name_reference& entry : reference.names) {
    if (entry.section != section) continue;
    if (std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end()) return &entry;
  }
  return nullptr;
}
