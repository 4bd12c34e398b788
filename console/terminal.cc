#include "console/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace {

console_io the_console;

// Terminal mode, kept where the signal handlers can reach it.
struct termios saved_mode;
volatile sig_atomic_t mode_saved = 0;   // saved_mode holds the settings to restore
volatile sig_atomic_t raw_active = 0;   // the terminal is in raw mode now
volatile sig_atomic_t colour_in_use = 0;
volatile sig_atomic_t ending = 0;       // the program is on its way out
struct termios raw_mode;

constexpr int max_outputs = 16;
int open_outputs[max_outputs];
volatile sig_atomic_t open_output_count = 0;

// How long to wait for the rest of a key sequence after an Escape.
constexpr int sequence_wait_ms = 40;

void restore_terminal() {
  if (raw_active && mode_saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    raw_active = 0;
  }
}

void enter_raw_mode() {
  if (!mode_saved || raw_active) return;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) == 0) raw_active = 1;
}

void sync_open_outputs() {
  for (int i = 0; i < open_output_count; ++i) fsync(open_outputs[i]);
}

// Restores the terminal and re-raises the signal, so that the exit status tells it.
void on_fatal_signal(int sig) {
  ending = 1;
  sync_open_outputs();
  if (colour_in_use) {
    ssize_t ignored = write(STDOUT_FILENO, "\x1b[0m", 4);
    (void)ignored;
  }
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Ctrl-Z: give the terminal back in its old mode, then stop.
void on_stop_signal(int) {
  int saved_errno = errno;
  restore_terminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  errno = saved_errno;
}

// After `fg`: raw mode again and the Ctrl-Z handler back in place.
void on_continue_signal(int) {
  int saved_errno = errno;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  if (!ending) enter_raw_mode();
  errno = saved_errno;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // Every signal whose default action ends the program gives the terminal back first.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGXFSZ, SIGABRT, SIGTRAP, SIGSYS, SIGPWR, SIGSTKFLT}) {
    sigaction(sig, &action, nullptr);
  }
#ifndef __SANITIZE_ADDRESS__
  // Under AddressSanitizer its own handler reports these with a stack trace.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &action, nullptr);
#endif
  action.sa_handler = on_stop_signal;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = on_continue_signal;
  sigaction(SIGCONT, &action, nullptr);
}

bool recording() { return the_console.out_fd < 0; }

void emit(std::string_view bytes) {
  console_io& c = the_console;
  if (recording()) {
    c.recorded.append(bytes);
    return;
  }
  c.out_buffer.append(bytes);
  if (c.out_buffer.size() >= 8192) console_flush();
}

// Writes a message line to standard error with control bytes made harmless.
void error_line(const std::string& text) {
  std::string line;
  for (unsigned char b : text) line += (b < 32 || b == 127) ? '?' : static_cast<char>(b);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Sends SGR 0 once, when a colour was ever sent.
void reset_attributes() {
  if (the_console.colour && the_console.out_fd >= 0 && colour_in_use) {
    ssize_t ignored = write(the_console.out_fd, "\x1b[0m", 4);
    (void)ignored;
    colour_in_use = 0;
  }
}

// Puts the terminal back and ends the process; shared by every way out.
[[noreturn]] void finish(int code) {
  ending = 1;
  if (the_console.out_fd >= 0) console_flush();
  sync_open_outputs();
  reset_attributes();
  restore_terminal();
  std::exit(code);
}

// Ends the process with a message on standard error, in the terminal's own colours.
[[noreturn]] void finish_with_message(const std::string& message, int code) {
  ending = 1;
  console_flush();
  reset_attributes();
  // The message starts on a line of its own.
  if (isatty(STDERR_FILENO)) error_line("");
  error_line(message);
  finish(code);
}

// Reads one byte, waiting at most `timeout_ms` (-1: no limit). -1 when none came
// in time, -2 when the input has ended.
int pushed_back_byte = -1;  // a byte read too far, handed out again first

int read_byte(int timeout_ms) {
  console_io& c = the_console;
  if (pushed_back_byte >= 0) {
    int b = pushed_back_byte;
    pushed_back_byte = -1;
    return b;
  }
  for (;;) {
    if (timeout_ms >= 0) {
      struct pollfd p {c.in_fd, POLLIN, 0};
      int r = poll(&p, 1, timeout_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return -1;
    }
    unsigned char b;
    ssize_t n = read(c.in_fd, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking input: wait for it instead of spinning.
      if (timeout_ms >= 0) return -1;
      struct pollfd p {c.in_fd, POLLIN, 0};
      poll(&p, 1, -1);
      continue;
    }
    return -2;
  }
}

// PC scan code of a cursor or function key sequence, or -1 when unknown.
int scan_code_of(char kind, const std::string& params, char final_byte) {
  switch (final_byte) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'Z': return 15;
    default: break;
  }
  if (kind == 'O') {
    switch (final_byte) {
      case 'P': return 59;
      case 'Q': return 60;
      case 'R': return 61;
      case 'S': return 62;
      default: return -1;
    }
  }
  if (final_byte != '~') return -1;
  int number = std::atoi(params.c_str());
  switch (number) {
    case 1: case 7: return 71;
    case 4: case 8: return 79;
    case 2: return 82;
    case 3: return 83;
    case 5: return 73;
    case 6: return 81;
    case 11: case 12: case 13: case 14: case 15: return 59 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return 64 + number - 17;
    case 23: return 133;
    case 24: return 134;
    default: return -1;
  }
}

// Reads the rest of an escape sequence and turns it into keys.
void read_escape_sequence() {
  console_io& c = the_console;
  int next = read_byte(sequence_wait_ms);
  if (next == -2) c.input_ended = true;
  if (next < 0) {
    c.pending.push_back(27);
    return;
  }
  if (next != '[' && next != 'O') {
    // Alt with a key: the key itself.
    c.pending.push_back(next);
    return;
  }
  std::string params;
  int final_byte = -1;
  for (int i = 0; i < 32; ++i) {
    int b = read_byte(sequence_wait_ms);
    if (b < 0) break;
    if (next == 'O' || (b >= 0x40 && b <= 0x7E)) {
      final_byte = b;
      break;
    }
    params += static_cast<char>(b);
  }
  if (final_byte < 0) return;  // a broken sequence is dropped whole
  int code = scan_code_of(static_cast<char>(next), params, static_cast<char>(final_byte));
  if (code < 0) return;  // an unknown key leaves nothing behind
  c.pending.push_back(0);
  c.pending.push_back(code);
}

// Reads the rest of a UTF-8 character typed at a UTF-8 terminal and keeps
// its code page 437 byte, when it has one.
void read_utf8_key(int lead) {
  console_io& c = the_console;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = static_cast<char32_t>(lead & (0x3F >> extra));
  for (int i = 0; i < extra; ++i) {
    int b = read_byte(sequence_wait_ms);
    if (b < 0) return;
    if ((b & 0xC0) != 0x80) {
      pushed_back_byte = b;  // a broken character: the byte after it is a key of its own
      return;
    }
    code = (code << 6) | static_cast<char32_t>(b & 0x3F);
  }
  int byte = cp437_byte_of(code);
  if (byte >= 0) c.pending.push_back(byte);
}

// Reads one key press into `pending`; false when the input has ended.
bool fetch_keys() {
  console_io& c = the_console;
  if (c.input_ended) return false;
  if (c.in_fd < 0) {
    if (c.scripted_pos >= c.scripted_keys.size()) {
      c.input_ended = true;
      return false;
    }
    c.pending.push_back(static_cast<unsigned char>(c.scripted_keys[c.scripted_pos++]));
    return true;
  }
  while (c.pending.empty()) {
    int b = read_byte(-1);
    if (b < 0) {
      c.input_ended = true;
      return false;
    }
    if (!c.in_tty) {
      c.pending.push_back(b == 10 ? 13 : b);
    } else if (b == 27) {
      read_escape_sequence();
    } else if (b >= 0xC0 && c.utf8) {
      read_utf8_key(b);
    } else {
      c.pending.push_back(b);
    }
  }
  return true;
}

void add_output_fd(int fd) {
  if (open_output_count < max_outputs) {
    open_outputs[open_output_count] = fd;
    open_output_count = open_output_count + 1;
  }
}

}  // namespace

console_io& console() { return the_console; }

void console_start(const std::string& program, colour_when when, bool no_delay) {
  // A closed standard descriptor would be taken by the next file opened, so
  // that keys or screen output would go to a file: hold them with /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
  console_io& c = the_console;
  c = console_io{};
  c.program = program;
  c.no_delay = no_delay;

  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  c.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  const char* term = std::getenv("TERM");
  bool smart = isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  bool colour_vetoed = no_colour != nullptr && *no_colour != '\0';
  switch (when) {
    case colour_when::always: c.colour = c.screen_control = true; break;
    case colour_when::never: c.colour = c.screen_control = false; break;
    case colour_when::auto_detect:
      c.screen_control = smart;
      c.colour = smart && !colour_vetoed;
      break;
  }

  c.in_tty = isatty(STDIN_FILENO);
  install_signal_handlers();
  if (c.in_tty && tcgetattr(STDIN_FILENO, &saved_mode) == 0) {
    raw_mode = saved_mode;
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    mode_saved = 1;
    enter_raw_mode();
  } else {
    c.in_tty = false;
  }
  std::atexit(restore_terminal);
}

void console_record(std::string keys, bool symbolic) {
  console_io& c = the_console;
  c = console_io{};
  c.out_fd = -1;
  c.in_fd = -1;
  c.colour = true;
  c.screen_control = true;
  c.symbolic = symbolic;
  c.no_delay = true;
  c.scripted_keys = std::move(keys);
}

void console_text(std::string_view bytes) {
  console_io& c = the_console;
  if (c.symbolic) {
    emit(bytes);
    return;
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) {
    if (b >= 32 && b < 127) {
      out += static_cast<char>(b);
    } else if (c.utf8) {
      out += cp437_utf8(b);
    } else {
      bool control = b < 32 || b == 127 || (b >= 128 && b < 160);
      out += control ? '?' : static_cast<char>(b);
    }
  }
  emit(out);
}

void console_set_colour(int foreground, bool blink) {
  console_io& c = the_console;
  c.foreground = foreground;
  c.blink = blink;
  if (!c.colour) return;
  if (c.symbolic) {
    if (foreground != c.shown_foreground || static_cast<int>(blink) != c.shown_blink) {
      emit("{" + std::to_string(foreground) + (blink ? "*}" : "}"));
    }
  } else {
    // PC colour number to SGR foreground.
    static constexpr int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    std::string seq;
    if (foreground != c.shown_foreground) seq += std::to_string(sgr[foreground & 15]);
    if (static_cast<int>(blink) != c.shown_blink) {
      if (!seq.empty()) seq += ';';
      seq += blink ? "5" : "25";
    }
    if (!seq.empty()) emit("\x1b[" + seq + "m");
    c.attributes_changed = true;
    colour_in_use = 1;
  }
  c.shown_foreground = foreground;
  c.shown_blink = blink;
}

void console_clear_screen() {
  console_io& c = the_console;
  if (c.symbolic) {
    emit("{clear}");
  } else if (c.screen_control) {
    emit("\x1b[2J\x1b[H");
  }
}

void console_end_line() { emit("\n"); }

void console_flush() {
  console_io& c = the_console;
  if (c.out_fd < 0) return;
  std::size_t done = 0;
  while (done < c.out_buffer.size()) {
    ssize_t n = write(c.out_fd, c.out_buffer.data() + done, c.out_buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full: wait until it takes more.
      struct pollfd p {c.out_fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      c.out_buffer.clear();
      if (ending) return;
      runtime_error(err, "cannot write to", "standard output");
    }
    done += static_cast<std::size_t>(n);
  }
  c.out_buffer.clear();
}

int read_key() {
  console_io& c = the_console;
  console_flush();
  if (c.pending.empty() && !fetch_keys()) return -1;
  int key = c.pending.front();
  c.pending.pop_front();
  return key;
}

bool key_waiting() {
  console_io& c = the_console;
  console_flush();
  if (!c.pending.empty()) return true;
  if (c.input_ended) return false;
  if (c.in_fd < 0) return false;  // scripted keys arrive only when they are read
  if (pushed_back_byte >= 0) return fetch_keys() && !c.pending.empty();
  struct pollfd p {c.in_fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  return fetch_keys() && !c.pending.empty();
}

void wait_ms(int milliseconds) {
  console_io& c = the_console;
  console_flush();
  c.slept_ms += milliseconds;
  if (c.no_delay) return;
  sleep_ms(milliseconds);
}

void sleep_ms(long milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec left {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void program_exit(int code) {
  if (recording()) throw program_ended{code, ""};
  finish(code);
}

void runtime_error(int error_number, std::string_view what, std::string_view file) {
  std::string message = "Runtime error " + std::to_string(error_number) + ": " + std::string(what) +
                        " \"" + std::string(file) + "\": " + std::strerror(error_number);
  if (recording()) throw program_ended{2, message};
  finish_with_message(message, 2);
}

void input_ended_exit(std::string_view what) {
  std::string message = the_console.program + ": the input ended before " + std::string(what) + " was answered";
  if (recording()) throw program_ended{1, message};
  finish_with_message(message, 1);
}

void register_open_output(int fd) { add_output_fd(fd); }

void unregister_open_output(int fd) {
  for (int i = 0; i < open_output_count; ++i) {
    if (open_outputs[i] == fd) {
      open_outputs[i] = open_outputs[open_output_count - 1];
      open_output_count = open_output_count - 1;
      return;
    }
  }
}
