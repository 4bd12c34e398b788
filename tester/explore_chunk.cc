// A chunk of paths and its bytes.
#include "tester/explore_chunk.h"

#include "tester/explore_bytes.h"

// The order of the fields is the format: decode_chunk reads them back in the same order, so change
// both together.
std::string encode_chunk(std::span<const explore_path> paths, std::uint64_t first_order) {
  byte_writer w;
  w.number(first_order);
  w.number(paths.size());
  for (const explore_path& path : paths) {
    w.number(path.seed);
    w.text(path.settings);
    w.number(path.probes ? 1 : 0);
    w.text(path.probe_file);
    w.number(path.probe_line);
    w.number(path.probe_depth);
    const std::size_t length = path_length(path);
    w.number(length);
    // For a shared list "1", "Y", "", "17" of which three count, and a last answer "2", this
    // writes the first three; "17" stays out. A root, of length 0, never touches the list.
    for (std::size_t k = 0; k + 1 < length; ++k) w.text((*path.shared)[k]);
    if (length > 0) w.text(path.last);
  }
  return std::move(w.bytes);
}

bool decode_chunk(const std::string& bytes, explore_chunk& chunk) {
  byte_reader r{bytes};
  chunk = {};
  chunk.first_order = r.number();
  for (std::uint64_t n = r.count(); n > 0 && r.ok; --n) {
    explore_path& path = chunk.paths.emplace_back();
    path.seed = r.small();
    path.settings = r.text();
    path.probes = r.number() != 0;
    path.probe_file = r.text();
    path.probe_line = r.small();
    path.probe_depth = r.small();
    const std::uint64_t length = r.count();
    if (length == 0) continue;
    auto answers = std::make_shared<std::vector<std::string>>();
    for (std::uint64_t k = 1; k < length && r.ok; ++k) answers->push_back(r.text());
    path.last = r.text();
    // Take the size before the move, which leaves the pointer null.
    path.shared_length = answers->size();
    path.shared = std::move(answers);
  }
  // Bytes left over fail too, not only missing ones.
  return r.ok && r.at == bytes.size();
}
