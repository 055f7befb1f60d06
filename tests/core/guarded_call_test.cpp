// The handler guard: what each kind of escaping exception shows, and where an error goes that
// the error box cannot show.

#include "platform/core/guarded_call.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/dialogs.h"

namespace {

// Records the error boxes; throws instead of showing one when told to.
class TRecordingDialogs : public TDialogProvider {
 public:
  void ShowErrorBox(const std::string& text) override {
    if (fail) throw std::runtime_error("the box failed");
    boxes.push_back(text);
  }
  int MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
  bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }

  bool fail = false;
  std::vector<std::string> boxes;
};

std::vector<std::string> gUnshown;
void RecordUnshown(const std::exception& e, const std::exception* failure) noexcept {
  gUnshown.push_back(std::string(e.what()) + " / " + (failure ? failure->what() : "-"));
}

// Installs the provider for one test and removes it at the end.
class ProviderScope {
 public:
  explicit ProviderScope(TDialogProvider* provider) : before_(SetDialogProvider(provider)) {}
  ~ProviderScope() { SetDialogProvider(before_); }

 private:
  TDialogProvider* before_;
};

}  // namespace

TEST(GuardedCall, ShowsWhatLeavesTheHandlerAndNothingEscapes) {
  struct Case {
    const char* name;
    void (*handler)();
    const char* action;  // what the guard names, or nullptr
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"no exception", [] {}, nullptr, {}},
      {"EAbort shows nothing", [] { throw EAbort(); }, "search", {}},
      {"a std::exception shows its message", [] { throw std::runtime_error("Disk full"); }, "search", {"Disk full."}},
      {"any other exception shows Unknown error", [] { throw 42; }, nullptr, {"Unknown error."}},
      // Memory that runs out says so in words, with the action when the guard names one.
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, nullptr, {"Out of memory."}},
      {"std::bad_alloc in a named action", [] { throw std::bad_alloc(); }, "search", {"Not enough memory to search."}},
      {"an array too long to allocate", [] { throw std::bad_array_new_length(); }, "sort", {"Not enough memory to sort."}},
      {"a container asked to grow past its limit",
       [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }, "export", {"Not enough memory to export."}},
      {"the memory stream's own error keeps its words", [] { throw EMemoryStreamError(); }, "copy",
       {"Out of memory while expanding memory stream."}},
  };
  for (const Case& c : cases) {
    TRecordingDialogs dialogs;
    ProviderScope scope(&dialogs);
    gUnshown.clear();
    GuardedCall(c.handler, c.action);
    GuardedCall<RecordUnshown>(c.handler, c.action);
    std::vector<std::string> twice = c.boxes;
    twice.insert(twice.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_EQ(dialogs.boxes, twice) << c.name;
    EXPECT_TRUE(gUnshown.empty()) << c.name;
  }
}

TEST(GuardedCall, AnErrorTheBoxCannotShowGoesToTheFallbackOrIsDropped) {
  {
    ProviderScope none(nullptr);
    gUnshown.clear();
    GuardedCall<RecordUnshown>([] { throw std::runtime_error("Disk full"); });
    GuardedCall<RecordUnshown>([] { throw 42; });
    GuardedCall<RecordUnshown>([] { throw EAbort(); });  // shows nothing: nothing is lost
    GuardedCall([] { throw std::runtime_error("dropped"); });
    EXPECT_EQ(gUnshown, (std::vector<std::string>{"Disk full / no dialog provider is installed",
                                                  "Unknown error / no dialog provider is installed"}));
  }
  TRecordingDialogs failing;
  failing.fail = true;
  ProviderScope scope(&failing);
  gUnshown.clear();
  GuardedCall<RecordUnshown>([] { throw std::runtime_error("Disk full"); });
  EXPECT_EQ(gUnshown, std::vector<std::string>{"Disk full / the box failed"});
}
