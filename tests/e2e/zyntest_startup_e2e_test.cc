// zyntest's start-up in a real terminal: the banner's colours on the cells, and
// the reports for a missing file (its name in capitals) and a missing argument.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// A run of text on one row and the colour every cell of it must have.
struct coloured_run {
  // Rows and columns count from 0: the banner's first row is row 0, and a run starting at column 3
  // has three cells to its left.
  int row;
  int col;
  std::string text;  // ASCII, one cell per character
  int colour;
};

// Checks the text of each run first, then the colour of every cell under it, blanks included, so a
// blank printed in the wrong colour fails too.
void expect_runs(term_session& t, const std::vector<coloured_run>& runs) {
  for (const coloured_run& r : runs) {
    // The padding keeps substr from throwing when the column lies past the end of a short row, and
    // it supplies the blanks that runs such as "does not exist! " end with, since the row text
    // comes without them.
    std::string row = term_row_text(t, r.row) + std::string(80, ' ');
    EXPECT_EQ(row.substr(static_cast<std::size_t>(r.col), r.text.size()), r.text) << "row " << r.row;
    for (std::size_t i = 0; i < r.text.size(); ++i) {
      int col = r.col + static_cast<int>(i);
      EXPECT_EQ(term_cell_colour(t, r.row, col), r.colour)
          << "\"" << r.text << "\" at row " << r.row << " column " << col;
    }
  }
}

// Runs zyntest with the arguments in an empty folder until it ends: with
// status 2, since no script ran.
void run_zyntest(term_session& t, const scratch_folder& folder, const std::vector<std::string>& args) {
  // The ASSERT macros need a function that returns void. A failure leaves this helper only, so the
  // caller still goes on to its own checks.
  ASSERT_FALSE(folder.path.empty());
  term_options options;
  options.working_dir = folder.path;
  ASSERT_TRUE(term_start(t, ZYNTEST_BIN, args, options));
  // The callers read the screen after this returns, so the program must have ended and written
  // everything by then.
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 2);
  // The terminal's mode at the end must equal the one recorded in the session at its start.
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
  // The error paths do not clear the screen.
  EXPECT_EQ(term_output(t).find("\x1b[2J"), std::string::npos);
}

// The banner: rows 0 to 13.
void expect_banner(term_session& t) {
  EXPECT_EQ(term_row_text(t, 0), "");
  // Only the first 27 columns are compared, 0 to 26. The author's name starts at column 27, where
  // just the colour of its first cell is checked below.
  EXPECT_EQ(term_row_text(t, 1).substr(0, 27), "   ZYN Test  v1.68 Beta by ");
  EXPECT_EQ(term_row_text(t, 2), "");
  EXPECT_EQ(term_row_text(t, 3), "    v1.68 Beta:  Compile Date:  May 02, 2010.");
  for (int row : {4, 6, 9, 12}) EXPECT_EQ(term_row_text(t, row), "") << "row " << row;
  // The credit rows must hold something, but their wording is left open.
  for (int row : {5, 7, 8}) EXPECT_NE(term_row_text(t, row), "") << "credit row " << row;
  EXPECT_EQ(term_row_text(t, 10), "   For use with:  The Woodshed, The Portals,");
  EXPECT_EQ(term_row_text(t, 11), "   The Deep Well, The Reedmere Inn IGM Betas worked on in 2008-2010.");
  std::string separator;
  // 21 pairs give 42 columns, the bound of the colour loop below: '-' falls on even columns with
  // colour 10, '=' on odd ones with 14.
  for (int i = 0; i < 21; ++i) separator += "-=";
  EXPECT_EQ(term_row_text(t, 13), separator);

  // A row is split where its colour changes, and the blank after a word belongs to a run as well.
  // On row 1, columns 3 to 11 have colour 12, the blank at 12 has 15, and 10 starts at 13.
  expect_runs(t, {
                     {1, 3, "ZYN Test ", 12},
                     {1, 12, " ", 15},
                     {1, 13, "v1.68 Beta by ", 10},
                     {3, 3, " ", 14},
                     {3, 4, "v1.68 Beta:  ", 10},
                     {3, 17, "Compile Date:  ", 13},
                     {3, 32, "May 02, 2010.", 10},
                     {10, 3, "For use with:  ", 11},
                     {10, 18, "The Woodshed, The Portals, ", 10},
                     {11, 3, "The Deep Well, The Reedmere Inn ", 10},
                     {11, 35, "IGM Betas worked on in 2008-2010.", 15},
                 });
  EXPECT_EQ(term_cell_colour(t, 1, 27), 11) << "the author's name is light cyan";
  for (int col = 0; col < 42; ++col) {
    EXPECT_EQ(term_cell_colour(t, 13, col), col % 2 == 0 ? 10 : 14) << "separator column " << col;
  }
}

struct missing_file_case {
  std::vector<std::string> args;
  std::string shown;  // the name as the report shows it
  std::string error;  // the line standard error shows below the report
};

void check_missing_file(const missing_file_case& c) {
  scratch_folder folder;
  term_session t;
  run_zyntest(t, folder, c.args);
  expect_banner(t);
  // The blank after the closing quote is part of the string because it has the name's colour, 11.
  std::string quoted = "\"" + c.shown + "\" ";
  EXPECT_EQ(term_row_text(t, 14), "");
  EXPECT_EQ(term_row_text(t, 15), "  ERROR!");
  EXPECT_EQ(term_row_text(t, 16), "");
  EXPECT_EQ(term_row_text(t, 17), "  ZYN file " + quoted + "does not exist!");
  EXPECT_EQ(term_row_text(t, 18), "  Did you forget possibly to type the .ZYN extension?");
  EXPECT_EQ(term_row_text(t, 19), "");
  EXPECT_EQ(term_row_text(t, 20), "  Exiting ZYNTEST.EXE now.");
  EXPECT_EQ(term_row_text(t, 21), "");
  EXPECT_EQ(term_row_text(t, 22), "");
  // Standard error goes to the same terminal, so its line appears on the screen below the report.
  EXPECT_EQ(term_row_text(t, 23), c.error);
  // "  ZYN file " fills columns 0 to 10, so the quoted name starts at 11. For nosuch.zyn the
  // quoted text is 13 long and the rest starts at column 24.
  int after_name = 11 + static_cast<int>(quoted.size());
  expect_runs(t, {
                     {15, 2, "ERROR!", 12},
                     {17, 0, "  ZYN file ", 15},
                     {17, 11, quoted, 11},
                     {17, after_name, "does not exist! ", 15},
                     {18, 0, "  Did you forget possibly to type the ", 15},
                     {18, 38, ".ZYN ", 10},
                     {18, 43, "extension? ", 15},
                     {20, 2, "Exiting ", 12},
                     {20, 10, "ZYNTEST.EXE ", 10},
                     {20, 22, "now. ", 12},
                 });
}

TEST(zyntest_startup_e2e, missing_file_is_reported_with_its_name_in_capitals) {
  // The folder is empty, so no named file exists. The report shows capitals while the error line
  // keeps the spelling typed. After "--" a name may start with a dash, "-" alone is a file name
  // too, and "." gets the same report although its error line says it is a directory.
  const std::vector<missing_file_case> cases = {
      {{"nosuch.zyn"}, "NOSUCH.ZYN", "zyntest: nosuch.zyn: No such file or directory"},
      {{"test"}, "TEST", "zyntest: test: No such file or directory"},
      {{"MiXed-Name_1.Zyn"}, "MIXED-NAME_1.ZYN", "zyntest: MiXed-Name_1.Zyn: No such file or directory"},
      {{"sub/dir/x.zyn"}, "SUB/DIR/X.ZYN", "zyntest: sub/dir/x.zyn: No such file or directory"},
      {{"--", "-dash.zyn"}, "-DASH.ZYN", "zyntest: -dash.zyn: No such file or directory"},
      {{"."}, ".", "zyntest: .: Is a directory"},
      {{"-"}, "-", "zyntest: -: No such file or directory"},
  };
  for (const missing_file_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    check_missing_file(c);
  }
}

TEST(zyntest_startup_e2e, missing_argument_is_reported) {
  // No argument, an empty one and a single blank must all give the same report.
  const std::vector<std::vector<std::string>> cases = {{}, {""}, {" "}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    scratch_folder folder;
    term_session t;
    run_zyntest(t, folder, args);
    expect_banner(t);
    // This report starts right below the separator, one row higher than the one for a missing
    // file, which leaves row 14 empty.
    EXPECT_EQ(term_row_text(t, 14), "  ERROR!");
    EXPECT_EQ(term_row_text(t, 15), "");
    EXPECT_EQ(term_row_text(t, 16), "  This program needs the filename of an ZYN to run!");
    EXPECT_EQ(term_row_text(t, 17), "");
    EXPECT_EQ(term_row_text(t, 18), "  Exiting ZYNTEST.EXE now.");
    EXPECT_EQ(term_row_text(t, 19), "");
    EXPECT_EQ(term_row_text(t, 21), "zyntest: missing script operand");
    // A row of -1 means the text is nowhere on the screen: the missing file report must not appear
    // as well.
    EXPECT_EQ(term_find(t, "does not exist").row, -1);
    expect_runs(t, {
                       {14, 2, "ERROR!", 12},
                       {16, 0, "  This program needs the filename of an ZYN to run!", 15},
                       {18, 2, "Exiting ", 12},
                       {18, 10, "ZYNTEST.EXE ", 10},
                       {18, 22, "now. ", 12},
                   });
  }
}

}  // namespace
