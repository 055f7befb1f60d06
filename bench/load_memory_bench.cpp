// load-memory-bench FILE.mdb [TABLE]
//
// Loads one table (default `kray`) through the Jet layer and prints what the load took, or the
// error it ended in (tab-separated):
//   load  <rows>  <ms>  <address space added at its peak>  <resident size added at its peak>
//   error  <ms>  <message>
// The figures are bytes: the process's largest address space (VmPeak) and resident size
// (VmHWM) after the load, less its address space and resident size just before it (the
// database opened, its catalog read). Run it under `prlimit --as=BYTES` to see what a load
// does under an address-space limit; exit status 1 after an error.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"

namespace {

// A figure of /proc/self/status in bytes ("VmPeak:"), 0 when it is not there.
long long Status(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    long long kb = 0;
    if (word == key && status >> kb) return kb * 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: load-memory-bench FILE.mdb [TABLE]\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto ms = [&t0] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
  try {
    JetDatabase db(argv[1]);
    const long long size = Status("VmSize:"), resident = Status("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the resident peak (VmHWM)
    const auto table = db.Table(Utf8ToAnsi(argc > 2 ? argv[2] : "kray"));
    std::printf("load\t%d\t%.1f\t%lld\t%lld\n", table->RowCount(), ms(), Status("VmPeak:") - size,
                Status("VmHWM:") - resident);
  } catch (const std::exception& e) {
    std::printf("error\t%.1f\t%s\n", ms(), ErrorMessage(e).c_str());
    return 1;
  }
  return 0;
}
