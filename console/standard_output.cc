// Plain reports on standard output.
#include "console/standard_output.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/files.h"

// An explicit always or never wins over the terminal and the environment. On auto, an empty TERM
// counts as no terminal type, and an empty NO_COLOR as not set.
bool standard_output_colour(colour_when when) {
  if (when != colour_when::auto_detect) return when == colour_when::always;
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) != 0 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0 &&
         (no_colour == nullptr || *no_colour == '\0');
}

bool write_standard_output(std::string_view bytes) { return write_fully(STDOUT_FILENO, bytes) == 0; }
