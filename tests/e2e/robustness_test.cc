// Robustness of both programs against bad input: seeded random scripts made of
// keywords and hostile operands, random bytes, oversized files, odd file names and
// control sequences in the text. Every run gets its keys from a pipe (or nothing
// at all), has a time limit, and must end by itself with the expected status,
// without a sanitizer report and without writing terminal control sequences of
// its own beyond colours and the screen clear.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

extern char** environ;

namespace {

using namespace std::string_literals;

constexpr int run_limit_ms = 10000;

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How one run ended.
struct run_result {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // -1: did not exit normally
  int signal = 0;      // the signal that ended it, 0 for none
  long cpu_ms = 0;     // processor time the program used, user and system
  std::string out;
  std::string err;
};

// What the program's standard input is.
enum class input_kind { pipe, null_device, closed };

// How to start one run.
struct run_setup {
  std::string keys;                 // written to the input pipe, which is then closed
  input_kind input = input_kind::pipe;
  bool nonblocking_input = false;   // the program's end of the input pipe is non-blocking
  bool nonblocking_output = false;  // the program's end of the output pipe is non-blocking
  int keys_after_ms = 0;            // the keys go in only after this time
  int read_after_ms = 0;            // the output is read only after this time
  int limit_ms = run_limit_ms;      // then the process group is killed
};

int monotonic_ms() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void add_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// In the child of run_with: says on its standard error why the program could
// not start (a failure to look at is then more than a bare 127), and ends.
[[noreturn]] void cannot_start(const char* call) {
  const char* error = std::strerror(errno);
  std::string why = "run_with: ";
  why.append(call).append(": ").append(error).append("\n");
  ssize_t ignored = write(STDERR_FILENO, why.data(), why.size());
  (void)ignored;
  _exit(127);
}

// Runs the program in `dir` as `setup` says, reading its standard output and
// error until it ends or the time limit has passed.
run_result run_with(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                    const run_setup& setup) {
  run_result result;
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return result;
  if (setup.nonblocking_input) add_nonblocking(in_pipe[0]);
  if (setup.nonblocking_output) add_nonblocking(out_pipe[1]);
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) cannot_start("chdir");
    if (setup.input == input_kind::closed) {
      close(STDIN_FILENO);
    } else {
      dup2(setup.input == input_kind::null_device ? null_fd : in_pipe[0], STDIN_FILENO);
    }
    execve(program.c_str(), argv.data(), environ);
    cannot_start("execve");
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  result.started = true;
  setpgid(pid, pid);

  // The keys go in as the program takes them; a program that ends without
  // reading them all must not stop the test with SIGPIPE.
  struct sigaction ignore_pipe {};
  struct sigaction old_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore_pipe, &old_pipe);
  add_nonblocking(in_pipe[1]);
  std::size_t keys_sent = 0;
  int in_fd = in_pipe[1];
  if (setup.input != input_kind::pipe || (setup.keys.empty() && setup.keys_after_ms == 0)) {
    close(in_fd);
    in_fd = -1;
  }

  const int start = monotonic_ms();
  const int deadline = start + setup.limit_ms;
  int open_outputs = 2;
  struct pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {-1, POLLOUT, 0}};
  while (open_outputs > 0) {
    const int now = monotonic_ms();
    if (now >= deadline) {
      result.timed_out = true;
      break;
    }
    int wait = deadline - now;
    const bool keys_due = now - start >= setup.keys_after_ms;
    const bool reading = now - start >= setup.read_after_ms;
    if (in_fd >= 0 && !keys_due) wait = std::min(wait, start + setup.keys_after_ms - now);
    if (!reading) wait = std::min(wait, start + setup.read_after_ms - now);
    fds[0].events = reading ? POLLIN : 0;
    fds[1].events = reading ? POLLIN : 0;
    fds[2].fd = keys_due ? in_fd : -1;
    if (poll(fds, 3, wait) < 0 && errno != EINTR) break;
    for (int i = 0; reading && i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_outputs;
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(in_fd, setup.keys.data() + keys_sent, setup.keys.size() - keys_sent);
      if (n > 0) keys_sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) keys_sent = setup.keys.size();
      if (keys_sent == setup.keys.size()) {
        close(in_fd);  // the end of the input
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd >= 0) close(fds[i].fd);
  }
  if (result.timed_out) kill(-pid, SIGKILL);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
  sigaction(SIGPIPE, &old_pipe, nullptr);
  return result;
}

// A run with `keys` on a pipe as standard input, or with /dev/null there.
run_result run_piped(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                     std::string_view keys, bool null_input = false, int limit_ms = run_limit_ms) {
  run_setup setup;
  setup.keys = std::string(keys);
  setup.input = null_input ? input_kind::null_device : input_kind::pipe;
  setup.limit_ms = limit_ms;
  return run_with(program, args, dir, setup);
}

// The first escape sequence in the output that is neither a colour (ESC [ n ; n m)
// nor the screen clear (ESC [ 2 J, ESC [ H); empty when there is none.
std::string foreign_escape(std::string_view out) {
  for (std::size_t i = out.find('\x1b'); i != std::string_view::npos; i = out.find('\x1b', i + 1)) {
    std::size_t j = i + 1;
    bool ok = false;
    if (j < out.size() && out[j] == '[') {
      ++j;
      if (out.compare(j, 2, "2J") == 0 || out.compare(j, 1, "H") == 0) {
        ok = true;
      } else {
        bool digits = false;
        while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
          digits = digits || out[j] != ';';
          ++j;
        }
        ok = digits && j < out.size() && out[j] == 'm';
      }
    }
    if (!ok) return std::string(out.substr(i, 16));
  }
  return "";
}

// Control bytes other than the line ends and the escape of the sequences above.
bool has_stray_control(std::string_view out) {
  for (unsigned char c : out) {
    if (c < 32 && c != '\n' && c != '\r' && c != '\x1b') return true;
    if (c == 127) return true;
  }
  return false;
}

bool sanitizer_report(std::string_view err) {
  return err.find("Sanitizer") != std::string_view::npos || err.find("runtime error:") != std::string_view::npos;
}

// A short description of a run for failure messages.
std::string describe(const run_result& r, const std::string& what) {
  std::string text = what + ": exit " + std::to_string(r.exit_code) + ", signal " + std::to_string(r.signal) +
                     (r.timed_out ? ", killed after the time limit" : "") + "\nstderr: " + r.err.substr(0, 1500);
  if (r.out.size() > 400) return text + "\nstdout tail: " + r.out.substr(r.out.size() - 400);
  return text + "\nstdout: " + r.out;
}

// Checks that hold for every run: it ended by itself, no sanitizer spoke, and its
// output holds no control sequence or control byte that could reprogram a terminal.
void expect_clean_end(const run_result& r, const std::string& what) {
  ASSERT_TRUE(r.started) << what;
  EXPECT_FALSE(r.timed_out) << describe(r, what);
  EXPECT_EQ(r.signal, 0) << describe(r, what);
  EXPECT_FALSE(sanitizer_report(r.err)) << describe(r, what);
  EXPECT_EQ(foreign_escape(r.out), "") << describe(r, what);
  EXPECT_FALSE(has_stray_control(r.out)) << describe(r, what);
}

// Random scripts --------------------------------------------------------------

// Keywords that start no jump and no chain. Label lines ("@#") are left out too:
// the part of a script before its labels must not be a jump target.
const std::vector<std::string> plain_keywords = {
    "@FOREST@", "@FIGHTS@", "@KIDS@", "@DEFENSE@", "@STRENGTH@", "@EXPERIENCE@", "@LAYS@", "@SKILL@",
    "@SKILLUSE@", "@HITPOINTS@", "@HITMAX@", "@CHARM@", "@GOLD@", "@BANK@", "@GEMS@", "@KILLS@",
    "@VARIABLE1@", "@VARIABLE2@", "@VARIABLE3@", "@VARIABLE4@", "@VARIABLE5@", "@USER1@", "@USER2@",
    "@USER3@", "@USER4@", "@USER5@", "@VISITS@", "@SEARCH@", "@DRUNKLEVEL@", "@FORESTSEARCH@",
    "@NOSHOW@", "@SHOW@", "@SHOW@", "@RANDOMU1@", "@HEAL@", "@FAIRY@", "@HORSE@", "@SEX@", "@SPIRITS@",
    "@WEIRDEVENT@", "@SETHVIOLET@", "@BARDSONG@", "@FLIRTED@", "@SEENMASTER@", "@SEENDRAGON@", "@;@",
    "@STATS@", "@CLEAR@", "@SPACE@", "@MAILEND@", "@NEWSLINE@", "@NEWSEND@", "@MORE@", "@DELAY@",
    "@END@", "@KILL@", "@KILLSAVE@", "@EXIT@", "@PRISON@", "@GETROOM@", "@WEAPON@", "@ARMOUR@",
    "@WEAPONNUM@", "@ARMORNUM@", "@ARMOURNUM@", "@MAIL@", "@NEWS@", "@;@@PROGRAM@", "@;@@VERSION@",
    "@;@@NAME@", "@;@@SCRIPTVERSION@", "@;@@VARIABLE1@", "@;@@VARIABLE5@", "@IF@", "@IFNOT@"};

const std::vector<std::string> jump_keywords = {"@GOTO@", "@RANDOM@", "@YESNO@", "@PROMPT@", "@RUNZYN@"};

const std::vector<std::string> operands = {
    "0", "1", "-1", "+100", "-100", "=5", "4294967295", "99999999999999999999", "$FFFFFFFF", "$7FFFFFFF",
    "$80000000", "-2147483648", "=-2147483648", "2147483647", "+2147483647", "*2147483647", "=2000000000",
    "*2000000000", "/0", "\\0", "%0", "%101", "%50", "*3", "/3", "-0", "+", "-", "$", "$G", "LEVEL", "U1",
    "U5", "VARIABLE3", "GOLD", "+LEVEL", "-GOLD", "*GOLD", "/VARIABLE2", "=VARIABLE1/-1", "=VARIABLE1*-1",
    "+VARIABLE2%0", "-VARIABLE3%101", "=BANK\\0", "+EXPERIENCE*2147483647", "=HITPOINTS-2147483648",
    "@*@GOLD@*@", "@*@NAME@*@", "@*@U1@*@", "@*@VARIABLE3@*@", "@*@", "`n`s`l", "`n", "`s", "`l", "`",
    "``", "`0`1`2`@`%", "`r`y`)", "ABC", "YN", "@##1", "@#LABEL", "SELF.ZYN", "HORSE", "LEVEL>5",
    std::string("\0", 1), "\xff\xfe", "\x1b[2J", "\x1b]0;title\x07", "\x1b[?1049h", "\x07\x08", "\x0c",
    "\x1a", std::string(300, 'W')};

const std::vector<std::string> conditions = {
    "HORSE", "FAIRY", "FEMALE", "MARRIED", "HEALED", "LEVEL>5", "GOLD<100", "U1=0", "VARIABLE1>0",
    "VARIABLE1/-1=0", "GOLD/0=0", "GOLD\\0>1", "VARIABLE2*VARIABLE2<0", "-VARIABLE3<0", "ALLGOLD>0",
    "A><B", "GOLD>=0", "LEVEL<>5", "SKILL>99", "99999999999>1", "$FFFFFFFF=-1", "X", "", "-2147483648<0"};

struct script_maker {
  std::mt19937 rng;

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  const std::string& pick(const std::vector<std::string>& from) { return from[below(from.size())]; }
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }

  std::string lower(std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }

  // One command line; jumps and chains only when `jumps` is set.
  std::string command(bool jumps, int depth = 0) {
    std::string keyword = jumps && chance(20) ? pick(jump_keywords) : pick(plain_keywords);
    if (keyword == "@IF@" || keyword == "@IFNOT@") {
      // The condition has no blank of its own, so the line passes the syntax check.
      std::string cond = pick(conditions);
      if (cond.empty()) cond = "X";
      if (depth < 3) return keyword + " " + cond + " " + command(jumps, depth + 1);
      return keyword + " " + cond + " text";
    }
    if (keyword == "@RUNZYN@") {
      static const std::vector<std::string> names = {"OTHER.ZYN", "MISSING.ZYN", "", "SUB", "../NOPE.ZYN",
                                                     "OTHER.ZYN X"};
      return keyword + " " + pick(names);
    }
    if (keyword == "@PROMPT@") {
      static const std::vector<std::string> keys = {"ABC", "A", "YN", "1234567890", "Q", " X", "abc",
                                                    std::string("\0A", 2)};
      return keyword + " " + pick(keys);
    }
    if (keyword == "@GOTO@") {
      static const std::vector<std::string> labels = {"@##1", "@##Y", "@#LABEL", "@#MISSING", "@##-5", "@##A", ""};
      return keyword + " " + pick(labels);
    }
    std::string line = chance(20) ? lower(keyword) : keyword;
    if (chance(90)) {
      line += " " + pick(operands);
      if (chance(30)) line += " " + pick(operands);
    }
    return line;
  }

  std::string text_line() { return "Text " + pick(operands) + " " + pick(operands); }

  // A script that ends by itself: its jumps and chains stand in the first part,
  // its label lines (and empty lines, the target of an empty jump) only in the
  // second, which holds no jump. Every search thus runs forward or finds nothing.
  std::string script(bool jumps) {
    static const std::vector<std::string> labels = {"@##1", "@##2", "@##3", "@##-5", "@##Y", "@##N", "@##A",
                                                    "@##B", "@##C", "@##Q", "@#LABEL", "", "@## X"};
    std::vector<std::string> lines;
    const std::size_t head = 1 + below(30);
    for (std::size_t i = 0; i < head; ++i) lines.push_back(chance(80) ? command(jumps) : text_line());
    const std::size_t tail = below(20);
    for (std::size_t i = 0; i < tail; ++i) {
      const std::size_t kind = below(10);
      lines.push_back(kind < 3 ? pick(labels) : kind < 8 ? command(false) : text_line());
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += chance(5) ? "\n" : "\r\n";
      text += lines[i];
    }
    if (chance(50)) text += "\r\n";
    return text;
  }

  std::string bytes(std::size_t count) {
    std::string b;
    for (std::size_t i = 0; i < count; ++i) b.push_back(static_cast<char>(below(256)));
    return b;
  }
};

std::string zyntest() { return ZYNTEST_BIN; }
std::string tintview() { return TINTVIEW_BIN; }

// zyntest ---------------------------------------------------------------------

// The runner itself: a program that cannot be started, or a folder that is
// not there, ends its child with 127 and says which call failed and why.
TEST(robustness, a_run_that_cannot_start_says_why) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  const struct {
    std::string program;
    std::string folder;
    std::string said;
  } cases[] = {
      {dir.path + "/no-such-program", dir.path, "run_with: execve: No such file or directory"},
      {zyntest(), dir.path + "/no-such-folder", "run_with: chdir: No such file or directory"},
  };
  for (const auto& c : cases) {
    const run_result r = run_piped(c.program, {"--version"}, c.folder, "", true);
    EXPECT_EQ(r.exit_code, 127) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

TEST(robustness, random_keyword_scripts_end_by_themselves) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_EQ(mkdir((dir.path + "/SUB").c_str(), 0755), 0);
  script_maker maker{std::mt19937(20260417u)};
  const int runs = 300;
  int summaries = 0;
  for (int i = 0; i < runs; ++i) {
    const std::string script = maker.script(true);
    write_file(dir.path + "/OTHER.ZYN", maker.script(false));
    write_file(dir.path + "/t.zyn", script);
    const std::string keys = maker.bytes(maker.below(24));
    const bool null_input = maker.chance(15);
    const std::string colour = maker.chance(50) ? "--color=always" : "--color=never";
    const run_result r = run_piped(zyntest(), {"--no-delay", colour, "--seed=" + std::to_string(i), "t.zyn"},
                                   dir.path, keys, null_input);
    const std::string what = "random script " + std::to_string(i) + ":\n" + script;
    expect_clean_end(r, what);
    // A run whose keys run out at a question ends there with status 1.
    const bool ended_at_a_question = r.err.find("input ended at a question") != std::string::npos;
    EXPECT_EQ(r.exit_code, ended_at_a_question ? 1 : 0) << describe(r, what);
    if (r.out.find("ZYN Testing Done.") != std::string::npos) ++summaries;
    if (ended_at_a_question) ++summaries;
    if (HasFailure()) break;  // one failing script is enough to look at
  }
  // Every generated line passes the syntax check, so every run reaches its
  // summary unless its keys ran out at a question.
  if (!HasFailure()) {
    EXPECT_EQ(summaries, runs);
  }
}

TEST(robustness, random_byte_scripts) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  script_maker maker{std::mt19937(777u)};
  for (int i = 0; i < 12; ++i) {
    std::string bytes = maker.bytes(1 + maker.below(6000));
    if (i % 3 == 0) {  // no character 26, so the whole file is read
      for (char& c : bytes) {
        if (c == '\x1a') c = 'Z';
      }
    }
    write_file(dir.path + "/r.zyn", bytes);
    const run_result r = run_piped(zyntest(), {"--no-delay", "--color=always", "--seed=3", "r.zyn"}, dir.path,
                                   maker.bytes(maker.below(64)));
    const std::string what = "random bytes " + std::to_string(i);
    expect_clean_end(r, what);
    // Random bytes rarely hold a prompt without choices; when they do, the end
    // of the input is reported with status 1.
    EXPECT_TRUE(r.exit_code == 0 || (r.exit_code == 1 && r.err.find("input ended") != std::string::npos))
        << describe(r, what);
    if (HasFailure()) break;
  }
}

TEST(robustness, own_binary_as_script) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  std::filesystem::copy_file(zyntest(), dir.path + "/prog.zyn");
  const run_result r = run_piped(zyntest(), {"--no-delay", "--color=always", "prog.zyn"}, dir.path, "", true);
  expect_clean_end(r, "binary script");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "binary script");
}

TEST(robustness, huge_and_long_line_scripts) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  std::string many;
  for (int i = 0; i < 100000; ++i) {
    many += (i % 3 == 0) ? "@GOLD@ +1\r\n" : (i % 3 == 1) ? "@IF@ GOLD>0 @VARIABLE1@ +1\r\n" : "Line `2@*@GOLD@*@\r\n";
  }
  many += "last line reached\r\n";
  write_file(dir.path + "/many.zyn", many);
  run_result r = run_piped(zyntest(), {"--no-delay", "many.zyn"}, dir.path, "", true, 30000);
  expect_clean_end(r, "100,000 lines");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "100,000 lines");
  EXPECT_NE(r.out.find("last line reached"), std::string::npos) << describe(r, "100,000 lines");
  EXPECT_NE(r.out.find("ZYN Testing Done."), std::string::npos) << describe(r, "100,000 lines");

  const std::string long_lines = std::string(10000, 'A') + "\r\n@GOLD@ " + std::string(10000, '9') + "\r\n" +
                                 [] {
                                   std::string s;
                                   for (int i = 0; i < 1000; ++i) s += "@*@GOLD@*@";
                                   return s;
                                 }() +
                                 "\r\n" + std::string(5000, '`') + "\r\n@SPACE@ 300\r\n@;@@NAME@ " +
                                 std::string(1000, 'N') + "\r\n@PROMPT@ " + std::string(9000, 'P') +
                                 "\r\n@GOTO@ " + std::string(9000, 'Z') + "\r\n";
  write_file(dir.path + "/long.zyn", long_lines);
  r = run_piped(zyntest(), {"--no-delay", "--color=always", "long.zyn"}, dir.path, std::string(50, 'p'));  // pauses and the prompt
  expect_clean_end(r, "long lines");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "long lines");
  EXPECT_NE(r.out.find("ZYN Testing Done."), std::string::npos) << describe(r, "long lines");
}

TEST(robustness, nul_bytes_and_control_characters) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string script = "A\0B\r\n@GOLD@ \0+5\r\n\0\0\0\r\n@IF@ \0 \0\r\n@PROMPT@ \0A\r\n@##\0\r\n"s
                             "\x1b[2J\x1b]0;title\x07\x1b[?1049h\x9b" "2J\x07\x08\x0c\x0e\x0f\r\nend\r\n";
  write_file(dir.path + "/nul.zyn", script);
  for (const char* colour : {"--color=always", "--color=never"}) {
    const run_result r = run_piped(zyntest(), {"--no-delay", colour, "nul.zyn"}, dir.path, "x\r");
    expect_clean_end(r, std::string("NUL bytes ") + colour);
    EXPECT_EQ(r.exit_code, 0) << describe(r, "NUL bytes");
    EXPECT_NE(r.out.find("ZYN Testing Done."), std::string::npos) << describe(r, "NUL bytes");
  }
}

TEST(robustness, jump_to_missing_label_ends_the_run) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/m.zyn", "before\r\n@GOTO@ @#NOWHERE\r\nafter\r\n@RANDOM@ 65535\r\n");
  const run_result r = run_piped(zyntest(), {"--no-delay", "m.zyn"}, dir.path, "", true);
  expect_clean_end(r, "missing label");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "missing label");
  EXPECT_NE(r.out.find("before"), std::string::npos) << describe(r, "missing label");
  EXPECT_EQ(r.out.find("after"), std::string::npos) << describe(r, "missing label");
  EXPECT_NE(r.out.find("normal Exit"), std::string::npos) << describe(r, "missing label");
}

TEST(robustness, script_chains_to_itself_a_bounded_number_of_times) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/SELF.ZYN",
             "@IF@ VARIABLE1<3 @VARIABLE1@ +1\r\n@IF@ VARIABLE1<3 @RUNZYN@ SELF.ZYN\r\nline @*@VARIABLE1@*@\r\n");
  const run_result r = run_piped(zyntest(), {"--no-delay", "SELF.ZYN"}, dir.path, "", true);
  expect_clean_end(r, "self chain");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "self chain");
  EXPECT_NE(r.out.find("line 3"), std::string::npos) << describe(r, "self chain");
  EXPECT_NE(r.out.find("Number of programs run:  3"), std::string::npos) << describe(r, "self chain");
}

TEST(robustness, missing_and_odd_chained_files_are_passed_over) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_EQ(mkdir((dir.path + "/SUB").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir.path + "/PIPE.ZYN").c_str(), 0644), 0);
  write_file(dir.path + "/c.zyn",
             "@RUNZYN@ NOPE.ZYN\r\none\r\n@RUNZYN@ SUB\r\ntwo\r\n@RUNZYN@\r\nthree\r\n@RUNZYN@ PIPE.ZYN\r\nfour\r\n"
             "@RUNZYN@ " + std::string(400, 'X') + "\r\nfive\r\n");
  const run_result r = run_piped(zyntest(), {"--no-delay", "c.zyn"}, dir.path, "", true);
  expect_clean_end(r, "odd chains");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "odd chains");
  EXPECT_NE(r.out.find("five"), std::string::npos) << describe(r, "odd chains");
}

// A prompt without choice letters could never be answered: it is passed over.
TEST(robustness, prompt_without_choices_does_not_wait) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/p.zyn", "@PROMPT@\r\n@##A\r\nafter the prompt\r\n");
  for (const bool null_input : {true, false}) {
    const run_result r = run_piped(zyntest(), {"--no-delay", "p.zyn"}, dir.path, "abc\r\x1b[A", null_input);
    expect_clean_end(r, "empty prompt");
    EXPECT_EQ(r.exit_code, 0) << describe(r, "empty prompt");
    EXPECT_NE(r.out.find("after the prompt"), std::string::npos) << describe(r, "empty prompt");
  }
}

TEST(robustness, odd_script_names) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string body = "Hello\r\n@GOLD@ +1\r\n";
  ASSERT_EQ(mkdir((dir.path + "/dir.zyn").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir.path + "/fifo.zyn").c_str(), 0644), 0);
  const std::vector<std::string> runnable = {"with space.zyn", "noext", "a.b.c.zyn", ".hidden",
                                             "verylongfilename123.zynscript", "sub/x.zyn"};
  for (const std::string& name : runnable) write_file(dir.path + "/" + name, body);
  for (const std::string& name : runnable) {
    const run_result r = run_piped(zyntest(), {"--no-delay", name}, dir.path, "", true);
    expect_clean_end(r, name);
    EXPECT_EQ(r.exit_code, 0) << describe(r, name);
    EXPECT_NE(r.out.find("Hello"), std::string::npos) << describe(r, name);
  }
  // Names of no script that can be read: the report on standard output, the
  // name and the system's reason on standard error, status 2.
  const struct {
    const char* name;
    const char* reason;
  } unrunnable[] = {
      {"dir.zyn", "Is a directory"},           {"fifo.zyn", "Not a regular file"},
      {"missing.zyn", "No such file or directory"}, {"sub/", "Is a directory"},
      {"/nonexistent/x.zyn", "No such file or directory"}, {"/dev/null", "Not a regular file"},
  };
  for (const auto& c : unrunnable) {
    const run_result r = run_piped(zyntest(), {"--no-delay", c.name}, dir.path, "", true);
    expect_clean_end(r, c.name);
    EXPECT_EQ(r.exit_code, 2) << describe(r, c.name);
    EXPECT_NE(r.out.find("does not exist"), std::string::npos) << describe(r, c.name);
    EXPECT_EQ(r.err, "zyntest: " + std::string(c.name) + ": " + c.reason + "\n") << describe(r, c.name);
  }
}

// A file name that begins with a dash is taken for options; the report must
// name that argument, not another one.
TEST(robustness, bad_short_option_is_named_in_the_report) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/-x.zyn", "Hello\r\n");
  for (const std::string& program : {zyntest(), tintview()}) {
    const run_result r = run_piped(program, {"--no-delay", "-x.zyn"}, dir.path, "", true);
    expect_clean_end(r, program + " -x.zyn");
    EXPECT_EQ(r.exit_code, 2) << describe(r, program + " -x.zyn");
    EXPECT_EQ(r.err.find("--no-delay"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("'" + program + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("x"), std::string::npos) << r.err;
  }
  const run_result r = run_piped(zyntest(), {"--no-delay", "--", "-x.zyn"}, dir.path, "", true);
  expect_clean_end(r, "-- -x.zyn");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "-- -x.zyn");
  EXPECT_NE(r.out.find("Hello"), std::string::npos) << describe(r, "-- -x.zyn");
}

// tintview --------------------------------------------------------------------

TEST(robustness, tintview_bad_files) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  script_maker maker{std::mt19937(4242u)};
  ASSERT_EQ(mkdir((dir.path + "/adir").c_str(), 0755), 0);
  write_file(dir.path + "/empty.txt", "");
  write_file(dir.path + "/long.txt", std::string(100000, 'x') + "\r\nafter\r\n");
  write_file(dir.path + "/escapes.txt",
             "a\x1b[2Jb\r\n\x1b]0;evil title\x07" "c\r\n\x1b[?1049h\x1b[31mred\x1bP1;2q\x1b\\\r\n\x9b" "2J\r\n"
             "\x1b" "c reset\r\n`0`1`@`%`!``x`\r\n\x07\x08\x0c\x0e\x0f\x7f\r\nlast\r\n");
  std::filesystem::copy_file(tintview(), dir.path + "/program.bin");
  for (int i = 0; i < 4; ++i) write_file(dir.path + "/random" + std::to_string(i) + ".txt", maker.bytes(4000));
  const std::vector<std::string> names = {"empty.txt",   "adir",        "long.txt",    "escapes.txt", "program.bin",
                                          "random0.txt", "random1.txt", "random2.txt", "random3.txt", "missing.txt",
                                          ""};
  for (const std::string& name : names) {
    // Nothing to show: a directory, a missing file, no name.
    const bool shown = name != "adir" && name != "missing.txt" && !name.empty();
    for (const char* colour : {"--color=always", "--color=never"}) {
      const run_result r = run_piped(tintview(), {"--no-delay", colour, name}, dir.path, maker.bytes(8));
      const std::string what = "tintview \"" + name + "\" " + colour;
      expect_clean_end(r, what);
      EXPECT_EQ(r.exit_code, shown ? 0 : 2) << describe(r, what);
    }
  }
  const run_result shown = run_piped(tintview(), {"--no-delay", "--color=always", "escapes.txt"}, dir.path, "", true);
  EXPECT_NE(shown.out.find("evil title"), std::string::npos) << describe(shown, "escapes shown as text");
  EXPECT_NE(shown.out.find("last"), std::string::npos) << describe(shown, "escapes shown as text");
  const run_result cut = run_piped(tintview(), {"--no-delay", "long.txt"}, dir.path, "", true);
  EXPECT_NE(cut.out.find("after"), std::string::npos) << describe(cut, "long line");
}

TEST(robustness, tintview_repairs_a_garbage_news_file) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  script_maker maker{std::mt19937(99u)};
  std::string news = maker.bytes(3000);
  for (char& c : news) {
    if (c == '\x1a') c = '.';
  }
  news = "`.first\r\n" + news + "\r\n`.`2last\r\n";
  write_file(dir.path + "/LOGNOW.TXT", news);
  const run_result r = run_piped(tintview(), {"--no-delay", "--color=always", "lognow.txt"}, dir.path, "", true);
  expect_clean_end(r, "garbage news file");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "garbage news file");
  const std::string cleaned = read_file(dir.path + "/LOGNOW.TXT");
  EXPECT_EQ(cleaned.substr(0, 9), "  first\r\n");
  EXPECT_NE(cleaned.find("\r\n  `2last\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/LOGNOW.TMP"));
}

// Where two outputs part, with a little of both from there.
std::string first_difference(const std::string& got, const std::string& wanted) {
  std::size_t i = 0;
  while (i < got.size() && i < wanted.size() && got[i] == wanted[i]) ++i;
  const std::size_t from = i < 20 ? 0 : i - 20;
  return "at byte " + std::to_string(i) + ":\ngot:    \"" + got.substr(from, 60) + "\"\nwanted: \"" +
         wanted.substr(from, 60) + "\"";
}

// Standard streams -------------------------------------------------------------

// Twelve thousand numbered lines: more than one block of any file reader.
std::string numbered_lines() {
  std::string text;
  for (int i = 0; i < 12000; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %05d\r\n", i);
    text += line;
  }
  return text;
}

// A closed standard input is an input that has ended: the keys must not come
// from a file that the program opened in its place.
TEST(robustness, closed_input_takes_no_keys_from_the_shown_file) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/numbers.txt", numbered_lines());
  const run_result expected = run_piped(tintview(), {"--no-delay", "numbers.txt"}, dir.path, "", true);
  expect_clean_end(expected, "input /dev/null");
  ASSERT_NE(expected.out.find("line 11999"), std::string::npos) << describe(expected, "input /dev/null");
  run_setup setup;
  setup.input = input_kind::closed;
  const run_result r = run_with(tintview(), {"--no-delay", "numbers.txt"}, dir.path, setup);
  expect_clean_end(r, "input closed");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "input closed");
  EXPECT_TRUE(r.out == expected.out) << "the output with a closed input differs from the one with /dev/null "
                                     << first_difference(r.out, expected.out);
}

// Waiting for a key on an input that is set non-blocking must still sleep.
TEST(robustness, waiting_for_a_key_on_a_non_blocking_input_does_not_spin) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/w.zyn", "@MORE@\r\nafter the pause\r\n");
  run_setup setup;
  setup.keys = "\r\r\r";
  setup.nonblocking_input = true;
  setup.keys_after_ms = 1500;
  const run_result r = run_with(zyntest(), {"--no-delay", "w.zyn"}, dir.path, setup);
  expect_clean_end(r, "non-blocking input");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "non-blocking input");
  EXPECT_NE(r.out.find("after the pause"), std::string::npos) << describe(r, "non-blocking input");
  EXPECT_LT(r.cpu_ms, 700) << "processor time while waiting 1.5 s for a key";
}

// A non-blocking standard output that is full is waited for, not a write error.
TEST(robustness, a_full_non_blocking_output_is_waited_for) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/numbers.txt", numbered_lines());
  const run_result expected = run_piped(tintview(), {"--no-delay", "numbers.txt"}, dir.path, "", true);
  run_setup setup;
  setup.input = input_kind::null_device;
  setup.nonblocking_output = true;
  setup.read_after_ms = 1000;
  const run_result r = run_with(tintview(), {"--no-delay", "numbers.txt"}, dir.path, setup);
  expect_clean_end(r, "non-blocking output");
  EXPECT_EQ(r.exit_code, 0) << describe(r, "non-blocking output");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == expected.out) << "the output differs from the one of a blocking pipe "
                                     << first_difference(r.out, expected.out);
}

// In a real terminal -----------------------------------------------------------

TEST(robustness, random_scripts_in_a_terminal_leave_its_mode_alone) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_EQ(mkdir((dir.path + "/SUB").c_str(), 0755), 0);
  script_maker maker{std::mt19937(31337u)};
  for (int i = 0; i < 6; ++i) {
    write_file(dir.path + "/OTHER.ZYN", maker.script(false));
    const std::string script = maker.script(true);
    write_file(dir.path + "/t.zyn", script);
    term_session t;
    term_options options;
    options.working_dir = dir.path;
    ASSERT_TRUE(term_start(t, zyntest(), {"--no-delay", "--seed=" + std::to_string(i), "t.zyn"}, options));
    std::string keys = maker.bytes(12);
    for (char& c : keys) {
      if (c == '\x03' || c == '\x1a' || c == '\x1c') c = ' ';  // no job-control keys
    }
    term_send(t, keys);
    // Enter answers every question with its default and ends every pause.
    const int deadline = monotonic_ms() + run_limit_ms;
    while (!t.ended && monotonic_ms() < deadline) {
      term_send(t, key_enter);
      term_pump(t, 20);
      if (term_wait_exit(t, 30)) break;
    }
    ASSERT_TRUE(term_wait_exit(t, 100)) << "script " << i << ":\n" << script;
    EXPECT_EQ(term_exit_code(t), 0) << script;
    EXPECT_EQ(term_exit_signal(t), 0) << script;
    EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t))) << script;
    EXPECT_EQ(foreign_escape(term_output(t)), "") << script;
    EXPECT_FALSE(sanitizer_report(term_output(t))) << term_output(t);
  }
}

// A signal that ends the program while it waits for a key must leave the
// terminal as it found it, whichever signal it is.
TEST(robustness, ending_signals_give_the_terminal_back) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/w.zyn", "@MORE@\r\nafter\r\n");
  for (const int sig : {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGABRT}) {
    term_session t;
    term_options options;
    options.working_dir = dir.path;
    ASSERT_TRUE(term_start(t, zyntest(), {"--no-delay", "w.zyn"}, options));
    ASSERT_TRUE(term_wait_raw(t, true));
    ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
    ASSERT_EQ(kill(t.pid, sig), 0);
    ASSERT_TRUE(term_wait_exit(t)) << "signal " << sig;
    EXPECT_EQ(term_exit_signal(t), sig);
    EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t))) << "after signal " << sig;
  }
}

// A byte that cannot begin a UTF-8 character here (a lead byte without its
// continuation) is dropped alone: the key typed after it still counts.
TEST(robustness, broken_utf8_input_does_not_swallow_the_next_key) {
  scratch_folder dir;
  ASSERT_FALSE(dir.path.empty());
  write_file(dir.path + "/yn.zyn", "@YESNO@\r\n@##Y\r\nsaid yes\r\n@END@\r\n@##N\r\nsaid no\r\n");
  for (const std::string broken : {"\xc3", "\xe2\x94", "\xf0\x9f"}) {
    term_session t;
    term_options options;
    options.working_dir = dir.path;
    ASSERT_TRUE(term_start(t, zyntest(), {"--no-delay", "yn.zyn"}, options));
    ASSERT_TRUE(term_wait_for_text(t, "Press any key"));
    term_send(t, key_enter);
    ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
    term_send(t, broken + "n");
    EXPECT_TRUE(term_wait_for_text(t, "said no", 2000)) << "after " << broken.size() << " broken bytes";
    term_close(t);
  }
}

}  // namespace
