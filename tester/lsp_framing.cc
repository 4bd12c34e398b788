// Content-Length framing.
#include "tester/lsp_framing.h"

#include <algorithm>

#include "console/strings.h"

namespace {

constexpr std::string_view length_header = "CONTENT-LENGTH";

// Where the next header block may start after a fault: the next place that
// starts with one of the protocol's two headers (a body has no line end
// after it, so the next header can start anywhere), or one that may start
// so once more bytes come; the end of what was received when there is none.
std::size_t resync_point(std::string_view buffer, std::size_t from) {
  constexpr std::string_view type_header = "CONTENT-TYPE";
  for (std::size_t at = from; at < buffer.size(); ++at) {
    if (buffer[at] != 'C' && buffer[at] != 'c') continue;
    const std::string rest = upper_case(buffer.substr(at, length_header.size()));
    const auto may_start = [&](std::string_view header) {
      const std::size_t n = std::min(rest.size(), header.size());
      return std::string_view(rest).substr(0, n) == header.substr(0, n);
    };
    if (may_start(length_header) || may_start(type_header)) return at;
  }
  return buffer.size();
}

// The value of a Content-Length header: digits only, within the limit of a
// std::size_t; false when it is none.
bool read_length(std::string_view value, std::size_t& length) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 18) return false;
  std::size_t n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  length = n;
  return true;
}

}  // namespace

void feed_frames(frame_reader& reader, std::string_view bytes) {
  if (reader.skipping > 0) {
    const std::size_t passed = std::min(reader.skipping, bytes.size());
    reader.skipping -= passed;
    bytes.remove_prefix(passed);
  }
  reader.buffer.append(bytes);
}

namespace {

frame error_frame(std::string why) { return {frame_kind::error, std::move(why)}; }

// The next frame of what was received.
frame read_frame(frame_reader& reader) {
  std::string& buffer = reader.buffer;
  if (reader.skipping > 0 || buffer.empty()) return {};
  // Bytes before a header (a body longer than its header said, noise) are passed over.
  if (std::size_t start = resync_point(buffer, 0); start > 0) {
    const std::string_view noise = std::string_view(buffer).substr(0, start);
    const bool blank = noise.find_first_not_of("\r\n \t") == std::string_view::npos;
    buffer.erase(0, start);
    if (!blank && !reader.faulty) return error_frame("bytes outside a message were passed over");
    if (resync_point(buffer, 0) != 0) return {};
  }
  std::size_t end = buffer.find("\r\n\r\n");
  std::size_t separator = 4;
  if (const std::size_t bare = buffer.find("\n\n"); bare != std::string::npos && (end == std::string::npos || bare < end)) {
    end = bare;  // line feeds alone, as some hand-written clients send them
    separator = 2;
  }
  if (end == std::string::npos) {
    if (buffer.size() <= max_header_block) return {};
    buffer.erase(0, resync_point(buffer, 1));
    return error_frame("a header longer than " + std::to_string(max_header_block) + " bytes was passed over");
  }
  const std::string_view headers = std::string_view(buffer).substr(0, end);
  bool have_length = false;
  bool bad_length = false;
  std::size_t length = 0;
  for (std::size_t at = 0; at <= headers.size();) {
    std::size_t line_end = headers.find('\n', at);
    if (line_end == std::string_view::npos) line_end = headers.size();
    std::string_view line = headers.substr(at, line_end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = line_end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (upper_case(line.substr(0, colon)) != length_header) continue;
    if (read_length(line.substr(colon + 1), length)) {
      have_length = true;
    } else {
      bad_length = true;
    }
  }
  const std::size_t body_start = end + separator;
  if (!have_length) {
    buffer.erase(0, resync_point(buffer, body_start));
    return error_frame(bad_length ? "a Content-Length that is no number of bytes" : "a message without a Content-Length");
  }
  if (length > max_message_body) {
    const std::size_t present = buffer.size() - body_start;
    reader.skipping = length > present ? length - present : 0;
    buffer.erase(0, std::min(buffer.size(), body_start + length));
    return error_frame("a message of " + std::to_string(length) + " bytes, more than the " +
                       std::to_string(max_message_body) + " taken, was passed over");
  }
  if (buffer.size() - body_start < length) return {};
  frame result{frame_kind::message, buffer.substr(body_start, length)};
  buffer.erase(0, body_start + length);
  return result;
}

}  // namespace

frame next_frame(frame_reader& reader) {
  frame next = read_frame(reader);
  if (next.kind == frame_kind::error) reader.faulty = true;
  if (next.kind == frame_kind::message) reader.faulty = false;
  return next;
}

std::string framed(std::string_view body) {
  std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  bytes.append(body);
  return bytes;
}
