#pragma once
// Memory that runs out at a chosen allocation, for the tests of what a memory failure midway
// leaves behind: while a TAllocationFailure lives, the `first`-th request to operator new of at
// least `atLeast` bytes, and every request after it, of any size, raise std::bad_alloc. The
// program's operator new and delete (malloc and free) are replaced for the whole test program
// that links this; they act as the library's do while nothing is armed. Arm it only in a
// child process (child_process.h) and on one thread.

#include <cstddef>

class TAllocationFailure {
 public:
  TAllocationFailure(std::size_t first, std::size_t atLeast);
  ~TAllocationFailure();
  TAllocationFailure(const TAllocationFailure&) = delete;
  TAllocationFailure& operator=(const TAllocationFailure&) = delete;

  // Whether an allocation has failed since it was armed.
  bool Failed() const;
};
