#include "platform/jet/jet_load_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/exceptions.h"

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Headroom(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

// Fields 1 (the address space) and 6 (data and stack) of /proc/self/statm, in bytes.
bool ProcessSizes(std::uint64_t& addressSpace, std::uint64_t& data) {
  std::ifstream in("/proc/self/statm");
  std::uint64_t size, resident, shared, text, lib, dataPages;
  if (!(in >> size >> resident >> shared >> text >> lib >> dataPages)) return false;
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  addressSpace = size * page;
  data = dataPages * page;
  return true;
}

std::uint64_t LimitHeadroom() {
  std::uint64_t room = kUnlimited, addressSpace = 0, data = 0;
  const bool sizes = ProcessSizes(addressSpace, data);
  struct rlimit lim {};
  if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && sizes) {
    room = std::min(room, Headroom(lim.rlim_cur, addressSpace));
  }
  if (getrlimit(RLIMIT_DATA, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && sizes) {
    room = std::min(room, Headroom(lim.rlim_cur, data));
  }
  return room;
}

// A number from a control group file; false for "max" or a file that cannot be read.
bool ReadNumber(const std::string& path, std::uint64_t& value) {
  std::ifstream in(path);
  return static_cast<bool>(in >> value);
}

// The room under the memory limits of the process's control group and the groups above it
// (cgroup v2: memory.max and memory.current; v1: memory.limit_in_bytes and usage_in_bytes).
std::uint64_t ControlGroupHeadroom() {
  std::ifstream in("/proc/self/cgroup");
  std::uint64_t room = kUnlimited;
  std::string line;
  while (std::getline(in, line)) {
    // "<id>:<controllers>:<path>"
    const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    std::string root, maxFile, usedFile;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
      maxFile = "/memory.max";
      usedFile = "/memory.current";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      root = "/sys/fs/cgroup/memory";
      maxFile = "/memory.limit_in_bytes";
      usedFile = "/memory.usage_in_bytes";
    } else {
      continue;
    }
    for (;;) {
      std::uint64_t max, used;
      if (ReadNumber(root + path + maxFile, max) && ReadNumber(root + path + usedFile, used)) {
        room = std::min(room, Headroom(max, used));
      }
      if (path.empty() || path == "/") break;
      const std::size_t slash = path.find_last_of('/');
      path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
  }
  return room;
}

std::uint64_t MachineAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kb;
  std::string unit;
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == "MemAvailable:") return kb * 1024;
  }
  return kUnlimited;
}

}  // namespace

std::uint64_t JetLoadNeed::Bytes(std::uint64_t rows, std::uint64_t rowBytes) const {
  const unsigned __int128 bits = static_cast<unsigned __int128>(rows) * bitsPerRow;
  const unsigned __int128 total = (bits + 7) / 8 + (keepsValueBytes ? rowBytes : 0) + fixedBytes;
  return total > kUnlimited ? kUnlimited : static_cast<std::uint64_t>(total);
}

std::uint64_t JetMemoryAvailable() { return std::min({LimitHeadroom(), ControlGroupHeadroom(), MachineAvailable()}); }

std::string JetMemoryText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= 1e9) return Format("%.1f GB", b / 1e9);
  if (b >= 1e6) return Format("%.0f MB", b / 1e6);
  return Format("%.0f KB", b / 1e3);
}

void JetRefuseLoad(const std::string& table, std::uint64_t need, std::uint64_t available) {
  throw EDatabaseError(Format("The table '%s' needs about %s of memory to load; %s is available.", table.c_str(),
                              JetMemoryText(need).c_str(), JetMemoryText(available).c_str()));
}

void JetLoadRanOutOfMemory(const std::string& table, std::uint64_t available) {
  throw EDatabaseError(Format("The table '%s' needs more memory to load than the %s that is available.", table.c_str(),
                              JetMemoryText(available).c_str()));
}
