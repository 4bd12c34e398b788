// make_bench_inputs: writes one input file of the benchmark and prints its line
// and byte counts, which the benchmark checks the runs against.
//
//   make_bench_inputs script LINES FILE [SEED]   a ZYN script of LINES lines
//   make_bench_inputs colour BYTES FILE [SEED]   a CP437 colour file of BYTES bytes
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/colour_input.h"
#include "bench/script_input.h"

namespace {

constexpr std::uint64_t default_seed = 1;

bool read_count(const char* text, std::uint64_t& value) {
  const std::string_view s(text);
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc{} && end == s.data() + s.size() && !s.empty();
}

int usage() {
  std::fputs("usage: make_bench_inputs script LINES FILE [SEED]\n"
             "       make_bench_inputs colour BYTES FILE [SEED]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return usage();
  const std::string_view kind(argv[1]);
  std::uint64_t size = 0;
  std::uint64_t seed = default_seed;
  if ((kind != "script" && kind != "colour") || !read_count(argv[2], size) ||
      (argc == 5 && !read_count(argv[4], seed))) {
    return usage();
  }
  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_bench_inputs: cannot create %s: %s\n", argv[3], std::strerror(errno));
    return 2;
  }
  bench_output out;
  out.file = file;
  if (kind == "script") {
    write_bench_script(out, size, seed);
  } else {
    write_bench_colour_file(out, size, seed);
  }
  const bool written = finish_output(out);
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "make_bench_inputs: cannot write %s: %s\n", argv[3], std::strerror(errno));
    return 2;
  }
  std::printf("lines=%llu bytes=%llu\n", static_cast<unsigned long long>(out.facts.lines),
              static_cast<unsigned long long>(out.facts.bytes));
  return 0;
}
