// End-to-end test harness: runs a program in a pseudo-terminal, types keys into
// it and reads its screen through libvterm (characters, colours, blink), its
// exit status and the terminal mode it leaves behind.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

struct VTerm;

// Typed keys, as a terminal sends them.
inline constexpr std::string_view key_enter = "\r";
inline constexpr std::string_view key_escape = "\x1b";
inline constexpr std::string_view key_ctrl_c = "\x03";
inline constexpr std::string_view key_ctrl_z = "\x1a";
inline constexpr std::string_view key_up = "\x1b[A";
inline constexpr std::string_view key_down = "\x1b[B";
inline constexpr std::string_view key_right = "\x1b[C";
inline constexpr std::string_view key_left = "\x1b[D";
inline constexpr std::string_view key_home = "\x1b[H";
inline constexpr std::string_view key_end = "\x1b[F";
inline constexpr std::string_view key_page_up = "\x1b[5~";
inline constexpr std::string_view key_page_down = "\x1b[6~";
inline constexpr std::string_view key_insert = "\x1b[2~";
inline constexpr std::string_view key_delete = "\x1b[3~";
inline constexpr std::string_view key_f1 = "\x1bOP";

// How to start a program.
struct term_options {
  std::vector<std::string> env;  // "NAME=value" sets, "NAME" removes; applied after the defaults
  std::string working_dir;       // empty: the test's own
  int rows = 25;
  int cols = 80;
};

// One program running in one pseudo-terminal, with the emulator that shows it.
struct term_session {
  pid_t pid = -1;          // the program (also its process group), -1 when none runs
  pid_t leader_pid = -1;   // the stand-in shell that leads the session and ends as the program did
  int master_fd = -1;      // our side of the pseudo-terminal
  int slave_fd = -1;       // kept open so that the terminal outlives the program
  int pid_fd = -1;         // readable when the program ends (-1: not available)
  VTerm* vt = nullptr;
  int rows = 0;
  int cols = 0;
  std::string output;      // every byte the program wrote
  struct termios initial_mode {};  // the terminal's mode before the program started
  bool ended = false;      // the program has ended and was reaped
  int wait_status = 0;     // waitpid status once ended

  term_session() = default;
  term_session(const term_session&) = delete;
  term_session& operator=(const term_session&) = delete;
  ~term_session();
};

// A cell position; {-1, -1} when nothing was found.
struct term_pos {
  int row = -1;
  int col = -1;
};

// Starts the program with its arguments in a new pseudo-terminal.
testing::AssertionResult term_start(term_session& t, const std::string& program,
                                    const std::vector<std::string>& args, const term_options& options = {});

// Types the bytes into the program's terminal.
void term_send(term_session& t, std::string_view bytes);

// Takes in the program's output, waiting at most timeout_ms for the first bytes.
void term_pump(term_session& t, int timeout_ms);

// Waits until the text appears within one row of the screen.
testing::AssertionResult term_wait_for_text(term_session& t, std::string_view text, int timeout_ms = 5000);

// Waits until the program has ended, then takes in the rest of its output.
testing::AssertionResult term_wait_exit(term_session& t, int timeout_ms = 5000);

// Waits until the program is stopped (by Ctrl-Z).
testing::AssertionResult term_wait_stopped(term_session& t, int timeout_ms = 5000);

// Lets a stopped program go on in the foreground, as the shell's fg does.
void term_continue(term_session& t);

// Waits until the terminal's mode is raw (or, with raw false, no longer raw).
testing::AssertionResult term_wait_raw(term_session& t, bool raw, int timeout_ms = 5000);

// The exit status, or -1 when the program did not exit normally (or runs).
int term_exit_code(const term_session& t);

// The signal that ended the program, or 0.
int term_exit_signal(const term_session& t);

// Kills a program that still runs, reaps it and frees the terminal.
void term_close(term_session& t);

// The text of a row as UTF-8, trailing blanks removed.
std::string term_row_text(term_session& t, int row);

// All rows, each ended by a line feed.
std::string term_screen_text(term_session& t);

// Where the text first starts on the screen (columns count cells).
term_pos term_find(term_session& t, std::string_view text);

// The cell's Unicode code point; 0 for a cell never written to.
char32_t term_cell_char(term_session& t, int row, int col);

// The cell's foreground as a PC colour 0..15; -1 default colour, -2 another colour.
int term_cell_colour(term_session& t, int row, int col);

// Whether the cell blinks.
bool term_cell_blink(term_session& t, int row, int col);

// Every byte the program has written so far.
const std::string& term_output(term_session& t);

// The terminal's mode now, as the program set it.
struct termios term_mode(const term_session& t);

// Compares flags and control characters; the message names what differs.
testing::AssertionResult term_same_mode(const struct termios& expected, const struct termios& actual);

// Whether echo and line buffering are off.
bool term_is_raw(const struct termios& mode);


// A fresh folder under /tmp for one test, removed with its content at the end.
struct scratch_folder {
  std::string path;  // empty when the folder could not be made
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  // Writes the bytes into a file of the folder (created or emptied).
  void write(const std::string& name, std::string_view bytes) const;

  // Writes the lines into a file of the folder, each ended by CR LF as in DOS.
  void write_lines(const std::string& name, const std::vector<std::string>& lines) const;

  // The content of a file of the folder ("" when it cannot be read).
  std::string read(const std::string& name) const;
};

// A program run through the shell in a scratch folder, without a terminal.
struct piped_run {
  int status = -1;     // the exit status; 128 + N when signal N ended it
  std::string output;  // standard output
  std::string errors;  // standard error
  long max_rss_kb = 0; // the peak memory of the shell and every process it waited for
};

// Runs the command with /bin/sh in the folder, its standard input from the
// folder's file "keys" (made empty when there is none), its standard error
// into the folder's file "errors"; reads its standard output to the end.
piped_run run_in_folder(const scratch_folder& folder, const std::string& command);

// Runs the program in the folder with the arguments (each quoted for the
// shell) and the keys as its standard input; `wrapper` goes before it.
piped_run run_with_keys(const scratch_folder& folder, const std::string& program,
                        const std::vector<std::string>& args, const std::string& keys,
                        const std::string& wrapper = "timeout 20");
