// The platform seam: the one place that touches the terminal, the keyboard and the clock.
//
// Everything else writes and reads through these functions. A test switches the
// console into recording mode, where output is kept in a string and keys come
// from a string, so that no terminal is needed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

enum class colour_when { auto_detect, always, never };

struct console_io {
  // Output.
  int out_fd = 1;               // -1: output goes to `recorded` only
  std::string recorded;         // what was written in recording mode
  std::string out_buffer;       // bytes not yet written to out_fd
  bool colour = false;          // write SGR colour sequences
  bool screen_control = false;  // write the clear-screen sequence
  bool utf8 = false;            // show every byte as its code page 437 glyph
  bool symbolic = false;        // recording: colours as "{N}" / "{N*}", clear as "{clear}"
  int foreground = 7;           // current foreground colour, 0..15
  bool blink = false;           // current blink flag
  int shown_foreground = -1;    // last colour sent to the terminal (-1: none yet)
  int shown_blink = -1;
  bool attributes_changed = false;  // an SGR was sent, so reset once at exit

  // Input.
  int in_fd = 0;                // -1: keys come from `scripted_keys`
  bool in_tty = false;          // input is a terminal in raw mode
  std::string scripted_keys;    // recording mode keys, typed when read (typed-ahead keys go to `pending`)
  std::size_t scripted_pos = 0;
  std::deque<int> pending;      // translated keys not yet handed out
  bool input_ended = false;     // end of input seen

  // Clock.
  bool no_delay = false;        // skip the fixed waits
  std::int64_t slept_ms = 0;    // total of the waits asked for (tests read it)

  std::string program = "zyntest";  // name used in messages on standard error
};

// The program's one console.
console_io& console();

// Sets the console up for a real run: decides colours from `when`, checks the
// locale, enters raw mode when standard input is a terminal, installs the
// signal handlers and the exit reset.
void console_start(const std::string& program, colour_when when, bool no_delay);

// Switches the console to recording mode with the given keys (tests).
void console_record(std::string keys = "", bool symbolic = true);

// Writes text bytes: each byte is shown as a character (code page 437 glyph in
// a UTF-8 locale, "?" for a control byte otherwise); never as a control code.
void console_text(std::string_view bytes);

// Sets the foreground colour (0..15) and the blink flag; the background stays.
void console_set_colour(int foreground, bool blink);

// Clears the screen and puts the cursor in the top-left corner.
void console_clear_screen();

// Ends the current screen line.
void console_end_line();

// Sends everything buffered to the terminal.
void console_flush();

// Reads one key: 0..255, cursor and function keys as 0 followed by the PC scan
// code, Enter as 13. Returns -1 when the input has ended.
int read_key();

// True when a key can be read at once.
bool key_waiting();

// Waits the given milliseconds unless waits are switched off.
void wait_ms(int milliseconds);

// Sleeps the given milliseconds whatever --no-delay says (for polling loops).
void sleep_ms(long milliseconds);

// Milliseconds of a steady clock (not disturbed by the time of day).
std::int64_t steady_ms();

// Ends the program: flushes output, resets the terminal's attributes once,
// restores the terminal mode, exits with `code`.
[[noreturn]] void program_exit(int code);

// Ends the program after a failed file operation: "Runtime error N" with what
// failed and on which file, on standard error; exit status 2.
[[noreturn]] void runtime_error(int error_number, std::string_view what, std::string_view file);

// Ends the program because the input ended where an answer was needed.
[[noreturn]] void input_ended_exit(std::string_view what);

// An open output file descriptor that must reach the disk before any exit.
void register_open_output(int fd);
void unregister_open_output(int fd);

// Thrown instead of exiting while the console is in recording mode, so that
// tests can see that the program would have ended.
struct program_ended {
  int code;
  std::string message;
};
