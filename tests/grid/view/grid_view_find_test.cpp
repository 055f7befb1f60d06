// The find dialog (driven directly, never run modally) and the search under it.

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/grid/view/find_dialog.h"
#include "tests/grid/view/view_test_support.h"

// WholeCell needs the entire cell, AnyPart any substring and FromBeginning a prefix; without case
// sensitivity Cyrillic letters fold too, Ё included. An empty text never matches, even an empty
// cell, and a text longer than the cell never matches as a prefix.
TEST(GridFind, CellTextMatchingByKindAndCase) {
  struct Case {
    const char* cell;
    const char* text;
    TGridFindMatch match;
    bool caseSensitive;
    bool expected;
  };
  const Case cases[] = {
      {"Садовая", "садовая", TGridFindMatch::WholeCell, false, true},
      {"Садовая", "садовая", TGridFindMatch::WholeCell, true, false},
      {"Садовая", "Садов", TGridFindMatch::WholeCell, false, false},
      {"Садовая", "ДОВ", TGridFindMatch::AnyPart, false, true},
      {"Садовая", "ДОВ", TGridFindMatch::AnyPart, true, false},
      {"Садовая", "дов", TGridFindMatch::FromBeginning, false, false},
      {"Садовая", "сад", TGridFindMatch::FromBeginning, false, true},
      {"Ёлочная", "ёлоч", TGridFindMatch::FromBeginning, false, true},
      {"", "", TGridFindMatch::AnyPart, false, false},
      {"ab", "abc", TGridFindMatch::FromBeginning, false, false},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share one loop.
    SCOPED_TRACE(std::string(c.cell) + " / " + c.text);
    // Both sides pass through Utf8ToAnsi because the grid compares ANSI text.
    EXPECT_EQ(GridCellTextMatches(Utf8ToAnsi(c.cell), Utf8ToAnsi(c.text), c.match, c.caseSensitive), c.expected);
  }
}

// The observer counts deDataSetScroll events to show that each hit moves the data set exactly
// once. After the last match at row 7, FindNext returns false, stays put and reports "Text not
// found" once. Turning down off then searches backwards from row 7 to row 4.
TEST(GridFind, FindNextWalksTheMatchesAndMovesTheDataSetOnceEach) {
  // Collects the messages the search would show, so the test can read them.
  TScriptedDialogs dialogs;
  TDirectoryGrid g(10);  // streets "street <i % 3>": "street 2" at records 2, 5, 8 (rows 1, 4, 7)
  TEventCounter events;
  g.ds.AddObserver(&events);
  TDBGridXFindDialog& find = g.view->FindDialog();
  TGridFindRequest request;
  request.text = "street 2";
  request.allColumns = true;
  request.match = TGridFindMatch::WholeCell;
  find.SetRequest(request);
  EXPECT_EQ(find.Request().text, "street 2");
  EXPECT_TRUE(find.Request().allColumns);

  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.grid.SelectedIndex(), 2);  // searching all columns moves to the column too
  EXPECT_EQ(events.Count(TDataEvent::deDataSetScroll), 1);
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(g.Row(), 4);
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(g.Row(), 7);
  EXPECT_EQ(events.Count(TDataEvent::deDataSetScroll), 3);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(find.FindNext());
  EXPECT_EQ(g.Row(), 7);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Text not found"});

  // The changed direction takes effect only through another SetRequest.
  request.down = false;
  find.SetRequest(request);
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(g.Row(), 4);
  g.ds.RemoveObserver(&events);
}

// A current-column search includes the current cell: "N1" matches "n1" on row 0 itself, then "n10"
// on row 9. Case-sensitive, nothing matches. Column 1 holds "owner <i>", so it has no match
// either. This gives two not-found messages.
TEST(GridFind, TheCurrentColumnSearchStartsAtTheCurrentCell) {
  TScriptedDialogs dialogs;
  TDirectoryGrid g(12);
  TDBGridXFindDialog& find = g.view->FindDialog();
  TGridFindRequest request;
  request.text = "N1";
  request.match = TGridFindMatch::FromBeginning;
  find.SetRequest(request);
  EXPECT_TRUE(find.FindNext());  // "n1" itself, letter case ignored
  EXPECT_EQ(g.Row(), 0);
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(g.Row(), 9);  // "n10"
  EXPECT_EQ(g.grid.SelectedIndex(), 0);
  request.caseSensitive = true;
  find.SetRequest(request);
  EXPECT_FALSE(find.FindNext());
  g.grid.SetSelectedIndex(1);  // "owner <i>" has no "N1" either
  request.caseSensitive = false;
  find.SetRequest(request);
  EXPECT_FALSE(find.FindNext());
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

// Ctrl+F shows a dialog titled "Find" with exactly two buttons, "Find next" and "Cancel"; reject
// hides it, and without dgxDialogFind the same key leaves it hidden.
TEST(GridFind, CtrlFOpensTheDialogOnlyWithDgxDialogFind) {
  TDirectoryGrid g;
  Key(*g.view, Qt::Key_F, Qt::ControlModifier);
  TDBGridXFindDialog& find = g.view->FindDialog();
  EXPECT_TRUE(find.isVisible());
  EXPECT_EQ(find.windowTitle(), QStringLiteral("Find"));
  QStringList buttons;
  for (QPushButton* b : find.findChildren<QPushButton*>()) buttons << b->text();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("Find next"), QStringLiteral("Cancel")}));
  find.reject();
  EXPECT_FALSE(find.isVisible());

  g.grid.OptionsX.Exclude(dgxDialogFind);
  Key(*g.view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(find.isVisible());
}
