// The view's layout: fitted column widths, title clicks, column resizing, multi-level
// titles, the fixed area's colours and the pixels per inch it reports.

#include <QFontInfo>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "tests/grid/view/view_test_support.h"

namespace {

std::vector<int> Widths(const TDBGridX& grid) {
  std::vector<int> w;
  for (const auto& c : grid.Columns()) w.push_back(c->Width());
  return w;
}

}  // namespace

TEST(GridViewLayout, FittedWidthsKeepTheColumnsProportionsAndFillTheClientWidth) {
  TDirectoryGrid g;
  const int design[] = {65, 275, 175, 60, 60};
  for (int windowWidth : {673, 1017}) {
    SCOPED_TRACE(windowWidth);
    g.view->resize(windowWidth, 193);
    QApplication::processEvents();
    const int client = g.view->FitClientWidth();
    // The indicator (11 pixels) and its line, and one line after each of the five columns.
    EXPECT_EQ(client, g.view->viewport()->width() - 12 - 5);
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
      const int w = g.grid.Columns()[i].Width();
      EXPECT_NEAR(w, design[i] * client / 635.0, 1.0) << "column " << i;
      EXPECT_EQ(g.grid.Columns()[i].DesignWidth(), design[i]);
      sum += w;
    }
    EXPECT_EQ(sum, client);
    EXPECT_EQ(g.view->horizontalScrollBar()->maximum(), 0);
  }
}

TEST(GridViewLayout, WithoutAutoFitTheWidthsStandAndAScrollBarReachesTheRest) {
  TDirectoryGrid g(10, QSize(300, 193));
  g.grid.AutoFitColWidths = false;
  g.grid.Columns()[0].SetWidth(65);  // a layout change: the view stops fitting
  for (int i = 1; i < 5; ++i) g.grid.Columns()[i].SetWidth(g.grid.Columns()[i].DesignWidth());
  QApplication::processEvents();
  EXPECT_EQ(Widths(g.grid), (std::vector<int>{65, 275, 175, 60, 60}));
  EXPECT_EQ(g.view->horizontalScrollBar()->maximum(), 12 + 635 + 5 - g.view->viewport()->width());
  g.view->horizontalScrollBar()->setValue(100);
  EXPECT_EQ(g.view->TitleRect(0).left(), 12 - 100);
  // Moving to a hidden column scrolls it into view.
  g.grid.SetSelectedIndex(4);
  const QRect last = g.view->TitleRect(4);
  EXPECT_LE(last.right(), g.view->viewport()->width());
}

TEST(GridViewLayout, ATitleClickRaisesOnTitleClickWithThatColumnOnly) {
  TDirectoryGrid g;
  std::vector<int> clicked;
  g.grid.OnTitleClick = [&](TColumnX& c) { clicked.push_back(c.Index()); };

  Click(*g.view, g.view->TitleRect(1).center());
  EXPECT_EQ(clicked, std::vector<int>{1});
  Click(*g.view, g.view->TitleRect(4).center());
  EXPECT_EQ(clicked, (std::vector<int>{1, 4}));

  clicked.clear();
  Click(*g.view, QPoint(5, 5));  // the indicator's title
  Click(*g.view, g.view->CellRect(2, 1).center());  // a cell
  EXPECT_TRUE(clicked.empty());

  // Pressing on one title and letting go over another is no click.
  SendMouse(g.view->viewport(), QEvent::MouseButtonPress, g.view->TitleRect(1).center(), Qt::LeftButton);
  SendMouse(g.view->viewport(), QEvent::MouseButtonRelease, g.view->TitleRect(2).center(), Qt::LeftButton);
  EXPECT_TRUE(clicked.empty());
}

TEST(GridViewLayout, DraggingATitlesRightEdgeResizesTheColumnWithoutATitleClick) {
  TDirectoryGrid g;
  std::vector<int> clicked;
  g.grid.OnTitleClick = [&](TColumnX& c) { clicked.push_back(c.Index()); };
  const std::vector<int> before = Widths(g.grid);
  const int edge = g.view->TitleRect(1).right() + 1;
  QWidget* vp = g.view->viewport();
  SendMouse(vp, QEvent::MouseButtonPress, QPoint(edge, 8), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, QPoint(edge + 10, 8), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, QPoint(edge + 30, 8), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, QPoint(edge + 30, 8), Qt::LeftButton);
  EXPECT_TRUE(clicked.empty());
  // Fitted columns: the edge moves between column 1 and column 2; the rest stay.
  const std::vector<int> after = Widths(g.grid);
  EXPECT_EQ(after[1], before[1] + 30);
  EXPECT_EQ(after[2], before[2] - 30);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[3], before[3]);
  EXPECT_EQ(after[4], before[4]);
  // ... and keep their new proportions at the next resize.
  g.view->resize(900, 193);
  QApplication::processEvents();
  EXPECT_GT(g.grid.Columns()[1].Width() * 1.0 / g.grid.Columns()[2].Width(), before[1] * 1.0 / before[2]);

  // Without dgColumnResize the edge is an ordinary title.
  g.grid.Options.Exclude(dgColumnResize);
  const int edge2 = g.view->TitleRect(0).right() + 1;
  const int width0 = g.grid.Columns()[0].Width();
  SendMouse(vp, QEvent::MouseButtonPress, QPoint(edge2 - 1, 8), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, QPoint(edge2 + 20, 8), Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, QPoint(edge2 - 1, 8), Qt::LeftButton);
  EXPECT_EQ(g.grid.Columns()[0].Width(), width0);
  EXPECT_EQ(clicked, std::vector<int>{0});
}

TEST(GridViewLayout, AMultiLevelTitleSpansGroupsAndClicksOnlyOnALeafRaiseTheEvent) {
  TDirectoryGrid g;
  g.grid.UseMultiTitle = true;
  g.grid.Columns()[2].Title().SetCaption(Utf8ToAnsi("Адрес|Улица"));
  g.grid.Columns()[3].Title().SetCaption(Utf8ToAnsi("Адрес|Дом"));
  g.grid.Columns()[4].Title().SetCaption(Utf8ToAnsi("Адрес|Квартира"));
  QApplication::processEvents();
  std::vector<int> clicked;
  g.grid.OnTitleClick = [&](TColumnX& c) { clicked.push_back(c.Index()); };

  // Two levels of 18 pixels: a one-part caption fills both, a leaf under a group the lower one.
  const QRect owner = g.view->TitleRect(1);
  const QRect street = g.view->TitleRect(2);
  EXPECT_EQ(owner.top(), 0);
  EXPECT_EQ(owner.height(), 35);
  EXPECT_EQ(street.top(), 18);
  EXPECT_EQ(street.height(), 17);
  EXPECT_EQ(g.view->CellRect(0, 1).top(), 36);

  Click(*g.view, QPoint(street.center().x(), 8));  // the group caption "Адрес"
  EXPECT_TRUE(clicked.empty());
  Click(*g.view, street.center());
  Click(*g.view, QPoint(owner.center().x(), 8));
  EXPECT_EQ(clicked, (std::vector<int>{2, 1}));
}

TEST(GridViewLayout, ColoursComeFromTheClassicSchemeAndTheCellEvents) {
  TDirectoryGrid g;
  g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX& column, TFont&, TColor& background, TGridDrawState) {
    if (column.Index() == 1) background = clRed;
  };
  g.grid.Columns()[1].OnGetCellParams = [](TColumnX&, bool editMode, TColCellParamsX& params) {
    EXPECT_FALSE(editMode);
    params.Background = clBlue;  // does not reach the cell: the grid handler's colour does
  };
  std::vector<std::pair<int, int>> footerCalls;
  g.grid.FooterRowCount = 1;
  g.grid.OnGetFooterParams = [&](TCustomDBGridX&, int dataCol, int row, TColumnX&, TFont&, TColor& background,
                                 TAlignment&, TGridDrawState, AnsiString&) {
    footerCalls.emplace_back(dataCol, row);
    background = clYellow;
  };
  g.grid.LayoutChanged();
  const QImage image = g.view->viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(5, 5), QColor(212, 208, 200));  // the indicator's title: clBtnFace
  const QRect cell = g.view->CellRect(3, 1);
  EXPECT_EQ(image.pixelColor(cell.right() - 1, cell.top() + 1), QColor(255, 0, 0));
  const QRect plain = g.view->CellRect(3, 2);
  EXPECT_EQ(image.pixelColor(plain.right() - 1, plain.top() + 1), QColor(255, 255, 255));  // clWindow
  EXPECT_EQ(footerCalls.size(), 5u);
  EXPECT_EQ(footerCalls[4], std::make_pair(4, 0));
}

TEST(GridViewLayout, ReportsItsPixelsPerInchAndHasTahoma) {
  TDirectoryGrid g;
  EXPECT_EQ(g.grid.PixelsPerInch(), g.view->logicalDpiX());
  EXPECT_TRUE(EnsureTahomaFont());
  EXPECT_EQ(QFontInfo(ToQFont(g.grid.Font)).family(), QStringLiteral("Tahoma"));
}
