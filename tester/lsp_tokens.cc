// Semantic tokens: the pieces of every line as the protocol's token types.
#include "tester/lsp_pieces.h"
#include "tester/lsp_server.h"

using json = nlohmann::json;

namespace {

// The token types, in the order of their numbers in the legend.
constexpr const char* token_types[] = {"keyword", "function", "comment", "decorator", "macro",
                                       "variable", "number", "operator", "enumMember", "string", "parameter"};

// The type number of a piece; -1 for a piece shown as it is.
int type_of(piece_kind kind) {
  // The numbers returned are indexes into token_types, so reordering that array means changing
  // these cases with it. Several kinds can share a type: a header is shown as a keyword, a list of
  // choices as a string.
  switch (kind) {
    case piece_kind::keyword:
    case piece_kind::header: return 0;
    case piece_kind::label:
    case piece_kind::jump_target: return 1;
    case piece_kind::comment: return 2;
    case piece_kind::colour_code: return 3;
    case piece_kind::macro: return 4;
    case piece_kind::name: return 5;
    case piece_kind::number: return 6;
    case piece_kind::operator_sign: return 7;
    case piece_kind::flag_word: return 8;
    case piece_kind::file_name:
    case piece_kind::choices: return 9;
    case piece_kind::token: return 10;
    // An unknown name gets no token at all, as the request handler drops negative types.
    case piece_kind::unknown_name: return -1;
  }
  return -1;
}

}  // namespace

// Clients read types and modifiers by position here: "declaration" is the first modifier, hence
// bit 0, the value 1 given to labels.
json semantic_token_legend() { return {{"tokenTypes", token_types}, {"tokenModifiers", {"declaration"}}}; }

json semantic_tokens_request(lsp_server& server, const json& params) {
  open_document& open = requested_document(server, params);
  const script_view& view = view_of(open);
  std::vector<std::uint32_t> data;
  std::uint32_t last_line = 0;
  std::uint32_t last_start = 0;
  for (std::uint32_t line = 0; line < view.lines.size() && line < open.document.lines.size(); ++line) {
    const std::string& text = open.document.lines[line];
    for (const line_piece& piece : line_pieces(view.lines[line])) {
      const int type = type_of(piece.kind);
      if (type < 0) continue;
      // Positions go to the client in the negotiated encoding's units, so both ends are converted
      // from the text, not the length alone.
      const std::uint32_t start = character_of(text, piece.column, server.encoding);
      const std::uint32_t end = character_of(text, piece.column + piece.length, server.encoding);
      if (end <= start) continue;
      data.push_back(line - last_line);
      data.push_back(line == last_line ? start - last_start : start);
      data.push_back(end - start);
      data.push_back(static_cast<std::uint32_t>(type));
      data.push_back(piece.kind == piece_kind::label ? 1u : 0u);
      // Moves only for tokens sent; a skipped piece must not shift the base of the next delta.
      last_line = line;
      last_start = start;
    }
  }
  return {{"data", data}};
}
