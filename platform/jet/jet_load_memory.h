#pragma once
// The memory a table load takes, known before it is taken, and the memory the process can
// have; a load that needs more is refused in words instead of running out midway.
//
// What a load takes follows from the rows the table's pages hold and its columns (never from
// the definition's row count, which is only a hint): per row, each column's cell (a number, a
// date, a Yes/No bit, a cell offset of a text or binary column, a GUID's or wide NUMERIC's
// text) and its null flag; and the bytes of text and binary values, which are never more than
// the bytes of the rows (and of the long values) that hold them.
//
// What the process can have is the least of: the room under its address-space limit
// (RLIMIT_AS) and its data limit (RLIMIT_DATA), the room under the memory limit of its control
// group and of each group above it, and the memory the machine has available (MemAvailable).

#include <cstdint>
#include <string>

// The bytes a load takes: `bitsPerRow` for each row (cells and null flags), and the bytes of
// the rows' values that are kept as bytes.
struct JetLoadNeed {
  std::uint64_t bitsPerRow = 0;
  bool keepsValueBytes = false;  // a text, memo, binary or OLE column: the rows' bytes count
  std::uint64_t fixedBytes = 0;  // whatever the rows: the columns' first buffers

  std::uint64_t Bytes(std::uint64_t rows, std::uint64_t rowBytes) const;
};

// The bytes this process can still take (the least of the limits above); UINT64_MAX when
// nothing limits it that can be read.
std::uint64_t JetMemoryAvailable();

// "4.2 GB", "310 MB", "12 KB": bytes as a message gives them (1 GB = 10^9 bytes).
std::string JetMemoryText(std::uint64_t bytes);

// Raises EDatabaseError "The table '<name>' needs about 4.2 GB of memory to load; 1.9 GB is
// available." `table` is UTF-8.
[[noreturn]] void JetRefuseLoad(const std::string& table, std::uint64_t need, std::uint64_t available);
// Raises EDatabaseError for a load that ran out of memory midway although the estimate fit:
// "The table '<name>' needs more memory to load than the 1.9 GB that is available."
[[noreturn]] void JetLoadRanOutOfMemory(const std::string& table, std::uint64_t available);
