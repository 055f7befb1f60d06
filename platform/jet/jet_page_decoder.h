#pragma once
// Decodes runs of pages of an encoded (RC4) Jet file on several processors at once, so that an
// encoded file loads in little more than a plain one's time: pages are encoded each with a
// key of its own, so any number can be decoded side by side.
//
// The worker threads start with the first run long enough to share and end with this object.
// One thread at a time may call Decode; the object does not survive a fork.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Whether page `i` of a run (counted from its first) is marked in `skip`: bit i, for i below 64.
inline bool JetPageSkipped(std::uint64_t skip, std::uint32_t i) { return i < 64 && ((skip >> i) & 1); }

class JetPageDecoder {
 public:
  JetPageDecoder(std::uint32_t databaseKey, std::size_t pageSize) : key_(databaseKey), pageSize_(pageSize) {}
  ~JetPageDecoder();
  JetPageDecoder(const JetPageDecoder&) = delete;
  JetPageDecoder& operator=(const JetPageDecoder&) = delete;

  std::uint32_t Key() const { return key_; }
  // The address space the worker threads take when they start (their stacks: each takes the
  // default stack size of a thread, 8 MB on most systems, written or not), if decoding runs of
  // `longestRun` consecutive pages starts them; 0 once they have.
  std::size_t WorkerBytesToCome(std::uint32_t longestRun) const;

  // Decodes in place the `count` consecutive pages from `first` at dst, but for those whose bit
  // (page - first, below 64) is set in `skip`. Returns when every page is decoded.
  void Decode(std::uint32_t first, std::uint32_t count, std::uint8_t* dst, std::uint64_t skip);

 private:
  void StartWorkers();
  // Decodes pages [from, to) of the run (but the skipped), two at a time.
  void DecodePages(std::uint32_t first, std::uint32_t from, std::uint32_t to, std::uint8_t* dst,
                   std::uint64_t skip) const;
  void Work();
  // Decodes pages of the current run until none is left; true when it decoded the last one.
  bool DecodeShare();

  const std::uint32_t key_;
  const std::size_t pageSize_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stop_ = false;
  std::uint64_t run_ = 0;  // counts the runs handed out, so that a worker takes each once
  // The run being decoded (guarded by mutex_).
  std::uint32_t first_ = 0, count_ = 0, next_ = 0, finished_ = 0;
  std::uint8_t* dst_ = nullptr;
  std::uint64_t skip_ = 0;
};
