#pragma once
// The caption levels of a multi-level title, for the writers that turn the grid's title
// tree into table rows (HTML, RTF).
//
// BuildTitleLevels cuts the title tree into horizontal levels, bottom (the columns' leaves)
// first; ComputeTitleSpan gives the spans of one entry and blanks the other entries of the
// area that entry covers. A writer walks the levels from the top down and the columns from
// left to right, skips blank entries, and so writes every caption node once, at the top-left
// corner of the area it fills.
//
// The levels only refer to the grid's nodes; they never own them. The containers own
// themselves, so they are released on every path, also when writing fails part way.

#include <vector>

#include "platform/grid/dbgridx.h"

// One exported column's climb up the tree: the node reached so far and the sum of the
// heights of that node and of every node below it on the path from the column's leaf.
struct TTitleExpItem {
  int Height = 0;
  THeadTreeNode* Node = nullptr;  // not owned
};
using TTitleExpArr = std::vector<TTitleExpItem>;

// One level: one entry per exported column, in list order; nullptr is a blank entry.
using TTitleLevel = std::vector<THeadTreeNode*>;
// The levels, level 0 (the bottom row, the leaves) first.
using TTitleLevels = std::vector<TTitleLevel>;

struct TTitleSpan {
  int ColSpan = 1;
  int RowSpan = 1;
  bool operator==(const TTitleSpan&) const = default;
};

// Fills arr (one entry per exported column) and sets levels to the title's levels, at least
// one. A level enters the result only when some column climbed while it was built, so the
// walk ends at the first level in which every column at the smallest height is already at
// the root; with a well-formed tree (equal height sums on every path) the root never stands
// in the result. With no exported columns the result is one empty level.
// Raises Exception when an exported column has no leaf in the grid's title tree.
void BuildTitleLevels(const TCustomDBGridX& grid, const TColumnsXList& columns, TTitleExpArr& arr,
                      TTitleLevels& levels);

// The column span (rightwards along level k) and row span (downwards in column c) of the entry
// at level k, column c, and blanks every other entry of the rectangle it covers. A blank
// entry gives (1, 1) and changes nothing. Only the column count of `columns` is read.
TTitleSpan ComputeTitleSpan(const TColumnsXList& columns, TTitleLevels& levels, int k, int c);
