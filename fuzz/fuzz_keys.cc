// Fuzz target: the key decoder. The first byte chooses how the bytes are
// read (a pipe, a terminal, a UTF-8 terminal) and where the console is asked
// whether a key waits; the rest are the bytes typed. Checked: a key 0 is
// always followed by a known scan code (a typed NUL aside, in a pipe), no
// key is outside 0..255, a UTF-8 terminal never turns a character into a
// control key, and asking whether a key waits never changes the keys read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int scan_codes[] = {72, 80, 77, 75, 71, 79, 82, 83, 73, 81, 59, 60, 61, 62, 63,
                              64, 65, 66, 67, 68, 133, 134, 15, 3};

bool known_scan_code(int code) { return std::find(std::begin(scan_codes), std::end(scan_codes), code) != std::end(scan_codes); }

// Every key the decoder gives for the bytes, read one press at a time.
std::vector<int> decode_all(const std::string& bytes, key_input input) {
  byte_source source;
  source.bytes = bytes;
  std::deque<int> keys;
  bool ended = false;
  while (!ended && decode_key_press(source, input, keys, ended)) {
    if (source.pos > bytes.size()) finding("the decoder read past the input");
  }
  return {keys.begin(), keys.end()};
}

// The keys as the console hands them out, asking whether a key waits before
// the reads that the mask marks.
std::vector<int> read_through_console(const std::string& bytes, key_input input, std::uint8_t mask) {
  console_record(bytes);
  console().in_tty = input != key_input::byte_stream;
  console().utf8 = input == key_input::terminal_utf8;
  std::vector<int> keys;
  for (unsigned i = 0;; ++i) {
    if ((mask >> (i % 8)) & 1) (void)key_waiting();
    const int key = read_key();
    if (key < 0) break;
    keys.push_back(key);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const key_input input = data[0] % 3 == 0 ? key_input::byte_stream : data[0] % 3 == 1 ? key_input::terminal : key_input::terminal_utf8;
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::vector<int> keys = decode_all(bytes, input);
  const bool nul_typed = bytes.find('\0') != std::string::npos;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] < 0 || keys[i] > 255) finding("a key outside 0..255");
    if (keys[i] != 0) continue;
    if (input == key_input::byte_stream && nul_typed) continue;  // a NUL byte from a pipe is a key as it came
    if (i + 1 >= keys.size() || !known_scan_code(keys[i + 1])) finding("a key 0 without a known scan code after it");
    ++i;
  }
  if (input == key_input::terminal_utf8) {
    // Control keys come only from control bytes typed as such (a scan code
    // after a key 0 is no key of its own).
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int key = keys[i];
      if (key == 0) {
        ++i;
        continue;
      }
      if ((key < 32 || key == 127) && bytes.find(static_cast<char>(key)) == std::string::npos) {
        finding("a typed character became the control key " + std::to_string(key));
      }
    }
  }
  if (read_through_console(bytes, input, 0) != keys) finding("the console hands out other keys than the decoder gives");
  if (read_through_console(bytes, input, data[1]) != keys) finding("asking whether a key waits changed the keys");
  return 0;
}
