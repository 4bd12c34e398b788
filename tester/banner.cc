// The start-up banner of zyntest.
#include "tester/banner.h"

#include <string>

#include "console/colour_writer.h"
#include "console/strings.h"

// Writes the banner from top to bottom, with backtick codes choosing the colours. The two lines
// built from the header's constants pass through cut_text first; the fixed ones do not. The
// closing rule goes out as 11 and then 10 "-=" pairs, 21 in all, and the second call ends the
// line.
void show_banner() {
  blank_line();
  colour_write_line(cut_text("   `@ZYN Test `%" + std::string(version_text) + " `0by `!" + std::string(author_name)));
  blank_line();
  colour_write_line(cut_text("   `$" + std::string(version_text) + ":  `#Compile Date:  `0" + std::string(compile_date)));
  blank_line();
  colour_write_line("   `%Maintained by `0the ZYN tools team`%.");
  blank_line();
  colour_write_line("   `#Thanks to `0the ZYN tools team `#for their help with");
  colour_write_line("   `#the ZYN script-language library.");
  blank_line();
  colour_write_line("   `!For use with:  `0The Woodshed, The Portals, ");
  colour_write_line("   `0The Deep Well, The Reedmere Inn `%IGM Betas worked on in 2008-2010.");
  blank_line();
  std::string first;
  for (int i = 0; i < 11; ++i) first += "`0-`$=";
  colour_write(first);
  std::string second;
  for (int i = 0; i < 10; ++i) second += "`0-`$=";
  colour_write_line(second);
}
