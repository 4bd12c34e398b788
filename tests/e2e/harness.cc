// The end-to-end harness: a pseudo-terminal per program, its output fed into a
// libvterm screen, and bounded waits built on poll.
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <vterm.h>
}

extern char** environ;

namespace {

// Uses the steady clock, so deadlines computed from it are not moved when the system time is set.
std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  // Marking the descriptor as closed makes a second call harmless and keeps a reused number from
  // being closed by mistake.
  fd = -1;
}

// Sends what the emulator wants to answer (replies to status queries) back to the program.
void forward_terminal_replies(term_session& t) {
  char buffer[256];
  for (;;) {
    // Reading takes the bytes out of the emulator's buffer, so whatever is not written below is
    // dropped rather than sent later.
    std::size_t n = vterm_output_read(t.vt, buffer, sizeof buffer);
    if (n == 0) return;
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = write(t.master_fd, buffer + done, n - done);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // the program does not read: a reply is not worth blocking for
      }
    }
  }
}

// Reads everything the program has written so far into the emulator.
void drain(term_session& t) {
  // A closed session is left alone; its output and status stay as they were.
  if (t.master_fd < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(t.master_fd, buffer, sizeof buffer);
    if (n > 0) {
      t.output.append(buffer, static_cast<std::size_t>(n));
      vterm_input_write(t.vt, buffer, static_cast<std::size_t>(n));
      // Answered after each chunk, because a program may wait for the reply to its query before it
      // writes anything more.
      forward_terminal_replies(t);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN: nothing more for now; EIO or 0: no writer left
  }
}

// Waits until the master is readable (or the program ends) for at most timeout_ms.
void wait_readable(term_session& t, int timeout_ms) {
  // A negative timeout would make poll wait without limit, so it returns at once instead.
  if (t.master_fd < 0 || timeout_ms < 0) return;
  pollfd fds[2] = {{t.master_fd, POLLIN, 0}, {t.pid_fd, POLLIN, 0}};
  // The process descriptor is polled too, so that a program ending silently wakes the wait instead
  // of using up the whole timeout.
  nfds_t count = (t.pid_fd >= 0 && !t.ended) ? 2 : 1;
  int r;
  do {
    // An interrupted poll starts again with the full timeout; callers that need a firm limit keep
    // their own deadline.
    r = poll(fds, count, timeout_ms);
  } while (r < 0 && errno == EINTR);
}

// Reaps the program when it has ended; true once it has.
bool check_ended(term_session& t) {
  // The answer is remembered, because a reaped pid cannot be waited for again and the system may
  // reuse it.
  if (t.ended) return true;
  if (t.leader_pid <= 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(t.leader_pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == t.leader_pid) {
    t.ended = true;
    t.wait_status = status;
    close_fd(t.pid_fd);
  }
  return t.ended;
}

std::string status_text(const term_session& t) {
  if (!t.ended) return "still running";
  if (WIFEXITED(t.wait_status)) return "exited with status " + std::to_string(WEXITSTATUS(t.wait_status));
  if (WIFSIGNALED(t.wait_status)) {
    int sig = WTERMSIG(t.wait_status);
    return "killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return "ended with wait status " + std::to_string(t.wait_status);
}

// The screen for failure messages: row numbers, then the text of each row.
std::string screen_dump(term_session& t) {
  // The status is taken before the rows are read, and term_row_text drains again, so the rows can
  // be slightly newer than the status.
  std::string dump = "screen (" + status_text(t) + "):\n";
  for (int row = 0; row < t.rows; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    dump += number + term_row_text(t, row) + "\n";
  }
  return dump;
}

// Picks the length from the size of the code point. For example U+2588 falls in the three-byte
// case: 0xE0|2, 0x80|0x16 and 0x80|0x08 give E2 96 88.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool get_cell(term_session& t, int row, int col, VTermScreenCell& cell) {
  // The position is checked against the session's own size, and a session without an emulator has
  // no cells, so callers may pass a row or column of -1 from a failed search.
  if (t.vt == nullptr || row < 0 || row >= t.rows || col < 0 || col >= t.cols) return false;
  VTermPos pos{row, col};
  return vterm_screen_get_cell(vterm_obtain_screen(t.vt), pos, &cell) != 0;
}

// A row as UTF-8 with the byte offset at which each cell starts (-1: the right
// half of a wide character).
struct row_text {
  std::string text;
  // Holds one entry per column of the session, which term_find relies on when it indexes by
  // column.
  std::vector<int> cell_offset;
};

row_text read_row(term_session& t, int row) {
  row_text r;
  for (int col = 0; col < t.cols; ++col) {
    VTermScreenCell cell{};
    // The right half of a wide character adds no text. A three-byte wide character followed by
    // "ok" gives the offsets 0, -1, 3, 4.
    if (!get_cell(t, row, col, cell) || cell.chars[0] == static_cast<uint32_t>(-1)) {
      r.cell_offset.push_back(-1);
      continue;
    }
    r.cell_offset.push_back(static_cast<int>(r.text.size()));
    // A cell never written to reads as a blank, so text placed by cursor movement can still be
    // found with spaces between its words.
    if (cell.chars[0] == 0) {
      r.text += ' ';
      continue;
    }
    // One cell can hold a base character and combining marks; they all go under the cell's single
    // offset.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(r.text, cell.chars[i]);
  }
  return r;
}

// Environment of the program: ours without the variables that change how it
// shows things, then the fixed terminal and locale, then the test's own entries.
std::vector<std::string> child_environment(const term_options& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "LANG" || name == "NO_COLOR" || name == "COLUMNS" || name == "LINES" ||
        name.starts_with("LC_")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const std::string& change : options.env) {
    // The "=" is part of the prefix, so that an entry for "LC" does not also remove "LC_ALL=...".
    // Without "=" in the change, substr yields the whole name.
    std::string prefix = change.substr(0, change.find('=')) + "=";
    // Goes from the back, so that erasing an entry does not shift those still to be looked at. The
    // defaults added above can be replaced or removed here too.
    for (std::size_t i = env.size(); i-- > 0;) {
      if (env[i].starts_with(prefix)) env.erase(env.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::string mode_field_difference(const char* name, unsigned long expected, unsigned long actual) {
  // An equal field adds nothing, so an empty total in term_same_mode means equal modes.
  if (expected == actual) return "";
  char text[128];
  // The exclusive or leaves just the differing bits: expected 0x8a3b and got 0x8a31 differ in 0xa.
  std::snprintf(text, sizeof text, " %s: expected %#lx, got %#lx (differs in %#lx);", name, expected, actual,
                expected ^ actual);
  return text;
}

// What the children of term_start need, made before fork.
struct child_setup {
  int slave_fd;
  // Null keeps the working directory the child inherited.
  const char* dir;
  char** argv;
  char** envp;
  int report_fd;  // the stand-in shell writes the program's pid here
};

// The program itself: its own process group in the foreground of the terminal,
// default signal handling, the terminal as stdin, stdout and stderr.
[[noreturn]] void exec_program(const child_setup& setup, int go_fd) {
  static const char exec_failed[] = "term_start: cannot run the program\r\n";
  char go;
  while (read(go_fd, &go, 1) < 0 && errno == EINTR) {
  }
  close(go_fd);
  // The copies made by dup2 do not carry close-on-exec, so they survive execve while the original
  // slave descriptor is closed by it.
  dup2(setup.slave_fd, 0);
  dup2(setup.slave_fd, 1);
  dup2(setup.slave_fd, 2);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The directory changes first, so a relative program path is looked up from there. execve does
  // no PATH search, and it returns only on failure.
  if (setup.dir == nullptr || chdir(setup.dir) == 0) execve(setup.argv[0], setup.argv, setup.envp);
  ssize_t ignored = write(2, exec_failed, sizeof exec_failed - 1);
  (void)ignored;
  // Skips exit handlers and stdio buffers copied from the test process; 127 is the shell's
  // customary status for a command it cannot run.
  _exit(127);
}

// Plays the shell: leads the terminal's session, starts the program in a
// process group of its own in the foreground (so that Ctrl-Z can stop it, as
// job control allows only there), waits for it and ends as it ended.
[[noreturn]] void run_stand_in_shell(const child_setup& setup) {
  // A new session has no controlling terminal, which TIOCSCTTY requires before it can make the
  // slave that terminal.
  setsid();
  ioctl(setup.slave_fd, TIOCSCTTY, 0);
  // Once another group is in the foreground, changing the terminal's settings from here would
  // raise SIGTTOU, which stops a process by default.
  signal(SIGTTOU, SIG_IGN);
  int go[2];
  if (pipe(go) != 0) _exit(126);
  pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    setpgid(0, 0);
    // The program's copy of the write end has to go, or its own read in exec_program would never
    // see the end of the pipe.
    close(go[1]);
    exec_program(setup, go[0]);
  }
  close(go[0]);
  // Parent and child both set the group, so it exists whichever of them runs first; tcsetpgrp
  // below needs it to exist.
  setpgid(program, program);
  tcsetpgrp(setup.slave_fd, program);
  // Sent after the group is set up, so that the test can signal the group as soon as it knows the
  // pid.
  ssize_t ignored = write(setup.report_fd, &program, sizeof program);
  (void)ignored;
  close(setup.report_fd);
  close(go[1]);  // the program may start now

  int status = 0;
  // Without WUNTRACED a stopped program does not end this wait; the shell stays and Ctrl-Z can be
  // followed by term_continue.
  while (waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) _exit(126);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  int sig = WTERMSIG(status);
  struct rlimit no_core {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Ending by the same signal lets the test see WIFSIGNALED just as if it had waited for the
  // program itself. The exit below covers a signal that did not end this process.
  kill(getpid(), sig);
  _exit(128 + sig);
}

// Whether the program is stopped (by Ctrl-Z), from its state in /proc.
bool program_stopped(const term_session& t) {
  if (t.pid <= 0 || t.ended) return false;
  std::string path = "/proc/" + std::to_string(t.pid) + "/stat";
  char text[512] = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  // The name in parentheses may itself contain ")", so the last one counts. In "123 (a) b) T 1"
  // the state letter stands two characters after it. Reading one byte less than the zeroed buffer
  // keeps the text terminated.
  const char* end_of_name = std::strrchr(text, ')');
  return end_of_name != nullptr && (end_of_name[2] == 'T' || end_of_name[2] == 't');
}

}  // namespace

term_session::~term_session() { term_close(*this); }

testing::AssertionResult term_start(term_session& t, const std::string& program,
                                    const std::vector<std::string>& args, const term_options& options) {
  // Ends whatever the session ran before, so one session can be started repeatedly. An early
  // failure return below leaves what was opened in the session, for the next term_close or the
  // destructor.
  term_close(t);
  t.pid = -1;
  t.leader_pid = -1;
  t.output.clear();
  t.ended = false;
  t.wait_status = 0;
  t.initial_mode = {};
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&t.master_fd, &t.slave_fd, nullptr, nullptr, &size) != 0) {
    return testing::AssertionFailure() << "openpty failed: " << std::strerror(errno);
  }
  // drain depends on this: it reads until EAGAIN and would otherwise hang once the program is
  // silent.
  fcntl(t.master_fd, F_SETFL, fcntl(t.master_fd, F_GETFL) | O_NONBLOCK);
  // Keeps executed programs from inheriting our side of the terminal.
  fcntl(t.master_fd, F_SETFD, FD_CLOEXEC);
  fcntl(t.slave_fd, F_SETFD, FD_CLOEXEC);
  // Taken before fork, so a test can compare the mode left behind with the one the program found.
  tcgetattr(t.slave_fd, &t.initial_mode);

  t.rows = options.rows;
  t.cols = options.cols;
  // Built from the same size as the pseudo-terminal, so the program's idea of the screen and the
  // emulator's agree.
  t.vt = vterm_new(t.rows, t.cols);
  vterm_set_utf8(t.vt, 1);
  vterm_screen_reset(vterm_obtain_screen(t.vt), 1);

  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<std::string> env = child_environment(options);
  std::vector<char*> envp;
  // The pointers lead into the strings of env, which must stay alive and unchanged until fork. The
  // same holds for arg_copy and argv below.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_copy;
  arg_copy.push_back(program);
  arg_copy.insert(arg_copy.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  child_setup setup{t.slave_fd, options.working_dir.empty() ? nullptr : options.working_dir.c_str(),
                    argv.data(), envp.data(), -1};

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe failed: " << std::strerror(errno);
  setup.report_fd = report[1];
  pid_t leader = fork();
  if (leader < 0) {
    close(report[0]);
    close(report[1]);
    return testing::AssertionFailure() << "fork failed: " << std::strerror(errno);
  }
  if (leader == 0) run_stand_in_shell(setup);
  close(report[1]);
  t.leader_pid = leader;
  t.pid_fd = static_cast<int>(syscall(SYS_pidfd_open, leader, 0));

  pid_t program_pid = -1;
  pollfd p{report[0], POLLIN, 0};
  // Success means that the pid arrived, not that execve worked. A program that cannot be run shows
  // a message on its screen and exits with 127.
  if (poll(&p, 1, 5000) > 0 && read(report[0], &program_pid, sizeof program_pid) == sizeof program_pid) {
    t.pid = program_pid;
  }
  close(report[0]);
  if (t.pid <= 0) return testing::AssertionFailure() << "the program could not be started";
  return testing::AssertionSuccess();
}

void term_send(term_session& t, std::string_view bytes) {
  // One limit for the whole text, not per write; partial writes carry on from `done`.
  std::int64_t deadline = now_ms() + 5000;
  std::size_t done = 0;
  while (done < bytes.size() && t.master_fd >= 0) {
    ssize_t n = write(t.master_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && now_ms() < deadline) {
      // The program's input is full: let it run by taking in its output meanwhile.
      drain(t);
      pollfd p{t.master_fd, POLLOUT, 0};
      poll(&p, 1, 10);
      continue;
    }
    ADD_FAILURE() << "term_send: could not type " << (bytes.size() - done) << " bytes: " << std::strerror(errno);
    return;
  }
}

void term_pump(term_session& t, int timeout_ms) {
  // Empties what is already there first, so the wait that follows is for new output.
  drain(t);
  wait_readable(t, timeout_ms);
  drain(t);
}

testing::AssertionResult term_wait_for_text(term_session& t, std::string_view text, int timeout_ms) {
  std::int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    drain(t);
    if (term_find(t, text).row >= 0) return testing::AssertionSuccess();
    if (check_ended(t)) {
      // The program may have written between the drain above and its end, so the screen is read
      // once more before failing.
      drain(t);
      if (term_find(t, text).row >= 0) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "the program ended without showing \"" << text << "\"\n"
                                         << screen_dump(t);
    }
    std::int64_t left = deadline - now_ms();
    if (left <= 0) {
      return testing::AssertionFailure() << "\"" << text << "\" did not appear within " << timeout_ms << " ms\n"
                                         << screen_dump(t);
    }
    // Without a process descriptor the end is noticed by looking again soon.
    wait_readable(t, t.pid_fd >= 0 ? static_cast<int>(left) : std::min<int>(static_cast<int>(left), 20));
  }
}

testing::AssertionResult term_wait_exit(term_session& t, int timeout_ms) {
  if (t.leader_pid <= 0) return testing::AssertionFailure() << "no program was started";
  std::int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    // Draining inside the loop matters even if the test ignores the output: a program blocked on a
    // full terminal would never get to its end.
    drain(t);
    if (check_ended(t)) {
      drain(t);
      return testing::AssertionSuccess();
    }
    std::int64_t left = deadline - now_ms();
    if (left <= 0) {
      return testing::AssertionFailure() << "the program did not end within " << timeout_ms << " ms\n"
                                         << screen_dump(t);
    }
    wait_readable(t, t.pid_fd >= 0 ? static_cast<int>(left) : std::min<int>(static_cast<int>(left), 20));
  }
}

testing::AssertionResult term_wait_stopped(term_session& t, int timeout_ms) {
  std::int64_t deadline = now_ms() + timeout_ms;
  while (!program_stopped(t)) {
    if (check_ended(t)) return testing::AssertionFailure() << "the program ended instead of stopping\n" << screen_dump(t);
    if (now_ms() >= deadline) {
      return testing::AssertionFailure() << "the program did not stop within " << timeout_ms << " ms\n"
                                         << screen_dump(t);
    }
    // A stop makes no polled descriptor readable, so the state is looked at again after short
    // pumps.
    term_pump(t, 5);
  }
  return testing::AssertionSuccess();
}

void term_continue(term_session& t) {
  // The negative pid addresses the whole process group, so children that stopped along with the
  // program continue too.
  if (t.pid > 0 && !t.ended) kill(-t.pid, SIGCONT);
}

testing::AssertionResult term_wait_raw(term_session& t, bool raw, int timeout_ms) {
  std::int64_t deadline = now_ms() + timeout_ms;
  // The end of the program is not checked: the session holds the slave open, so the mode can still
  // be read after the exit and a test can wait for it to be restored.
  while (term_is_raw(term_mode(t)) != raw) {
    if (now_ms() >= deadline) {
      return testing::AssertionFailure() << "the terminal did not become " << (raw ? "raw" : "cooked") << " within "
                                         << timeout_ms << " ms\n"
                                         << screen_dump(t);
    }
    term_pump(t, 5);
  }
  return testing::AssertionSuccess();
}

int term_exit_code(const term_session& t) {
  // -1 also stands for a program that still runs or was ended by a signal; term_exit_signal tells
  // the latter apart.
  return (t.ended && WIFEXITED(t.wait_status)) ? WEXITSTATUS(t.wait_status) : -1;
}

int term_exit_signal(const term_session& t) {
  return (t.ended && WIFSIGNALED(t.wait_status)) ? WTERMSIG(t.wait_status) : 0;
}

void term_close(term_session& t) {
  if (t.leader_pid > 0 && !check_ended(t)) {
    // The stand-in shell reaps the killed program, then ends as it did.
    if (t.pid > 0) {
      // Kills the program's group rather than the leader, which then reaps the program. SIGKILL
      // works on a stopped program as well.
      kill(-t.pid, SIGKILL);
    } else {
      kill(t.leader_pid, SIGKILL);
    }
    int status = 0;
    // Blocks until the shell is gone, so no zombie is left behind.
    while (waitpid(t.leader_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Set so that a second close, such as the destructor's, does not signal or wait for a pid that
    // is gone.
    t.ended = true;
    t.wait_status = status;
  }
  close_fd(t.pid_fd);
  close_fd(t.master_fd);
  close_fd(t.slave_fd);
  if (t.vt != nullptr) vterm_free(t.vt);
  // Cleared so that a repeated close does not free it twice and get_cell refuses to read.
  t.vt = nullptr;
}

std::string term_row_text(term_session& t, int row) {
  drain(t);
  // A row outside the screen gives an empty text, as get_cell refuses each of its cells.
  std::string text = read_row(t, row).text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string term_screen_text(term_session& t) {
  std::string text;
  for (int row = 0; row < t.rows; ++row) text += term_row_text(t, row) + "\n";
  return text;
}

term_pos term_find(term_session& t, std::string_view text) {
  drain(t);
  // An empty text would match at the start of any row, so it counts as not found.
  if (text.empty()) return {};
  for (int row = 0; row < t.rows; ++row) {
    row_text r = read_row(t, row);
    // Works on bytes and then looks for the cell that starts there. With offsets 0, -1, 3, 4 a
    // match at byte 4 is column 3. A match that starts inside a cell, such as on a combining mark,
    // is passed over for the next one.
    for (std::size_t at = r.text.find(text); at != std::string::npos; at = r.text.find(text, at + 1)) {
      for (int col = 0; col < t.cols; ++col) {
        if (r.cell_offset[col] == static_cast<int>(at)) return {row, col};
      }
    }
  }
  return {};
}

char32_t term_cell_char(term_session& t, int row, int col) {
  drain(t);
  VTermScreenCell cell{};
  // Positions outside the screen and the right half of a wide character also give 0. For a cell
  // with combining marks, the base character is returned.
  if (!get_cell(t, row, col, cell) || cell.chars[0] == static_cast<uint32_t>(-1)) return 0;
  return cell.chars[0];
}

int term_cell_colour(term_session& t, int row, int col) {
  drain(t);
  VTermScreenCell cell{};
  if (!get_cell(t, row, col, cell)) return -2;
  // Tested before the palette, because the default is a flag that libvterm sets alongside an
  // actual colour value.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx > 15) return -2;
  // The terminal numbers its colours in ANSI order (red before blue); the PC in its own.
  static constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int idx = cell.fg.indexed.idx;
  // The low three bits are mapped and bit 3, the bright half, is kept: index 9 (bright red) gives
  // 4 + 8 = 12, index 3 gives 6.
  return pc_of_ansi[idx & 7] + (idx & 8);
}

bool term_cell_blink(term_session& t, int row, int col) {
  drain(t);
  VTermScreenCell cell{};
  return get_cell(t, row, col, cell) && cell.attrs.blink;
}

const std::string& term_output(term_session& t) {
  drain(t);
  return t.output;
}

struct termios term_mode(const term_session& t) {
  struct termios mode {};
  // On Linux the master reports the mode the program set on the slave. Without an open master the
  // result stays zeroed.
  if (t.master_fd >= 0) tcgetattr(t.master_fd, &mode);
  return mode;
}

testing::AssertionResult term_same_mode(const struct termios& expected, const struct termios& actual) {
  // Differences are collected from all the fields before deciding, so one failure message shows
  // them together.
  std::string differences;
  differences += mode_field_difference("c_iflag", expected.c_iflag, actual.c_iflag);
  differences += mode_field_difference("c_oflag", expected.c_oflag, actual.c_oflag);
  differences += mode_field_difference("c_cflag", expected.c_cflag, actual.c_cflag);
  differences += mode_field_difference("c_lflag", expected.c_lflag, actual.c_lflag);
  differences += mode_field_difference("input speed", cfgetispeed(&expected), cfgetispeed(&actual));
  differences += mode_field_difference("output speed", cfgetospeed(&expected), cfgetospeed(&actual));
  for (int i = 0; i < NCCS; ++i) {
    std::string name = "c_cc[" + std::to_string(i) + "]";
    differences += mode_field_difference(name.c_str(), expected.c_cc[i], actual.c_cc[i]);
  }
  if (differences.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "terminal modes differ:" << differences;
}

// Both flags must be off; a mode with just echo disabled, as for a password prompt, does not count
// as raw.
bool term_is_raw(const struct termios& mode) { return (mode.c_lflag & (ECHO | ICANON)) == 0; }

scratch_folder::scratch_folder() {
  char name[] = "/tmp/zyn_e2e_XXXXXX";
  // mkdtemp replaces the X's in the array itself, hence a writable local copy of the pattern.
  if (mkdtemp(name) != nullptr) path = name;
}

scratch_folder::~scratch_folder() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of a destructor, and the
  // check keeps a folder that was never made from being removed.
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void scratch_folder::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void scratch_folder::write_lines(const std::string& name, const std::vector<std::string>& lines) const {
  std::string bytes;
  // The last line gets its ending too: {"a", "b"} becomes "a\r\nb\r\n".
  for (const std::string& line : lines) bytes += line + "\r\n";
  write(name, bytes);
}

std::string scratch_folder::read(const std::string& name) const {
  std::ifstream in(path + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The text quoted for the shell.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote added
  // and the quoting reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

piped_run run_in_folder(const scratch_folder& folder, const std::string& command) {
  piped_run result;
  // The redirection of standard input needs the file to exist; keys already written by
  // run_with_keys are kept.
  if (!std::filesystem::exists(folder.path + "/keys")) folder.write("keys", "");
  // Built by appends: GCC 12 at -O3 draws a false -Wrestrict from "..." + string.
  std::string line = "cd ";
  line += shell_quoted(folder.path);
  line += " && ";
  line += command;
  // The redirections come after cd, so both names resolve inside the folder. They bind to the last
  // simple command when the command is a pipeline or a list.
  line += " <keys 2>errors";
  // A child of its own rather than popen, so that its peak memory can be read when it is reaped.
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  if (pid == 0) {
    dup2(out[1], 1);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While our copy of the write end is open, the read loop below would never see the end of the
  // output.
  close(out[1]);
  char buffer[4096];
  // Reads to the end before waiting, since a child blocked on a full pipe would not finish.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  struct rusage usage {};
  // wait4 reaps the child and returns its resource usage in the same step.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.max_rss_kb = usage.ru_maxrss;
  // Follows the shell's own convention, so a program ended by signal 11 gives 139 whether the
  // shell reported it or was itself ended by it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  result.errors = folder.read("errors");
  return result;
}

piped_run run_with_keys(const scratch_folder& folder, const std::string& program,
                        const std::vector<std::string>& args, const std::string& keys, const std::string& wrapper) {
  folder.write("keys", keys);
  // Left unquoted so that it can be several words: "timeout 20" with the argument "a b" gives
  // timeout 20 'program' 'a b'.
  std::string command = wrapper;
  command += ' ';
  command += shell_quoted(program);
  for (const std::string& arg : args) {
    command += ' ';
    command += shell_quoted(arg);
  }
  return run_in_folder(folder, command);
}
