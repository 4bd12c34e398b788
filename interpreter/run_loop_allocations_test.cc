// A text line allocates nothing on its way from the script to the screen:
// a script ten times as long makes no more allocations.
#include <gtest/gtest.h>

#include <string>

#include "bench/allocation_counter.h"
#include "interpreter/run_loop.h"
#include "test_support.h"

namespace {

// Allocations made by a run of the script a.zyn in the folder.
std::uint64_t allocations_to_run(run_state& state, const std::string& dir) {
  return allocations_of([&] { run_script(state, script_request(dir, "a.zyn")); });
}

TEST(run_loop_allocations, none_per_text_line) {
  run_state state;
  // Names longer than a string holds without an allocation of its own.
  state.player.name = "Mira the Wanderer of the North";
  state.player.weapon_name = "Dagger of the Seven Winds";
  state.player.sex = 5;
  state.player.gold = 1234;
  state.random_u1 = 77;
  state.program_number = 1;
  const std::string text_lines =
      "`2Hello `n, you have @*@GOLD@*@ gold! `s smiles   \r\n"
      "`%A plain line of text with `0colours and \xB1\xB2\xDB glyphs.\r\n"
      "`4`w and `u, `[ `] `< `>; @*@gold@*@ and @*@NOSUCH@*@.\r\n"
      "@*@NAME@*@ holds @*@WEAPON@*@ and `a.\r\n";
  std::string short_script;
  for (int i = 0; i < 100; ++i) short_script += text_lines;
  std::string long_script;
  for (int i = 0; i < 10; ++i) long_script += short_script;
  const std::string dir = make_temp_dir() + "/";
  write_file(dir + "a.zyn", short_script);
  allocations_to_run(state, dir);  // the buffers are made once
  const std::uint64_t short_count = allocations_to_run(state, dir);
  write_file(dir + "a.zyn", long_script);
  const std::uint64_t long_count = allocations_to_run(state, dir);
  EXPECT_EQ(long_count, short_count) << "3,600 more text lines";
}

}  // namespace
