// Selecting with the mouse and keys when the options allow it, and the context menu.

#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include "tests/grid/view/view_test_support.h"

namespace {
// Copies the selected bookmarks into a vector so a whole selection can be compared in one
// EXPECT_EQ; the order is the order Rows() keeps, which the test below shows is data-set order,
// not click order.
std::vector<TBookmark> Rows(const TDBGridX& grid) {
  std::vector<TBookmark> rows;
  for (int i = 0; i < grid.Selection().Rows().Count(); ++i) rows.push_back(grid.Selection().Rows()[i]);
  return rows;
}
}  // namespace

// Bookmark selection depends on dgMultiSelect: Ctrl toggles one record, Shift extends from the
// anchor, and an unmodified move drops the whole selection.
TEST(GridViewSelection, RecordsByCtrlAndShiftWithDgMultiSelect) {
  TDirectoryGrid g(20);
  TDBGridXView& v = *g.view;
  // Without dgMultiSelect a Ctrl+click only moves.
  Click(v, v.CellRect(2, 1).center(), Qt::ControlModifier);
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstNon);
  EXPECT_EQ(g.Row(), 2);

  g.grid.Options.Include(dgMultiSelect);
  Click(v, v.CellRect(4, 1).center(), Qt::ControlModifier);
  Click(v, v.CellRect(2, 1).center(), Qt::ControlModifier);
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstRecordBookmarks);
  EXPECT_EQ(Rows(g.grid), (std::vector<TBookmark>{g.At(2), g.At(4)}));  // in data-set order
  Click(v, v.CellRect(4, 1).center(), Qt::ControlModifier);  // toggles off
  EXPECT_EQ(Rows(g.grid), std::vector<TBookmark>{g.At(2)});

  // Afterwards only rows 4 and 5 are selected, so a Shift range replaces the set built by Ctrl
  // (row 2 is gone) instead of adding to it.
  Click(v, v.CellRect(5, 1).center(), Qt::ShiftModifier);  // from the anchor (row 4) to row 5
  EXPECT_EQ(Rows(g.grid), (std::vector<TBookmark>{g.At(4), g.At(5)}));
  EXPECT_EQ(g.Row(), 5);
  // Shift+Down moves to row 6 and stretches the same range from the anchor, giving rows 4 to 6.
  Key(v, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Rows(g.grid), (std::vector<TBookmark>{g.At(4), g.At(5), g.At(6)}));

  // A plain move clears it (dgxClearSelection).
  Key(v, Qt::Key_Down);
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstNon);
}

// The drag runs from row 3, column 3 up to row 1, column 1; the rectangle is stored with its
// smaller ends as LeftCol and TopRow whatever the drag direction.
TEST(GridViewSelection, ARectangleByDraggingWithDgxRectangleSelect) {
  TDirectoryGrid g(20);
  TDBGridXView& v = *g.view;
  QWidget* vp = v.viewport();
  auto drag = [&] {
    SendMouse(vp, QEvent::MouseButtonPress, v.CellRect(3, 3).center(), Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, v.CellRect(2, 2).center(), Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, v.CellRect(1, 1).center(), Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, v.CellRect(1, 1).center(), Qt::LeftButton);
  };
  // The same drag with the option off leaves no selection, so the rectangle depends only on
  // dgxRectangleSelect.
  drag();
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstNon);

  g.grid.OptionsX.Include(dgxRectangleSelect);
  drag();
  const TDBGridXSelection& s = g.grid.Selection();
  ASSERT_EQ(s.SelectionType(), gstRectangle);
  EXPECT_EQ(s.Rect().LeftCol(), 1);
  EXPECT_EQ(s.Rect().RightCol(), 3);
  EXPECT_EQ(s.Rect().TopRow(), g.At(1));
  EXPECT_EQ(s.Rect().BottomRow(), g.At(3));
  EXPECT_EQ(g.Row(), 3);  // the press moved; the drag did not
}

// With dgxColumnSelect, a Ctrl+click on a title selects the column instead of raising
// OnTitleClick, which is why titleClicks stays 0.
TEST(GridViewSelection, ColumnsByCtrlClickOnTitlesAndAllByCtrlA) {
  TDirectoryGrid g;
  TDBGridXView& v = *g.view;
  int titleClicks = 0;
  g.grid.OnTitleClick = [&](TColumnX&) { ++titleClicks; };
  g.grid.OptionsX.Include(dgxColumnSelect);
  Click(v, v.TitleRect(3).center(), Qt::ControlModifier);
  Click(v, v.TitleRect(1).center(), Qt::ControlModifier);
  ASSERT_EQ(g.grid.Selection().SelectionType(), gstColumns);
  EXPECT_EQ(g.grid.Selection().Columns().Count(), 2);
  // The first selected column is column 3, the first one clicked, so column selections keep click
  // order, unlike record bookmarks.
  EXPECT_EQ(&g.grid.Selection().Columns()[0], &g.grid.Columns()[3]);
  EXPECT_EQ(titleClicks, 0);

  Key(v, Qt::Key_A, Qt::ControlModifier);  // without geaSelectAllX: nothing
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstColumns);
  // Ctrl+A works only when EditActions holds geaSelectAllX; it then replaces the column selection
  // with gstAll.
  g.grid.EditActions = {geaSelectAllX};
  Key(v, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(g.grid.Selection().SelectionType(), gstAll);
}

TEST(GridViewSelection, ARightClickOpensThePopupMenuAtTheMouse) {
  TDirectoryGrid g;
  QMenu menu;
  menu.addAction(QStringLiteral("Copy"));
  // Without a popup menu the event is ignored without error; only the second event, sent after
  // SetPopupMenu, can make the menu visible.
  QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(40, 40), g.view->viewport()->mapToGlobal(QPoint(40, 40)));
  QApplication::sendEvent(g.view->viewport(), &none);  // no menu set: nothing
  g.view->SetPopupMenu(&menu);
  const QPoint at = g.view->CellRect(2, 2).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, g.view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(g.view->viewport(), &e);
  EXPECT_TRUE(menu.isVisible());
  // The menu opens at the event's global position, mapped from the viewport point of the click.
  EXPECT_EQ(menu.pos(), g.view->viewport()->mapToGlobal(at));
  menu.hide();
}
