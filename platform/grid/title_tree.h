#pragma once
// The title tree of a multi-level title, built from the columns' title captions, whose
// parts are separated by "|". Neighbouring columns whose captions begin with the same parts
// share the nodes of those parts; every column has exactly one leaf, holding the last part
// of its caption. Every caption part is one unit high; a leaf that stands at a shallower
// depth than the deepest column is as much taller, so that on every path from a leaf up to
// the root the heights add up to the same total.

#include <memory>
#include <vector>

#include "platform/core/ansi_string.h"

class THeadTreeNode {
 public:
  int Height = 0;
  THeadTreeNode* Parent = nullptr;  // none for the root
  AnsiString Text;
  std::vector<std::unique_ptr<THeadTreeNode>> Children;
};

class TDBGridColumnsX;

class THeadTree {
 public:
  // Builds the tree for the columns' captions (all columns, hidden ones included).
  void Build(const TDBGridColumnsX& columns, int unitHeight);
  const THeadTreeNode& Root() const { return root_; }
  // The leaf of the column at this position of the grid's Columns; nullptr when out of range.
  THeadTreeNode* Leaf(int columnIndex) const;
  // Number of caption levels (the deepest caption's parts).
  int Depth() const { return depth_; }

 private:
  THeadTreeNode root_;
  std::vector<THeadTreeNode*> leaves_;
  int depth_ = 0;
};

// The parts of a caption split at "|".
std::vector<AnsiString> SplitTitleCaption(const AnsiString& caption);
