// Per-line costs of the hot paths, with Google Benchmark: a text line with
// macros and tokens, the text lines of a benchmark script in turn, an
// attribute command, a condition, a line passed over in a label search, and
// a line of the viewer. Output goes to /dev/null through
// the console's buffer, as in a run. The "allocs" counter is the number of
// allocations per line (operator new is counted in this program).
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/script_input.h"
#include "console/colour_writer.h"
#include "console/files.h"
#include "console/terminal.h"
#include "interpreter/dispatcher.h"
#include "interpreter/random_source.h"
#include "interpreter/run_loop.h"
#include "tester/start_up.h"

namespace {

// A test player from a fixed seed, as zyntest --seed=1 makes it.
void make_player(run_state& run) {
  fix_seed(run.random, 1);
  make_test_player(run);
}

// A file of `count` copies of the line in a temporary folder; its path.
std::string line_file(const std::string& line, int count) {
  char folder[] = "/tmp/zyn-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  const std::string path = std::string(folder) + "/lines.txt";
  std::string content;
  for (int i = 0; i < count; ++i) content += line + "\r\n";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write_fully(fd, content) != 0) std::abort();
  close(fd);
  return path;
}

void remove_line_file(const std::string& path) {
  std::remove(path.c_str());
  std::remove(path.substr(0, path.rfind('/')).c_str());
}

// Counts the allocations of the timed loop, per line.
struct allocation_count {
  benchmark::State& state;
  std::uint64_t start = allocations_so_far();
  ~allocation_count() {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations_so_far() - start), benchmark::Counter::kAvgIterations);
  }
};

void text_line(benchmark::State& state) {
  run_state run;
  make_player(run);
  run_loop_state loop{run};
  console_to_null();
  const std::string line = "`6`1his a for `#slew `n glitter @*@GOLD@*@ gold `s bard `w travellers `u deep trolls.   ";
  {
    allocation_count count{state};
    for (auto _ : state) {
      loop.current_line = line;
      dispatch_command(loop);
      write_text_line(loop);
    }
  }
  console_done();
}
BENCHMARK(text_line);

// The text lines of a benchmark script, each in turn: the mix of a run, in
// which the branch predictor cannot learn one line by heart, as it does the
// line above. The seed of the benchmark's own script; the time is per line.
void text_lines_in_turn(benchmark::State& state) {
  bench_output script;
  write_bench_script(script, 20000, 1);
  std::vector<std::string_view> lines;
  for (std::string_view rest = script.pending; !rest.empty();) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (!line.empty() && line[0] != '@') lines.push_back(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
  }
  run_state run;
  make_player(run);
  run_loop_state loop{run};
  console_to_null();
  {
    allocation_count count{state};
    std::size_t k = 0;
    for (auto _ : state) {
      loop.current_line = lines[k];
      write_text_line(loop);
      if (++k == lines.size()) k = 0;
    }
  }
  console_done();
}
BENCHMARK(text_lines_in_turn);

// One command line, dispatched again and again.
void dispatched_line(benchmark::State& state, const std::string& line) {
  run_state run;
  make_player(run);
  run_loop_state loop{run};
  console_to_null();
  {
    allocation_count count{state};
    for (auto _ : state) {
      loop.current_line = line;
      loop.line_handled = false;
      loop.reuse_line = false;
      dispatch_command(loop);
      run.player.gold = 1000;  // the change never reaches a limit
    }
  }
  console_done();
}

void attribute_command(benchmark::State& state) { dispatched_line(state, "@GOLD@ +5"); }
BENCHMARK(attribute_command);

void condition(benchmark::State& state) { dispatched_line(state, "@IF@ GOLD+BANK>100 @GEMS@ +1"); }
BENCHMARK(condition);

void label_search(benchmark::State& state) {
  run_state run;
  make_player(run);
  run_loop_state loop{run};
  console_to_null();
  const std::string path = line_file("`2flows crackles gold old smiles @GOLD@ +1 trains flows knight!", 10000);
  if (!open_text(loop.script_file, path)) std::abort();
  loop.script_path = path;
  loop.searching = true;
  loop.jump_label = "@#NOWHERE";
  {
    allocation_count count{state};
    for (auto _ : state) {
      run_step(loop);  // rewinds the script by itself at its end
      loop.rewind_count = 0;
    }
  }
  close_text(loop.script_file);
  remove_line_file(path);
  console_done();
}
BENCHMARK(label_search);

void viewer_line(benchmark::State& state) {
  console_to_null();
  const std::string path =
      line_file("hero \xA5\xC6the \xBB\xBB\xBB\xBB\xBB\xBB\xB7\xB4 inn `9gates smiles \xD2\xD2\xC2\xBB\xBB `%trolls \xB1\xB1\xB1", 10000);
  text_reader reader;
  std::string line;
  {
    allocation_count count{state};
    for (auto _ : state) {
      if (text_at_end(reader) && !open_text(reader, path)) std::abort();
      read_text_line_into(reader, line);
      colour_write_line(line);
    }
  }
  close_text(reader);
  remove_line_file(path);
  console_done();
}
BENCHMARK(viewer_line);

}  // namespace

BENCHMARK_MAIN();
