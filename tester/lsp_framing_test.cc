// Tests of the message framing: whole messages from any pieces, and every
// fault passed over with the stream going on at the next header.
#include "tester/lsp_framing.h"

#include <gtest/gtest.h>

namespace {

// Feeds byte streams to the frame reader and compares the frames that come out with the expected
// bodies, a "!" standing for a reported fault. Each table case is replayed in pieces of several
// sizes, since the result must not depend on how the stream is cut. Separate tests look at the
// reader's state between feeds: a message still incomplete, an overlong body and a header without
// an end.
struct framing_case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;  // bodies, or "!" for a framing error
};

// The reader is drained after every piece, because one piece can complete several frames. Kind
// none ends the inner loop and asks for more bytes; `piece` must not be 0, or the outer loop would
// never advance.
std::vector<std::string> frames_of(const std::string& bytes, std::size_t piece) {
  frame_reader reader;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    feed_frames(reader, std::string_view(bytes).substr(at, piece));
    for (frame next = next_frame(reader); next.kind != frame_kind::none; next = next_frame(reader)) {
      out.push_back(next.kind == frame_kind::message ? next.body : "!");
    }
  }
  return out;
}

// A fault counts once, however many pieces its remains arrive in: after a reported error the
// reader drops further noise silently until a message comes. In the case of the too short length,
// "{" is the one-byte body, "}" is the noise reported, and the next header is read normally.
const framing_case cases[] = {
    {"one_message", framed("{}"), {"{}"}},
    {"two_in_one_read", framed("[1]") + framed("[2]"), {"[1]", "[2]"}},
    {"content_type_first", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}",
     {"{}"}},
    {"header_name_in_any_case", "content-length: 2\r\n\r\n{}", {"{}"}},
    {"missing_length_then_good", "Content-Type: x\r\n\r\n{}" + framed("[3]"), {"!", "[3]"}},
    {"length_no_number_then_good", "Content-Length: two\r\n\r\n{}" + framed("[4]"), {"!", "[4]"}},
    {"length_too_short_leaves_noise", "Content-Length: 1\r\n\r\n{}\r\n" + framed("[5]"), {"{", "!", "[5]"}},
    {"noise_before_a_header", "garbage\r\n" + framed("[6]"), {"!", "[6]"}},
    {"blank_lines_between_messages", framed("[7]") + "\r\n" + framed("[8]"), {"[7]", "[8]"}},
    {"nul_and_high_bytes_in_a_body", framed(std::string("\"\0\xff\"", 4)), {std::string("\"\0\xff\"", 4)}},
    {"overlong_body_passed_over", "Content-Length: 99999999999\r\n\r\nxyz", {"!"}},
};

class framing : public testing::TestWithParam<framing_case> {};

TEST_P(framing, gives_the_same_frames_from_any_pieces) {
  const framing_case& c = GetParam();
  // One byte at a time cuts every header, separator and body; the last size hands over the whole
  // stream at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.bytes.size()}) {
    EXPECT_EQ(frames_of(c.bytes, std::max<std::size_t>(piece, 1)), c.expected) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(cases, framing, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<framing_case>& info) { return info.param.name; });

TEST(framing, a_partial_message_waits_and_keeps_nothing_twice) {
  frame_reader reader;
  const std::string bytes = framed("{\"a\":1}");
  feed_frames(reader, std::string_view(bytes).substr(0, bytes.size() - 1));
  EXPECT_EQ(next_frame(reader).kind, frame_kind::none);
  feed_frames(reader, std::string_view(bytes).substr(bytes.size() - 1));
  EXPECT_EQ(next_frame(reader).body, "{\"a\":1}");
  EXPECT_TRUE(reader.buffer.empty());
}

TEST(framing, an_overlong_body_is_skipped_as_it_arrives_without_being_kept) {
  frame_reader reader;
  // Only the header is fed, so all of the announced body is still to be skipped when the error is
  // reported.
  feed_frames(reader, "Content-Length: " + std::to_string(max_message_body + 10) + "\r\n\r\n");
  EXPECT_EQ(next_frame(reader).kind, frame_kind::error);
  const std::string block(1 << 20, 'x');
  for (std::size_t sent = 0; sent < max_message_body + 10; sent += block.size()) {
    // The last block is cut to the 10 bytes left after 64 full ones. One byte more would land in
    // the buffer as noise before the next header.
    feed_frames(reader, std::string_view(block).substr(0, std::min(block.size(), max_message_body + 10 - sent)));
    EXPECT_LE(reader.buffer.size(), block.size());
  }
  feed_frames(reader, framed("[9]"));
  EXPECT_EQ(next_frame(reader).body, "[9]");
}

TEST(framing, a_header_that_never_ends_is_passed_over) {
  frame_reader reader;
  // The block exceeds the limit with no empty line in it, which makes the reader give up instead
  // of waiting for more.
  feed_frames(reader, "Content-Length: 2\r\n" + std::string(max_header_block + 100, 'h'));
  EXPECT_EQ(next_frame(reader).kind, frame_kind::error);
  feed_frames(reader, "\r\n" + framed("[1]"));
  frame next = next_frame(reader);
  while (next.kind == frame_kind::error) next = next_frame(reader);
  EXPECT_EQ(next.body, "[1]");
}

}  // namespace
