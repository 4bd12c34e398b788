// The fingerprint of a run's state: FNV-1a over the fields that steer a run.
#include "interpreter/state_fingerprint.h"

#include <string_view>

#include "interpreter/attributes.h"

namespace {

// Folds a run's numbers and texts one after another into a 64-bit FNV-1a value. state_fingerprint
// feeds a single hasher, so the order of its calls is part of the result. A text goes in behind
// its length, which keeps "ab", "c" apart from "a", "bc".
struct hasher {
  std::uint64_t value = 14695981039346656037ull;

  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  // The eight bytes go in as they lie in memory, so the value depends on the machine's byte order.
  void number(std::int64_t n) { bytes(&n, sizeof n); }
  void text(std::string_view t) {
    number(static_cast<std::int64_t>(t.size()));
    bytes(t.data(), t.size());
  }
};

}  // namespace

std::uint64_t state_fingerprint(const run_loop_state& loop) {
  const run_state& run = loop.run;
  hasher h;
#define ZYN_FIELD_HASH(id, place) h.number(static_cast<std::int64_t>(place));
  ZYN_FIELDS(ZYN_FIELD_HASH)
#undef ZYN_FIELD_HASH
  h.text(run.player.name);
  h.text(run.player.weapon_name);
  h.text(run.player.armour_name);
  h.text(run.status.fairy_text);
  h.text(run.status.spouse_name);
  h.number(run.program_number);
  h.number(run.programs_run);
  h.number(run.end_reason);
  h.number(run.show_changes);
  h.number(run.sentence_ended);
  // An empty name still adds its length 0, so a name that moves to another slot changes the bytes
  // hashed.
  for (const std::string& name : run.variable_names) h.text(name);
  h.text(loop.script_path);
  h.number(loop.line_number);
  h.text(loop.current_line);
  h.number(loop.reuse_line);
  h.number(loop.end_requested);
  h.number(loop.searching);
  h.text(loop.jump_label);
  h.number(loop.rewind_count);
  h.text(loop.pending_script);
  h.number(loop.capturing);
  h.number(loop.mail_open);
  h.number(loop.news_open);
  return h.value;
}
