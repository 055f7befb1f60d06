// The view and its data set: following moves, scrolling without moving, the quiet of
// disabled controls, and reading only the rows on screen of a million.

#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "tests/grid/view/generated_rows.h"
#include "tests/grid/view/view_test_support.h"

TEST(GridViewData, DisabledControlsStopRepaintsAndReadsUntilTheyAreEnabled) {
  TDirectoryGrid g(30);
  g.view->viewport()->repaint();
  EXPECT_GT(g.ds.reads, 0);
  const QImage before = g.view->viewport()->grab().toImage();

  g.ds.DisableControls();
  g.ds.Next();
  g.ds.Next();
  g.ds.Edit();
  g.ds.FieldByName("vlad").SetAsString("changed while disabled");
  g.ds.Post();
  g.ds.reads = 0;
  const int frames = g.view->FramesRendered();
  g.view->viewport()->repaint();                          // Qt asks for a paint (an expose)
  const QImage during = g.view->viewport()->grab().toImage();
  g.view->resize(700, 220);                               // and a resize
  QApplication::processEvents();
  g.view->viewport()->repaint();
  EXPECT_EQ(g.ds.reads, 0);
  EXPECT_EQ(g.view->FramesRendered(), frames);
  EXPECT_EQ(during, before);  // the last frame, as it was

  g.ds.EnableControls();  // catches up once
  QApplication::processEvents();
  g.view->viewport()->repaint();
  EXPECT_GT(g.ds.reads, 0);
  EXPECT_GT(g.view->FramesRendered(), frames);
  EXPECT_NE(g.view->viewport()->grab().toImage(), before);
}

TEST(GridViewData, TheViewFollowsTheCurrentRecordScrollingOnlyAsFarAsItMust) {
  TDirectoryGrid g(100);
  const int rows = g.view->VisibleRowCount();
  ASSERT_GT(rows, 3);
  EXPECT_EQ(g.grid.TopRow(), 0);
  EXPECT_EQ(g.view->verticalScrollBar()->maximum(), 100 - rows);

  g.ds.Last();
  EXPECT_EQ(g.grid.TopRow(), 100 - rows);
  EXPECT_EQ(g.view->verticalScrollBar()->value(), 100 - rows);
  g.ds.MoveBy(-2);  // still on screen: no scrolling
  EXPECT_EQ(g.grid.TopRow(), 100 - rows);
  g.ds.SetRecNo(50);
  EXPECT_EQ(g.grid.TopRow(), 49);
  g.ds.SetRecNo(70);
  EXPECT_EQ(g.grid.TopRow(), 70 - rows);
  g.ds.First();
  EXPECT_EQ(g.grid.TopRow(), 0);
  EXPECT_EQ(g.view->verticalScrollBar()->value(), 0);
}

TEST(GridViewData, KeysAndClicksMoveTheDataSetAndTheCurrentColumn) {
  TDirectoryGrid g(100);
  TDBGridXView& v = *g.view;
  const int rows = v.VisibleRowCount();
  Key(v, Qt::Key_Down);
  EXPECT_EQ(g.Row(), 1);
  Key(v, Qt::Key_Up);
  Key(v, Qt::Key_Up);
  EXPECT_EQ(g.Row(), 0);
  Key(v, Qt::Key_PageDown);
  EXPECT_EQ(g.Row(), rows);
  EXPECT_EQ(g.grid.TopRow(), rows);  // the page turned with it
  Key(v, Qt::Key_PageUp);
  EXPECT_EQ(g.Row(), 0);
  Key(v, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g.Row(), 99);
  Key(v, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(g.Row(), 0);

  Key(v, Qt::Key_Right);
  EXPECT_EQ(g.grid.SelectedIndex(), 1);
  Key(v, Qt::Key_End);
  EXPECT_EQ(g.grid.SelectedIndex(), 4);
  Key(v, Qt::Key_Tab);  // past the last column: the next record's first
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.grid.SelectedIndex(), 0);
  Key(v, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.grid.SelectedIndex(), 4);
  Key(v, Qt::Key_Home);
  EXPECT_EQ(g.grid.SelectedIndex(), 0);
  Key(v, Qt::Key_Left);
  EXPECT_EQ(g.grid.SelectedIndex(), 0);

  // A hidden column is passed over.
  g.grid.Columns()[1].SetVisible(false);
  Key(v, Qt::Key_Right);
  EXPECT_EQ(g.grid.SelectedIndex(), 2);
  g.grid.Columns()[1].SetVisible(true);

  Click(v, v.CellRect(3, 2).center());
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.grid.SelectedIndex(), 2);
  Click(v, QPoint(5, v.CellRect(5, 2).center().y()));  // the indicator: the record only
  EXPECT_EQ(g.Row(), 5);
  EXPECT_EQ(g.grid.SelectedIndex(), 2);
}

TEST(GridViewData, TheScrollBarAndTheWheelScrollWithoutMovingTheRecord) {
  TDirectoryGrid g(100);
  TDBGridXView& v = *g.view;
  g.ds.SetRecNo(3);
  v.verticalScrollBar()->setValue(50);
  EXPECT_EQ(g.grid.TopRow(), 50);
  EXPECT_EQ(g.Row(), 2);
  QWheelEvent wheel(QPointF(100, 100), v.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.viewport(), &wheel);
  EXPECT_EQ(g.grid.TopRow(), 50 + QApplication::wheelScrollLines());
  EXPECT_EQ(g.Row(), 2);
  Key(v, Qt::Key_Down);  // a key move brings the record back into view
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.grid.TopRow(), 3);
}

TEST(GridViewData, AMillionRowsArePaintedByReadingOnlyTheRowsOnScreen) {
  TestApp();
  TMemDataSet ds;
  auto rows = AttachGeneratedDirectory(ds, 1'000'000);
  ds.Open();
  TDataSource source(&ds);
  TDBGridX grid;
  ConfigureDirectoryGrid(grid);
  grid.SetDataSource(&source);
  AddDirectoryColumns(grid);
  TDBGridXView view(grid);
  view.resize(673, 400);
  view.show();
  QApplication::processEvents();
  const int visible = view.VisibleRowCount();
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 1'000'000 - visible);

  rows->Forget();
  view.viewport()->repaint();
  EXPECT_EQ(rows->lowestRead, 0);
  EXPECT_LE(rows->highestRead, visible);  // the rows shown, the last one perhaps in part

  ds.Last();
  rows->Forget();
  view.viewport()->repaint();
  EXPECT_GE(rows->lowestRead, 1'000'000 - visible - 1);
  EXPECT_EQ(rows->highestRead, 999'999);

  view.verticalScrollBar()->setValue(500'000);
  rows->Forget();
  view.viewport()->repaint();
  EXPECT_EQ(rows->lowestRead, 500'000);
  EXPECT_LE(rows->highestRead, 500'000 + visible);
  EXPECT_LE(rows->reads, 20LL * (visible + 1));  // a few reads per cell, five cells a row
}
