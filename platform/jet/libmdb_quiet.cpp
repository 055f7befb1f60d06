#include "platform/jet/libmdb_quiet.h"

#include <cstdio>
#include <mutex>

namespace {

ssize_t DiscardWrite(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

// A stream whose writes go nowhere (made once, never closed).
FILE* NullStream() {
  static FILE* const stream = [] {
    cookie_io_functions_t io{};
    io.write = DiscardWrite;
    FILE* f = fopencookie(nullptr, "w", io);
    if (f) setvbuf(f, nullptr, _IONBF, 0);
    return f;
  }();
  return stream;
}

std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

int depth = 0;  // guarded by Lock()
FILE* savedOut = nullptr;
FILE* savedErr = nullptr;

}  // namespace

LibmdbQuiet::LibmdbQuiet() {
  Lock().lock();
  if (depth++ == 0) {
    FILE* sink = NullStream();
    savedOut = stdout;
    savedErr = stderr;
    if (sink) {
      fflush(stdout);  // what the program wrote before stays the program's
      stdout = sink;
      stderr = sink;
    }
  }
}

LibmdbQuiet::~LibmdbQuiet() {
  if (--depth == 0) {
    stdout = savedOut;
    stderr = savedErr;
  }
  Lock().unlock();
}
