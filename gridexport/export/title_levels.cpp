/*
 * Turns the grid's title tree into rows of caption nodes, one entry per exported column, and
 * measures the area each caption fills. BuildTitleLevels climbs all columns from their leaves
 * together. ComputeTitleSpan then reads and blanks entries of that result in place.
 */
#include "gridexport/export/title_levels.h"

#include "platform/core/exceptions.h"

void BuildTitleLevels(const TCustomDBGridX& grid, const TColumnsXList& columns, TTitleExpArr& arr,
                      TTitleLevels& levels) {
  levels.clear();
  const int n = columns.Count();
  arr.assign(static_cast<size_t>(n), TTitleExpItem{});
  for (int j = 0; j < n; ++j) {
    THeadTreeNode* leaf = grid.TitleLeaf(columns.Item(j).Index());
    if (!leaf) throw Exception("The column has no title in the grid's title tree");
    arr[static_cast<size_t>(j)] = TTitleExpItem{leaf->Height, leaf};
  }

  // Starts true so the first level, the leaves, is always kept; with no columns that gives one
  // empty level.
  bool moved = true;
  while (true) {
    int m = n > 0 ? arr[0].Height : 0;
    for (const TTitleExpItem& e : arr) {
      if (e.Height < m) m = e.Height;
    }
    TTitleLevel level;
    level.reserve(static_cast<size_t>(n));
    for (TTitleExpItem& e : arr) {
      level.push_back(e.Node);
      // Only columns at the smallest height climb. For example, leaves A of height 1 and B of
      // height 2 under P give [A,B], then [P,B].
      if (e.Height == m && e.Node->Parent) {
        e.Node = e.Node->Parent;
        e.Height += e.Node->Height;
        moved = true;
      }
    }
    // A level during whose building nobody climbed is dropped, and ends the walk.
    if (!moved) break;
    levels.push_back(std::move(level));
    moved = false;
  }
}

TTitleSpan ComputeTitleSpan(const TColumnsXList& columns, TTitleLevels& levels, int k, int c) {
  TTitleSpan span;
  const int n = columns.Count();
  if (k < 0 || k >= static_cast<int>(levels.size()) || c < 0 || c >= n) return span;
  auto at = [&](int level, int col) -> THeadTreeNode*& {
    return levels[static_cast<size_t>(level)][static_cast<size_t>(col)];
  };
  THeadTreeNode* p = at(k, c);
  if (!p) return span;
  // Downwards in column c.
  for (int i = k - 1; i >= 0 && at(i, c) == p; --i) {
    ++span.RowSpan;
    at(i, c) = nullptr;
  }
  // Rightwards along level k.
  for (int j = c + 1; j < n && at(k, j) == p; ++j) {
    ++span.ColSpan;
    at(k, j) = nullptr;
  }
  // The rest of the covered rectangle, so that no lower level writes the node again.
  for (int i = k - 1; i >= k - span.RowSpan + 1; --i) {
    for (int j = c + 1; j <= c + span.ColSpan - 1; ++j) at(i, j) = nullptr;
  }
  return span;
}
