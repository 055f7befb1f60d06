#pragma once
// The memory a table load takes, counted before it is taken, and the memory the process can
// have; a table that needs more is refused in words before its rows are read.
//
// A load holds everything it takes until its end, so its peak is the sum of what it holds
// then (jet_table_loader.cpp counts each part): each row's cells and null flags; each text
// and binary column's buffer of value bytes; the pages its pointers lead to (relocated rows'
// pages and long-value pages), kept while it loads; the pages it reads at once; the longest
// long value, joined from its chain. The figure is counted in address space (what an
// address-space limit counts: a mapping counts whole, written or not), so it is never below
// the peak of either kind.
//
// What the process can have is the least of: the room under its address-space limit
// (RLIMIT_AS) and its data limit (RLIMIT_DATA), the room under the memory limit of its control
// group and of each group above it, and the memory the machine has available (MemAvailable).
// It is read without taking memory (no allocation, no stream): it can be read anywhere.

#include <cstdint>
#include <string>

#include "platform/core/exceptions.h"

// A sum of bytes that stops at UINT64_MAX instead of wrapping.
class JetLoadNeed {
 public:
  void Add(std::uint64_t bytes) { total_ = bytes > kMost - total_ ? kMost : total_ + bytes; }
  // `count` things of `bits` bits each, rounded up to whole bytes.
  void AddBits(std::uint64_t count, std::uint64_t bits) {
    const unsigned __int128 b = (static_cast<unsigned __int128>(count) * bits + 7) / 8;
    Add(b > kMost ? kMost : static_cast<std::uint64_t>(b));
  }
  // `count` things of `bytes` bytes each.
  void AddEach(std::uint64_t count, std::uint64_t bytes) {
    const unsigned __int128 b = static_cast<unsigned __int128>(count) * bytes;
    Add(b > kMost ? kMost : static_cast<std::uint64_t>(b));
  }
  std::uint64_t Bytes() const { return total_; }

 private:
  static constexpr std::uint64_t kMost = UINT64_MAX;
  std::uint64_t total_ = 0;
};

// The bytes this process can still take (the least of the limits above); UINT64_MAX when
// nothing limits it that can be read.
std::uint64_t JetMemoryAvailable() noexcept;

// "4.2 GB", "310 MB", "12 KB": bytes as a message gives them (1 GB = 10^9 bytes).
std::string JetMemoryText(std::uint64_t bytes);

// The error that refuses a load: EDatabaseError "The table '<name>' needs about 4.2 GB of
// memory to load; 1.9 GB is available." `table` is UTF-8. A load builds it before it starts,
// so that one that runs out of memory midway all the same ends in it without taking memory.
EDatabaseError JetLoadRefusal(const std::string& table, std::uint64_t need, std::uint64_t available);
