// The terminal's mode and the ways out: raw mode saved once and restored
// idempotently, the signal handlers that give the terminal back, and the list
// of open output files that must reach the disk before the process ends.
#pragma once

#include <string>

enum class colour_when;

// A write beyond the file-size limit (ulimit -f) fails with EFBIG, reported
// as any other failed write, instead of its signal ending the program with
// nothing said and files half written. Both programs call it first thing.
void write_errors_for_file_size_limit();

// Sets the console up for a real run: decides colours from `when`, checks the
// locale, enters raw mode when standard input is a terminal (unless
// `keyboard` is false: a program that reads no keys leaves the terminal's
// mode alone), installs the signal handlers and the exit reset.
void console_start(const std::string& program, colour_when when, bool no_delay, bool keyboard = true);

// For output that streams to a pipe or a file: a reader that closes the pipe
// early ends the program quietly with status 0, as it ends `cat`, rather than
// by SIGPIPE or with an error.
void end_quietly_when_output_closes();

// Gives the terminal back at the end of a program: flushes the output, puts
// the open outputs on the disk, resets the colours once and restores the
// terminal mode; a message, when there is one, goes to standard error on a
// line of its own. Returns `code`, the exit status to end with.
int console_finish(int code, const std::string& message = "");

// An open output descriptor that must reach the disk before any exit.
void register_open_output(int fd);
void unregister_open_output(int fd);

// How many output descriptors are registered (tests).
int open_output_count();

// Starts the mode state afresh for recording mode: gives a terminal in raw
// mode back, forgets the saved mode, every registered output, the colour
// mark and the ending flag (a held signal stays held).
void reset_terminal_mode();

// Holds Ctrl-C, SIGTERM and SIGHUP back instead of ending at once, so that the
// program can end by them in order (zyntest writes its report first; the
// explorer removes its scratch folder). Installs their handlers itself, so it
// also serves a program that runs without console_start. Another such signal
// a second or more later ends it at once, for a program that hangs (in a
// write to a full pipe, say).
void hold_ending_signals();

// In a forked worker: Ctrl-C, SIGTERM and SIGHUP end it at once again, as
// their default actions do; nothing held is inherited.
void default_ending_signals();

// Ends the program (program_end, cause "signal", status 128 + the signal)
// when a held signal arrived; called at every step and after every wait.
void end_if_signalled();

// After the program gave the terminal back: ends the process by the held
// signal, as its default action would, so that the parent sees it. Returns
// when no signal was held.
void end_by_held_signal();

// True once the program is on its way out (output errors then go unreported).
bool console_ending();

// Notes that an SGR sequence went to the terminal, so that the colours are
// reset once at the end.
void note_colour_sent();

// True once after the program was continued (fg after Ctrl-Z): the caller
// shows again what it waits for.
bool take_continued();

// Writes a line to standard error, shown by terminal_safe: the paths, script
// lines and option values a message quotes come in as their own bytes, and
// none of them reaches the terminal as a control code.
void error_line(const std::string& text);

// The message as it goes to standard error: headed by the program's name
// ("zyntest: "), which a message from deep inside ("Runtime error N: ...")
// lacks.
std::string with_program_name(const std::string& message);
// True when the locale the environment chooses for characters is UTF-8, so
// that the terminal shows code page 437 glyphs written in UTF-8.
bool locale_is_utf8();
