#pragma once
// The process's resident memory around one command, read from /proc/self: the resident size
// before it, the peak while it ran (the peak mark is reset at Start) and the resident size
// after it, all in bytes.

#include <cstdint>
#include <fstream>
#include <string>

class TMemoryFigures {
 public:
  void Start() {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak mark (VmHWM)
    before_ = Read("VmRSS:");
  }
  void Stop() {
    peak_ = Read("VmHWM:");
    after_ = Read("VmRSS:");
  }
  std::int64_t Before() const { return before_; }
  // What the command added at its peak, and what it left resident.
  std::int64_t PeakAdded() const { return peak_ - before_; }
  std::int64_t KeptAdded() const { return after_ - before_; }

 private:
  static std::int64_t Read(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
      if (word == key) {
        std::int64_t kb = 0;
        status >> kb;
        return kb * 1024;
      }
    }
    return 0;
  }
  std::int64_t before_ = 0, peak_ = 0, after_ = 0;
};
