#include "bench/colour_input.h"

#include <string>

#include "bench/bench_random.h"
#include "bench/text_pieces.h"

namespace {

constexpr std::size_t max_line = 255;

std::uint32_t line_length(bench_random& r) {
  const std::uint32_t kind = draw(r, 100);
  if (kind < 5) return 0;
  if (kind < 65) return draw_between(r, 20, 80);
  if (kind < 95) return draw_between(r, 81, 160);
  return draw_between(r, 161, max_line);
}

// A run of one kind of content: a colour code, box drawing, other high bytes or words.
void add_piece(std::string& line, bench_random& r) {
  const std::uint32_t kind = draw(r, 100);
  if (kind < 20) {
    line += colour_code(r);
  } else if (kind < 55) {
    const std::uint32_t run = draw_between(r, 1, 30);
    const char glyph = static_cast<char>(draw_between(r, 176, 223));
    for (std::uint32_t i = 0; i < run; ++i) {
      line += chance(r, 800) ? glyph : static_cast<char>(draw_between(r, 176, 223));
    }
  } else if (kind < 65) {
    const std::uint32_t run = draw_between(r, 1, 8);
    for (std::uint32_t i = 0; i < run; ++i) line += static_cast<char>(draw_between(r, 128, 255));
  } else {
    line += pick(r, words);
    line += ' ';
  }
}

std::string colour_line(bench_random& r) {
  const std::uint32_t length = line_length(r);
  std::string line;
  while (line.size() < length) add_piece(line, r);
  line.resize(length);
  return line;
}

// A line of box drawing that takes `size` bytes with its CR LF (2 to 257).
std::string filler(std::uint64_t size) { return std::string(size - 2, static_cast<char>(196)); }

}  // namespace

void write_bench_colour_file(bench_output& out, std::uint64_t bytes, std::uint64_t seed) {
  bench_random r{seed};
  const std::uint64_t final_size = colour_final_text.size() + 2;
  const std::uint64_t start = out.facts.bytes;
  if (bytes < final_size) bytes = final_size;
  const std::uint64_t end = start + bytes;
  // Random lines while a longest one still leaves room for a filler and the final line.
  while (end - out.facts.bytes > final_size + 2 * (max_line + 2)) put_line(out, colour_line(r));
  // One or two fillers of 0 to 255 bytes (2 to 257 with CR LF) reach the size exactly;
  // a single byte left over becomes a trailing blank of the final line.
  std::uint64_t gap = end - out.facts.bytes - final_size;
  if (gap == 1) {
    put_line(out, std::string(colour_final_text) + " ");
    return;
  }
  if (gap > max_line + 2) {
    put_line(out, filler(gap / 2));
    gap -= gap / 2;
  }
  if (gap >= 2) put_line(out, filler(gap));
  put_line(out, colour_final_text);
}
