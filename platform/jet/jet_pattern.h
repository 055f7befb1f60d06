#pragma once
// The comparison of the search statements, on ANSI (CP1251) text:
// - letter case is ignored for Latin and Cyrillic letters, Ё/ё included (AnsiLowerChar folds);
// - `like`: "%" matches any run of characters, also an empty one; "_" exactly one character;
//   every other character stands for itself (there is no escape and no "[...]" class);
// - `=`: the whole text equals the value, letter case ignored; every character of the value
//   stands for itself ("%" and "_" too), and blanks count everywhere: "3125 " does not equal
//   "3125", so a telephone number typed in full finds only that number.
// A pattern is compiled once per search; matching allocates nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/jet/jet_offsets.h"

class JetPattern {
 public:
  static JetPattern Like(std::string_view pattern);
  static JetPattern Equal(std::string_view value);

  bool Matches(std::string_view text) const;

  // Appends to `out`, in row order, the rows of a text column that match: cell r is
  // [offsets[r], offsets[r + 1]) of `data`; bit r of `nulls` marks NULL, which never matches.
  void ScanColumn(const char* data, const JetOffsets& offsets, const std::uint64_t* nulls, int rows,
                  std::vector<std::int32_t>& out) const;

  // True when scanning the whole column of `rows` cells (ScanColumn) is likely faster than
  // testing `candidates` of its cells one by one: the whole-column paths of equality, "run%"
  // and "%run%" take a fraction of the time per cell that a lone test takes.
  bool ScanBeats(std::size_t candidates, std::size_t rows) const;

  // The order in which a search applies its conditions, first the lowest: equality, then
  // patterns with more fixed (non-wildcard) characters, which find fewer rows, then the cheaper
  // kind (a prefix before a suffix before a run anywhere); "%" alone last.
  std::tuple<int, int, int> Rank() const;

 private:
  struct Segment {
    std::string folded;       // the characters, letter case folded
    std::string wild;         // 1 where the pattern has "_" (any character)
    bool hasWild = false;
    int anchorFirst = -1;     // first and last position that is not "_" (-1: none)
    int anchorLast = -1;
    std::size_t size() const { return folded.size(); }
  };
  enum class Kind { Exact, Prefix, Suffix, Contains, Anything, General };

  static Segment MakeSegment(std::string_view text, bool wildcards);
  static inline bool SegmentAt(const Segment& s, const unsigned char* t);
  static const unsigned char* Find(const Segment& s, const unsigned char* t, std::size_t n);
  void ScanContains(const char* data, const JetOffsets& offsets, int rows, std::vector<std::int32_t>& out) const;

  Kind kind_ = Kind::Exact;
  Segment prefix_;               // anchored at the start (the whole text for Exact)
  Segment suffix_;               // anchored at the end
  std::vector<Segment> middle_;  // found left to right between them
};
