#pragma once
// DisabledControlsScope: a data set's controls stay disabled for the life of the guard.
//
//   DisabledControlsScope quiet(ds);  // ds.DisableControls()
//   ... move through the records, change them ...
//   // scope ends: ds.EnableControls(), however it ends
//
// EnableControls tells the observers (grids) what changed while they were quiet; an exception
// an observer raises there follows ScopeExit's rule: it leaves the scope when the work
// succeeded and gives way to the work's own exception otherwise. The data set must outlive
// the guard.

#include "platform/core/scope_exit.h"
#include "platform/data/data_set.h"

class [[nodiscard]] DisabledControlsScope {
 public:
  explicit DisabledControlsScope(TDataSet& ds) : enable_(Disable(ds)) {}
  DisabledControlsScope(const DisabledControlsScope&) = delete;
  DisabledControlsScope& operator=(const DisabledControlsScope&) = delete;

 private:
  struct EnableControls {
    TDataSet* ds;
    void operator()() const { ds->EnableControls(); }
  };
  static EnableControls Disable(TDataSet& ds) {
    ds.DisableControls();
    return {&ds};
  }

  ScopeExit<EnableControls> enable_;
};
