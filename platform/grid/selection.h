#pragma once
// The grid's selection: nothing, records (bookmarks kept in data-set order), a rectangle of
// cells, whole columns, or everything.

#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/grid/column.h"
#include "platform/grid/grid_types.h"

class TCustomDBGridX;

// Selected records as bookmarks, kept sorted in the data set's order. Membership is a hash
// lookup, so selecting a range of a million records stays quick.
class TBMListX {
 public:
  explicit TBMListX(TCustomDBGridX& grid) : grid_(grid) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TBookmark Item(int index) const;  // raises EListError
  TBookmark operator[](int index) const { return Item(index); }
  bool Contains(TBookmark b) const;
  void Add(TBookmark b);      // at its place in data-set order; nothing when present
  // Adds many at once (one sort instead of one insertion each).
  void AddMany(const std::vector<TBookmark>& bookmarks);
  void Remove(TBookmark b);
  void Clear() {
    items_.clear();
    members_.clear();
  }
  // Re-sorts after the data set's order changed (a sort), dropping bookmarks of records
  // that are gone.
  void Refresh();

 private:
  void Sort();
  TCustomDBGridX& grid_;
  std::vector<TBookmark> items_;
  std::unordered_set<TBookmark> members_;
};

// A block of cells: columns LeftCol..RightCol (indexes into the grid's Columns) and the
// records from TopRow to BottomRow (bookmarks; TopRow never after BottomRow). The column
// bounds raise EDBGridXError when the rectangle does not fit the grid's columns.
class TDBGridXSelectionRect {
 public:
  explicit TDBGridXSelectionRect(TCustomDBGridX& grid) : grid_(grid) {}
  int LeftCol() const;
  int RightCol() const;
  TBookmark TopRow() const { return top_; }
  TBookmark BottomRow() const { return bottom_; }
  void Set(int leftCol, int rightCol, TBookmark topRow, TBookmark bottomRow);
  // Whether a cell (column index, record) lies in the block.
  bool Contains(int columnIndex, TBookmark record) const;

 private:
  void Check() const;
  TCustomDBGridX& grid_;
  int left_ = 0, right_ = -1;
  TBookmark top_ = kNoBookmark, bottom_ = kNoBookmark;
};

// Selected whole columns, in the order they were chosen.
using TDBGridXSelectionCols = TColumnsXList;

class TDBGridXSelection {
 public:
  explicit TDBGridXSelection(TCustomDBGridX& grid) : grid_(grid), rows_(grid), rect_(grid) {}
  TDBGridXSelectionType SelectionType() const { return type_; }
  const TBMListX& Rows() const { return rows_; }
  const TDBGridXSelectionRect& Rect() const { return rect_; }
  const TDBGridXSelectionCols& Columns() const { return columns_; }

  // Clearing leaves gstNon with an empty record list.
  void Clear();
  void SelectAll();
  void SelectRecord(TBookmark record);  // adds to a record selection (starting one)
  void UnselectRecord(TBookmark record);
  void SelectRecords(const std::vector<TBookmark>& records);
  void SelectRect(int leftCol, int rightCol, TBookmark topRow, TBookmark bottomRow);
  void SelectColumns(const std::vector<TColumnX*>& columns);
  // After the data set's order or records changed.
  void DataSetChanged();
  // Whether a cell is selected (for drawing).
  bool IsCellSelected(int columnIndex, TBookmark record) const;
  bool IsRecordSelected(TBookmark record) const;
  // Forgets a column that is being removed from the grid.
  void ColumnRemoved(TColumnX* column);

 private:
  TCustomDBGridX& grid_;
  TDBGridXSelectionType type_ = gstNon;
  TBMListX rows_;
  TDBGridXSelectionRect rect_;
  TDBGridXSelectionCols columns_;
};

// ---- walking a selection ---------------------------------------------------------------
// The exporters, the importers and the delete action walk a selection the same way.

// The visible columns among the grid's Columns from index first to last, both included, in
// index order; the range is clipped to the grid's columns (first below 0 starts at 0).
TColumnsXList VisibleColumnsBetween(const TCustomDBGridX& grid, int first, int last);
// The rectangle's visible columns, left to right. Raises EDBGridXError, as LeftCol does,
// when the rectangle does not fit the grid's columns.
TColumnsXList VisibleColumnsOfRect(const TCustomDBGridX& grid, const TDBGridXSelectionRect& rect);
// Visits the rectangle's records on ds (the grid's data set) in data-set order: takes the
// bottom bookmark, goes to TopRow, and calls visit on the current record; stops after
// visiting the record at BottomRow or when Next reaches the end of the data set. The first
// record is visited whatever it is. ds is left on the last record visited (or at the end).
// An exception of visit or of the data set ends the walk where it is.
void ForEachRecordOfRect(TDataSet& ds, const TDBGridXSelectionRect& rect, const std::function<void()>& visit);
