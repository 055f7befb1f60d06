#include "platform/grid/title_tree.h"

#include <algorithm>

#include "platform/grid/column.h"

std::vector<AnsiString> SplitTitleCaption(const AnsiString& caption) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  while (true) {
    size_t bar = caption.find('|', start);
    parts.push_back(caption.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
    if (bar == AnsiString::npos) break;
    start = bar + 1;
  }
  return parts;
}

void THeadTree::Build(const TDBGridColumnsX& columns, int unitHeight) {
  root_.Children.clear();
  root_.Text.clear();
  root_.Height = unitHeight;
  leaves_.assign(static_cast<size_t>(columns.Count()), nullptr);

  std::vector<std::vector<AnsiString>> parts;
  depth_ = 1;
  for (int i = 0; i < columns.Count(); ++i) {
    parts.push_back(SplitTitleCaption(columns.Item(i).Title().Caption()));
    depth_ = std::max(depth_, static_cast<int>(parts.back().size()));
  }

  // Walk the columns left to right; a column reuses the group nodes of its left neighbour
  // for as long as their caption parts agree.
  std::vector<THeadTreeNode*> previousPath;
  for (size_t c = 0; c < parts.size(); ++c) {
    const std::vector<AnsiString>& p = parts[c];
    std::vector<THeadTreeNode*> path;
    THeadTreeNode* parent = &root_;
    for (size_t level = 0; level < p.size(); ++level) {
      const bool leaf = level + 1 == p.size();
      THeadTreeNode* node = nullptr;
      // A group node (never a leaf) is shared when the neighbour has the same node here
      // under the same parent with the same text.
      if (!leaf && level < previousPath.size() && previousPath[level]->Parent == parent &&
          previousPath[level]->Text == p[level] && !previousPath[level]->Children.empty() &&
          (level + 1 < previousPath.size())) {
        node = previousPath[level];
      }
      if (!node) {
        auto fresh = std::make_unique<THeadTreeNode>();
        fresh->Text = p[level];
        fresh->Parent = parent;
        fresh->Height = leaf ? unitHeight * (depth_ - static_cast<int>(level)) : unitHeight;
        node = fresh.get();
        parent->Children.push_back(std::move(fresh));
      }
      path.push_back(node);
      parent = node;
    }
    leaves_[c] = path.back();
    previousPath = std::move(path);
  }
}

THeadTreeNode* THeadTree::Leaf(int columnIndex) const {
  if (columnIndex < 0 || columnIndex >= static_cast<int>(leaves_.size())) return nullptr;
  return leaves_[static_cast<size_t>(columnIndex)];
}
