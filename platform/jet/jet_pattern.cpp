#include "platform/jet/jet_pattern.h"

#include <algorithm>
#include <array>

#include "platform/core/ansi_string.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// AnsiLowerChar as a table, filled before main (the core's code page tables build on demand).
struct FoldTable {
  alignas(64) unsigned char map[256];
  FoldTable() {
    for (int b = 0; b < 256; ++b) map[b] = AnsiLowerChar(static_cast<unsigned char>(b));
  }
};
const FoldTable kFold;

inline unsigned char Fold(unsigned char c) { return kFold.map[c]; }

bool IsNullRow(const std::uint64_t* nulls, std::int32_t r) { return (nulls[r >> 6] >> (r & 63)) & 1; }

// The bytes whose folded form is `folded` (at most two in CP1251; `b` repeats `a` when one).
struct Variants {
  unsigned char a = 0, b = 0;
  bool ok = false;  // false: more than two bytes fold together (never in CP1251)
};
Variants VariantsOf(unsigned char folded) {
  Variants v;
  int n = 0;
  for (int c = 0; c < 256; ++c) {
    if (Fold(static_cast<unsigned char>(c)) != folded) continue;
    if (n == 0) v.a = v.b = static_cast<unsigned char>(c);
    else if (n == 1) v.b = static_cast<unsigned char>(c);
    ++n;
  }
  v.ok = n >= 1 && n <= 2;
  return v;
}

}  // namespace

JetPattern::Segment JetPattern::MakeSegment(std::string_view text, bool wildcards) {
  Segment s;
  s.folded.resize(text.size());
  s.wild.assign(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (wildcards && c == '_') {
      s.wild[i] = 1;
      s.hasWild = true;
    } else {
      s.folded[i] = static_cast<char>(Fold(c));
      if (s.anchorFirst < 0) s.anchorFirst = static_cast<int>(i);
      s.anchorLast = static_cast<int>(i);
    }
  }
  return s;
}

JetPattern JetPattern::Equal(std::string_view value) {
  JetPattern p;
  p.kind_ = Kind::Exact;
  p.prefix_ = MakeSegment(value, false);
  return p;
}

JetPattern JetPattern::Like(std::string_view pattern) {
  JetPattern p;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    if (i == pattern.size() || pattern[i] == '%') {
      parts.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() == 1) {
    p.kind_ = Kind::Exact;
    p.prefix_ = MakeSegment(parts[0], true);
    return p;
  }
  p.prefix_ = MakeSegment(parts.front(), true);
  p.suffix_ = MakeSegment(parts.back(), true);
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    if (!parts[i].empty()) p.middle_.push_back(MakeSegment(parts[i], true));
  }
  bool hasPrefix = p.prefix_.size() > 0, hasSuffix = p.suffix_.size() > 0;
  if (p.middle_.empty() && !hasPrefix && !hasSuffix) p.kind_ = Kind::Anything;
  else if (p.middle_.empty() && !hasSuffix) p.kind_ = Kind::Prefix;
  else if (p.middle_.empty() && !hasPrefix) p.kind_ = Kind::Suffix;
  else if (p.middle_.size() == 1 && !hasPrefix && !hasSuffix) p.kind_ = Kind::Contains;
  else p.kind_ = Kind::General;
  return p;
}

std::tuple<int, int, int> JetPattern::Rank() const {
  auto fixed = [](const Segment& s) {
    return static_cast<int>(std::count(s.wild.begin(), s.wild.end(), 0));
  };
  int count = fixed(prefix_) + fixed(suffix_);
  for (const Segment& s : middle_) count += fixed(s);
  int group = kind_ == Kind::Exact ? 0 : kind_ == Kind::Anything ? 2 : 1;
  return {group, -count, static_cast<int>(kind_)};
}

bool JetPattern::ScanBeats(std::size_t candidates, std::size_t rows) const {
  switch (kind_) {
    case Kind::Exact:
    case Kind::Prefix: return candidates > rows / 2;
    case Kind::Contains: return middle_[0].anchorFirst >= 0 && candidates > rows / 8;
    default: return false;
  }
}

inline bool JetPattern::SegmentAt(const Segment& s, const unsigned char* t) {
  const std::size_t n = s.size();
  const auto* f = reinterpret_cast<const unsigned char*>(s.folded.data());
  if (!s.hasWild) {
    for (std::size_t i = 0; i < n; ++i) {
      if (Fold(t[i]) != f[i]) return false;
    }
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!s.wild[i] && Fold(t[i]) != f[i]) return false;
  }
  return true;
}

const unsigned char* JetPattern::Find(const Segment& s, const unsigned char* t, std::size_t n) {
  const std::size_t m = s.size();
  if (m > n) return nullptr;
  if (s.anchorFirst < 0) return t;  // only "_": any m characters
  const std::size_t a = static_cast<std::size_t>(s.anchorFirst);
  const unsigned char want = static_cast<unsigned char>(s.folded[a]);
  for (std::size_t i = 0; i + m <= n; ++i) {
    if (Fold(t[i + a]) == want && SegmentAt(s, t + i)) return t + i;
  }
  return nullptr;
}

bool JetPattern::Matches(std::string_view text) const {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  switch (kind_) {
    case Kind::Exact: return n == prefix_.size() && SegmentAt(prefix_, t);
    case Kind::Prefix: return n >= prefix_.size() && SegmentAt(prefix_, t);
    case Kind::Suffix: return n >= suffix_.size() && SegmentAt(suffix_, t + n - suffix_.size());
    case Kind::Anything: return true;
    case Kind::Contains: return Find(middle_[0], t, n) != nullptr;
    case Kind::General: break;
  }
  // The prefix at the start, the suffix at the end, and each middle run at its leftmost place
  // after the one before: taking the leftmost place never loses a match, as "%" between runs
  // takes up any gap.
  if (n < prefix_.size() + suffix_.size()) return false;
  if (!SegmentAt(prefix_, t)) return false;
  if (!SegmentAt(suffix_, t + n - suffix_.size())) return false;
  const unsigned char* pos = t + prefix_.size();
  const unsigned char* end = t + n - suffix_.size();
  for (const Segment& s : middle_) {
    const unsigned char* found = Find(s, pos, static_cast<std::size_t>(end - pos));
    if (!found) return false;
    pos = found + s.size();
  }
  return true;
}

void JetPattern::ScanColumn(const char* data, const JetOffsets& offsets, const std::uint64_t* nulls, int rows,
                            std::vector<std::int32_t>& out) const {
  const auto* base = reinterpret_cast<const unsigned char*>(data);
  const std::size_t cells = static_cast<std::size_t>(rows);
  auto push = [&out](std::size_t r) { out.push_back(static_cast<std::int32_t>(r)); };
  switch (kind_) {
    case Kind::Exact:
    case Kind::Prefix: {
      // Equal length (Exact) or at least the run's length (Prefix), then the first fixed
      // character, then the whole run.
      const Segment& s = prefix_;
      const std::uint32_t m = static_cast<std::uint32_t>(s.size());
      const bool exact = kind_ == Kind::Exact;
      if (m == 0) {  // Exact with "": empty cells that are not NULL
        offsets.ForEachCell(cells, [&](std::size_t r, std::uint32_t b, std::uint32_t e) {
          if (b == e && !IsNullRow(nulls, static_cast<std::int32_t>(r))) push(r);
        });
        return;
      }
      const std::size_t a = s.anchorFirst < 0 ? 0 : static_cast<std::size_t>(s.anchorFirst);
      const bool anchored = s.anchorFirst >= 0;
      const unsigned char fa = anchored ? static_cast<unsigned char>(s.folded[a]) : 0;
      offsets.ForEachCell(cells, [&](std::size_t r, std::uint32_t b, std::uint32_t e) {
        if (exact ? e - b != m : e - b < m) return;
        if (anchored && Fold(base[b + a]) != fa) return;
        if (SegmentAt(s, base + b)) push(r);
      });
      return;
    }
    case Kind::Anything:
      for (std::int32_t r = 0; r < rows; ++r) {
        if (!IsNullRow(nulls, r)) out.push_back(r);
      }
      return;
    case Kind::Contains:
      if (middle_[0].anchorFirst >= 0) {
        ScanContains(data, offsets, rows, out);
        return;
      }
      break;
    default: break;
  }
  // Patterns whose runs all have some length: an empty (or NULL) cell never matches them.
  offsets.ForEachCell(cells, [&](std::size_t r, std::uint32_t b, std::uint32_t e) {
    if (b == e && IsNullRow(nulls, static_cast<std::int32_t>(r))) return;
    if (Matches(std::string_view(data + b, e - b))) push(r);
  });
}

// "%run%": searches the column's whole buffer at once for places where the run's first and
// last fixed characters (in either letter case) stand at the right distance, sixteen places
// per step, then checks each place in full and that it lies within one cell. The rows found
// come in order; after a hit the search goes on at the next row's start.
void JetPattern::ScanContains(const char* data, const JetOffsets& offsets, int rows,
                              std::vector<std::int32_t>& out) const {
  const Segment& s = middle_[0];
  const auto* base = reinterpret_cast<const unsigned char*>(data);
  const std::size_t total = offsets[rows];
  const std::size_t m = s.size();
  if (rows == 0 || total < m) return;
  const std::size_t last = total - m;  // last place where the run can start
  const std::size_t a1 = static_cast<std::size_t>(s.anchorFirst);
  const std::size_t a2 = static_cast<std::size_t>(s.anchorLast);
  const Variants v1 = VariantsOf(static_cast<unsigned char>(s.folded[a1]));
  const Variants v2 = VariantsOf(static_cast<unsigned char>(s.folded[a2]));
  const unsigned char f1 = static_cast<unsigned char>(s.folded[a1]);

  std::int32_t row = 0;
  std::size_t resume = 0;  // places before this belong to a row already found
  // Checks the place p; returns true when its row was found.
  auto check = [&](std::size_t p) {
    if (p < resume || p > last) return false;
    if (offsets[static_cast<std::size_t>(row) + 1] <= p) {
      row = static_cast<std::int32_t>(offsets.LastAtMost(static_cast<std::size_t>(row) + 1,
                                                         static_cast<std::size_t>(rows) + 1,
                                                         static_cast<std::uint32_t>(p)));
    }
    if (p + m > offsets[row + 1]) return false;  // runs into the next cell
    if (!SegmentAt(s, base + p)) return false;
    out.push_back(row);
    resume = offsets[row + 1];
    return true;
  };

  std::size_t p = 0;
#if defined(__SSE2__)
  if (v1.ok && v2.ok) {
    const __m128i c1a = _mm_set1_epi8(static_cast<char>(v1.a)), c1b = _mm_set1_epi8(static_cast<char>(v1.b));
    const __m128i c2a = _mm_set1_epi8(static_cast<char>(v2.a)), c2b = _mm_set1_epi8(static_cast<char>(v2.b));
    // Loads read [p + a2, p + a2 + 16), inside the buffer while p + a2 + 16 <= total.
    while (p <= last && p + a2 + 16 <= total) {
      __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + a1));
      __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + a2));
      __m128i e1 = _mm_or_si128(_mm_cmpeq_epi8(x1, c1a), _mm_cmpeq_epi8(x1, c1b));
      __m128i e2 = _mm_or_si128(_mm_cmpeq_epi8(x2, c2a), _mm_cmpeq_epi8(x2, c2b));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(e1, e2)));
      while (mask) {
        std::size_t q = p + static_cast<std::size_t>(__builtin_ctz(mask));
        mask &= mask - 1;
        check(q);  // places before the end of a row just found are passed over
      }
      p = std::max(p + 16, resume);
    }
  }
#endif
  for (; p <= last; ++p) {
    if (p < resume) p = resume;
    if (p > last) break;
    if (Fold(base[p + a1]) == f1) check(p);
  }
}
