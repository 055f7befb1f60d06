/*
 * Keeps the grid's selection as one of five kinds, answers per-cell questions for drawing, and
 * walks a rectangle's columns and records for the exporters, importers and delete action. Every
 * Select call except SelectRecord on an existing record selection clears everything first, so only
 * the store matching type_ holds anything. TBMListX keeps bookmarks twice, a vector in data-set
 * order and a hash set for membership, and each change updates both. Rectangle column bounds are
 * checked against Columns only when read. DataSetChanged and ColumnRemoved drop stale entries when
 * the data set or columns change.
 */
#include "platform/grid/selection.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/grid/dbgridx.h"

// ---- TBMListX --------------------------------------------------------------------------

TBookmark TBMListX::Item(int index) const {
  // An index out of range raises EListError instead of returning kNoBookmark.
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<size_t>(index)];
}

bool TBMListX::Contains(TBookmark b) const { return members_.count(b) != 0; }

void TBMListX::Add(TBookmark b) {
  // The hash set is tried first, so kNoBookmark and duplicates return before the vector changes.
  if (b == kNoBookmark || !members_.insert(b).second) return;
  TDataSet* ds = grid_.DataSet();
  // Without a data set the order falls back to the raw bookmark values.
  auto less = [ds](TBookmark x, TBookmark y) { return ds ? ds->CompareBookmarks(x, y) < 0 : x < y; };
  items_.insert(std::upper_bound(items_.begin(), items_.end(), b, less), b);
}

void TBMListX::AddMany(const std::vector<TBookmark>& bookmarks) {
  for (TBookmark b : bookmarks) {
    if (b != kNoBookmark && members_.insert(b).second) items_.push_back(b);
  }
  // One sort for the whole batch instead of one shifting insertion per bookmark; without a data
  // set they stay in the order given.
  Sort();
}

void TBMListX::Remove(TBookmark b) {
  // The vector is scanned only when the bookmark was a member.
  if (members_.erase(b)) items_.erase(std::remove(items_.begin(), items_.end(), b), items_.end());
}

void TBMListX::Sort() {
  TDataSet* ds = grid_.DataSet();
  if (!ds) return;
  // stable_sort keeps bookmarks the data set compares equal in their current order.
  std::stable_sort(items_.begin(), items_.end(), [ds](TBookmark x, TBookmark y) { return ds->CompareBookmarks(x, y) < 0; });
}

void TBMListX::Refresh() {
  TDataSet* ds = grid_.DataSet();
  // A missing or closed data set drops the whole list.
  if (!ds || !ds->Active()) {
    Clear();
    return;
  }
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](TBookmark b) {
                                if (ds->BookmarkValid(b)) return false;
                                // Erasing from the set inside the predicate keeps both stores in
                                // step.
                                members_.erase(b);
                                return true;
                              }),
               items_.end());
  Sort();
}

// ---- TDBGridXSelectionRect -------------------------------------------------------------

void TDBGridXSelectionRect::Check() const {
  int count = grid_.Columns().Count();
  // With 5 columns, left 0 and right 5 fails; so does the empty rectangle Clear leaves (right -1
  // below left 0).
  if (left_ < 0 || right_ < left_ || right_ >= count) {
    throw EDBGridXError(Format("Invalid rectangle selection: columns %d to %d of %d", left_, right_, count));
  }
}

int TDBGridXSelectionRect::LeftCol() const {
  Check();
  return left_;
}

int TDBGridXSelectionRect::RightCol() const {
  Check();
  return right_;
}

void TDBGridXSelectionRect::Set(int leftCol, int rightCol, TBookmark topRow, TBookmark bottomRow) {
  // Set(4, 1, ...) stores left 1 and right 4.
  left_ = std::min(leftCol, rightCol);
  right_ = std::max(leftCol, rightCol);
  top_ = topRow;
  bottom_ = bottomRow;
  TDataSet* ds = grid_.DataSet();
  // Without a data set the rows are kept as given.
  if (ds && ds->CompareBookmarks(top_, bottom_) > 0) std::swap(top_, bottom_);
}

bool TDBGridXSelectionRect::Contains(int columnIndex, TBookmark record) const {
  // Contains reads the bounds directly, so it never raises.
  if (columnIndex < left_ || columnIndex > right_) return false;
  TDataSet* ds = grid_.DataSet();
  if (!ds) return false;
  return ds->CompareBookmarks(top_, record) <= 0 && ds->CompareBookmarks(record, bottom_) <= 0;
}

// ---- TDBGridXSelection -----------------------------------------------------------------

void TDBGridXSelection::Clear() {
  type_ = gstNon;
  rows_.Clear();
  columns_.Clear();
  // After clearing, LeftCol and RightCol raise until a new rectangle is set.
  rect_.Set(0, -1, kNoBookmark, kNoBookmark);
}

void TDBGridXSelection::SelectAll() {
  Clear();
  type_ = gstAll;
}

void TDBGridXSelection::SelectRecord(TBookmark record) {
  // A rectangle, column or all selection gives way to a fresh record selection.
  if (type_ != gstRecordBookmarks) Clear();
  type_ = gstRecordBookmarks;
  rows_.Add(record);
}

void TDBGridXSelection::UnselectRecord(TBookmark record) {
  if (type_ != gstRecordBookmarks) return;
  rows_.Remove(record);
  if (rows_.Count() == 0) type_ = gstNon;
}

void TDBGridXSelection::SelectRecords(const std::vector<TBookmark>& records) {
  Clear();
  rows_.AddMany(records);
  // Empty input, or only kNoBookmark, leaves gstNon.
  type_ = rows_.Count() ? gstRecordBookmarks : gstNon;
}

void TDBGridXSelection::SelectRect(int leftCol, int rightCol, TBookmark topRow, TBookmark bottomRow) {
  Clear();
  rect_.Set(leftCol, rightCol, topRow, bottomRow);
  type_ = gstRectangle;
}

void TDBGridXSelection::SelectColumns(const std::vector<TColumnX*>& columns) {
  Clear();
  for (TColumnX* c : columns) {
    // A repeated column is kept once, at its first place.
    if (columns_.IndexOf(c) < 0) columns_.Add(c);
  }
  type_ = columns_.Count() ? gstColumns : gstNon;
}

void TDBGridXSelection::DataSetChanged() {
  if (type_ == gstRecordBookmarks) {
    // Only record selections are refreshed; a rectangle keeps its bookmarks.
    rows_.Refresh();
    if (rows_.Count() == 0) type_ = gstNon;
  }
}

bool TDBGridXSelection::IsRecordSelected(TBookmark record) const {
  switch (type_) {
    case gstAll: return true;
    case gstRecordBookmarks: return rows_.Contains(record);
    default: return false;
  }
}

bool TDBGridXSelection::IsCellSelected(int columnIndex, TBookmark record) const {
  switch (type_) {
    case gstAll: return true;
    case gstRecordBookmarks: return rows_.Contains(record);
    case gstRectangle: return rect_.Contains(columnIndex, record);
    // A negative index is rejected before Item is reached.
    case gstColumns: return columnIndex >= 0 && columns_.IndexOf(&grid_.Columns().Item(columnIndex)) >= 0;
    default: return false;
  }
}

void TDBGridXSelection::ColumnRemoved(TColumnX* column) {
  if (type_ == gstColumns) {
    std::vector<TColumnX*> kept;
    for (TColumnX* c : columns_) {
      if (c != column) kept.push_back(c);
    }
    columns_ = TColumnsXList(kept);
    if (columns_.Count() == 0) type_ = gstNon;
  } else if (type_ == gstRectangle) {
    // The rectangle is dropped whole, since its bounds are indexes into Columns.
    Clear();
  }
}

// ---- walking a selection ---------------------------------------------------------------

TColumnsXList VisibleColumnsBetween(const TCustomDBGridX& grid, int first, int last) {
  TColumnsXList list;
  // With 2 columns, first -2 and last 3 visits indexes 0 and 1.
  for (int i = first < 0 ? 0 : first; i <= last && i < grid.Columns().Count(); ++i) {
    TColumnX& c = grid.Columns()[i];
    if (c.Visible()) list.Add(&c);
  }
  return list;
}

TColumnsXList VisibleColumnsOfRect(const TCustomDBGridX& grid, const TDBGridXSelectionRect& rect) {
  return VisibleColumnsBetween(grid, rect.LeftCol(), rect.RightCol());
}

void ForEachRecordOfRect(TDataSet& ds, const TDBGridXSelectionRect& rect, const std::function<void()>& visit) {
  // The bottom bookmark is read before the data set moves.
  const TBookmark bottom = rect.BottomRow();
  ds.GotoBookmark(rect.TopRow());
  for (;;) {
    visit();
    // Checked after visit, so BottomRow itself is visited; when TopRow equals BottomRow exactly
    // one record is.
    if (ds.CompareBookmarks(ds.GetBookmark(), bottom) == 0) break;
    ds.Next();
    if (ds.Eof()) break;
  }
}
