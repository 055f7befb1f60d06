/*
 * Spreads the decoding of a run of pages over worker threads and the calling thread. Decode
 * publishes the run under mutex_ and bumps run_; each woken worker, and the caller too, takes
 * chunks from next_ through DecodeShare, decodes them unlocked and adds them to finished_. The
 * thread whose chunk completes the run signals done_, or returns at once if it is the caller;
 * otherwise the caller waits on done_. Runs shorter than kPagesToShare bypass the threads.
 */
#include "platform/jet/jet_page_decoder.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/jet/jet_rc4.h"

namespace {

constexpr std::uint32_t kPagesToShare = 8;  // a shorter run is decoded by the caller alone
constexpr std::uint32_t kPagesAtATime = 4;  // pages a thread takes at once
constexpr unsigned kMostWorkers = 3;

// The worker threads a decoder starts: one less than the processors, at most kMostWorkers.
unsigned WorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // With 4 cores this gives 3 workers, with 2 cores 1, and with 1 core or an unknown count
  // (reported as 0) none.
  return std::min(kMostWorkers, cores > 1 ? cores - 1 : 0u);
}

}  // namespace

JetPageDecoder::~JetPageDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a worker cannot test its wait condition and then miss the notify.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::size_t JetPageDecoder::WorkerBytesToCome(std::uint32_t longestRun) const {
  // Nothing is to come once workers exist, or when no run is long enough to start them.
  if (!workers_.empty() || longestRun < kPagesToShare) return 0;
  // Fallbacks for when the default thread attributes cannot be read: 8 MB of stack and one memory
  // page of guard.
  std::size_t stack = 8 << 20, guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
  }
  return WorkerCount() * (stack + guard + (64 << 10));  // and what a thread's start maps beside
}

void JetPageDecoder::StartWorkers() {
  const unsigned n = WorkerCount();
  try {
    // A failed thread creation leaves the threads already made in place and working.
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers (or none): the caller decodes what they do not.
  }
}

void JetPageDecoder::Decode(std::uint32_t first, std::uint32_t count, std::uint8_t* dst, std::uint64_t skip) {
  // Short runs are decoded on the calling thread without any locking.
  if (count < kPagesToShare) return DecodePages(first, 0, count, dst, skip);
  // Workers start lazily here; if none can start, DecodeShare below does the whole run on the
  // caller.
  if (workers_.empty()) StartWorkers();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = first;
    count_ = count;
    dst_ = dst;
    skip_ = skip;
    // A changed run_ is what lets a waiting worker take this run.
    next_ = finished_ = 0;
    ++run_;
  }
  wake_.notify_all();
  // False means a worker decoded the last chunk (or is still decoding), so the caller waits until
  // finished_ reaches count_.
  if (!DecodeShare()) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == count_; });
  }
}

void JetPageDecoder::DecodePages(std::uint32_t first, std::uint32_t from, std::uint32_t to, std::uint8_t* dst,
                                 std::uint64_t skip) const {
  std::uint32_t pending = to;  // a page waiting for a second one to be decoded with it
  for (std::uint32_t i = from; i < to; ++i) {
    if (JetPageSkipped(skip, i)) continue;
    // Pages pair up in order of those not skipped: with pages 0 to 4 and page 1 skipped, the pairs
    // are (0, 2) and (3, 4).
    if (pending == to) {
      pending = i;
      continue;
    }
    JetDecodePagePair(key_, first + pending, dst + pending * pageSize_, first + i, dst + i * pageSize_, pageSize_);
    pending = to;
  }
  // An odd page left over is decoded alone.
  if (pending != to) JetDecodePage(key_, first + pending, dst + pending * pageSize_, pageSize_);
}

bool JetPageDecoder::DecodeShare() {
  std::unique_lock<std::mutex> lock(mutex_);
  bool last = false;
  while (next_ < count_) {
    // A run of 10 pages goes out as [0, 4), [4, 8), [8, 10).
    const std::uint32_t from = next_, to = std::min(count_, next_ + kPagesAtATime);
    next_ = to;
    // The run's fields are copied while locked, as the decoding below runs unlocked.
    const std::uint32_t first = first_;
    std::uint8_t* const dst = dst_;
    const std::uint64_t skip = skip_;
    lock.unlock();
    DecodePages(first, from, to, dst, skip);
    lock.lock();
    finished_ += to - from;
    // Only the chunk that brings finished_ to count_ yields true, so one thread alone reports the
    // end of a run.
    last = finished_ == count_;
  }
  return last;
}

void JetPageDecoder::Work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Because seen records the run already taken, a worker woken late for a finished run finds
      // next_ == count_ and decodes nothing.
      wake_.wait(lock, [&] { return stop_ || run_ != seen; });
      if (stop_) return;
      seen = run_;
    }
    // notify_one is enough, as only the caller waits on done_.
    if (DecodeShare()) done_.notify_one();
  }
}
