// The platform seam: the one place that touches the terminal, the keyboard and
// the clock. Everything else writes, reads and waits through these functions.
//
// A test switches the console into recording mode, where output is kept in a
// string and keys come from a string, so that no terminal is needed; it may
// also switch the clock to virtual time, so that waits take no time at all.
// The headless mode of many runs in a row is a recording mode that keeps no
// output and only counts the lines between two waits for a key.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.h"
#include "console/key_decoder.h"
#include "console/program_end.h"
#include "console/terminal_mode.h"

enum class colour_when { auto_detect, always, never };

struct console_io {
  // Output.
  int out_fd = 1;               // -1: output goes to `recorded` only
  std::string recorded;         // what was written in recording mode
  std::string out_buffer;       // room for output; its first out_used bytes are not yet written
  std::size_t out_used = 0;
  bool quiet_closed_output = false;  // a closed pipe ends the program with status 0, silently
  bool colour = false;          // write SGR colour sequences
  bool screen_control = false;  // write the clear-screen sequence
  bool utf8 = false;            // show every byte as its code page 437 glyph
  bool symbolic = false;        // recording: colours as "{N}" / "{N*}", clear as "{clear}"
  int foreground = 7;           // current foreground colour, 0..15
  bool blink = false;           // current blink flag
  int shown_foreground = -1;    // last colour sent to the terminal (-1: none yet)
  int shown_blink = -1;

  // Input.
  byte_source input = standard_input();  // standard input, or the keys of a recording
  bool in_tty = false;          // input is a terminal in raw mode
  bool out_tty = false;         // standard output is a terminal
  std::deque<int> pending;      // decoded keys not yet handed out (typed ahead)
  bool input_ended = false;     // end of input seen
  std::string waiting_prompt;   // the prompt a key is awaited at, shown again after Ctrl-Z and fg
  bool waiting_prompt_blinks = false;  // it is written with the blinking codes

  // Clock.
  bool no_delay = false;        // skip the fixed waits
  std::int64_t slept_ms = 0;    // total of the fixed waits asked for (tests read it)
  bool virtual_clock = false;   // time moves only by the waits: nothing really sleeps
  std::int64_t clock_ms = 0;    // the virtual steady clock
  std::int64_t day_centiseconds = 0;  // the virtual time of day

  std::string program = "zyntest";  // name used in messages on standard error

  // Screen watch: lines written between two waits for a key.
  bool discard = false;             // recording mode keeps nothing (headless runs)
  std::uint64_t lines_written = 0;  // line ends written
  std::uint64_t key_waits = 0;      // waits for a key: pauses, questions, answers shown from elsewhere
  std::uint64_t lines_at_wait = 0;  // lines_written at the last wait
  std::uint64_t stretch_ended = 0;  // the longest stretch ended by a wait since it was last taken (reset to 0)

  // Screen capture (an exploration that writes web pages keeps what its runs
  // write): where each wait for a key was, as the size of `recorded` then,
  // its prompt written. A recording that keeps nothing marks none.
  bool mark_waits = false;
  std::vector<std::size_t> wait_marks;
};

// The program's one console.
console_io& console();

// True when standard output is a terminal (before console_start, which
// keeps the answer in `out_tty`).
bool standard_output_is_terminal();

// Switches the console to recording mode with the given keys (tests). Every
// piece of console state starts afresh: output, keys, the exit-sync list.
void console_record(std::string keys = "", bool symbolic = true);

// Switches the console to a headless recording mode: no keys, output
// counted but not kept. Starts every piece of console state afresh.
void console_headless();

// Notes a wait for a key, its prompt shown: the lines written since the last
// wait make a stretch that the player saw before being asked.
void note_key_wait();

// Reads one key: 0..255, cursor and function keys as 0 followed by the PC scan
// code, Enter as 13. Returns -1 when the input has ended.
int read_key();

// True when a key can be read at once.
bool key_waiting();

// Waits the given milliseconds unless waits are switched off (--no-delay).
void wait_ms(int milliseconds);

// Sleeps the given milliseconds whatever --no-delay says (for polling loops).
void sleep_ms(long milliseconds);

// Milliseconds of a steady clock (not disturbed by the time of day).
std::int64_t steady_ms();

// The system clock's raw count (for seeding a generator).
std::int64_t wall_clock_count();

// Hundredths of a second since local midnight, as the time of day reads.
std::int64_t time_of_day_centiseconds();
