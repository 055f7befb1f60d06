#pragma once
// The data grid model: TCustomDBGridX / TDBGridX. Everything the exporters, importers and
// the program read or call lives here, without Qt widgets; the Qt view (TDBGridXView) draws
// it and turns the user's clicks and keys into calls on it.
//
// The grid follows its data source's data set: it observes it, keeps its columns bound to
// the data set's fields, and tells its view what changed. While the data set's controls are
// disabled it hears nothing (and so draws nothing new) until they are enabled again.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/graphics.h"
#include "platform/core/exceptions.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/grid/column.h"
#include "platform/grid/grid_types.h"
#include "platform/grid/selection.h"
#include "platform/grid/title_tree.h"

// Errors of the grid itself (an inconsistent selection, ...).
class EDBGridXError : public Exception {
 public:
  using Exception::Exception;
};

class TCustomDBGridX;

// The grid's cell event: may change the cell's font in place and its background.
using TGetCellXParamsEvent =
    std::function<void(TCustomDBGridX& sender, TColumnX& column, TFont& font, TColor& background, TGridDrawState state)>;
// The grid's footer event: may change a footer cell's font, background, alignment and text.
using TGetFooterParamsEvent =
    std::function<void(TCustomDBGridX& sender, int dataCol, int row, TColumnX& column, TFont& font,
                       TColor& background, TAlignment& alignment, TGridDrawState state, AnsiString& text)>;
using TDBGridXClickEvent = std::function<void(TColumnX& column)>;

// What the grid's view needs to hear from the model.
class TGridViewNotify {
 public:
  virtual ~TGridViewNotify() = default;
  // Columns, data set or layout changed: re-measure and redraw everything.
  virtual void GridLayoutChanged() = 0;
  // Records or values changed: redraw.
  virtual void GridDataChanged() = 0;
  // The current record moved: follow it.
  virtual void GridScrolled() = 0;
};

// The edit actions the grid's keys run (copy, cut, paste, delete); installed by the grid
// transfer code so the grid itself does not depend on it.
struct TGridEditActionHandlers {
  std::function<void(TCustomDBGridX&, bool wholeDataSet)> copy;
  std::function<void(TCustomDBGridX&, bool wholeDataSet)> cut;
  std::function<void(TCustomDBGridX&, bool wholeDataSet)> paste;
  std::function<void(TCustomDBGridX&, bool wholeDataSet)> deleteSelection;
  // Whether the clipboard holds something the paste can read.
  std::function<bool()> canPaste;
  // The clipboard's plain text (for feeding the incremental search), ANSI.
  std::function<AnsiString()> clipboardText;
};
void SetGridEditActionHandlers(TGridEditActionHandlers handlers);
const TGridEditActionHandlers& GridEditActionHandlers();

class TCustomDBGridX : private TDataSetObserver {
 public:
  TCustomDBGridX();
  TCustomDBGridX(const TCustomDBGridX&) = delete;
  TCustomDBGridX& operator=(const TCustomDBGridX&) = delete;
  ~TCustomDBGridX() override;

  AnsiString Name;

  // ---- data ----
  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  // The data source's data set; nullptr when there is none.
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  // A data set is there and open.
  bool DataLinkActive() const { return DataSet() && DataSet()->Active(); }

  // ---- columns ----
  TDBGridColumnsX& Columns() { return columns_; }
  const TDBGridColumnsX& Columns() const { return columns_; }
  // The columns whose Visible is on, in collection order.
  const TColumnsXList& VisibleColumnList() const;
  // Without columns of its own the grid shows one column per field of an open data set,
  // titled with the field's name; the program's columns replace them.
  bool DefaultColumns() const { return defaultColumns_; }
  // The current column: its index in Columns (-1 when there are no columns).
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);

  // ---- options and looks ----
  TDBGridOptions Options{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                         dgConfirmDelete, dgCancelOnExit};
  TDBGridOptionsX OptionsX{dgxFixed3D, dgxHighlightFocus, dgxClearSelection, dgxDialogFind};
  TDBGridXEditActions EditActions;
  TDBGridXAllowedOperations AllowedOperations{alopInsertX, alopUpdateX, alopDeleteX, alopAppendX};
  bool ReadOnly = false;
  bool AutoFitColWidths = false;
  bool Flat = false;
  bool Ctl3D = true;
  TColor Color = clWindow;
  TColor FixedColor = clBtnFace;
  TColor FooterColor = clWindow;
  TFont Font;
  TFont TitleFont;
  TFont FooterFont;
  int FooterRowCount = 0;
  bool UseMultiTitle = false;
  int VTitleMargin = 10;

  // The grid's horizontal logical pixels per inch: 96 unless the view reports another.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi > 0 ? ppi : 96; }

  // ---- selection and position ----
  TDBGridXSelection& Selection() { return selection_; }
  const TDBGridXSelection& Selection() const { return selection_; }
  // The display row shown first (the view scrolls it).
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  // Remembers the data set's current record and the record in the first visible row;
  // RestoreGridPosition brings both back (going to a bookmark, which ends a pending edit).
  // A saved record that is gone is passed over. Whatever memory finding them again takes is
  // taken by the save, before anything moves: a run that cannot have it ends with the grid
  // where it was, and the restore of a run that fails later does not fail for memory.
  void SaveGridPosition();
  void RestoreGridPosition();

  // ---- footers and titles ----
  // The text the grid shows in a footer cell: fvtNon empty; fvtSum and fvtCount its own
  // totals over the whole data set; fvtAvg the average over the data set; fvtFieldValue the
  // display text of the footer's field at the current record; fvtStaticText the footer's Value.
  AnsiString GridFooterText(int footerRow, const TColumnX& column) const;
  // The title tree of the columns' captions (rebuilt when captions change).
  const THeadTree& TitleTree() const;
  THeadTreeNode* TitleLeaf(int columnIndex) const { return TitleTree().Leaf(columnIndex); }

  // ---- events ----
  TDBGridXClickEvent OnTitleClick;
  TGetCellXParamsEvent OnGetCellParams;
  TGetFooterParamsEvent OnGetFooterParams;

  // ---- the edit keys' conditions (the view asks before it runs an action) ----
  bool CanCopySelection() const;    // geaCopyX and a selection
  bool CanDeleteSelection() const;  // geaDeleteX and the delete conditions
  bool CanCutSelection() const;     // both of the above with geaCutX
  bool CanPasteIntoGrid() const;    // geaPasteX and the paste conditions

  // ---- for the view and the columns ----
  void SetViewNotify(TGridViewNotify* view) { view_ = view; }
  // Columns changed (added, removed, shown, hidden, captions): rebind and tell the view.
  void ColumnsChanged();
  // Column widths changed.
  void LayoutChanged();
  // Fits the visible columns' widths to clientWidth (the width left by the indicator and the
  // lines): the widths stand for proportions, the last column takes what scaling leaves.
  void FitColumnWidths(int clientWidth);
  // A left click on a column's title.
  void TitleClick(TColumnX& column);
  // Before a column of the program's own is added: the default columns give way.
  void PrepareColumnAdd();

 private:
  void DataEvent(TDataSet* dataSet, TDataEvent event) override;
  void RebuildDefaultColumns();
  // The delete keys' conditions other than EditActions (they include a selection).
  bool DeleteConditions() const;
  void InvalidateFooters() { footerCache_.clear(); }

  TDataSource* dataSource_ = nullptr;
  TDBGridColumnsX columns_{*this};
  bool defaultColumns_ = false;
  bool building_ = false;
  mutable TColumnsXList visibleColumns_;
  mutable bool visibleColumnsValid_ = false;
  int selectedIndex_ = -1;
  int pixelsPerInch_ = 96;
  TDBGridXSelection selection_{*this};
  int topRow_ = 0;
  TBookmark savedCurrent_ = kNoBookmark;
  TBookmark savedTop_ = kNoBookmark;
  int savedTopOffset_ = 0;
  mutable THeadTree titleTree_;
  mutable bool titleTreeValid_ = false;
  struct FooterCacheEntry {
    int row;
    const TColumnX* column;
    AnsiString text;
  };
  mutable std::vector<FooterCacheEntry> footerCache_;
  TGridViewNotify* view_ = nullptr;
};

class TDBGridX : public TCustomDBGridX {};
