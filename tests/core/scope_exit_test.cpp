#include "platform/core/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Runs body inside a scope guarded by a cleanup that appends to the log (and throws when
// asked); gives the message of the exception that left the scope, "" when none did.
std::string RunGuarded(std::string& log, bool bodyThrows, bool cleanupThrows) {
  try {
    ScopeExit cleanup([&] {
      log += "cleanup;";
      if (cleanupThrows) throw std::runtime_error("cleanup failed");
    });
    log += "body;";
    if (bodyThrows) throw std::runtime_error("body failed");
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ScopeExit, CleanupAlwaysRunsAndTheFirstErrorIsReported) {
  struct Case {
    bool bodyThrows, cleanupThrows;
    const char* error;
  };
  const Case cases[] = {
      {false, false, ""},
      {true, false, "body failed"},
      {false, true, "cleanup failed"},  // the body succeeded: the cleanup's error surfaces
      {true, true, "body failed"},      // the body's error wins; the cleanup's is dropped
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(RunGuarded(log, c.bodyThrows, c.cleanupThrows), c.error) << c.bodyThrows << c.cleanupThrows;
    EXPECT_EQ(log, "body;cleanup;") << c.bodyThrows << c.cleanupThrows;
  }
}

TEST(ScopeExit, GuardsCleanUpInReverseOrderAndKeepTheFirstCleanupError) {
  std::string log;
  try {
    ScopeExit outer([&] {
      log += "outer;";
      throw std::runtime_error("outer failed");
    });
    ScopeExit inner([&] {
      log += "inner;";
      throw std::runtime_error("inner failed");
    });
  } catch (const std::exception& e) {
    log += e.what();
  }
  EXPECT_EQ(log, "inner;outer;inner failed");
}

TEST(ScopeExit, GuardMadeWhileAnotherErrorIsUnwindingStillReportsItsOwn) {
  // A scope that runs inside a destructor during unwinding, and fails in its cleanup after
  // its own body succeeded: that failure is reported to the code around it.
  struct Unwinder {
    std::string* seen;
    ~Unwinder() {
      try {
        ScopeExit cleanup([] { throw std::runtime_error("inner cleanup failed"); });
      } catch (const std::exception& e) {
        *seen = e.what();
      }
    }
  };
  std::string seen;
  try {
    Unwinder u{&seen};
    throw std::runtime_error("outer");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(seen, "inner cleanup failed");
}
