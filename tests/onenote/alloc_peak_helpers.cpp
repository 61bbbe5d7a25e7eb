/*
 * Replaces the global operator new and delete to count the bytes held. The forms defined here go
 * through take and give, which must stay paired because give reads the size that take wrote in
 * front of the block.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/onenote/alloc_peak.h"

namespace {

// Each block carries its size in front, so the delete side can count it.
constexpr std::size_t header = alignof(std::max_align_t);
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peakHeld{0};
std::atomic<std::size_t> base{0};

void* take(std::size_t n) {
  // The extra space is one full alignment unit, so the pointer handed out stays aligned for every
  // standard type.
  void* p = std::malloc(n + header);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  const std::size_t now = held.fetch_add(n) + n;
  std::size_t seen = peakHeld.load();
  // A failed exchange reloads seen, so the loop ends when this peak is stored or another thread
  // has stored one at least as high.
  while (now > seen && !peakHeld.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(p) + header;
}

void give(void* q) noexcept {
  if (!q) return;
  void* p = static_cast<char*>(q) - header;
  held.fetch_sub(*static_cast<std::size_t*>(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
  return take(n);
}
void* operator new[](std::size_t n) {
  return take(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return take(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return take(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  give(p);
}
void operator delete[](void* p) noexcept {
  give(p);
}
void operator delete(void* p, std::size_t) noexcept {
  give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  give(p);
}

namespace plumwick::test {

AllocationPeak::AllocationPeak() {
  // The counters are shared, so a new measurement restarts any other still running.
  base = held.load();
  peakHeld = base.load();
}

AllocationPeak::~AllocationPeak() = default;

std::size_t AllocationPeak::peak() const {
  const std::size_t p = peakHeld.load(), b = base.load();
  return p > b ? p - b : 0;
}

}  // namespace plumwick::test
