// The bytes that travel between the explorer and its workers: numbers as
// 8 bytes in the machine's order, texts as their length and bytes; a reader
// that runs out of bytes or meets a length past them is no longer ok.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "interpreter/run_watch.h"
#include "tester/explore_tally.h"

// Appends numbers, texts, run references and places.
struct byte_writer {
  std::string bytes;
  void number(std::uint64_t n) {
    char raw[sizeof n];
    std::memcpy(raw, &n, sizeof n);
    bytes.append(raw, sizeof n);
  }
  void text(const std::string& t) {
    number(t.size());
    bytes += t;
  }
  void ref(const run_ref& r) {
    number(r.order);
    number(r.seed);
    text(r.settings);
    text(r.replay);
    number(r.max_steps);
  }
  void example(const place_example& e) {
    ref(e.run);
    number(e.decisions);
    for (std::int32_t v : e.values) number(static_cast<std::uint32_t>(v));
  }
  void place(const script_place& p) {
    text(p.file);
    number(p.line);
  }
};

// Reads back what a byte_writer wrote, in the same order.
struct byte_reader {
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;
  std::uint64_t number() {
    std::uint64_t n = 0;
    if (bytes.size() - at < sizeof n) {
      ok = false;
      return 0;
    }
    std::memcpy(&n, bytes.data() + at, sizeof n);
    at += sizeof n;
    return n;
  }
  std::string text() {
    const std::uint64_t size = number();
    if (!ok || bytes.size() - at < size) {
      ok = false;
      return {};
    }
    std::string t = bytes.substr(at, size);
    at += size;
    return t;
  }
  std::uint32_t small() { return static_cast<std::uint32_t>(number()); }
  run_ref ref() {
    run_ref r;
    r.order = number();
    r.seed = small();
    r.settings = text();
    r.replay = text();
    r.max_steps = number();
    return r;
  }
  place_example example() {
    place_example e;
    e.run = ref();
    e.decisions = small();
    for (std::int32_t& v : e.values) v = static_cast<std::int32_t>(small());
    return e;
  }
  script_place place() {
    script_place p;
    p.file = text();
    p.line = small();
    return p;
  }
  // A count of items that could still be in the bytes (each takes at least one number).
  std::uint64_t count() {
    const std::uint64_t n = number();
    if (n > (bytes.size() - at) / sizeof n) ok = false;
    return ok ? n : 0;
  }
};
