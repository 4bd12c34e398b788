/*
 * Gathers lines in memory and passes them on in blocks of about a mebibyte, so a series of
 * put_line() calls must end with finish_output(), which writes the rest.
 */
#include "bench/bench_output.h"

namespace {

constexpr std::size_t block_size = 1 << 20;

void write_pending(bench_output& out) {
  if (out.file == nullptr || out.pending.empty()) return;
  if (std::fwrite(out.pending.data(), 1, out.pending.size(), out.file) != out.pending.size()) out.failed = true;
  out.pending.clear();
}

}  // namespace

void put_line(bench_output& out, std::string_view line) {
  out.pending.append(line);
  out.pending.append("\r\n");
  // Counted before any write, so the facts cover lines that a failed write has lost.
  out.facts.lines += 1;
  out.facts.bytes += line.size() + 2;
  if (out.pending.size() >= block_size) write_pending(out);
}

bool finish_output(bench_output& out) {
  write_pending(out);
  if (out.file != nullptr && std::fflush(out.file) != 0) out.failed = true;
  return !out.failed;
}
