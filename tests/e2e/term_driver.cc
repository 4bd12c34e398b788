// term_driver: a test-only program that runs one operation of the console layer
// (pause, prompts, code page 437 output, colours, key reading) in a real
// terminal and prints what came of it, for the end-to-end tests.
#include <errno.h>
#include <getopt.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/colour_writer.h"
#include "console/prompts.h"
#include "console/terminal.h"

namespace {

// Shows how to call the driver and ends it with status 2.
[[noreturn]] void usage() {
  plain_write_line("usage: term_driver [--color[=WHEN]] [--no-delay] COMMAND");
  plain_write_line("commands: pause | yesno | choice DEFAULT KEYS LABEL | glyphs | colours | keys | wait | error");
  end_program(2, "");
}

// Gives a key that is still on its way (the tail of a sequence) a moment to arrive.
bool key_left_over() {
  std::int64_t until = steady_ms() + 150;
  while (steady_ms() < until) {
    if (key_waiting()) return true;
    struct timespec step {0, 10 * 1000000L};
    nanosleep(&step, nullptr);
  }
  return key_waiting();
}

// The MoRE pause, then whether any key was left behind by the one that ended it.
void run_pause() {
  more_pause();
  if (key_left_over()) {
    colour_write_line("after: key " + std::to_string(read_key()));
  } else {
    colour_write_line("after: nothing waiting");
  }
}

// Box-drawing bytes and lines that carry an ESC byte: all must show as glyphs.
void run_glyphs() {
  colour_write_line("box: \xC9\xCD\xBB");
  colour_write_line("clear: x\x1b[2Jy");
  colour_write_line("title: t\x1b]0;evil\ay");
  colour_write_line("glyphs done");
}

// Every basic code on one line, then the blinking codes and a basic code after them.
void run_colours() {
  colour_write_line("`11`22`33`44`55`66`77`88`99`0A`!B`@C`#D`$E`%F");
  colour_write_chars("`)R`rr`yy`$Y", 1);
  colour_write_line("`7colours done");
}

// Blocks in a key read (in colour, so that the end must reset the attributes);
// a key read ends the program normally.
void run_wait() {
  colour_write_line("`@waiting");
  int key = read_key();
  colour_write_line("got key " + std::to_string(key));
}

// Reads keys until "q" (or the end of input) and prints their codes.
void run_keys() {
  colour_write_line("ready");
  std::string codes = "keys:";
  for (int key = read_key(); key != 'q' && key >= 0; key = read_key()) {
    codes += ' ';
    codes += std::to_string(key);
  }
  colour_write_line(codes);
}

// Blocks in a key read, then fails as a file operation would.
void run_error() {
  colour_write_line("`@waiting");
  read_key();
  end_with_runtime_error(ENOENT, "cannot open", "MISSING.TXT");
}

void run_command(int argc, char** argv, bool bad_option);

}  // namespace

int main(int argc, char** argv) {
  colour_when when = colour_when::auto_detect;
  bool no_delay = false;
  bool bad_option = false;
  static const option long_options[] = {
      {"color", optional_argument, nullptr, 'c'},
      {"no-delay", no_argument, nullptr, 'n'},
      {nullptr, 0, nullptr, 0},
  };
  for (int opt; (opt = getopt_long(argc, argv, "+", long_options, nullptr)) != -1;) {
    if (opt == 'n') {
      no_delay = true;
    } else if (opt == 'c' && (optarg == nullptr || std::strcmp(optarg, "always") == 0)) {
      when = colour_when::always;
    } else if (opt == 'c' && std::strcmp(optarg, "never") == 0) {
      when = colour_when::never;
    } else if (opt == 'c' && std::strcmp(optarg, "auto") == 0) {
      when = colour_when::auto_detect;
    } else {
      bad_option = true;
    }
  }
  console_start("term_driver", when, no_delay);
  try {
    run_command(argc, argv, bad_option);
  } catch (const program_end& end) {
    return console_finish(end.code, end.message);
  }
  return console_finish(0);
}

namespace {

void run_command(int argc, char** argv, bool bad_option) {
  std::string command = optind < argc ? argv[optind] : "";
  int rest = argc - optind - 1;
  if (bad_option) {
    usage();
  } else if (command == "pause" && rest == 0) {
    run_pause();
  } else if (command == "yesno" && rest == 0) {
    colour_write_line("answer: " + std::string(1, yes_no()));
  } else if (command == "choice" && rest == 3) {
    char chosen = choice_prompt(argv[optind + 1][0], argv[optind + 2], argv[optind + 3]);
    colour_write_line("chosen: " + std::string(1, chosen));
  } else if (command == "glyphs" && rest == 0) {
    run_glyphs();
  } else if (command == "colours" && rest == 0) {
    run_colours();
  } else if (command == "wait" && rest == 0) {
    run_wait();
  } else if (command == "keys" && rest == 0) {
    run_keys();
  } else if (command == "error" && rest == 0) {
    run_error();
  } else {
    usage();
  }
}

}  // namespace
