// A chunk of a wave's batch as the explorer sends it to a worker: where its
// first run is in the order of play, and each path's seed and answers (all a
// worker needs to play it).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tester/explore_tree.h"

struct explore_chunk {
  std::uint64_t first_order = 0;
  std::vector<explore_path> paths;  // the seeds and answers only
};

// The bytes of the chunk of the paths, the first of them at `first_order` in the order of play.
std::string encode_chunk(std::span<const explore_path> paths, std::uint64_t first_order);

// Reads a chunk back; false when the bytes are not a whole chunk.
bool decode_chunk(const std::string& bytes, explore_chunk& chunk);
