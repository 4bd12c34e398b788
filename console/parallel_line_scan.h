// The line scan of a whole text file, with most of the work spread over a
// few worker threads once the text has shown itself to be long: the caller's
// thread reads the blocks in order (so that the file operations come as the
// line reader makes them) and scans only the head of each block, up to its
// first LF; the rest of the block, which starts at a line start, is scanned
// apart on a worker by a line scan of its own, and taken over in order.
//
// What is found in the marked lines goes to a tally: look(tally, number,
// line) notes a marked line (on any thread: it must touch the tally alone),
// with its number counted from the start of the part that the tally covers;
// take(tally, lines_before) is then called on the caller's thread, part by
// part in the text's order, with the lines of the text before the part, and
// must leave the tally empty. note(lines) is called with the lines handed
// over so far at each point where the line reader would fetch a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "console/block_workers.h"
#include "console/files.h"
#include "console/line_scan.h"
#include "console/program_end.h"

namespace parallel_line_scan_detail {

constexpr std::size_t alone_blocks = 16;  // blocks scanned on the caller's thread alone first
constexpr std::size_t group_blocks = 4;   // blocks handed over to a worker at once
constexpr std::size_t groups = 4;         // groups read and not yet taken over, at most

// One block read ahead: its head, scanned by the caller, and its rest, scanned apart.
template <typename tally>
struct block_slot {
  std::vector<char> room;  // the block's bytes, when they are the reader's
  std::string_view head;
  std::string_view rest;
  line_scan scan;          // the scan of the rest
  tally found;             // what it found
  std::exception_ptr failure;
};

// Blocks in a row, scanned on one worker.
template <typename tally>
struct block_group {
  std::array<block_slot<tally>, group_blocks> blocks;
  std::size_t count = 0;
};

}  // namespace parallel_line_scan_detail

// Scans the reader's text from where it stands to its end or its first byte
// 26 (then ended by end_text_at_ctrl_z), as read_text_block and
// scan_text_block block by block and finish_line_scan would; gives the number
// of lines. A read that fails ends the scan as it would end that loop: what
// the blocks before it held is taken and noted first, then the failure goes on.
template <typename tally, typename looker, typename taker, typename noter>
std::uint64_t scan_text_file(text_reader& reader, line_scan& scan, looker&& look, taker&& take, noter&& note) {
  using namespace parallel_line_scan_detail;
  tally own;  // the caller's part
  const auto look_own = [&](std::uint64_t number, std::string_view line) { look(own, number, line); };
  const auto finish = [&] {
    const std::uint64_t lines = finish_line_scan(scan, look_own);
    take(own, std::uint64_t{0});
    return lines;
  };
  // A short text is scanned on the caller's thread alone, as is a text
  // when no thread can be started. The workers stop before the ring that
  // their jobs use goes.
  std::array<block_group<tally>, groups> ring;
  block_workers workers;
  const std::size_t worker_count = block_worker_count();
  for (std::size_t b = 0;; ++b) {
    if (b == alone_blocks && worker_count != 0 && !scan.ended &&
        start_block_workers(workers, worker_count, groups, [&](std::size_t g) {
          block_group<tally>& group = ring[g];
          for (std::size_t k = 0; k < group.count; ++k) {
            block_slot<tally>& slot = group.blocks[k];
            if (slot.rest.empty()) continue;
            try {
              scan_text_block(slot.scan, slot.rest,
                              [&](std::uint64_t number, std::string_view line) { look(slot.found, number, line); });
            } catch (...) {
              slot.failure = std::current_exception();
            }
          }
        })) {
      break;
    }
    note(lines_given(scan));
    const std::string_view block = read_text_block(reader);
    if (block.empty()) return finish();
    const bool going = scan_text_block(scan, block, look_own);
    take(own, std::uint64_t{0});
    if (!going) {
      end_text_at_ctrl_z(reader);
      return finish();
    }
  }

  std::size_t first = 0;  // the oldest group in use
  std::size_t used = 0;
  bool reading = true;
  std::exception_ptr read_failure;
  for (;;) {
    if (reading && used < groups) {
      const std::size_t g = (first + used) % groups;
      block_group<tally>& group = ring[g];
      group.count = 0;
      while (reading && group.count < group_blocks) {
        block_slot<tally>& slot = group.blocks[group.count];
        std::string_view block;
        try {
          block = read_text_block_into(reader, slot.room);
        } catch (const program_end&) {
          read_failure = std::current_exception();
        }
        if (block.empty()) {
          reading = false;
          break;
        }
        const std::size_t cut = first_line_start(block);
        slot.head = block.substr(0, cut);
        slot.rest = block.substr(cut);
        slot.scan = line_scan{};
        slot.scan.mark = scan.mark;
        slot.scan.max_line = scan.max_line;
        slot.failure = nullptr;
        ++group.count;
      }
      if (group.count != 0) {
        hand_over_slot(workers, g);
        ++used;
      }
      continue;
    }
    if (used == 0) break;
    // The oldest group is taken over block by block: a block's head goes
    // on from what came before, and then its rest, scanned apart.
    block_group<tally>& group = ring[first];
    wait_for_slot(workers, first);
    for (std::size_t k = 0; k < group.count && !scan.ended; ++k) {
      block_slot<tally>& slot = group.blocks[k];
      const bool going = scan_text_block(scan, slot.head, look_own);
      take(own, std::uint64_t{0});
      if (going && !slot.rest.empty()) {
        if (slot.failure) std::rethrow_exception(slot.failure);
        take(slot.found, lines_given(scan));
        append_line_scan(scan, slot.scan);
      }
      if (scan.ended) {
        // The bytes after the byte 26 were never to be read: the blocks
        // read ahead are dropped, and so is a failure to read them.
        end_text_at_ctrl_z(reader);
        reading = false;
        read_failure = nullptr;
      } else {
        note(lines_given(scan));
      }
    }
    first = (first + 1) % groups;
    --used;
  }
  stop_block_workers(workers);
  if (read_failure) std::rethrow_exception(read_failure);
  return finish();
}
