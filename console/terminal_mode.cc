// Terminal mode, signals and the exit-sync list. Everything a signal handler
// touches lives here, in async-signal-safe form.
#include "console/terminal_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/file_system.h"
#include "console/program_end.h"
#include "console/safe_text.h"
#include "console/terminal.h"

namespace {

// The signals that a program may hold back to end in order.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

bool is_ending_signal(int sig) {
  for (int ending : ending_signals) {
    if (sig == ending) return true;
  }
  return false;
}

// Terminal mode, kept where the signal handlers can reach it (process-wide
// state: see GLOSSARY.md).
struct termios saved_mode;
struct termios raw_mode;
volatile sig_atomic_t mode_saved = 0;   // saved_mode holds the settings to restore
volatile sig_atomic_t raw_active = 0;   // the terminal is in raw mode now
volatile sig_atomic_t colour_in_use = 0;
volatile sig_atomic_t ending = 0;       // the program is on its way out
volatile sig_atomic_t continued = 0;    // continued after a stop; the prompt is to be shown again
volatile sig_atomic_t deferring = 0;    // Ctrl-C, SIGTERM and SIGHUP are held for the program to end by
volatile sig_atomic_t held_signal = 0;  // the ending signal that was held back; 0: none
volatile time_t held_at_seconds = 0;    // when it came, on the monotonic clock

constexpr int max_outputs = 16;
int open_outputs[max_outputs];
volatile sig_atomic_t output_count = 0;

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

// Puts the open outputs on the disk from a signal handler (fsync is safe there).
void sync_open_outputs_in_handler() {
  for (int i = 0; i < output_count; ++i) fsync(open_outputs[i]);
}

// Puts the open outputs on the disk on an orderly way out, through the file seam.
void sync_open_outputs() {
  for (int i = 0; i < output_count; ++i) fs_fsync(open_outputs[i]);
}

// Restores the terminal and re-raises the signal, so that the exit status tells it.
// An ending signal that the program asked to hold is only noted, once: the
// program then ends by it at its next step or wait, after it wrote its report.
void on_fatal_signal(int sig) {
  if (deferring && is_ending_signal(sig)) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (held_signal == 0 && !ending) {
      held_signal = sig;
      held_at_seconds = now.tv_sec;
      return;
    }
    // A sender that signals both the process and its group (timeout(1) does)
    // delivers the same request twice: only a later one ends at once.
    if (held_signal != 0 && now.tv_sec - held_at_seconds < 2) return;
  }
  ending = 1;
  sync_open_outputs_in_handler();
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
  continued = 1;
  errno = saved_errno;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // Every signal whose default action ends the program gives the terminal back first.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGABRT, SIGTRAP, SIGSYS, SIGPWR, SIGSTKFLT}) {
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

// A closed standard descriptor would be taken by the next file opened, so
// that keys or screen output would go to a file: hold them with /dev/null.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

// Sends SGR 0 once, when a colour was ever sent.
void reset_attributes() {
  console_io& c = console();
  if (c.colour && c.out_fd >= 0 && colour_in_use) {
    ssize_t ignored = write(c.out_fd, "\x1b[0m", 4);
    (void)ignored;
    colour_in_use = 0;
  }
}

}  // namespace

void write_errors_for_file_size_limit() { signal(SIGXFSZ, SIG_IGN); }

void console_start(const std::string& program, colour_when when, bool no_delay, bool keyboard) {
  write_errors_for_file_size_limit();
  hold_standard_descriptors();
  console_io& c = console();
  c = console_io{};
  c.program = program;
  c.no_delay = no_delay;

  std::setlocale(LC_CTYPE, "");
  c.utf8 = locale_is_utf8();

  c.out_tty = isatty(STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  bool smart = c.out_tty && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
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

  c.in_tty = keyboard && isatty(STDIN_FILENO);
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

void end_quietly_when_output_closes() {
  signal(SIGPIPE, SIG_IGN);  // the write then fails with EPIPE, which console_flush takes as the end
  console().quiet_closed_output = true;
}

int console_finish(int code, const std::string& message) {
  ending = 1;
  console_io& c = console();
  if (c.out_fd >= 0) console_flush();
  sync_open_outputs();
  reset_attributes();
  if (!message.empty() && c.out_fd >= 0) {
    // The message starts on a line of its own, in the terminal's own colours.
    if (isatty(STDERR_FILENO)) error_line("");
    error_line(with_program_name(message));
  }
  restore_terminal();
  return code;
}

void register_open_output(int fd) {
  if (output_count < max_outputs) {
    open_outputs[output_count] = fd;
    output_count = output_count + 1;
  }
}

void unregister_open_output(int fd) {
  for (int i = 0; i < output_count; ++i) {
    if (open_outputs[i] == fd) {
      open_outputs[i] = open_outputs[output_count - 1];
      output_count = output_count - 1;
      return;
    }
  }
}

int open_output_count() { return output_count; }

void reset_terminal_mode() {
  restore_terminal();
  mode_saved = 0;
  output_count = 0;
  colour_in_use = 0;
  ending = 0;
  continued = 0;
  // The signal handling is the process's, not a run's: a held Ctrl-C survives
  // the headless runs that start afresh after it.
}

void hold_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : ending_signals) sigaction(sig, &action, nullptr);
  deferring = 1;
}

void default_ending_signals() {
  for (int sig : ending_signals) signal(sig, SIG_DFL);
  deferring = 0;
  held_signal = 0;
}

void end_if_signalled() {
  if (held_signal != 0 && !ending) {
    ending = 1;  // a second signal from here on ends the program at once
    end_program(128 + held_signal, "", "signal");
  }
}

void end_by_held_signal() {
  if (held_signal == 0) return;
  const int sig = held_signal;
  signal(sig, SIG_DFL);
  raise(sig);
}

bool console_ending() { return ending != 0; }

bool take_continued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void note_colour_sent() { colour_in_use = 1; }

std::string with_program_name(const std::string& message) {
  const std::string head = console().program + ": ";
  return message.starts_with(head) ? message : head + message;
}

bool locale_is_utf8() {
  // Read from the environment without touching the program's own locale, so
  // that a message written before the console starts decides as it will.
  static const bool utf8 = [] {
    locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (chosen == static_cast<locale_t>(0)) return false;  // an unknown locale: the C locale's ASCII
    const char* codeset = nl_langinfo_l(CODESET, chosen);
    const bool is_utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    freelocale(chosen);
    return is_utf8;
  }();
  return utf8;
}

void error_line(const std::string& text) {
  std::string line = terminal_safe(text);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}
