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
