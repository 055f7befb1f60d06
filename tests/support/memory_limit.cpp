/*
 * Backs the memory-failure tests with two readings and one setting: the process's virtual size
 * comes from /proc/self/statm, and the limit object trims the heap before reading it, so freed
 * pages do not eat into the margin. The destructor puts back only the soft limit it saved and
 * leaves the hard limit as getrlimit returns it.
 */
#include "tests/support/memory_limit.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

void MapBigAllocationsApart() {
  // Setting the thresholds fixes them (no more raising).
  if (::mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 1 || ::mallopt(M_TRIM_THRESHOLD, 128 * 1024) != 1) {
    throw std::runtime_error("mallopt refused the thresholds");
  }
}

std::size_t AddressSpaceInUse() {
  // The first field of /proc/self/statm: the whole virtual size, in pages.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  if (!(statm >> pages)) throw std::runtime_error("cannot read /proc/self/statm");
  // statm counts pages, so 25000 pages of 4096 bytes give 102400000 bytes.
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TAddressSpaceLimit::TAddressSpaceLimit(std::size_t margin) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) throw std::runtime_error(std::string("getrlimit: ") + std::strerror(errno));
  before_ = limit.rlim_cur;
  ::malloc_trim(0);
  limit.rlim_cur = AddressSpaceInUse() + margin;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) throw std::runtime_error(std::string("setrlimit: ") + std::strerror(errno));
}

TAddressSpaceLimit::~TAddressSpaceLimit() {
  rlimit limit{};
  // A destructor must not throw, so a failed read leaves the limit as it stands.
  if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
  limit.rlim_cur = static_cast<rlim_t>(before_);
  ::setrlimit(RLIMIT_AS, &limit);
}
