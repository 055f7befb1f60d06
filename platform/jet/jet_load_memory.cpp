#include "platform/jet/jet_load_memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Headroom(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

// The whole of a small file (at most size - 1 bytes), ended with a 0 byte; false when it
// cannot be read. Reads into the caller's buffer: no memory is taken.
bool ReadSmallFile(const char* path, char* buf, std::size_t size) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done + 1 < size) {
    const ssize_t got = read(fd, buf + done, size - 1 - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  buf[done] = '\0';
  return ok;
}

// The decimal number at p (after blanks); false for anything else ("max" among them).
bool ParseNumber(const char*& p, std::uint64_t& value) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  value = 0;
  while (*p >= '0' && *p <= '9') {
    const std::uint64_t digit = static_cast<std::uint64_t>(*p++ - '0');
    value = value > (kUnlimited - digit) / 10 ? kUnlimited : value * 10 + digit;
  }
  return true;
}

bool ReadNumber(const char* path, std::uint64_t& value) {
  char buf[64];
  const char* p = buf;
  return ReadSmallFile(path, buf, sizeof buf) && ParseNumber(p, value);
}

// Fields 1 (the address space) and 6 (data and stack) of /proc/self/statm, in bytes.
bool ProcessSizes(std::uint64_t& addressSpace, std::uint64_t& data) {
  char buf[256];
  if (!ReadSmallFile("/proc/self/statm", buf, sizeof buf)) return false;
  std::uint64_t fields[6];
  const char* p = buf;
  for (std::uint64_t& f : fields) {
    if (!ParseNumber(p, f)) return false;
  }
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  addressSpace = fields[0] * page;
  data = fields[5] * page;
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

// The room under the memory limit of the group at `dir` + `path` and of each group above it.
std::uint64_t GroupsHeadroom(const char* dir, const char* path, const char* maxFile, const char* usedFile) {
  char group[4096];
  std::snprintf(group, sizeof group, "%s", path);
  std::uint64_t room = kUnlimited;
  for (;;) {
    char maxPath[4200], usedPath[4200];
    std::snprintf(maxPath, sizeof maxPath, "%s%s%s", dir, group, maxFile);
    std::snprintf(usedPath, sizeof usedPath, "%s%s%s", dir, group, usedFile);
    std::uint64_t max, used;
    if (ReadNumber(maxPath, max) && ReadNumber(usedPath, used)) room = std::min(room, Headroom(max, used));
    char* slash = std::strrchr(group, '/');
    if (!slash || group[0] == '\0' || std::strcmp(group, "/") == 0) break;
    *slash = '\0';  // "/a/b" -> "/a" -> "" (the root, read last)
  }
  return room;
}

// The room under the memory limits of the process's control group and the groups above it
// (cgroup v2: memory.max and memory.current; v1: memory.limit_in_bytes and usage_in_bytes).
std::uint64_t ControlGroupHeadroom() {
  char buf[8192];
  if (!ReadSmallFile("/proc/self/cgroup", buf, sizeof buf)) return kUnlimited;
  std::uint64_t room = kUnlimited;
  for (char* line = buf; *line;) {
    char* end = std::strchr(line, '\n');
    char* next = end ? end + 1 : line + std::strlen(line);
    if (end) *end = '\0';
    // "<id>:<controllers>:<path>"
    char* a = std::strchr(line, ':');
    char* b = a ? std::strchr(a + 1, ':') : nullptr;
    if (b) {
      *b = '\0';
      const char* controllers = a + 1;
      const char* path = b + 1;
      if (*controllers == '\0') {
        room = std::min(room, GroupsHeadroom("/sys/fs/cgroup", path, "/memory.max", "/memory.current"));
      } else {
        bool memory = false;
        for (const char* c = controllers; c && *c; c = std::strchr(c, ',') ? std::strchr(c, ',') + 1 : nullptr) {
          if (std::strncmp(c, "memory", 6) == 0 && (c[6] == ',' || c[6] == '\0')) memory = true;
        }
        if (memory) {
          room = std::min(
              room, GroupsHeadroom("/sys/fs/cgroup/memory", path, "/memory.limit_in_bytes", "/memory.usage_in_bytes"));
        }
      }
    }
    line = next;
  }
  return room;
}

std::uint64_t MachineAvailable() {
  char buf[8192];
  if (!ReadSmallFile("/proc/meminfo", buf, sizeof buf)) return kUnlimited;
  const char* at = std::strstr(buf, "MemAvailable:");
  std::uint64_t kb;
  if (!at) return kUnlimited;
  at += std::strlen("MemAvailable:");
  return ParseNumber(at, kb) && kb < kUnlimited / 1024 ? kb * 1024 : kUnlimited;
}

}  // namespace

std::uint64_t JetMemoryAvailable() noexcept {
  return std::min({LimitHeadroom(), ControlGroupHeadroom(), MachineAvailable()});
}

std::string JetMemoryText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= 1e9) return Format("%.1f GB", b / 1e9);
  if (b >= 1e6) return Format("%.0f MB", b / 1e6);
  return Format("%.0f KB", b / 1e3);
}

EDatabaseError JetLoadRefusal(const std::string& table, std::uint64_t need, std::uint64_t available) {
  return EDatabaseError(Format("The table '%s' needs about %s of memory to load; %s is available.", table.c_str(),
                               JetMemoryText(need).c_str(), JetMemoryText(available).c_str()));
}
