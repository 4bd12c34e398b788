// The one way a program ends from deep inside: an exception that carries the
// exit status and the message for standard error, caught only at the top of
// each program (and of each test), which then gives the terminal back.
#pragma once

#include <string>
#include <string_view>

// Thrown to end the program; `message` goes to standard error when not empty.
struct program_end {
  int code = 0;
  std::string message;
  std::string cause;  // what ended it, in a word or two ("runtime error", "input ended", ...)
};

// Ends the program after a failed file operation: "Runtime error N: WHAT
// "FILE": reason", followed by " (ADVICE)" when advice is given; exit status 2.
[[noreturn]] void end_with_runtime_error(int error_number, std::string_view what, std::string_view file,
                                         std::string_view advice = "");

// Ends the program with the status, the message and what ended it.
[[noreturn]] void end_program(int code, std::string message, std::string cause = "");
