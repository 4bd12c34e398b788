// The pieces of a script line.
#include "tester/lsp_pieces.h"

#include <algorithm>

#include "console/colour_codes.h"
#include "console/strings.h"
#include "interpreter/conditions.h"
#include "interpreter/flow_commands.h"
#include "interpreter/line_rules.h"
#include "interpreter/script_graph.h"
#include "interpreter/text_substitution.h"

namespace {

constexpr std::string_view token_marker = "@*@";

struct piece_list {
  // The list belongs to the caller; pieces are appended in the order they are found, and
  // line_pieces sorts them at the end.
  std::vector<line_piece>& out;

  void add(std::size_t column, std::size_t length, piece_kind kind) {
    // Empty pieces are dropped here, so callers can pass an empty rest. Whoever sets a field
    // through out.back() afterwards must be sure the length was not 0, or it would change an
    // earlier piece.
    if (length == 0) return;
    line_piece piece;
    piece.column = static_cast<std::uint32_t>(column);
    piece.length = static_cast<std::uint32_t>(length);
    piece.kind = kind;
    out.push_back(piece);
  }

  // A number or an attribute name, with an optional leading "-".
  void term(std::string_view text, std::size_t column, bool in_condition) {
    // A "-5" at column 9 becomes a sign at 9 and a number at 10. A "-" alone leaves only the sign.
    if (!text.empty() && text[0] == '-') {
      add(column, 1, piece_kind::operator_sign);
      text.remove_prefix(1);
      ++column;
    }
    if (text.empty()) return;
    const attribute_word* word = find_attribute_word(text);
    // An attribute that has no reading in a condition is not taken as a name there; it falls
    // through to the number test and ends as an unknown name.
    if (word != nullptr && (!in_condition || word->condition != condition_reading::none)) {
      add(column, text.size(), piece_kind::name);
      out.back().word = word;
      out.back().in_condition = in_condition;
    } else if (parse_number(text).ok) {
      add(column, text.size(), piece_kind::number);
    } else {
      add(column, text.size(), piece_kind::unknown_name);
    }
  }

  // One side of a comparison: one operation on two terms, or a term.
  void side(std::string_view text, std::size_t column) {
    const std::size_t op = expression_operator(text);
    // An operator at position 0 is the sign of the first term, which term splits off itself. With
    // "X+5" at column 10 the operator is at 1: X at 10, "+" at 11, 5 at 12.
    if (op == std::string_view::npos || op == 0) {
      term(text, column, true);
      return;
    }
    term(text.substr(0, op), column, true);
    add(column + op, 1, piece_kind::operator_sign);
    term(text.substr(op + 1), column + op + 1, true);
  }

  void condition(std::string_view word, std::size_t column) {
    for (const flag_word& flag : flag_words()) {
      // Flag words must match as a whole, and in upper case, because the word comes from the
      // upper-case copy of the line.
      if (flag.word == word) {
        add(column, word.size(), piece_kind::flag_word);
        out.back().flag = &flag;
        return;
      }
    }
    const comparison_split split = split_comparison(word);
    if (split.kind == comparison::none) {
      // Without a comparison the word goes to term directly and not through side, so an operation
      // within it is not split.
      term(word, column, true);
      return;
    }
    // For "X>=5" at column 8, the split is at 1 with width 2: X at 8, ">=" at 9, 5 at 11.
    side(word.substr(0, split.at), column);
    add(column + split.at, split.width, piece_kind::operator_sign);
    side(word.substr(split.at + split.width), column + split.at + split.width);
  }

  // A change operand: its operator, then a name or a number.
  void change(std::string_view operand, std::size_t column) {
    if (operand.empty()) return;
    // The first byte is marked as the operator whatever it is.
    add(column, 1, piece_kind::operator_sign);
    std::string_view rest = operand.substr(1);
    for (const attribute_word& word : operand_name_words()) {
      // The first word that the rest begins with wins, so where one word begins another, their
      // order in the table decides.
      if (rest.substr(0, word.word.size()) != word.word) continue;
      add(column + 1, word.word.size(), piece_kind::name);
      out.back().word = &word;
      rest.remove_prefix(word.word.size());
      if (!rest.empty()) {
        add(column + 1 + word.word.size(), 1, piece_kind::operator_sign);
        // In "+X-10" at column 20 the name X is at 21, the second sign at 22 and the number at 23.
        // What follows that sign is marked as a number without being parsed.
        add(column + 2 + word.word.size(), rest.size() - 1, piece_kind::number);
      }
      return;
    }
    add(column + 1, rest.size(), parse_number(rest).ok ? piece_kind::number : piece_kind::unknown_name);
  }

  // Text shown to the player: colour codes, macros and tokens.
  void text(std::string_view text, std::size_t column) {
    const std::string_view macros = macro_codes();
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == '`' && at + 1 < text.size()) {
        const char code = text[at + 1];
        // The cast is needed because char may be signed, and a code above 127 would then give a
        // negative index.
        if (blinking_codes[static_cast<unsigned char>(code)] >= 0) {
          add(column + at, 2, piece_kind::colour_code);
        } else if (macros.find(code) != std::string_view::npos || (code == 'l' && at + 2 == text.size())) {
          // An "l" not among the macro codes counts as a macro only when it ends the text.
          add(column + at, 2, piece_kind::macro);
        }
        // Both bytes are passed over even when the code is unknown, so the second of two "`" does
        // not start a code of its own.
        at += 2;
        continue;
      }
      if (text.substr(at, token_marker.size()) == token_marker) {
        if (const attribute_word* word = token_after_marker(text, at + token_marker.size())) {
          // The length takes in both markers: a word of 4 letters gives 3 + 4 + 3 = 10.
          const std::size_t length = 2 * token_marker.size() + word->word.size();
          add(column + at, length, piece_kind::token);
          out.back().word = word;
          at += length;
          continue;
        }
        // Only the marker is skipped, so a later marker can still open a token.
        at += token_marker.size();
        continue;
      }
      ++at;
    }
  }
};

// The header word ("@NAME@" ...) of a comment line, as the dispatcher reads
// header lines; its length, or 0 for a plain comment.
std::size_t header_word_length(std::string_view upper_line) {
  for (const std::string_view start : header_starts()) {
    if (starts_with_keyword(upper_line, start)) return start.size() - 4;  // without "@;@" and the blank
  }
  return 0;
}

}  // namespace

std::vector<line_piece> line_pieces(std::string_view line) {
  std::vector<line_piece> out;
  piece_list pieces{out};
  std::vector<script_step> steps;
  line_steps(line, 1, steps);
  for (const script_step& step : steps) {
    // Step columns count from 1. The clamp keeps substr from throwing when a step starts past the
    // end.
    const std::size_t start = std::min<std::size_t>(step.column - 1, line.size());
    const std::string_view text = line.substr(start);
    // Keywords are found in this copy but their columns are used on the line itself, so upper_case
    // must keep each byte in its place. The copy must also outlive the views taken from it below.
    const std::string upper = upper_case(text);
    const std::vector<keyword_match> matches = matching_keywords(upper);
    if (matches.empty()) {
      pieces.text(text, start);
      continue;
    }
    for (std::size_t m = 0; m < matches.size(); ++m) {
      const keyword_test& test = *matches[m].test;
      const std::size_t column = start + matches[m].offset;
      const std::string_view working = std::string_view(upper).substr(matches[m].offset);
      // The operand position counts from 1 at the keyword: a keyword at column 4 with position 7
      // has its operand at 10. An operand past the end is put at the line's end.
      const std::size_t operand_column = std::min(line.size(), column + test.operand_position - 1);
      const std::string_view operand = operand_at(working, test.operand_position);
      if (test.id == keyword_id::label) {
        pieces.add(column, line.size() - column, piece_kind::label);
        // A label takes the rest of the line, so the matches after it are not looked at.
        break;
      }
      pieces.add(column, test.keyword.size(), piece_kind::keyword);
      out.back().keyword = &test;
      switch (test.operand) {
        case operand_kind::condition: {
          // A condition word that is a keyword itself is read as that keyword by the next test.
          const bool keyword_next = m + 1 < matches.size() && matches[m + 1].offset == matches[m].offset + test.operand_position - 1;
          if (!keyword_next) pieces.condition(condition_word(operand), operand_column);
          break;
        }
        case operand_kind::change: pieces.change(operand, operand_column); break;
        case operand_kind::number: pieces.add(operand_column, operand.size(), piece_kind::number); break;
        case operand_kind::label: pieces.add(operand_column, operand.size(), piece_kind::jump_target); break;
        case operand_kind::file_name: pieces.add(operand_column, operand.size(), piece_kind::file_name); break;
        case operand_kind::choices: pieces.add(operand_column, operand.size(), piece_kind::choices); break;
        case operand_kind::text: {
          const std::size_t rest = column + test.keyword.size();
          const std::size_t header = header_word_length(working);
          pieces.add(rest, header, piece_kind::header);
          // For "@;@@NAME@ Cave" the rest starts at 3 and the header is 6 long, so the comment is
          // the 5 bytes " Cave" from column 9. A plain comment has header 0 and starts right after
          // the keyword.
          pieces.add(rest + header, line.size() - rest - header, piece_kind::comment);
          break;
        }
        case operand_kind::none: break;
      }
    }
  }
  // piece_at relies on this order. Pieces at the same column stay in the order they were found.
  std::stable_sort(out.begin(), out.end(), [](const line_piece& a, const line_piece& b) { return a.column < b.column; });
  return out;
}

const line_piece* piece_at(const std::vector<line_piece>& pieces, std::uint32_t column) {
  const line_piece* found = nullptr;
  for (const line_piece& piece : pieces) {
    // The last piece that fits wins, so where one ends at column 5 and the next starts there,
    // column 5 belongs to the next. The result points into the vector and holds only while that is
    // unchanged.
    if (column >= piece.column && column <= piece.column + piece.length) found = &piece;
    if (piece.column > column) break;
  }
  return found;
}
