#include "tester/explore_chunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A root, a path of one answer, and a path that gives only the first answers
// of the list it shares with its siblings, then its own: a worker gets each
// path's seed and answers back, and where the chunk starts in the order of play.
TEST(explore_chunk, paths_come_back_with_their_seeds_and_answers) {
  const auto shared = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"1", "Y", "", "17"});
  std::vector<explore_path> paths(4);
  paths[0].seed = 7;
  paths[1].seed = 8;
  paths[1].shared = std::make_shared<const std::vector<std::string>>();
  paths[1].last = "N";
  paths[2].seed = 4000000000u;
  paths[2].shared = shared;
  paths[2].shared_length = 3;
  paths[2].last = "2";
  paths[3].seed = 9;
  paths[3].shared = shared;
  paths[3].shared_length = 0;
  paths[3].last = "";
  const std::string bytes = encode_chunk(paths, 123456789012ull);
  explore_chunk chunk;
  ASSERT_TRUE(decode_chunk(bytes, chunk));
  EXPECT_EQ(chunk.first_order, 123456789012ull);
  ASSERT_EQ(chunk.paths.size(), paths.size());
  for (std::size_t k = 0; k < paths.size(); ++k) {
    EXPECT_EQ(chunk.paths[k].seed, paths[k].seed) << k;
    EXPECT_EQ(path_answers(chunk.paths[k]), path_answers(paths[k])) << k;
    EXPECT_EQ(path_length(chunk.paths[k]), path_length(paths[k])) << k;
  }
  EXPECT_EQ(path_answers(chunk.paths[2]), (std::vector<std::string>{"1", "Y", "", "2"}));

  // An empty chunk is whole; cut or lengthened bytes are not.
  ASSERT_TRUE(decode_chunk(encode_chunk({}, 5), chunk));
  EXPECT_EQ(chunk.first_order, 5u);
  EXPECT_TRUE(chunk.paths.empty());
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(decode_chunk(bytes.substr(0, cut), chunk)) << cut;
  }
  EXPECT_FALSE(decode_chunk(bytes + "x", chunk));
}

}  // namespace
