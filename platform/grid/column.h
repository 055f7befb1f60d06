#pragma once
// The grid's columns: TColumnX with its title and footers, the grid's collection
// TDBGridColumnsX, and TColumnsXList, an ordered list that does not own its columns.
//
// Looks that a column does not set itself come from the grid: cell font and colour from
// the grid's Font and Color, title font and colour from TitleFont and FixedColor, footer
// font and colour from FooterFont and FooterColor; alignment from the field.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/graphics.h"
#include "platform/grid/grid_types.h"

class TField;
class TColumnX;
class TCustomDBGridX;

class TColumnTitleX {
 public:
  explicit TColumnTitleX(TColumnX& column) : column_(column) {}
  // The caption set on the title; else the display name of the column's field; else the
  // column's FieldName.
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  bool CaptionAssigned() const { return caption_.has_value(); }
  const TFont& Font() const;
  void SetFont(const TFont& font) { font_ = font; }
  TColor Color() const;
  void SetColor(TColor color) { color_ = color; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }

 private:
  TColumnX& column_;
  std::optional<AnsiString> caption_;
  std::optional<TFont> font_;
  std::optional<TColor> color_;
  TAlignment alignment_ = taLeftJustify;
};

class TColumnFooterX {
 public:
  explicit TColumnFooterX(TColumnX& column) : column_(column) {}
  TFooterValueType ValueType = fvtNon;
  AnsiString FieldName;     // the field summed, counted or shown; empty: the column's
  AnsiString Value;         // the text of fvtStaticText
  AnsiString DisplayFormat; // how the grid shows its own sums and averages
  const TFont& Font() const;
  void SetFont(const TFont& font) { font_ = font; }
  TColor Color() const;
  void SetColor(TColor color) { color_ = color; }
  TAlignment Alignment() const;  // default: the column's
  void SetAlignment(TAlignment a) { alignment_ = a; }

 private:
  TColumnX& column_;
  std::optional<TFont> font_;
  std::optional<TColor> color_;
  std::optional<TAlignment> alignment_;
};

class TColumnFootersX {
 public:
  explicit TColumnFootersX(TColumnX& column) : column_(column) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TColumnFooterX& Item(int index) const;  // raises EListError
  TColumnFooterX& Add();
  void Clear() { items_.clear(); }

 private:
  TColumnX& column_;
  std::vector<std::unique_ptr<TColumnFooterX>> items_;
};

// The column's own cell event: may change any member of the cell parameters.
using TGetColCellParamsEventX = std::function<void(TColumnX& sender, bool editMode, TColCellParamsX& params)>;

class TColumnX {
 public:
  explicit TColumnX(TCustomDBGridX& grid);
  TColumnX(const TColumnX&) = delete;
  TColumnX& operator=(const TColumnX&) = delete;

  TCustomDBGridX& Grid() const { return grid_; }
  int Index() const;  // position in the grid's Columns

  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& name);
  // The data set's field of that name (letter case ignored), or none.
  TField* Field() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int Width() const { return width_; }
  void SetWidth(int pixels);
  // The width the program or the user gave; AutoFitColWidths scales these as proportions and
  // keeps the fitted result in Width.
  int DesignWidth() const { return designWidth_; }
  void SetFittedWidth(int pixels) { width_ = pixels < 0 ? 0 : pixels; }
  TColor Color() const;
  void SetColor(TColor c) { color_ = c; }
  const TFont& Font() const;
  void SetFont(const TFont& f) { font_ = f; }
  TAlignment Alignment() const;  // default: the field's, else left
  void SetAlignment(TAlignment a) { alignment_ = a; }
  bool ReadOnly = false;

  TColumnTitleX& Title() { return title_; }
  const TColumnTitleX& Title() const { return title_; }
  TColumnFooterX& Footer() { return footer_; }
  const TColumnFooterX& Footer() const { return footer_; }
  TColumnFootersX& Footers() { return footers_; }
  // The footer of a footer row: item `row` of Footers when it has more than `row` items,
  // else Footer.
  const TColumnFooterX& FooterForRow(int row) const;
  TColumnFooterX& FooterForRow(int row);

  // A key pick list column shows PickList entry i for the field value KeyList entry i.
  std::vector<AnsiString> PickList;
  std::vector<AnsiString> KeyList;
  bool Checkboxes() const;  // default: on for a Boolean field
  void SetCheckboxes(bool on) { checkboxes_ = on; }
  TImageList* ImageList = nullptr;
  bool ShowImageAndText = false;
  // KeyList and PickList both hold entries, no check boxes, not a lookup field, and not an
  // image column that hides its text.
  bool IsKeyPickList() const;

  TGetColCellParamsEventX OnGetCellParams;

  // ---- for the data set's current record (or the row the grid is drawing) ----
  // The text the cell shows: empty without a field; a key pick list's entry for the value
  // (empty when the value is not in KeyList); else the field's display text.
  AnsiString DisplayText() const;
  // -1 without a field or image list; else the KeyList index of the value (or the value as a
  // number when KeyList is empty).
  int ImageIndex() const;
  // For a check-box column: checked, unchecked, or greyed for null. Else unchecked.
  TCheckBoxState CheckboxState() const;

  // Whether the grid would let the user change this column's value, asked without starting
  // an edit: neither the grid nor the column is read-only, the grid has an open data set, the
  // column has a field the grid can edit (a lookup field: a non-empty KeyFields whose field
  // can change), and AllowedOperations allows it (alopUpdateX, or an insert in progress; on
  // a data set without records alopInsertX or alopAppendX).
  bool CanModify() const;

 private:
  TCustomDBGridX& grid_;
  AnsiString fieldName_;
  bool visible_ = true;
  int width_ = 64;
  int designWidth_ = 64;
  std::optional<TColor> color_;
  std::optional<TFont> font_;
  std::optional<TAlignment> alignment_;
  std::optional<bool> checkboxes_;
  TColumnTitleX title_;
  TColumnFooterX footer_;
  TColumnFootersX footers_;
  // The bound field, remembered for the data set and field generation it was found in.
  mutable TField* field_ = nullptr;
  mutable const void* fieldDataSet_ = nullptr;
  mutable int fieldGeneration_ = -1;
};

// An ordered list of columns that does not own them.
class TColumnsXList {
 public:
  TColumnsXList() = default;
  explicit TColumnsXList(std::vector<TColumnX*> items) : items_(std::move(items)) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TColumnX& Item(int index) const;  // raises EListError
  TColumnX& operator[](int index) const { return Item(index); }
  void Add(TColumnX* column) { items_.push_back(column); }
  void Clear() { items_.clear(); }
  int IndexOf(const TColumnX* column) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TColumnX*> items_;
};

// The grid's own columns, in their order.
class TDBGridColumnsX {
 public:
  explicit TDBGridColumnsX(TCustomDBGridX& grid) : grid_(grid) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TColumnX& Item(int index) const;  // raises EListError
  TColumnX& operator[](int index) const { return Item(index); }
  TColumnX& Add();  // takes the next position
  void Delete(int index);
  void Clear();
  int IndexOf(const TColumnX* column) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  TCustomDBGridX& grid_;
  std::vector<std::unique_ptr<TColumnX>> items_;
};
