// A test-only program: writes the web page of a colour-coded text file to
// standard output, its lines read with the code table of script text (the
// basic codes and the blinking ones), as zyntest shows a script's text lines.
// tintview's pages know only the basic codes; this one lets the browser tests
// see blinking text.
#include <unistd.h>

#include <cstdio>

#include "console/colour_codes.h"
#include "console/html_page.h"
#include "console/program_end.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: coded_page FILE > PAGE\n");
    return 2;
  }
  try {
    html_page page;
    html_page_begin(page, STDOUT_FILENO, "standard output", argv[1]);
    html_page_coded_file(page, argv[1], blinking_codes);
    html_page_end(page);
  } catch (const program_end& end) {
    std::fprintf(stderr, "coded_page: %s\n", end.message.c_str());
    return end.code;
  }
  return 0;
}
