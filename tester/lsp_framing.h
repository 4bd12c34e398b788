// The framing of the language server's messages on a byte stream: headers
// ("Content-Length: N", CR LF each, an empty line) and a body of N bytes.
// The reader takes the bytes in any pieces and hands out whole bodies; what
// cannot be a message is reported and passed over, so that the stream goes
// on with the next header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The largest body the reader takes; a longer one is passed over unread.
inline constexpr std::size_t max_message_body = 64u << 20;

// The longest header block the reader takes before it gives up on it.
inline constexpr std::size_t max_header_block = 8192;

struct frame_reader {
  std::string buffer;          // bytes received and not yet handed out
  std::size_t skipping = 0;    // bytes of an overlong body still to pass over
  bool faulty = false;         // a fault was reported and no message came since (its rest is not reported again)
};

enum class frame_kind {
  none,     // no whole message yet
  message,  // `body` holds one message
  error,    // bytes that are no message were passed over; `body` says why
};

struct frame {
  frame_kind kind = frame_kind::none;
  std::string body;
};

// Adds received bytes.
void feed_frames(frame_reader& reader, std::string_view bytes);

// The next message or framing error of what was received; kind none when the
// bytes received so far end inside a message.
frame next_frame(frame_reader& reader);

// The bytes that send one message body.
std::string framed(std::string_view body);
