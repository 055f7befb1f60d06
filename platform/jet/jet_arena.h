#pragma once
// A growable byte buffer for the text of a whole column, backed by anonymous memory pages of
// its own. Growing moves the pages (mremap) instead of copying them, so loading a table never
// holds two copies of a column, and pages that were reserved but never written cost no memory.

#include <cstddef>

class JetArena {
 public:
  // The size of the first mapping a buffer takes; it grows by doubling from there.
  static constexpr std::size_t kFirstMapping = 64 * 1024;

  JetArena() = default;
  JetArena(const JetArena&) = delete;
  JetArena& operator=(const JetArena&) = delete;
  JetArena(JetArena&& other) noexcept;
  JetArena& operator=(JetArena&& other) noexcept;
  ~JetArena();

  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Room for `extra` more bytes after Size(); returns where they go. Raises std::bad_alloc.
  char* Reserve(std::size_t extra) {
    if (capacity_ - size_ < extra) Grow(extra);
    return data_ + size_;
  }
  // Counts `n` bytes written at Reserve()'s pointer as part of the buffer.
  void Commit(std::size_t n) { size_ += n; }
  void Append(const char* p, std::size_t n);
  // Maps room for `bytes` bytes in all at once, when a load knows them before it writes: the
  // buffer then takes that address space and no more (doubling takes up to twice what it
  // holds). Writing past it grows the buffer as usual. Raises std::bad_alloc.
  void ReserveTotal(std::size_t bytes);
  // Gives back the pages beyond Size().
  void ShrinkToFit();

 private:
  void Grow(std::size_t extra);
  void MapExactly(std::size_t bytes);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
