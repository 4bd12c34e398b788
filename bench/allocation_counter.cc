// operator new and delete on malloc and free, with a count of the
// allocations; the console to /dev/null.
#include "bench/allocation_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "console/terminal.h"

namespace {

std::uint64_t count = 0;

}  // namespace

std::uint64_t allocations_so_far() { return count; }

void console_to_null() {
  console_record("", false);
  console_io& c = console();
  c.out_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  c.utf8 = true;
  c.colour = true;
  c.screen_control = true;
}

void console_done() {
  console_flush();
  close(console().out_fd);
  console_record();
}

std::uint64_t allocations_of(const std::function<void()>& work) {
  console_to_null();
  const std::uint64_t before = count;
  work();
  console_flush();
  const std::uint64_t made = count - before;
  console_done();
  return made;
}

// GCC takes the free() of a pointer from a replaced operator new for a
// mismatch; here both sides are malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++count;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
