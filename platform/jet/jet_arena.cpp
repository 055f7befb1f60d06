/*
 * Implements the page-mapped column buffer. Sizes are rounded up to whole pages, and growth
 * doubles from the first mapping, remapping the pages in place or to a new address. Moves hand the
 * mapping over and empty the source, so only one object unmaps it.
 */
#include "platform/jet/jet_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace {

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t RoundUpToPages(std::size_t n) {
  std::size_t page = PageSize();
  // With 4096-byte pages, 5000 rounds up to 8192. A size within a page of the maximum wraps round
  // to a smaller value, which MapExactly catches.
  return (n + page - 1) / page * page;
}

}  // namespace

JetArena::JetArena(JetArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

JetArena& JetArena::operator=(JetArena&& other) noexcept {
  if (this != &other) {
    if (data_) munmap(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

JetArena::~JetArena() {
  if (data_) munmap(data_, capacity_);
}

void JetArena::Append(const char* p, std::size_t n) {
  // Without this, Reserve(0) on an empty buffer would hand memcpy a null pointer.
  if (n == 0) return;
  std::memcpy(Reserve(n), p, n);
  Commit(n);
}

void JetArena::Grow(std::size_t extra) {
  std::size_t want = size_ + extra;
  if (want < size_) throw std::bad_alloc();
  std::size_t next = capacity_ ? capacity_ : kFirstMapping;
  // Example: with a capacity of 64 KiB holding 60 KiB, 10 KiB more needs 70 KiB, so 128 KiB is
  // mapped. The check stops the doubling before it could overflow.
  while (next < want) {
    if (next > (static_cast<std::size_t>(-1) >> 1)) throw std::bad_alloc();
    next *= 2;
  }
  MapExactly(next);
}

void JetArena::ReserveTotal(std::size_t bytes) {
  if (bytes > capacity_) MapExactly(bytes);
}

void JetArena::MapExactly(std::size_t bytes) {
  const std::size_t next = RoundUpToPages(bytes);
  if (next < bytes) throw std::bad_alloc();
  void* p;
  if (data_) {
    // The pages may move, so no pointer taken earlier from Data() or Reserve() may be used after a
    // grow.
    p = mremap(data_, capacity_, next, MREMAP_MAYMOVE);
  } else {
    p = mmap(nullptr, next, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  capacity_ = next;
}

void JetArena::ShrinkToFit() {
  if (!data_) return;
  // At least one page is kept, even for an empty buffer; mremap without MREMAP_MAYMOVE shrinks the
  // mapping in place.
  std::size_t keep = RoundUpToPages(size_ ? size_ : 1);
  if (keep >= capacity_) return;
  void* p = mremap(data_, capacity_, keep, 0);
  if (p == MAP_FAILED) return;  // keeping the larger mapping is harmless
  capacity_ = keep;
}
