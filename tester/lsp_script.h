// What the language server knows of one script's flow, read by the run's own
// tables and the checker's graph: the lines as the run reads them, every jump
// with the label texts it searches for and the lines the search finds, every
// chain, and from these the labels' references, the outline and the renaming
// of a label (refused where it would change what another jump finds).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/keyword_table.h"
#include "interpreter/script_graph.h"

// A jump command where it stands in its line.
struct jump_site {
  std::uint32_t line = 1;            // from 1
  std::uint32_t keyword_column = 0;  // from 0, in bytes
  std::uint32_t operand_column = 0;  // from 0: where its operand starts (the line's end when it has none)
  std::uint32_t end_column = 0;      // from 0: the line's end
  const keyword_test* keyword = nullptr;
  std::vector<std::uint32_t> labels;   // the label ids it searches for
  std::vector<std::uint32_t> targets;  // for each, the line the search finds; 0 for none
};

// A chain command where it stands in its line.
struct chain_site {
  std::uint32_t line = 1;
  std::uint32_t keyword_column = 0;
  std::uint32_t operand_column = 0;
  std::uint32_t end_column = 0;
  std::string path;  // the first script's directory and the operand, as the run asks for it
};

struct script_view {
  std::vector<std::string> lines;  // the lines the run reads (up to a byte 26), each cut at 255 bytes
  script_graph graph;              // with the index of its label texts kept
  std::vector<jump_site> jumps;    // in line order
  std::vector<chain_site> chains;  // in line order
};

// Reads the script of the lines (code page 437 bytes) in the directory
// (where its chains are looked for; "" for the current one).
script_view view_script(const std::vector<std::string>& lines, const std::string& directory);

// True when the file name is a script's: something, then ".ZYN" in any case.
bool is_script_name(std::string_view name);

// True when the line is a label line (it starts with "@#" in any case).
bool is_label_line(std::string_view text);

// The jump whose keyword or operand holds the column of the line; null for none.
const jump_site* jump_at(const script_view& view, std::uint32_t line, std::uint32_t column);

// The chain whose keyword or operand holds the column of the line; null for none.
const chain_site* chain_at(const script_view& view, std::uint32_t line, std::uint32_t column);

// The text of a label id (upper case).
std::string_view label_text(const script_view& view, std::uint32_t label);

// The jumps whose search finds the line.
std::vector<const jump_site*> jumps_to_line(const script_view& view, std::uint32_t line);

// Why a jump's search for the label finds no line: no line equals it, and
// the lines that differ from it only in blanks at their start or end.
std::string why_not_found(const script_view& view, std::uint32_t label);

// The lines whose text differs from the label only in blanks at its start or end.
std::vector<std::uint32_t> lines_differing_in_blanks(const script_view& view, std::string_view label);

// An edit of one script line: columns from 0, in bytes.
struct line_edit {
  std::uint32_t line = 1;  // from 1
  std::uint32_t first_column = 0;
  std::uint32_t end_column = 0;
  std::string text;
};

// What renaming a label gives: the edits, or why it is refused.
struct rename_plan {
  std::vector<line_edit> edits;
  std::string refusal;  // empty when the edits hold
  std::uint32_t name_column = 0;  // where the label's name starts in its line (after "@#")
};

// Where the name of the label line starts and what it is, for a rename;
// refusal set when the line cannot be renamed.
rename_plan prepare_label_rename(const script_view& view, std::uint32_t line);

// Renames the label line (and every jump that finds it) to "@#" and the new
// name (a leading "@#" of it is taken as that prefix); refused where a jump
// is not one of "@GOTO@", where the new name is empty, holds blanks at its
// ends or a line end, or where the renamed text would change the line that
// another jump finds.
rename_plan rename_label(const script_view& view, std::uint32_t line, std::string_view new_name);
