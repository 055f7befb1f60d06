#pragma once
// Memory that runs out, for the tests of what a memory failure leaves behind: the process's
// address-space limit (RLIMIT_AS) lowered to what it holds now plus a margin, so that any
// request for more than the margin fails (std::bad_alloc, a null from malloc, a null QImage).
// Lower it only in a child process (child_process.h): the limit covers every thread and every
// library of the process.
//
// AddressSanitizer reserves terabytes of address space for its shadow memory, so a process
// under it cannot run under such a limit at all: tests skip themselves there
// (kUnderAddressSanitizer).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Makes every allocation of 128 KB or more a mapping of its own, unmapped again when freed.
// glibc otherwise raises that threshold as big blocks are freed and serves later big blocks
// from free room in its heap, which takes no new address space: whether a command then finds
// room under the limit would depend on what ran before it. Call it first thing in the child.
void MapBigAllocationsApart();

// The address space the process holds now (VmSize), in bytes.
std::size_t AddressSpaceInUse();

// Lowers the soft address-space limit to what the process holds plus `margin` bytes for its
// life, after handing the heap's free pages back (malloc_trim), and puts the limit before
// back when it goes. Raises std::runtime_error when the limit cannot be set.
class TAddressSpaceLimit {
 public:
  explicit TAddressSpaceLimit(std::size_t margin);
  ~TAddressSpaceLimit();
  TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
  TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

 private:
  unsigned long long before_;  // the soft limit before (rlim_t)
};
