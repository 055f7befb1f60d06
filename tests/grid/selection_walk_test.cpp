// Walking a selection rectangle: its records from the top bookmark to the bottom one (or the
// end of the data set) and its visible columns, as the exporters, importers and the delete
// action use them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_model_fixture.h"
#include "platform/core/exceptions.h"

namespace {

// The model tests' grid with its three fields as columns (id, name, flag).
struct RectFixture : GridFixture {
  RectFixture() {
    for (const char* name : {"id", "name", "flag"}) Add(name);
  }
  // The ids of the records the walk visits.
  std::vector<int> Walk(const TDBGridXSelectionRect& rect) {
    std::vector<int> ids;
    ForEachRecordOfRect(ds, rect, [&] { ids.push_back(ds.FieldByName("id").AsInteger()); });
    return ids;
  }
  std::vector<std::string> Names(const TColumnsXList& columns) {
    std::vector<std::string> names;
    for (TColumnX* c : columns) names.push_back(c->FieldName());
    return names;
  }
};

}  // namespace

TEST(SelectionWalk, RectangleRecordsRunFromTopToBottomInclusive) {
  struct Case {
    int top, bottom;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {2, 4, {2, 3, 4}},
      {3, 3, {3}},  // one record
      {1, 5, {1, 2, 3, 4, 5}},
      {4, 2, {2, 3, 4}},  // the rectangle keeps its top before its bottom
  };
  for (const Case& c : cases) {
    RectFixture f;
    f.grid.Selection().SelectRect(0, 2, f.At(c.top), f.At(c.bottom));
    EXPECT_EQ(f.Walk(f.grid.Selection().Rect()), c.ids) << c.top << "-" << c.bottom;
    EXPECT_EQ(f.ds.FieldByName("id").AsInteger(), c.ids.back());  // left on the last record visited
  }
}

TEST(SelectionWalk, RectangleWalkStopsAtTheEndWhenTheBottomRecordIsGone) {
  RectFixture f;
  f.grid.Selection().SelectRect(0, 0, f.At(3), f.At(4));
  const TDBGridXSelectionRect& rect = f.grid.Selection().Rect();
  // The bottom record is deleted behind the selection's back: the walk ends at the data set's
  // end instead of running on.
  f.ds.SetRecNo(4);
  f.ds.Delete();
  EXPECT_EQ(f.Walk(rect), (std::vector<int>{3, 5}));
  EXPECT_TRUE(f.ds.Eof());
}

TEST(SelectionWalk, AnErrorOfTheVisitEndsTheWalkWhereItIs) {
  RectFixture f;
  f.grid.Selection().SelectRect(0, 0, f.At(1), f.At(5));
  int visits = 0;
  EXPECT_THROW(ForEachRecordOfRect(f.ds, f.grid.Selection().Rect(),
                                   [&] {
                                     if (++visits == 2) throw Exception("stop");
                                   }),
               Exception);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(f.ds.FieldByName("id").AsInteger(), 2);
}

TEST(SelectionWalk, VisibleColumnsSkipHiddenOnesAndStayInTheGrid) {
  RectFixture f;
  f.grid.Columns()[1].SetVisible(false);
  f.grid.Selection().SelectRect(0, 2, f.At(1), f.At(1));
  EXPECT_EQ(f.Names(VisibleColumnsOfRect(f.grid, f.grid.Selection().Rect())), (std::vector<std::string>{"id", "flag"}));
  EXPECT_EQ(f.Names(VisibleColumnsBetween(f.grid, 1, 2)), (std::vector<std::string>{"flag"}));
  // Clipped to the grid's columns: a first index of -1 (no current column) starts at 0.
  EXPECT_EQ(f.Names(VisibleColumnsBetween(f.grid, -1, 7)), (std::vector<std::string>{"id", "flag"}));
  EXPECT_EQ(f.Names(VisibleColumnsBetween(f.grid, 2, 1)), (std::vector<std::string>{}));

  // A rectangle that no longer fits the grid's columns is an error, not a shorter list.
  f.grid.Columns().Delete(2);
  f.grid.Selection().SelectRect(0, 2, f.At(1), f.At(1));
  EXPECT_THROW(VisibleColumnsOfRect(f.grid, f.grid.Selection().Rect()), EDBGridXError);
}
