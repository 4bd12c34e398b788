// The language reference of the hovers: the entries of the ZYN manual page
// (man/zyn.5, built into the program), read from its mdoc markup and shown
// as Markdown, so that the manual and the editor say the same words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A command entry: the keywords of one ".It Cm" group and their description.
struct command_reference {
  std::vector<std::string> keywords;  // upper case, "@" first
  std::vector<std::string> syntax;    // a line for each keyword: "@GOTO@ label"
  std::string text;                   // what it does (Markdown)
  std::string example;                // a script line that uses it; empty when the page has none
};

// An entry of one of the page's lists of names (flag words, operand names,
// tokens, macros, colour codes, header lines): the words it names and the
// text beside them.
struct name_reference {
  std::string section;              // the list's section title ("Flag words", "Tokens" ...)
  std::vector<std::string> names;   // as written in the page ("GOLD", "`n", "@;@@NAME@")
  std::string text;                 // Markdown
};

struct language_reference {
  std::vector<command_reference> commands;
  std::vector<name_reference> names;
};

// The page's source built into the program (defined in the file the build
// makes of man/zyn.5).
std::string_view language_page();

// Reads the reference of an mdoc page.
language_reference read_reference(std::string_view page);

// The reference of the page built into the program (read once).
const language_reference& built_in_reference();

// The entry of the keyword (upper case); null when the page has none.
const command_reference* find_command(const language_reference& reference, std::string_view keyword);

// The entry of a name in the list of the section; null when there is none.
const name_reference* find_name(const language_reference& reference, std::string_view section, std::string_view name);

// The text as a Markdown code span (set off by double backticks when it holds one).
std::string code_span(const std::string& text);

// One line of mdoc text or macros as Markdown.
std::string markdown_of(std::string_view line);
