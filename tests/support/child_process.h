#pragma once
// Work run in a forked child process, for what a test cannot do in its own process: act as
// another user (the ids change in the child only), or mount a file system in a mount
// namespace of its own (gone with the child, whatever happens).
//
// The child runs the work and ends with _exit, so nothing of the test program's own clean-up
// runs twice. An exception that leaves the work is the child's failure; its message reaches
// the parent. TChildSkip ends the child as skipped (a feature the machine does not allow).

#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Who the child is: real, effective and saved ids, and the supplementary groups.
struct TChildIds {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

class TChildSkip : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TChildOutcome {
  enum TKind { kRanThrough, kFailed, kSkipped } kind;
  std::string message;  // the failure or the reason for the skip
};

// Runs work in a child, as `ids` when given, and waits for it. Where the ids may not be
// changed (that needs root) the child is skipped.
TChildOutcome RunInChild(const std::function<void()>& work, const TChildIds* ids = nullptr);

// In a child: mounts a tmpfs with `options` (such as "size=1m") on `folder`, in a mount
// namespace of the child's own, gone with it; skips the child (TChildSkip) where mounting is
// not allowed.
void MountSmallFileSystem(const std::string& folder, const char* options);

// Throws std::runtime_error with `what` unless `condition` holds: the check of work run in a
// child, where the test framework's checks cannot report.
void Require(bool condition, const std::string& what);
