// The line scan of a whole text file, with most of the work spread over a
// few worker threads once the text has shown itself to be long. The blocks
// are read in the file's order: by the caller, or by the workers at their
// places in the file with reads whose places among the file operations the
// caller takes in order (so that the operations count, fail and are noted
// as the line reader's). The caller scans only the head of each block, up
// to its first LF; the rest of the block, which starts at a line start, is
// scanned apart on a worker by a line scan of its own, and taken over in
// order.
//
// What is found in the marked lines goes to a tally: look(tally, number,
// line) notes a marked line (on any thread: it must touch the tally alone),
// with its number counted from the start of the part that the tally covers;
// take(tally, lines_before) is then called on the caller's thread, part by
// part in the text's order, with the lines of the text before the part, and
// must leave the tally empty. note(lines) is called with the lines handed
// over so far at each point where the line reader would fetch a block.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "console/block_workers.h"
#include "console/file_system.h"
#include "console/files.h"
#include "console/line_scan.h"
#include "console/program_end.h"

namespace parallel_line_scan_detail {

constexpr std::size_t alone_blocks = 16;  // blocks scanned on the caller's thread alone first
constexpr std::size_t group_blocks = 4;   // blocks handed over to a worker at once
constexpr std::size_t groups = 7;         // groups handed over and not yet taken over, at most (a worker's each, and one)
constexpr std::size_t reading_workers = 3;  // from this many workers on, they read the blocks themselves
constexpr std::uint64_t bytes_per_worker = 2u << 20;  // of a regular file's rest: less is not worth a thread
constexpr std::size_t read_piece = text_block / 4;  // read by a worker at once (a group's room)

// One block ahead: read by the caller, or by the worker at its place in the
// file; its head is scanned by the caller, its rest apart on the worker.
template <typename tally>
struct block_slot {
  std::vector<char> room;  // the block's bytes, when the caller read them and they are not the snapshot's
  bool to_read = false;    // the worker reads the block itself ...
  planned_read plan;       // ... with this read
  off_t offset = 0;        // ... from here
  int read_error = 0;      // its read failed with this error number
  bool read = false;       // the block held bytes (else the file ended before it)
  bool whole = false;      // ... a whole block of them (else the file ended in it)
  bool has_rest = false;   // bytes follow the head
  std::string_view bytes;  // the block, when the caller read it
  std::string head_copy;   // the head, when the worker read the block (its room then takes the next one)
  std::string_view head;
  line_scan scan;          // the scan of the rest
  tally found;             // what it found
  std::exception_ptr failure;
};

// Blocks in a row, handled by one worker, which reads them one after the
// other into the group's room.
template <typename tally>
struct block_group {
  std::array<block_slot<tally>, group_blocks> blocks;
  std::size_t count = 0;
  std::vector<char> room;
};

// Scans the bytes of a block that follow its head, piece by piece.
template <typename tally, typename looker>
void scan_rest(block_slot<tally>& slot, std::string_view rest, looker& look) {
  if (rest.empty() || slot.scan.ended) return;
  slot.has_rest = true;
  scan_text_block(slot.scan, rest, [&](std::uint64_t number, std::string_view line) { look(slot.found, number, line); });
}

// The worker's read of a block, a piece at a time into the group's room
// (a quarter of a block, so that the rooms stay small), with its head kept
// apart and the rest scanned as it comes. False when the read failed.
template <typename tally, typename looker>
bool read_and_scan(block_slot<tally>& slot, std::vector<char>& room, looker& look) {
  constexpr std::size_t piece = read_piece;
  room.resize(piece);
  slot.head_copy.clear();
  bool head_whole = false;  // its LF was found
  std::size_t got = 0;
  while (got < text_block) {
    ssize_t n;
    do {
      n = fs_planned_pread(slot.plan, room.data(), piece, slot.offset + static_cast<off_t>(got));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      slot.read_error = errno;
      return false;
    }
    std::string_view bytes(room.data(), static_cast<std::size_t>(n));
    if (!head_whole) {
      const std::size_t cut = first_line_start(bytes);
      slot.head_copy.append(bytes.substr(0, cut));
      head_whole = cut > 0 && bytes[cut - 1] == '\n';
      bytes = bytes.substr(cut);
    }
    scan_rest(slot, bytes, look);
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < piece) break;  // the file ends in this piece
  }
  slot.read = got != 0;
  slot.whole = got == text_block;
  slot.head = slot.head_copy;
  return true;
}

// The job of a block on the worker: its read, when the worker makes it,
// the cut after its head and the scan of its rest. False once the file has
// ended (the blocks after it in the group are past its end) or the job
// failed (the failure is kept for the caller).
template <typename tally, typename looker>
bool scan_slot(block_slot<tally>& slot, std::vector<char>& room, looker& look) {
  try {
    if (slot.to_read) return read_and_scan(slot, room, look) && slot.whole;
    slot.read = !slot.bytes.empty();
    const std::size_t cut = first_line_start(slot.bytes);
    slot.head = slot.bytes.substr(0, cut);
    scan_rest(slot, slot.bytes.substr(cut), look);
    return true;
  } catch (...) {
    slot.failure = std::current_exception();
    return false;
  }
}

}  // namespace parallel_line_scan_detail

// Scans the reader's text from where it stands to its end or its first byte
// 26 (then ended by end_text_at_ctrl_z), as read_text_block and
// scan_text_block block by block and finish_line_scan would; gives the number
// of lines. A read that fails ends the scan as it would end that loop: what
// the blocks before it held is taken and noted first, then the failure goes
// on. Past the first blocks of a regular file read from the disk, the
// workers read the blocks themselves, at their places, with reads whose
// places among the file operations the caller takes in the file's order
// (with fewer workers the caller reads, and they only scan). `workers`: how
// many worker threads at most (by default as many as the processors make
// worth it; 0: none).
constexpr std::size_t as_the_machine_allows = static_cast<std::size_t>(-1);
template <typename tally, typename looker, typename taker, typename noter>
std::uint64_t scan_text_file(text_reader& reader, line_scan& scan, looker&& look, taker&& take, noter&& note,
                             std::size_t workers_wanted = as_the_machine_allows) {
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
  off_t offset = 0;  // of the next block in the file
  for (std::size_t b = 0;; ++b) {
    if (b == alone_blocks && !scan.ended) {
      std::size_t count = workers_wanted;
      if (count == as_the_machine_allows) {
        count = block_worker_count();
        // A thread costs more than it saves on a short rest of a file.
        const auto at = static_cast<std::uint64_t>(offset);
        if (reader.regular && reader.copy == nullptr) {
          count = std::min<std::uint64_t>(count, reader.size > at ? (reader.size - at) / bytes_per_worker : 0);
        }
        // Fewer workers than read for themselves leave the reads to the
        // caller, who then sets the pace: no faster than alone.
        if (count < reading_workers) count = 0;
      }
      const auto job = [&](std::size_t g) {
        block_group<tally>& group = ring[g];
        for (std::size_t k = 0; k < group.count; ++k) {
          if (!scan_slot(group.blocks[k], group.room, look)) break;
        }
      };
      if (count != 0 && start_block_workers(workers, std::min(count, groups - 1), groups, job)) break;
    }
    note(lines_given(scan));
    const std::string_view block = read_text_block(reader);
    if (block.empty()) return finish();
    offset += static_cast<off_t>(block.size());
    const bool going = scan_text_block(scan, block, look_own);
    take(own, std::uint64_t{0});
    if (!going) {
      end_text_at_ctrl_z(reader);
      return finish();
    }
  }

  // A file kept for the snapshot, or one that cannot be read at a place,
  // is read by the caller; the snapshot's copy is handed over as it is.
  const bool workers_read = workers.threads.size() >= reading_workers && reader.fd >= 0 && reader.copy == nullptr &&
                            !reader.keeping && reader.regular;
  std::size_t first = 0;  // the oldest group in use
  std::size_t used = 0;
  bool reading = true;
  bool over = false;   // the text has ended: at its end, a byte 26 or a failed read
  int read_error = 0;  // the failed read's error number, when a worker's read failed
  std::exception_ptr read_failure;
  for (;;) {
    if (reading && used < groups) {
      const std::size_t g = (first + used) % groups;
      block_group<tally>& group = ring[g];
      group.count = 0;
      while (reading && group.count < group_blocks) {
        block_slot<tally>& slot = group.blocks[group.count];
        slot.scan = line_scan{};
        slot.scan.mark = scan.mark;
        slot.scan.max_line = scan.max_line;
        slot.failure = nullptr;
        slot.read_error = 0;
        slot.read = false;
        slot.whole = false;
        slot.has_rest = false;
        slot.bytes = {};
        slot.to_read = workers_read;
        if (workers_read) {
          slot.plan = fs_plan_pread(reader.fd);
          slot.offset = offset;
          offset += static_cast<off_t>(text_block);
        } else {
          try {
            slot.bytes = read_text_block_into(reader, slot.room);
          } catch (const program_end&) {
            read_failure = std::current_exception();
          }
          if (slot.bytes.empty()) {
            reading = false;
            break;
          }
        }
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
    // on from what came before, and then its rest, scanned apart. The
    // blocks past the text's end were never to be read: they are dropped,
    // and so is a failure to read them.
    block_group<tally>& group = ring[first];
    wait_for_slot(workers, first);
    for (std::size_t k = 0; k < group.count && !over; ++k) {
      block_slot<tally>& slot = group.blocks[k];
      if (slot.failure) std::rethrow_exception(slot.failure);
      if (slot.read_error != 0) {
        read_error = slot.read_error;
        over = true;
        break;
      }
      if (!slot.read) {
        over = true;
        break;
      }
      const bool going = scan_text_block(scan, slot.head, look_own);
      take(own, std::uint64_t{0});
      if (going && slot.has_rest) {
        take(slot.found, lines_given(scan));
        append_line_scan(scan, slot.scan);
      }
      if (scan.ended) {
        end_text_at_ctrl_z(reader);
        read_failure = nullptr;
        over = true;
      } else {
        note(lines_given(scan));
        over = workers_read && !slot.whole;
      }
    }
    if (over) reading = false;
    first = (first + 1) % groups;
    --used;
  }
  stop_block_workers(workers);
  if (read_failure) std::rethrow_exception(read_failure);
  if (read_error != 0) end_with_runtime_error(read_error, "cannot read", reader.path);
  if (workers_read && !scan.ended) end_text_read_apart(reader);
  return finish();
}
