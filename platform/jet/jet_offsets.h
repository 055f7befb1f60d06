#pragma once
// Where each cell of a column starts in the column's buffer: entry i is the start of cell i,
// entry i + 1 its end. Kept compact when it can be: per block of 256 entries one 32-bit base
// and a 16-bit distance from it per entry (2 bytes a cell instead of 4), which holds for every
// column whose 256 cells in a row span less than 64 KB, as TEXT columns always do. The first
// block that spans more turns the whole list into plain 32-bit entries.

#include <cstddef>
#include <cstdint>
#include <vector>

class JetOffsets {
 public:
  void Reserve(std::size_t entries) {
    if (compactFailed_) {
      wide_.reserve(entries);
    } else {
      rel_.reserve(entries);
      base_.reserve(entries / kBlock + 1);
    }
  }

  // Appends the next entry (entries never decrease).
  void Push(std::uint32_t value) {
    if (!compactFailed_) {
      if (count_ % kBlock == 0) {
        base_.push_back(value);
        rel_.push_back(0);
        ++count_;
        return;
      }
      std::uint32_t d = value - base_.back();
      if (d <= 0xFFFF) {
        rel_.push_back(static_cast<std::uint16_t>(d));
        ++count_;
        return;
      }
      Widen();
    }
    wide_.push_back(value);
    ++count_;
  }

  std::uint32_t operator[](std::size_t i) const {
    return compactFailed_ ? wide_[i] : base_[i / kBlock] + rel_[i];
  }
  std::size_t Count() const { return count_; }
  bool Compact() const { return !compactFailed_; }

  // Calls f(i, entry i, entry i + 1) for i in [0, cells), reading each entry once.
  template <class F>
  void ForEachCell(std::size_t cells, F&& f) const {
    if (compactFailed_) {
      for (std::size_t i = 0; i < cells; ++i) f(i, wide_[i], wide_[i + 1]);
      return;
    }
    for (std::size_t block = 0; block * kBlock < cells; ++block) {
      const std::size_t first = block * kBlock;
      const std::size_t n = cells - first < kBlock ? cells - first : kBlock;
      const std::uint32_t base = base_[block];
      const std::uint16_t* rel = rel_.data() + first;
      std::uint32_t b = base;
      for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t e = k + 1 < kBlock ? base + rel[k + 1] : base_[block + 1];
        f(first + k, b, e);
        b = e;
      }
    }
  }

  // The last entry i in [lo, hi) whose value is <= v, for entries [lo, hi) sorted and entry lo
  // <= v. Searches forward from lo in growing steps, so a near answer costs a few reads.
  std::size_t LastAtMost(std::size_t lo, std::size_t hi, std::uint32_t v) const {
    std::size_t step = 1;
    while (lo + step < hi && (*this)[lo + step] <= v) {
      lo += step;
      step *= 2;
    }
    if (lo + step < hi) hi = lo + step;
    while (hi - lo > 1) {
      std::size_t mid = lo + (hi - lo) / 2;
      if ((*this)[mid] <= v) lo = mid;
      else hi = mid;
    }
    return lo;
  }

 private:
  static constexpr std::size_t kBlock = 256;
  void Widen() {
    std::vector<std::uint32_t> wide;
    wide.reserve(rel_.capacity());
    for (std::size_t i = 0; i < count_; ++i) wide.push_back((*this)[i]);
    wide_ = std::move(wide);
    std::vector<std::uint32_t>().swap(base_);
    std::vector<std::uint16_t>().swap(rel_);
    compactFailed_ = true;
  }

  std::vector<std::uint32_t> base_;
  std::vector<std::uint16_t> rel_;
  std::vector<std::uint32_t> wide_;
  std::size_t count_ = 0;
  bool compactFailed_ = false;
};
