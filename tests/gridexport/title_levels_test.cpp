#include "gridexport/export/title_levels.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/grid_fixture.h"

namespace {

// A grid with one column per caption ("|" separates the caption parts).
struct TitleGrid {
  explicit TitleGrid(std::initializer_list<const char*> captions) {
    for (const char* caption : captions) g.AddColumn("a").Title().SetCaption(caption);
  }
  THeadTreeNode* Leaf(int i) { return g.grid.TitleLeaf(i); }
  const TColumnsXList& Columns() { return g.grid.VisibleColumnList(); }
  TTitleLevels Build() {
    TTitleExpArr arr;
    TTitleLevels levels;
    BuildTitleLevels(g.grid, Columns(), arr, levels);
    EXPECT_EQ(arr.size(), static_cast<size_t>(Columns().Count()));
    return levels;
  }
  TestGrid g{{"a", ftInteger}};
};

// Walks the levels as the writers do (top down, left to right, blank entries skipped) and
// tells what is written: rows separated by "; ", cells by ", ", a spanned cell with
// " <columns>x<rows>".
std::string Walk(TTitleLevels& levels, const TColumnsXList& columns) {
  std::string out;
  for (int k = static_cast<int>(levels.size()) - 1; k >= 0; --k) {
    std::string row;
    for (int c = 0; c < columns.Count(); ++c) {
      const THeadTreeNode* node = levels[static_cast<size_t>(k)][static_cast<size_t>(c)];
      if (!node) continue;
      const TTitleSpan span = ComputeTitleSpan(columns, levels, k, c);
      if (!row.empty()) row += ", ";
      row += node->Text;
      if (span.ColSpan > 1 || span.RowSpan > 1) {
        row += " " + std::to_string(span.ColSpan) + "x" + std::to_string(span.RowSpan);
      }
    }
    if (!out.empty()) out += "; ";
    out += row;
  }
  return out;
}

TEST(TitleLevels, GroupCaptionOverTwoColumnsBesideATallColumn) {
  TitleGrid t{"Address|Street", "Address|House", "Phone"};
  THeadTreeNode *S = t.Leaf(0), *H = t.Leaf(1), *P = t.Leaf(2), *A = S->Parent;
  ASSERT_EQ(H->Parent, A);
  ASSERT_EQ(P->Parent, A->Parent);
  S->Height = 18, H->Height = 18, A->Height = 18, P->Height = 36;

  TTitleLevels levels = t.Build();
  ASSERT_EQ(levels, (TTitleLevels{{S, H, P}, {A, A, P}}));

  // The calls of a top-down walk, with the levels after each.
  struct Step {
    int k, c;
    TTitleSpan span;
    TTitleLevels after;
  };
  const Step steps[] = {
      {1, 0, {2, 1}, {{S, H, P}, {A, nullptr, P}}},
      {1, 1, {1, 1}, {{S, H, P}, {A, nullptr, P}}},  // blank: nothing changes
      {1, 2, {1, 2}, {{S, H, nullptr}, {A, nullptr, P}}},
      {0, 0, {1, 1}, {{S, H, nullptr}, {A, nullptr, P}}},
      {0, 1, {1, 1}, {{S, H, nullptr}, {A, nullptr, P}}},
      {1, 0, {1, 1}, {{S, H, nullptr}, {A, nullptr, P}}},  // a second call finds nothing to span
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("level " + std::to_string(s.k) + " column " + std::to_string(s.c));
    EXPECT_EQ(ComputeTitleSpan(t.Columns(), levels, s.k, s.c), s.span);
    EXPECT_EQ(levels, s.after);
  }
}

TEST(TitleLevels, NodeSpanningColumnsAndLevelsIsWrittenOnceAtItsTopLeft) {
  TitleGrid t{"U|X", "U|Y", "V|W|Z"};
  THeadTreeNode *X = t.Leaf(0), *Y = t.Leaf(1), *Z = t.Leaf(2), *U = X->Parent, *W = Z->Parent, *V = W->Parent;
  ASSERT_EQ(Y->Parent, U);
  X->Height = 18, Y->Height = 18, Z->Height = 18, U->Height = 36, W->Height = 18, V->Height = 18;

  TTitleLevels levels = t.Build();
  ASSERT_EQ(levels, (TTitleLevels{{X, Y, Z}, {U, U, W}, {U, U, V}}));
  EXPECT_EQ(ComputeTitleSpan(t.Columns(), levels, 2, 0), (TTitleSpan{2, 2}));
  EXPECT_EQ(levels, (TTitleLevels{{X, Y, Z}, {nullptr, nullptr, W}, {U, nullptr, V}}));

  TTitleLevels fresh = t.Build();
  EXPECT_EQ(Walk(fresh, t.Columns()), "U 2x2, V; W; X, Y, Z");
}

TEST(TitleLevels, ShapesOfTheTree) {
  struct Case {
    std::initializer_list<const char*> captions;
    const char* written;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, "A, B, C"},                                     // one level, no spans
      {{"Address|Street", "Address|House", "Phone"}, "Address 2x1, Phone 1x2; Street, House"},
      {{"G|A", "B", "G|C"}, "G, B 1x2, G; A, C"},                       // same text, not neighbours: two nodes
      {{"Name", "P|Q|R", "P|Q|S"}, "Name 1x3, P 2x1; Q 2x1; R, S"},     // a tall leaf over three levels
  };
  for (const Case& c : cases) {
    TitleGrid t(c.captions);
    TTitleLevels levels = t.Build();
    EXPECT_EQ(Walk(levels, t.Columns()), c.written) << *c.captions.begin();
  }
}

TEST(TitleLevels, SameNodeInEntriesThatAreNotNeighboursIsWrittenTwice) {
  THeadTreeNode a, b, g, h;
  a.Text = "a", b.Text = "b", g.Text = "g", h.Text = "h";
  TColumnsXList three(std::vector<TColumnX*>(3, nullptr));  // only the count is read
  TTitleLevels levels{{&a, &b, &a}, {&g, &h, &g}};
  EXPECT_EQ(Walk(levels, three), "g, h, g; a, b, a");
}

TEST(TitleLevels, HeightsThatDoNotAddUpEndAtTheFirstLevelWhereOnlyRootColumnsAreLowest) {
  TitleGrid t{"A|B", "C"};
  THeadTreeNode *B = t.Leaf(0), *C = t.Leaf(1), *A = B->Parent, *root = C->Parent;
  // C should be 36 high to line up with A over B.
  B->Height = 18, A->Height = 18, C->Height = 18, root->Height = 1;
  // Pass 1 moves B to A (36) and C to the root (19); pass 2's minimum is 19, held only by the
  // column already at the root: nobody moves and the walk ends with the leaves.
  TTitleLevels levels = t.Build();
  EXPECT_EQ(levels, (TTitleLevels{{B, C}}));

  // With a taller root the second level is kept, and the root stands in it.
  root->Height = 100;
  levels = t.Build();
  EXPECT_EQ(levels, (TTitleLevels{{B, C}, {A, root}}));
}

TEST(TitleLevels, NoExportedColumnsGiveOneEmptyLevel) {
  TitleGrid t{"A"};
  TColumnsXList none;
  TTitleExpArr arr{{5, nullptr}};
  TTitleLevels levels{{nullptr}, {nullptr}};
  BuildTitleLevels(t.g.grid, none, arr, levels);
  EXPECT_TRUE(arr.empty());
  EXPECT_EQ(levels, (TTitleLevels{{}}));
}

}  // namespace
