// The edit keys and their conditions, the grid's own deletion of the current record, the
// incremental search, and exceptions kept away from Qt.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/grid/view/view_errors.h"
#include "tests/grid/view/view_test_support.h"

namespace {

// Installs edit action handlers that log their calls ("copy", "cut", "paste", "delete",
// with "(whole)" when the whole-data-set flag is set); restores the empty set afterwards.
struct TLoggedActions {
  // The calls in order, one entry per handler call.
  std::vector<std::string> log;
  bool canPaste = true;
  // The incremental search test appends this text when Ctrl+V is pressed during a search.
  AnsiString clipboard = "0";
  TLoggedActions() {
    // Builds one handler per action name; the name is captured by value, and "(whole)" is added
    // when the handler's flag is set.
    auto logger = [this](const char* name) {
      return [this, name](TCustomDBGridX&, bool whole) { log.push_back(std::string(name) + (whole ? "(whole)" : "")); };
    };
    TGridEditActionHandlers h;
    h.copy = logger("copy");
    h.cut = logger("cut");
    h.paste = logger("paste");
    h.deleteSelection = logger("delete");
    // These read the members at call time, so a test can change canPaste after construction, as
    // the edit key loop does.
    h.canPaste = [this] { return canPaste; };
    h.clipboardText = [this] { return clipboard; };
    SetGridEditActionHandlers(h);
  }
  // Resets the handlers to an empty set, so no later test calls a closure that captured this
  // destroyed object.
  ~TLoggedActions() { SetGridEditActionHandlers({}); }
};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// One row of the key table: a key press with modifiers, the grid state before it, and the single
// action expected.
struct EditKeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  TDBGridXEditActions actions;
  bool selection;   // one record selected
  bool readOnly;    // the grid's ReadOnly
  bool canPaste;    // the clipboard holds something to paste
  bool noUpdate;    // alopUpdateX taken out of AllowedOperations
  const char* expected;  // the action called, "" for none
};

// Rules the table pins down. Alt is ignored beside Ctrl or Shift. Ctrl+Shift+Delete acts as
// Ctrl+Delete. Shift+Delete cuts even when delete is also allowed. Copy works on a read-only grid,
// but cut, paste and delete do not. Paste needs no selection, but it needs clipboard content and
// alopUpdateX. Bare Insert and Delete call nothing.
const EditKeyCase kEditKeyCases[] = {
    {"Ctrl+C", Qt::Key_C, kCtrl, {geaCopyX}, true, false, true, false, "copy"},
    {"Ctrl+Insert", Qt::Key_Insert, kCtrl, {geaCopyX}, true, false, true, false, "copy"},
    {"Ctrl+Alt+C counts as Ctrl+C", Qt::Key_C, kCtrl | kAlt, {geaCopyX}, true, false, true, false, "copy"},
    {"Ctrl+Shift+Insert counts as Ctrl+Insert", Qt::Key_Insert, kCtrl | kShift, {geaCopyX}, true, false, true, false, "copy"},
    {"Ctrl+C on the Russian layout", 0x0421, kCtrl, {geaCopyX}, true, false, true, false, "copy"},
    {"Ctrl+C without a selection", Qt::Key_C, kCtrl, {geaCopyX}, false, false, true, false, ""},
    {"Ctrl+C without geaCopyX", Qt::Key_C, kCtrl, {geaCutX, geaPasteX, geaDeleteX}, true, false, true, false, ""},
    {"Ctrl+C on a read-only grid", Qt::Key_C, kCtrl, {geaCopyX}, true, true, true, false, "copy"},
    {"Ctrl+X", Qt::Key_X, kCtrl, {geaCutX}, true, false, true, false, "cut"},
    {"Shift+Delete", Qt::Key_Delete, kShift, {geaCutX}, true, false, true, false, "cut"},
    {"Alt+Shift+Delete is Shift+Delete", Qt::Key_Delete, kShift | kAlt, {geaCutX}, true, false, true, false, "cut"},
    {"Ctrl+Shift+Delete is Ctrl+Delete", Qt::Key_Delete, kCtrl | kShift, {geaCutX, geaDeleteX}, true, false, true, false, "delete"},
    {"Shift+Delete with cut and delete allowed", Qt::Key_Delete, kShift, {geaCutX, geaDeleteX}, true, false, true, false, "cut"},
    {"Ctrl+X without a selection", Qt::Key_X, kCtrl, {geaCutX}, false, false, true, false, ""},
    {"Ctrl+X on a read-only grid", Qt::Key_X, kCtrl, {geaCutX}, true, true, true, false, ""},
    {"Ctrl+X without geaCutX", Qt::Key_X, kCtrl, {geaCopyX, geaDeleteX}, true, false, true, false, ""},
    {"Ctrl+V", Qt::Key_V, kCtrl, {geaPasteX}, false, false, true, false, "paste"},
    {"Shift+Insert", Qt::Key_Insert, kShift, {geaPasteX}, false, false, true, false, "paste"},
    {"Ctrl+V with nothing to paste", Qt::Key_V, kCtrl, {geaPasteX}, false, false, false, false, ""},
    {"Ctrl+V on a read-only grid", Qt::Key_V, kCtrl, {geaPasteX}, false, true, true, false, ""},
    {"Ctrl+V without alopUpdateX", Qt::Key_V, kCtrl, {geaPasteX}, false, false, true, true, ""},
    {"Ctrl+V without geaPasteX", Qt::Key_V, kCtrl, {geaCopyX}, false, false, true, false, ""},
    {"Ctrl+Delete", Qt::Key_Delete, kCtrl, {geaDeleteX}, true, false, true, false, "delete"},
    {"Ctrl+Alt+Delete", Qt::Key_Delete, kCtrl | kAlt, {geaDeleteX}, true, false, true, false, "delete"},
    {"Ctrl+Delete on a read-only grid", Qt::Key_Delete, kCtrl, {geaDeleteX}, true, true, true, false, ""},
    {"Insert alone", Qt::Key_Insert, Qt::NoModifier, {geaCopyX, geaPasteX}, true, false, true, false, ""},
    {"Delete alone", Qt::Key_Delete, Qt::NoModifier, {geaCutX, geaDeleteX}, true, false, true, false, ""},
};

}  // namespace

// Each case builds fresh handlers, dialogs and grid, so no state leaks between cases. A record
// count of 10 and no messages show that a refused key never falls back to the grid's own deletion.
TEST(GridViewKeys, EachEditKeyCallsItsActionOnlyUnderItsConditions) {
  for (const EditKeyCase& c : kEditKeyCases) {
    SCOPED_TRACE(c.name);
    TLoggedActions actions;
    actions.canPaste = c.canPaste;
    TScriptedDialogs dialogs;
    TDirectoryGrid g;
    g.grid.EditActions = c.actions;
    g.grid.ReadOnly = c.readOnly;
    if (c.noUpdate) g.grid.AllowedOperations.Exclude(alopUpdateX);
    // A one-record selection on the grid's second row.
    if (c.selection) g.grid.Selection().SelectRecord(g.At(1));
    Key(*g.view, c.key, c.mods);
    // An empty expected name means the log must stay empty.
    EXPECT_EQ(actions.log, c.expected[0] ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    EXPECT_EQ(g.ds.RecordCount(), 10);  // the grid's own deletion never ran
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

// Ctrl+Delete falls back to deleting the current record when geaDeleteX is absent or nothing is
// selected. With dgConfirmDelete it asks "Delete record?", and Cancel keeps the record. A
// read-only grid or a missing alopDeleteX neither asks nor deletes.
TEST(GridViewKeys, CtrlDeleteWithoutTheActionOrASelectionDeletesTheCurrentRecordAfterTheQuestion) {
  struct Case {
    const char* name;
    TDBGridXEditActions actions;
    bool selection, confirm, readOnly, allowDelete;
    int answer;
    bool asked, deleted;
  };
  const Case cases[] = {
      {"no geaDeleteX, OK", {}, true, true, false, true, mrOk, true, true},
      {"no geaDeleteX, Cancel", {}, false, true, false, true, mrCancel, true, false},
      {"geaDeleteX without a selection", {geaDeleteX}, false, true, false, true, mrOk, true, true},
      {"without dgConfirmDelete", {}, false, false, false, true, mrOk, false, true},
      {"read-only grid", {}, false, true, true, true, mrOk, false, false},
      {"without alopDeleteX", {}, false, true, false, false, mrOk, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoggedActions actions;
    TScriptedDialogs dialogs;
    dialogs.answer = c.answer;
    TDirectoryGrid g;
    g.grid.EditActions = c.actions;
    g.grid.ReadOnly = c.readOnly;
    if (!c.confirm) g.grid.Options.Exclude(dgConfirmDelete);
    if (!c.allowDelete) g.grid.AllowedOperations.Exclude(alopDeleteX);
    if (c.selection) g.grid.Selection().SelectRecord(g.At(5));
    // Record 3 holds "n3"; after deleting it, the data set lands on the next record, "n4".
    g.ds.SetRecNo(3);
    Key(*g.view, Qt::Key_Delete, kCtrl);
    EXPECT_TRUE(actions.log.empty());
    EXPECT_EQ(dialogs.messages, c.asked ? std::vector<std::string>{"Delete record?"} : std::vector<std::string>{});
    EXPECT_EQ(g.ds.RecordCount(), c.deleted ? 9 : 10);
    if (c.deleted) {
      EXPECT_EQ(g.ds.FieldByName("numer").AsString(), "n4");
    }
  }
}

// The first handler's EDatabaseError is shown once, with a period added; the EAbort from the
// second is silent. Both Key calls return normally, so neither exception reaches Qt's event loop.
TEST(GridViewKeys, ExceptionsFromAnActionReachTheErrorBoxNotQt) {
  TScriptedDialogs dialogs;
  TDirectoryGrid g;
  g.grid.EditActions = {geaCopyX};
  g.grid.Selection().SelectAll();
  TGridEditActionHandlers h;
  h.copy = [](TCustomDBGridX&, bool) { throw EDatabaseError("Cannot open clipboard"); };
  SetGridEditActionHandlers(h);
  Key(*g.view, Qt::Key_C, kCtrl);
  h.copy = [](TCustomDBGridX&, bool) { throw EAbort(); };
  SetGridEditActionHandlers(h);
  Key(*g.view, Qt::Key_C, kCtrl);
  SetGridEditActionHandlers({});
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open clipboard."});
}

// Record 5 is renamed "Ёлкин" to give the Cyrillic keystroke a target on row 4; it sits between
// "owner" rows and is skipped by the Latin search.
TEST(GridViewKeys, TypingSearchesTheCurrentColumnAndPasteFeedsTheSearch) {
  TLoggedActions actions;
  TScriptedDialogs dialogs;
  TDirectoryGrid g(12);
  g.grid.OptionsX.Include(dgxIncSearch);
  g.grid.EditActions = {geaPasteX};
  g.ds.SetRecNo(5);
  g.ds.Edit();
  g.ds.FieldByName("vlad").SetAsString(Utf8ToAnsi("Ёлкин"));
  g.ds.Post();
  g.ds.First();
  g.grid.SetSelectedIndex(1);

  // The typed text builds "OWNER 1", which matches "owner 1" on row 0 with letter case ignored.
  for (QChar ch : QStringLiteral("OWNER 1")) Key(*g.view, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  EXPECT_TRUE(g.view->IncSearchActive());
  EXPECT_EQ(g.view->IncSearchText(), "OWNER 1");
  EXPECT_EQ(g.Row(), 0);
  // During a search, Ctrl+V appends the clipboard text instead of calling the paste action.
  Key(*g.view, Qt::Key_V, kCtrl);  // "0" from the clipboard: "owner 10"
  EXPECT_EQ(g.Row(), 9);
  EXPECT_TRUE(actions.log.empty());
  // A character that would leave no match is dropped, so both the text and the row stay.
  Key(*g.view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));  // no match: stays
  EXPECT_EQ(g.view->IncSearchText(), "OWNER 10");
  EXPECT_EQ(g.Row(), 9);
  Key(*g.view, Qt::Key_Backspace);
  EXPECT_EQ(g.view->IncSearchText(), "OWNER 1");

  // Once Escape ends the search, the same Ctrl+V reaches the paste handler.
  Key(*g.view, Qt::Key_Escape);
  EXPECT_FALSE(g.view->IncSearchActive());
  Key(*g.view, Qt::Key_V, kCtrl);  // no search running: the paste
  EXPECT_EQ(actions.log, std::vector<std::string>{"paste"});

  g.ds.First();
  Key(*g.view, 0x0401, Qt::NoModifier, QStringLiteral("ё"));  // Cyrillic, letter case ignored
  EXPECT_EQ(g.Row(), 4);
  Key(*g.view, Qt::Key_Down);  // a move ends the search
  EXPECT_FALSE(g.view->IncSearchActive());

  // Without dgxIncSearch typing does nothing.
  g.grid.OptionsX.Exclude(dgxIncSearch);
  g.ds.First();
  Key(*g.view, Qt::Key_O, Qt::NoModifier, QStringLiteral("o"));
  EXPECT_FALSE(g.view->IncSearchActive());
}

// The cell parameter handler throws on every paint. No error is shown inside either paint; after
// the event loop runs, exactly one error is shown for the two failed paints, and neither counts as
// a rendered frame. Removing the handler lets the next repaint count.
TEST(GridViewKeys, AnErrorWhileDrawingIsReportedOnceAfterThePaint) {
  TScriptedDialogs dialogs;
  TDirectoryGrid g;
  g.view->viewport()->repaint();
  const int frames = g.view->FramesRendered();
  g.grid.Columns()[2].OnGetCellParams = [](TColumnX&, bool, TColCellParamsX&) { throw EConvertError("bad value"); };
  g.view->viewport()->repaint();
  g.view->viewport()->repaint();
  EXPECT_TRUE(dialogs.errors.empty());  // not inside the paint
  QApplication::processEvents();
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"bad value."});
  EXPECT_EQ(g.view->FramesRendered(), frames);
  g.grid.Columns()[2].OnGetCellParams = nullptr;
  g.view->viewport()->repaint();
  EXPECT_EQ(g.view->FramesRendered(), frames + 1);
}

// With no dialog provider, a guarded error goes to Qt's message log with a note added. When the
// log handler throws bad_alloc, the message is lost and GuardedCall still returns.
TEST(GridViewKeys, AnErrorNoBoxCanShowGoesToTheWarningLogAndALogWithoutMemoryLosesIt) {
  TestApp();
  // These are static because a capture-free lambda is needed to convert to the QtMessageHandler
  // function pointer.
  static std::vector<std::string> logged;
  static bool logHasMemory = true;
  logged.clear();
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
    if (!logHasMemory) throw std::bad_alloc();
    logged.push_back(line.toStdString());
  });
  // The previous provider is kept here and put back before the checks, as is the previous message
  // handler.
  TDialogProvider* provider = SetDialogProvider(nullptr);
  GuardedCall<WarnUnshownException>([] { throw EConvertError("bad value"); });
  logHasMemory = false;
  GuardedCall<WarnUnshownException>([] { throw EConvertError("lost"); });  // returns: nothing escapes
  logHasMemory = true;
  SetDialogProvider(provider);
  qInstallMessageHandler(before);
  EXPECT_EQ(logged, std::vector<std::string>{"bad value (no dialog provider is installed)"});
}
