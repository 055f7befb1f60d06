#pragma once
// ScopeExit: a cleanup that runs when the scope ends, however it ends ("finally").
//
//   clipboard.Open();
//   ScopeExit closeClipboard([&] { clipboard.Close(); });
//   ... work that may throw ...
//
// The rule for errors: the first one is the one to report.
// - The scope ends normally: the cleanup runs, and an exception it throws leaves the scope.
// - The scope is left by an exception: the cleanup runs, and an exception it throws is
//   swallowed; the one already on its way out goes on.
// Guards in one scope clean up in reverse order of their making; once one cleanup has thrown,
// the later ones see an exception on its way out and keep theirs to themselves.
//
// A ScopeExit lives on the stack of the scope it guards (never in a container or on the heap,
// whose destruction could come at another time); it cannot be copied or moved.

#include <exception>
#include <utility>

template <class Cleanup>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Cleanup cleanup) : cleanup_(std::move(cleanup)), exceptionsOnEntry_(std::uncaught_exceptions()) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  ~ScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() > exceptionsOnEntry_) {
      try {
        cleanup_();
      } catch (...) {
        // The error already leaving the scope is the one to report.
      }
    } else {
      cleanup_();
    }
  }

 private:
  Cleanup cleanup_;
  int exceptionsOnEntry_;
};
