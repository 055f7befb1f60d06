#pragma once
// The grid's option sets, kinds and the parameters of one cell.

#include <cstdint>

#include "platform/core/ansi_string.h"
#include "platform/core/graphics.h"
#include "platform/core/set.h"

enum class TDBGridOption {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
  dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect,
};
using TDBGridOptions = Set<TDBGridOption>;
inline constexpr TDBGridOption dgEditing = TDBGridOption::dgEditing;
inline constexpr TDBGridOption dgAlwaysShowEditor = TDBGridOption::dgAlwaysShowEditor;
inline constexpr TDBGridOption dgTitles = TDBGridOption::dgTitles;
inline constexpr TDBGridOption dgIndicator = TDBGridOption::dgIndicator;
inline constexpr TDBGridOption dgColumnResize = TDBGridOption::dgColumnResize;
inline constexpr TDBGridOption dgColLines = TDBGridOption::dgColLines;
inline constexpr TDBGridOption dgRowLines = TDBGridOption::dgRowLines;
inline constexpr TDBGridOption dgTabs = TDBGridOption::dgTabs;
inline constexpr TDBGridOption dgRowSelect = TDBGridOption::dgRowSelect;
inline constexpr TDBGridOption dgAlwaysShowSelection = TDBGridOption::dgAlwaysShowSelection;
inline constexpr TDBGridOption dgConfirmDelete = TDBGridOption::dgConfirmDelete;
inline constexpr TDBGridOption dgCancelOnExit = TDBGridOption::dgCancelOnExit;
inline constexpr TDBGridOption dgMultiSelect = TDBGridOption::dgMultiSelect;

enum class TDBGridOptionX {
  dgxFixed3D, dgxHighlightFocus, dgxClearSelection, dgxDialogFind, dgxIncSearch, dgxEnterAsTab,
  dgxMultiTitle,  // (reserved)
  dgxRectangleSelect, dgxColumnSelect,  // the kinds of selection the user may make besides records
};
using TDBGridOptionsX = Set<TDBGridOptionX>;
inline constexpr TDBGridOptionX dgxFixed3D = TDBGridOptionX::dgxFixed3D;
inline constexpr TDBGridOptionX dgxHighlightFocus = TDBGridOptionX::dgxHighlightFocus;
inline constexpr TDBGridOptionX dgxClearSelection = TDBGridOptionX::dgxClearSelection;
inline constexpr TDBGridOptionX dgxDialogFind = TDBGridOptionX::dgxDialogFind;
inline constexpr TDBGridOptionX dgxIncSearch = TDBGridOptionX::dgxIncSearch;
inline constexpr TDBGridOptionX dgxEnterAsTab = TDBGridOptionX::dgxEnterAsTab;
inline constexpr TDBGridOptionX dgxRectangleSelect = TDBGridOptionX::dgxRectangleSelect;
inline constexpr TDBGridOptionX dgxColumnSelect = TDBGridOptionX::dgxColumnSelect;

enum class TDBGridXEditAction { geaCopyX, geaCutX, geaPasteX, geaDeleteX, geaSelectAllX };
using TDBGridXEditActions = Set<TDBGridXEditAction>;
inline constexpr TDBGridXEditAction geaCopyX = TDBGridXEditAction::geaCopyX;
inline constexpr TDBGridXEditAction geaCutX = TDBGridXEditAction::geaCutX;
inline constexpr TDBGridXEditAction geaPasteX = TDBGridXEditAction::geaPasteX;
inline constexpr TDBGridXEditAction geaDeleteX = TDBGridXEditAction::geaDeleteX;
inline constexpr TDBGridXEditAction geaSelectAllX = TDBGridXEditAction::geaSelectAllX;

enum class TDBGridXAllowedOperation { alopInsertX, alopUpdateX, alopDeleteX, alopAppendX };
using TDBGridXAllowedOperations = Set<TDBGridXAllowedOperation>;
inline constexpr TDBGridXAllowedOperation alopInsertX = TDBGridXAllowedOperation::alopInsertX;
inline constexpr TDBGridXAllowedOperation alopUpdateX = TDBGridXAllowedOperation::alopUpdateX;
inline constexpr TDBGridXAllowedOperation alopDeleteX = TDBGridXAllowedOperation::alopDeleteX;
inline constexpr TDBGridXAllowedOperation alopAppendX = TDBGridXAllowedOperation::alopAppendX;

// The kinds of selection (8-bit values as stored).
enum TDBGridXSelectionType : std::uint8_t {
  gstNon = 0,              // nothing selected
  gstRecordBookmarks = 1,  // whole records, as a list of bookmarks in data-set order
  gstRectangle = 2,        // a block of cells: a range of columns and a range of records
  gstColumns = 3,          // whole columns
  gstAll = 4,              // everything
};

// Footer kinds.
enum TFooterValueType { fvtNon = 0, fvtSum = 1, fvtAvg = 2, fvtCount = 3, fvtFieldValue = 4, fvtStaticText = 5 };

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem>;

// The display parameters of one data cell, as a cell event may change them. Font refers
// to a working font that lives while the row is drawn or written.
class TColCellParamsX {
 public:
  TAlignment Alignment = taLeftJustify;
  TColor Background = clWindow;
  TCheckBoxState CheckBoxValue = cbUnchecked;
  int DataCol = -1;
  TFont* Font = nullptr;
  int ImageIndex = -1;
  bool ReadOnly = false;
  int Row = -1;
  TGridDrawState State;
  AnsiString Text;
};

// A list of images a column may show; only its presence and size matter to the model.
class TImageList {
 public:
  int Count = 0;
  int Width = 16;
  int Height = 16;
};
