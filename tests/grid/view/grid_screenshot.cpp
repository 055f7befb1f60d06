// Renders the grid's view over a million generated rows, with a two-level title and two
// footer rows (sums and counts), to a PNG: grid-screenshot.png in the working folder, or the
// path given as the first argument. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
// Prints how long drawing and searching the million rows take.

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

#include "app/directory_grid.h"
#include "platform/data/data_source.h"
#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/grid_find.h"
#include "platform/grid/view/view_style.h"
#include "tests/grid/view/generated_rows.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EnsureTahomaFont();
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid-screenshot.png");

  TMemDataSet ds;
  AttachGeneratedDirectory(ds, 1'000'000);
  ds.Open();
  TDataSource source(&ds);
  TDBGridX grid;
  // The search window's grid, its last three titles under one "Адрес", two footer rows.
  ConfigureDirectoryGrid(grid);
  grid.UseMultiTitle = true;
  grid.FooterRowCount = 2;
  grid.SetDataSource(&source);
  AddDirectoryColumns(grid);
  grid.Columns()[2].Title().SetCaption(Utf8ToAnsi("Адрес|Улица"));
  grid.Columns()[3].Title().SetCaption(Utf8ToAnsi("Адрес|Дом"));
  grid.Columns()[4].Title().SetCaption(Utf8ToAnsi("Адрес|Квартира"));
  // Footer row 0: a caption and the count of records; row 1: the sums of the numbers.
  TColumnX& owner = grid.Columns()[1];
  owner.Footers().Add().ValueType = fvtCount;
  TColumnFooterX& total = owner.Footers().Add();
  total.ValueType = fvtStaticText;
  total.Value = Utf8ToAnsi("Сумма:");
  total.SetAlignment(taRightJustify);
  TColumnFooterX& records = grid.Columns()[0].Footers().Add();
  records.ValueType = fvtStaticText;
  records.Value = Utf8ToAnsi("Записей:");
  grid.Columns()[0].Footers().Add();
  for (int i : {3, 4}) {
    TColumnX& c = grid.Columns()[i];
    c.Footers().Add();
    c.Footers().Add().ValueType = fvtSum;
  }
  TFont bold = WindowFont();
  bold.Style.Include(fsBold);
  for (int i = 0; i < 5; ++i) {
    for (int r = 0; r < 2; ++r) grid.Columns()[i].FooterForRow(r).SetFont(bold);
  }

  TDBGridXView view(grid);
  view.resize(673, 330);
  ds.SetRecNo(500'003);
  grid.SetSelectedIndex(1);

  // Timings: the first frame sums and counts a million rows for the footers; later frames
  // read only the rows on screen; a search that finds nothing reads every row once.
  QElapsedTimer timer;
  timer.start();
  view.show();
  view.setFocus();
  app.processEvents();
  view.viewport()->repaint();
  const qint64 firstFrame = timer.restart();
  for (int i = 0; i < 10; ++i) view.viewport()->repaint();
  const double laterFrame = timer.restart() / 10.0;
  TGridFindRequest missing;
  missing.text = "no such text";
  missing.allColumns = true;
  const bool found = FindInGrid(grid, missing, 0, 0, true).has_value();
  const qint64 findAll = timer.restart();

  const QPixmap shot = view.grab();
  if (!shot.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s: %dx%d, first visible row %d of %d, current row %d\n", path.toLocal8Bit().constData(), shot.width(),
              shot.height(), grid.TopRow(), ds.DisplayRowCount(), ds.CurrentDisplayRow());
  std::printf("first frame (footer totals over all rows) %lld ms, later frames %.1f ms, "
              "find in all columns without a match %lld ms%s\n",
              static_cast<long long>(firstFrame), laterFrame, static_cast<long long>(findAll), found ? " (found?)" : "");
  return 0;
}
