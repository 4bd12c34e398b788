// The command that repeats a run: words a shell would split or expand are
// quoted, and a quoted word, pasted into a shell, gives back the word's own
// bytes without one control byte in the printed text.
#include "tester/repeat_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "console/safe_text.h"

namespace {

// What bash makes of the text as one word: printf %s of it, run by bash.
std::string bash_word(const std::string& text) {
  int out[2];
  if (pipe(out) != 0) return "(no pipe)";
  const std::string command = "printf %s " + text;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string word;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) word.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? word : "(bash failed)";
}

}  // namespace

TEST(repeat_command, quotes_only_the_words_that_need_it) {
  EXPECT_EQ(repeat_command("zyntest", 7, {"GOLD=0,MARRIED=true"}, "Y,2", "quest.zyn"),
            "zyntest --seed=7 --set GOLD=0,MARRIED=true --replay=Y,2 quest.zyn");
  EXPECT_EQ(repeat_command("zyntest", 0, {}, "", "my quests/it's.zyn"), "zyntest --seed=0 'my quests/it'\\''s.zyn'");
  EXPECT_EQ(repeat_command("zyntest", 3, {}, "N", "-x.zyn"), "zyntest --seed=3 --replay=N -- -x.zyn");
  EXPECT_EQ(shell_word(""), "''");
  EXPECT_EQ(shell_word("$HOME"), "'$HOME'");
}

TEST(shell_word, escapes_control_bytes_as_ls_shell_escape_does) {
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"a\nb.zyn", "'a'$'\\n''b.zyn'"},
      {"\x1b]0;T\x07.zyn", "$'\\033'']0;T'$'\\a''.zyn'"},
      {"\x9b" "2J", "$'\\233''2J'"},
      {"caf\xc3\xa9.zyn", "'caf'$'\\303\\251''.zyn'"},
      {"it's\t", "'it'\\''s'$'\\t'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_word(c.word), c.quoted);
}

TEST(shell_word, pasted_into_bash_gives_back_every_byte) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string words[] = {every_byte, "new\nline.zyn", "'", "a'b'", "\\$`!*?[]{}~#&|;<> ()\"",
                               "\xc3\xa9\xe2\x94\x9c\xf0\x9f\x98\x80", "\xc2\x9b" "2J\xe2\x94", "-x"};
  for (const std::string& word : words) {
    const std::string quoted = shell_word(word);
    EXPECT_EQ(bash_word(quoted), word) << quoted;
    EXPECT_EQ(terminal_safe(quoted, false), quoted) << "not plain printable ASCII: " << quoted;
  }
}

// A long command is broken between its words, never inside one (nor at a
// blank inside quotes), each line but the last ended by " \" so that the
// lines paste as one command.
TEST(repeat_command, long_commands_break_between_words) {
  const struct {
    std::string command;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"zyntest --seed=7 quest.zyn", 78, {"zyntest --seed=7 quest.zyn"}},
      {"zyntest --seed=4294967295 --set GOLD=0 --replay=Y,2 quest.zyn", 30,
       {"zyntest --seed=4294967295 \\", "--set GOLD=0 --replay=Y,2 \\", "quest.zyn"}},
      // The last line needs no room for a mark: 29 characters in 29.
      {"zyntest --seed=4294967295 abc", 29, {"zyntest --seed=4294967295 abc"}},
      {"zyntest --seed=1 'my quests/it'\\''s here.zyn'", 20,
       {"zyntest --seed=1 \\", "'my quests/it'\\''s here.zyn'"}},
      {"zyntest --replay=Y,N,Y,N,Y,N,Y,N,Y,N x.zyn", 12, {"zyntest \\", "--replay=Y,N,Y,N,Y,N,Y,N,Y,N \\", "x.zyn"}},
      // A name with a control byte: its $'...' piece is part of the word.
      {"zyntest --seed=1 'a b'$'\\n''c d.zyn'", 20, {"zyntest --seed=1 \\", "'a b'$'\\n''c d.zyn'"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_lines(c.command, c.width), c.lines) << c.command;
    std::string joined;
    for (const std::string& line : c.lines) {
      const bool continued = line.ends_with(" \\");
      const std::string words = continued ? line.substr(0, line.size() - 2) : line;
      if (line.size() > c.width && words.find(' ') != std::string::npos && words.find('\'') == std::string::npos) {
        ADD_FAILURE() << "a line of several words passes the width: " << line;
      }
      joined += continued ? line.substr(0, line.size() - 1) : line;
    }
    EXPECT_EQ(joined, c.command);
  }
}
