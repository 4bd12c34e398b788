// The command that repeats a run: words a shell would split or expand are quoted.
#include "tester/repeat_command.h"

#include <gtest/gtest.h>

TEST(repeat_command, quotes_only_the_words_that_need_it) {
  EXPECT_EQ(repeat_command("zyntest", 7, {"GOLD=0,MARRIED=true"}, "Y,2", "quest.zyn"),
            "zyntest --seed=7 --set GOLD=0,MARRIED=true --replay=Y,2 quest.zyn");
  EXPECT_EQ(repeat_command("zyntest", 0, {}, "", "my quests/it's.zyn"), "zyntest --seed=0 'my quests/it'\\''s.zyn'");
  EXPECT_EQ(shell_word(""), "''");
  EXPECT_EQ(shell_word("$HOME"), "'$HOME'");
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
