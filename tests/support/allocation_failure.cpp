/*
 * Replaces the global operator new and delete of the whole test program with malloc and free plus
 * a countdown. While a TAllocationFailure is armed, each request of at least gAtLeast bytes counts
 * gLeft down. The request that finds gLeft at 1 or below turns failing on, and from then on every
 * request of any size throws std::bad_alloc. The nothrow forms return nullptr instead.
 */
#include "tests/support/allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {

bool gArmed = false;
bool gFailing = false;
std::size_t gLeft = 0;  // allocations of at least gAtLeast bytes before the first to fail
std::size_t gAtLeast = 0;

void* Allocate(std::size_t n) {
  if (gArmed) {
    // With first = 3, the third large request fails; first = 0 and first = 1 both fail the first
    // one.
    if (!gFailing && n >= gAtLeast && gLeft-- <= 1) gFailing = true;
    if (gFailing) throw std::bad_alloc();
  }
  // malloc(0) may return null, so a zero-byte request asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

TAllocationFailure::TAllocationFailure(std::size_t first, std::size_t atLeast) {
  gLeft = first;
  gAtLeast = atLeast;
  gFailing = false;
  gArmed = true;
}

TAllocationFailure::~TAllocationFailure() { gArmed = false; }

bool TAllocationFailure::Failed() const { return gFailing; }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
