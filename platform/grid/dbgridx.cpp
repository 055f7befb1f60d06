/*
 * Implements the data-aware grid's core without drawing. The grid observes a data source, and each
 * data event drops the caches the event affects and tells an optional view what to repaint. Until
 * the program adds its own columns, the grid builds default columns from the data set's visible
 * fields. Derived state (the visible column list, the title tree and footer totals) is rebuilt
 * lazily on the next read after ColumnsChanged or a data event clears it. The file also saves and
 * restores the scroll position through bookmarks, fits column widths to a client width, and
 * answers the clipboard action checks, which consult handlers shared by every grid.
 */
#include "platform/grid/dbgridx.h"

#include <algorithm>
#include <cmath>

#include "platform/core/number_format.h"

namespace {
// These handlers are shared by every grid in the process, and CanPasteIntoGrid consults canPaste.
TGridEditActionHandlers gHandlers;
constexpr int kTitleUnitHeight = 18;
}  // namespace

// Replacing the handlers affects all grids at once.
void SetGridEditActionHandlers(TGridEditActionHandlers handlers) { gHandlers = std::move(handlers); }
const TGridEditActionHandlers& GridEditActionHandlers() { return gHandlers; }

TCustomDBGridX::TCustomDBGridX() = default;

TCustomDBGridX::~TCustomDBGridX() {
  // Unregistering keeps the source from notifying a destroyed grid.
  if (dataSource_) dataSource_->RemoveObserver(this);
}

// ---- data ------------------------------------------------------------------------------

void TCustomDBGridX::SetDataSource(TDataSource* source) {
  // The same source is ignored, so the grid is never added twice as an observer.
  if (source == dataSource_) return;
  if (dataSource_) dataSource_->RemoveObserver(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddObserver(this);
  // A new source, or none, is handled as a layout change, so default columns and caches follow the
  // new data set.
  DataEvent(DataSet(), TDataEvent::deLayoutChange);
}

void TCustomDBGridX::DataEvent(TDataSet*, TDataEvent event) {
  switch (event) {
    case TDataEvent::deLayoutChange:
    case TDataEvent::deDataSetDestroy:
      // Columns are rebuilt first, so the invalidations below cover the new set.
      RebuildDefaultColumns();
      // Without an open data set the selection is emptied and scrolling reset; otherwise the
      // selection adapts to the changed data.
      if (!DataLinkActive()) {
        selection_.Clear();
        topRow_ = 0;
      } else {
        selection_.DataSetChanged();
      }
      visibleColumnsValid_ = false;
      titleTreeValid_ = false;
      InvalidateFooters();
      if (view_) view_->GridLayoutChanged();
      break;
    case TDataEvent::deDataSetChange:
      selection_.DataSetChanged();
      InvalidateFooters();
      // Re-applying the top row clamps it to the new row count: a top row of 50 over 20 rows
      // becomes 19.
      SetTopRow(topRow_);
      if (view_) view_->GridDataChanged();
      break;
    case TDataEvent::deDataSetScroll:
      // A scroll only repaints: sums, averages and counts do not depend on the current record.
      if (view_) view_->GridScrolled();
      break;
    case TDataEvent::deRecordChange:
    // A record edit or state change may alter summed values, so the cached footer texts are
    // dropped.
    case TDataEvent::deUpdateState:
      InvalidateFooters();
      if (view_) view_->GridDataChanged();
      break;
  }
}

namespace {

// A default column's width: 8 pixels a character of its field's size (8 characters when the
// field has no size), at least 64 and at most 160 pixels. The cap keeps a long text field
// (60 or 100 characters) from crowding the short ones when the columns are fitted to the
// grid's width: a 10-character telephone field keeps room for its 7 digits beside them.
int DefaultColumnWidth(const TField& field) {
  constexpr int kPixelsPerCharacter = 8;
  constexpr int kMaxCharacters = 20;
  // For example, Size 30 is capped at 20 characters, giving 160; Size 10 gives 80; Size 5 gives
  // 40, raised to 64; no size counts as 8, giving 64.
  return std::max(64, kPixelsPerCharacter * std::min(field.Size > 0 ? field.Size : 8, kMaxCharacters));
}

}  // namespace

void TCustomDBGridX::RebuildDefaultColumns() {
  TDataSet* ds = DataSet();
  // Columns the program made itself survive; only an empty list or a list of defaults is rebuilt.
  const bool wantDefaults = columns_.Count() == 0 || defaultColumns_;
  if (!wantDefaults) return;
  // While building_ is set, PrepareColumnAdd ignores the Adds below instead of treating them as
  // the program's own.
  building_ = true;
  columns_.Clear();
  if (ds && ds->Active()) {
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField& f = ds->Field(i);
      // Fields marked invisible get no default column.
      if (!f.Visible) continue;
      TColumnX& c = columns_.Add();
      c.SetFieldName(f.FieldName);
      c.SetWidth(DefaultColumnWidth(f));
    }
  }
  building_ = false;
  // The flag is set only when some column was built. An empty list still counts as wanting
  // defaults on the next rebuild.
  defaultColumns_ = columns_.Count() > 0;
}

void TCustomDBGridX::PrepareColumnAdd() {
  // The first Add by the program discards the defaults; later Adds keep what is there.
  if (!defaultColumns_ || building_) return;
  defaultColumns_ = false;
  columns_.Clear();
}

// ---- columns ---------------------------------------------------------------------------

const TColumnsXList& TCustomDBGridX::VisibleColumnList() const {
  // The list is rebuilt only after ColumnsChanged or a layout event cleared the flag.
  if (!visibleColumnsValid_) {
    visibleColumns_.Clear();
    for (const auto& c : columns_) {
      if (c->Visible()) visibleColumns_.Add(c.get());
    }
    visibleColumnsValid_ = true;
  }
  return visibleColumns_;
}

void TCustomDBGridX::SetSelectedIndex(int index) {
  // The index is into Columns, not the visible list: 7 with 5 columns becomes 4, and no columns
  // gives -1.
  selectedIndex_ = columns_.Count() == 0 ? -1 : std::clamp(index, 0, columns_.Count() - 1);
  if (view_) view_->GridScrolled();
}

void TCustomDBGridX::ColumnsChanged() {
  visibleColumnsValid_ = false;
  titleTreeValid_ = false;
  InvalidateFooters();
  // An out-of-range selection falls back to the first column, not the last.
  if (columns_.Count() == 0) selectedIndex_ = -1;
  else if (selectedIndex_ < 0 || selectedIndex_ >= columns_.Count()) selectedIndex_ = 0;
  if (view_) view_->GridLayoutChanged();
}

void TCustomDBGridX::LayoutChanged() {
  // Widths change neither the visible set nor the footer texts, so only the view is told.
  if (view_) view_->GridLayoutChanged();
}

void TCustomDBGridX::FitColumnWidths(int clientWidth) {
  const TColumnsXList& visible = VisibleColumnList();
  if (visible.Count() == 0 || clientWidth <= 0) return;
  long long total = 0;
  for (TColumnX* c : visible) total += c->DesignWidth();
  // Design widths that are all zero leave the widths untouched.
  if (total <= 0) return;
  // Each column ends where its share of the running total rounds to, so every column is
  // within a pixel of its share and the last one takes what is left.
  int used = 0;
  long long designSoFar = 0;
  for (int i = 0; i < visible.Count(); ++i) {
    TColumnX& c = visible.Item(i);
    if (i + 1 == visible.Count()) {
      c.SetFittedWidth(std::max(0, clientWidth - used));
    } else {
      designSoFar += c.DesignWidth();
      // For design widths 100, 50 and 50 (total 200) over 301 pixels: the first edge is
      // (100·301+100)/200 = 151, the second (150·301+100)/200 = 226, so the widths are 151, 75 and
      // 75. long long keeps the product from overflowing.
      const int edge = static_cast<int>((designSoFar * clientWidth + total / 2) / total);
      c.SetFittedWidth(edge - used);
      used = edge;
    }
  }
}

void TCustomDBGridX::TitleClick(TColumnX& column) {
  if (OnTitleClick) OnTitleClick(column);
}

// ---- position --------------------------------------------------------------------------

void TCustomDBGridX::SetTopRow(int row) {
  TDataSet* ds = DataSet();
  int count = ds ? ds->DisplayRowCount() : 0;
  // The top row is clamped to the display rows; an empty or missing data set gives 0.
  topRow_ = std::clamp(row, 0, std::max(0, count - 1));
}

void TCustomDBGridX::SaveGridPosition() {
  TDataSet* ds = DataSet();
  // Both bookmarks are reset first, so a save on a closed data set leaves nothing for the restore
  // to use.
  savedCurrent_ = savedTop_ = kNoBookmark;
  if (!ds || !ds->Active()) return;
  savedCurrent_ = ds->GetBookmark();
  savedTop_ = ds->DisplayRowBookmark(topRow_);
  // The current row's distance from the top is kept for when the top record is gone at restore
  // time.
  savedTopOffset_ = ds->CurrentDisplayRow() - topRow_;
  // Finding a record by its bookmark takes the data set's record index, made on first use (4
  // bytes a record of a query's result): made here, as the restore will use it.
  (void)ds->BookmarkValid(savedCurrent_);
  (void)ds->DisplayRowOf(savedTop_);
}

void TCustomDBGridX::RestoreGridPosition() {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  // The saved current record is revisited only while its bookmark is still valid.
  if (savedCurrent_ != kNoBookmark && ds->BookmarkValid(savedCurrent_)) {
    ds->GotoBookmark(savedCurrent_);
  } else {
    ds->CheckBrowseMode();  // restoring ends a pending edit like any move
  }
  // If the top record is gone, the same offset from the current row is kept: an offset 3 with
  // current row 10 gives top 7. SetTopRow clamps a negative result to 0.
  int top = ds->DisplayRowOf(savedTop_);
  if (top < 0) top = ds->CurrentDisplayRow() - savedTopOffset_;
  SetTopRow(top);
  // No repaint is requested while the data set's controls are disabled.
  if (view_ && !ds->ControlsDisabled()) view_->GridScrolled();
}

// ---- footers and titles ----------------------------------------------------------------

namespace {

bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

// A total as the grid shows it: by the footer's pattern when it has one, else by the kind
// of field summed.
AnsiString TotalText(long double value, const TColumnFooterX& footer, const TField* field) {
  // Integer fields round halves away from zero (12.5 shows 13). BCD, FMTBcd and currency fields go
  // through Currency, and any other kind shows the general float text.
  if (!footer.DisplayFormat.empty()) return FormatFloat(footer.DisplayFormat, value);
  if (field && IsIntegerType(field->DataType())) return IntToStr(static_cast<std::int64_t>(std::llround(value)));
  if (field && (field->DataType() == ftBCD || field->DataType() == ftFMTBcd || field->DataType() == ftCurrency)) {
    return CurrToStr(Currency::FromDouble(value));
  }
  return FloatToStr(value);
}

}  // namespace

// Static and field-value footers are computed on every call. Sums, averages and counts are cached
// per footer row and column in footerCache_ until InvalidateFooters.
AnsiString TCustomDBGridX::GridFooterText(int footerRow, const TColumnX& column) const {
  const TColumnFooterX& footer = column.FooterForRow(footerRow);
  TDataSet* ds = DataSet();
  switch (footer.ValueType) {
    case fvtNon: return {};
    case fvtStaticText: return footer.Value;
    case fvtFieldValue: {
      if (!ds || !ds->Active()) return {};
      // The footer's own FieldName wins; an empty one means the column's field.
      TField* f = ds->FindField(footer.FieldName.empty() ? column.FieldName() : footer.FieldName);
      return f ? f->DisplayText() : AnsiString();
    }
    case fvtSum:
    case fvtAvg:
    case fvtCount: break;
  }
  if (!ds || !ds->Active()) return {};
  // The cache is searched linearly, and a cached empty text counts as a hit.
  for (const FooterCacheEntry& e : footerCache_) {
    if (e.row == footerRow && e.column == &column) return e.text;
  }
  AnsiString text;
  TField* f = ds->FindField(footer.FieldName.empty() ? column.FieldName() : footer.FieldName);
  if (footer.ValueType == fvtCount) {
    // The count is the data set's record count, nulls included, and needs no field.
    text = IntToStr(ds->RecordCount());
  } else if (f) {
    long double sum = 0;
    long long values = 0;
    int rows = ds->DisplayRowCount();
    // Every display row is visited, and f reads row r while the peek for that row is in scope.
    for (int r = 0; r < rows; ++r) {
      TRecordPeek peek(*ds, r);
      // Nulls count in neither the sum nor the number of values: 10, null and 20 give a sum of 30
      // and an average of 15.
      if (f->IsNull()) continue;
      sum += f->AsFloat();
      ++values;
    }
    // With no non-null values an average stays empty. Unlike a sum, it is not formatted by the
    // field's type.
    if (footer.ValueType == fvtSum) text = TotalText(sum, footer, f);
    else if (values > 0) text = footer.DisplayFormat.empty() ? FloatToStr(sum / values) : FormatFloat(footer.DisplayFormat, sum / values);
  }
  // Empty results are cached too, as when the field is not found, so the rows are not walked
  // again.
  footerCache_.push_back({footerRow, &column, text});
  return text;
}

const THeadTree& TCustomDBGridX::TitleTree() const {
  if (!titleTreeValid_) {
    // The tree is built from all columns, not only the visible ones.
    titleTree_.Build(columns_, kTitleUnitHeight);
    titleTreeValid_ = true;
  }
  return titleTree_;
}

// ---- edit keys -------------------------------------------------------------------------

bool TCustomDBGridX::CanCopySelection() const {
  // Copying needs the action listed, an open data set and a non-empty selection.
  return EditActions.Contains(geaCopyX) && DataLinkActive() && selection_.SelectionType() != gstNon;
}

bool TCustomDBGridX::CanDeleteSelection() const {
  return EditActions.Contains(geaDeleteX) && DeleteConditions();
}

bool TCustomDBGridX::DeleteConditions() const {
  if (!DataLinkActive() || ReadOnly) return false;
  TDBGridXSelectionType kind = selection_.SelectionType();
  if (kind == gstNon) return false;
  TDataSet* ds = DataSet();
  if (ds->IsEmpty() || !ds->CanModify()) return false;
  // Record and whole-grid selections require alopDeleteX; every other selection kind requires
  // alopUpdateX.
  if (kind == gstRecordBookmarks || kind == gstAll) return AllowedOperations.Contains(alopDeleteX);
  return AllowedOperations.Contains(alopUpdateX);
}

bool TCustomDBGridX::CanCutSelection() const {
  // The copy's and the delete's conditions, whichever of their actions is listed.
  return EditActions.Contains(geaCutX) && DeleteConditions();
}

bool TCustomDBGridX::CanPasteIntoGrid() const {
  if (!EditActions.Contains(geaPasteX) || !DataLinkActive() || ReadOnly) return false;
  TDataSet* ds = DataSet();
  if (!ds->CanModify()) return false;
  // A missing canPaste handler refuses the paste just as a false answer does.
  if (!gHandlers.canPaste || !gHandlers.canPaste()) return false;
  // An insert in progress permits pasting without alopUpdateX.
  return ds->State() == dsInsert || AllowedOperations.Contains(alopUpdateX);
}
