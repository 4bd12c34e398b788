// An output named on the command line that is one of the scripts a run reads,
// under any name, is refused; any other output is let through.
#include "tester/output_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

namespace {

// A script that chains to a second one by a name of another case, which
// chains to a third from a line no run reaches; beside them a hard link, a
// symbolic link and a file that is no script.
struct script_folder {
  std::string dir = make_temp_dir();
  script_folder() {
    write_file(dir + "/main.zyn", "`2main\r\n@RUNZYN@ OTHER.ZYN\r\n");
    write_file(dir + "/other.zyn", "@END@\r\n@RUNZYN@ third.zyn\r\n");
    write_file(dir + "/third.zyn", "`2third\r\n");
    write_file(dir + "/notes.txt", "notes\r\n");
    EXPECT_EQ(link((dir + "/main.zyn").c_str(), (dir + "/hard.zyn").c_str()), 0);
    EXPECT_EQ(symlink("third.zyn", (dir + "/link").c_str()), 0);
  }
};

}  // namespace

TEST(output_guard, finds_every_script_the_chains_reach) {
  const script_folder f;
  EXPECT_EQ(scripts_read(f.dir + "/MAIN.ZYN"),
            (std::vector<std::string>{f.dir + "/main.zyn", f.dir + "/other.zyn", f.dir + "/third.zyn"}));
  EXPECT_TRUE(scripts_read(f.dir + "/none.zyn").empty());
}

TEST(output_guard, refuses_an_output_that_is_a_script_under_any_name) {
  const script_folder f;
  const struct {
    std::string output;
    std::string script;  // the script it is; empty: none
  } cases[] = {
      {"main.zyn", "main.zyn"}, {"./main.zyn", "main.zyn"}, {"hard.zyn", "main.zyn"}, {"other.zyn", "other.zyn"},
      {"link", "third.zyn"},    {"notes.txt", ""},          {"new.info", ""},         {"", ""},
  };
  for (const auto& c : cases) {
    const std::string output = c.output.empty() ? "" : f.dir + "/" + c.output;
    const std::string error = output_over_script(f.dir + "/main.zyn", {{"--lcov", ""}, {"--trace", output}});
    if (c.script.empty()) {
      EXPECT_EQ(error, "") << c.output;
    } else {
      EXPECT_EQ(error, "--trace file \"" + output + "\" is the script \"" + f.dir + "/" + c.script +
                           "\": it would be written over, so nothing is run");
    }
  }
}
