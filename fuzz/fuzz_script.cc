// Fuzz target: a whole zyntest run of one script. The first byte of the input
// tells how many of the bytes after it are the keys typed; the rest is the
// script. The run has a fixed seed, the virtual clock and a step budget, so
// that a script's own endless loop ends. Checked after every run: no descriptor
// left open, no capture file still registered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/terminal_mode.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t key_count = std::min<std::size_t>(data[0], size - 1);
  std::string keys(reinterpret_cast<const char*>(data + 1), key_count);
  const std::string script(reinterpret_cast<const char*>(data + 1 + key_count), size - 1 - key_count);

  const std::string& dir = scratch_dir();
  clear_folder(dir);
  if (!put_file(dir + "FUZZ.ZYN", script)) finding("cannot write the script");
  const int open_before = open_descriptor_count();

  run_state run;
  // An ending (the keys ran out, a file operation failed) is orderly when it says why.
  if (const std::optional<program_end> end = run_fuzzed_script(run, dir, std::move(keys));
      end && end->code != 0 && end->message.empty()) {
    finding("an ending with status " + std::to_string(end->code) + " and no message");
  }
  if (open_output_count() != 0) finding("a capture file is still registered after the run");
  if (open_descriptor_count() != open_before) finding("the run left a descriptor open");
  return 0;
}
