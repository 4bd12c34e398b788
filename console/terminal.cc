// The console record, the keyboard and the clock of the platform seam.
#include "console/terminal.h"

#include "console/colour_writer.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "console/file_system.h"

namespace {

// The process's one console (process-wide state: see GLOSSARY.md).
console_io the_console;

// Shows the awaited prompt again after the program was continued; the
// terminal may have lost its colours meanwhile, so they are sent afresh.
void show_prompt_again() {
  console_io& c = the_console;
  c.shown_foreground = -1;
  c.shown_blink = -1;
  if (c.waiting_prompt_blinks) {
    colour_write_chars(c.waiting_prompt, 0);
  } else {
    colour_write(c.waiting_prompt);
  }
  console_flush();
}

// Waits until a key arrives at a terminal, showing the prompt again when the
// program is continued after Ctrl-Z meanwhile.
void await_terminal_key() {
  console_io& c = the_console;
  for (;;) {
    if (take_continued() && !c.waiting_prompt.empty()) show_prompt_again();
    if (byte_ready(c.input)) return;
    struct pollfd p {c.input.fd, POLLIN, 0};
    if (poll(&p, 1, -1) > 0) return;
    end_if_signalled();
  }
}

// Reads one key press into `pending`; false when the input has ended.
bool fetch_keys() {
  console_io& c = the_console;
  if (c.input_ended) return false;
  if (c.in_tty && c.input.fd >= 0) await_terminal_key();
  const key_input input = !c.in_tty ? key_input::byte_stream : c.utf8 ? key_input::terminal_utf8 : key_input::terminal;
  const bool got = decode_key_press(c.input, input, c.pending, c.input_ended);
  return got || !c.pending.empty();
}

}  // namespace

console_io& console() { return the_console; }

bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void console_record(std::string keys, bool symbolic) {
  console_io& c = the_console;
  c = console_io{};
  c.out_fd = -1;
  c.input.fd = -1;
  c.input.bytes = std::move(keys);
  c.colour = true;
  c.screen_control = true;
  c.symbolic = symbolic;
  c.no_delay = true;
  reset_terminal_mode();
  file_layer_reset();
}

void console_headless() {
  console_record("", true);
  the_console.discard = true;
}

void note_key_wait() {
  console_io& c = the_console;
  const std::uint64_t stretch = c.lines_written - c.lines_at_wait;
  if (stretch > c.stretch_ended) c.stretch_ended = stretch;
  c.lines_at_wait = c.lines_written;
  ++c.key_waits;
  if (c.mark_waits && !c.discard) c.wait_marks.push_back(c.recorded.size());
}

int read_key() {
  console_io& c = the_console;
  // Only a read that may wait needs the screen up to date: a key typed ahead
  // or an input that has ended answers at once.
  if (c.pending.empty() && !c.input_ended) console_flush();
  if (c.pending.empty() && !fetch_keys()) return -1;
  int key = c.pending.front();
  c.pending.pop_front();
  return key;
}

bool key_waiting() {
  console_io& c = the_console;
  if (!c.pending.empty()) return true;
  if (c.input_ended) return false;
  console_flush();
  if (!byte_ready(c.input)) return false;
  return fetch_keys() && !c.pending.empty();
}

void wait_ms(int milliseconds) {
  console_io& c = the_console;
  c.slept_ms += milliseconds;
  if (c.no_delay) return;
  sleep_ms(milliseconds);
}

void sleep_ms(long milliseconds) {
  if (milliseconds <= 0) return;
  console_io& c = the_console;
  if (c.virtual_clock) {
    c.clock_ms += milliseconds;
    return;
  }
  console_flush();  // a real wait: the screen shows everything before it
  struct timespec left {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) end_if_signalled();
}

std::int64_t steady_ms() {
  if (the_console.virtual_clock) return the_console.clock_ms;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t wall_clock_count() {
  if (the_console.virtual_clock) return the_console.clock_ms;
  return static_cast<std::int64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

std::int64_t time_of_day_centiseconds() {
  if (the_console.virtual_clock) return the_console.day_centiseconds;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  const std::int64_t of_day = static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
  return of_day * 100 + now.tv_nsec / 10000000L;
}
