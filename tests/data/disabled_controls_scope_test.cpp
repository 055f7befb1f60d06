/*
 * Tests DisabledControlsScope, which keeps a data set's controls disabled while it lives.
 * Observers hear nothing inside the scope and one event when it ends, whether it ends normally or
 * by an exception. When the body and the re-enabling both throw, the body's exception is the one
 * that escapes.
 */
#include "platform/data/disabled_controls_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/data/mem_data_set.h"

namespace {

// Counts the events observers see; throws from one when asked.
struct Observer : TDataSetObserver {
  int events = 0;
  bool throwOnEvent = false;
  void DataEvent(TDataSet*, TDataEvent) override {
    ++events;
    // Lets a test make the notification sent on re-enabling fail.
    if (throwOnEvent) throw std::runtime_error("observer failed");
  }
};

struct OpenDataSet {
  TMemDataSet ds;
  Observer observer;
  OpenDataSet() {
    ds.AddFieldDef("id", ftInteger);
    ds.Open();
    ds.AddObserver(&observer);
  }
  // The destructor body runs before either member is destroyed, so the observer is removed while
  // both still exist.
  ~OpenDataSet() { ds.RemoveObserver(&observer); }
};

}  // namespace

TEST(DisabledControlsScope, ControlsAreQuietInsideAndBackAfterAnyExit) {
  for (bool bodyThrows : {false, true}) {
    OpenDataSet t;
    try {
      DisabledControlsScope quiet(t.ds);
      EXPECT_TRUE(t.ds.ControlsDisabled());
      t.ds.Append();
      t.ds.FieldByName("id").SetAsInteger(1);
      t.ds.Post();
      EXPECT_EQ(t.observer.events, 0) << "no event while disabled";
      if (bodyThrows) throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(t.ds.ControlsDisabled()) << bodyThrows;
    // Enabling again yields exactly one event, even after an exception in the body.
    EXPECT_EQ(t.observer.events, 1) << "one event when enabled again";
  }
}

TEST(DisabledControlsScope, AnObserversErrorOnEnablingGivesWayToTheBodysError) {
  struct Case {
    bool bodyThrows;
    const char* error;
  };
  for (const Case& c : {Case{false, "observer failed"}, Case{true, "body failed"}}) {
    OpenDataSet t;
    t.observer.throwOnEvent = true;
    std::string error;
    try {
      DisabledControlsScope quiet(t.ds);
      if (c.bodyThrows) throw std::runtime_error("body failed");
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // With a quiet body the observer's error escapes; with a failing body, the body's error does.
    EXPECT_EQ(error, c.error);
    // Controls are re-enabled even when the observer threw during the re-enabling.
    EXPECT_FALSE(t.ds.ControlsDisabled());
  }
}
