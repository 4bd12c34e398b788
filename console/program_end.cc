// The exception that ends a program from deep inside.
#include "console/program_end.h"

#include <cstring>

void end_with_runtime_error(int error_number, std::string_view what, std::string_view file, std::string_view advice) {
  // Error 2 with "cannot read" and "a.zyn" starts as: Runtime error 2: cannot read "a.zyn": and
  // then the system's text for error 2.
  std::string message = "Runtime error " + std::to_string(error_number) + ": " + std::string(what) + " \"" +
                        std::string(file) + "\": " + std::strerror(error_number);
  if (!advice.empty()) message += " (" + std::string(advice) + ")";
  throw program_end{2, std::move(message), "runtime error"};
}

void end_program(int code, std::string message, std::string cause) {
  // The status is passed on as given; the strings are moved into the exception.
  throw program_end{code, std::move(message), std::move(cause)};
}
