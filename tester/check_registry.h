// The registry of the checks of zyntest --check: one row per check with its
// name, its default severity, a one-line summary and the paragraph of the
// language reference that explains the rule. The checks' diagnostics, the
// ignore comments, --help, the manual page and the language server all read
// this one table.
#pragma once

#include <span>
#include <string_view>

#include "tester/check_diagnostics.h"

struct check_entry {
  std::string_view name;       // as shown in brackets after a diagnostic
  severity level;              // the severity its diagnostics have by default
  std::string_view summary;    // one line, for --help and lists
  std::string_view reference;  // the language reference's paragraph for the check, plain text
};

// Every check, in the order of the manual page's list.
std::span<const check_entry> check_registry();

// The check of the name; null when no check has it.
const check_entry* find_check(std::string_view name);
