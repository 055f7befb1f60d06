/*
 * Implements the grid column, its title and footers, and the two column lists. Looks a column has
 * not set itself are optional members that fall back to the grid or the bound field on every read,
 * so a change to the grid's defaults reaches each column that did not override them. A column
 * finds its field by name in the grid's data set and caches the pointer against that data set and
 * its fields generation. Setters that change layout call the grid's ColumnsChanged or
 * LayoutChanged so its cached views are rebuilt. The per-record queries read the field's current
 * value, and TDBGridColumnsX owns its columns.
 */
#include "platform/grid/column.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/data/data_set.h"
#include "platform/grid/dbgridx.h"

// ---- titles and footers ----------------------------------------------------------------

AnsiString TColumnTitleX::Caption() const {
  // A caption that was set wins even when it is an empty text, because the optional then still
  // holds a value.
  if (caption_) return *caption_;
  if (TField* f = column_.Field()) return f->DisplayName();
  return column_.FieldName();
}

void TColumnTitleX::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  // The caption feeds the grid's title tree, so the grid must drop its column-derived caches.
  column_.Grid().ColumnsChanged();
}

// Unset fonts and colours are read from the grid on each call and never copied.
const TFont& TColumnTitleX::Font() const { return font_ ? *font_ : column_.Grid().TitleFont; }
TColor TColumnTitleX::Color() const { return color_ ? *color_ : column_.Grid().FixedColor; }

const TFont& TColumnFooterX::Font() const { return font_ ? *font_ : column_.Grid().FooterFont; }
TColor TColumnFooterX::Color() const { return color_ ? *color_ : column_.Grid().FooterColor; }
// The fallback chains: an unset footer alignment takes the column's, which in turn takes the
// field's, else left.
TAlignment TColumnFooterX::Alignment() const { return alignment_ ? *alignment_ : column_.Alignment(); }

TColumnFooterX& TColumnFootersX::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return *items_[static_cast<size_t>(index)];
}

TColumnFooterX& TColumnFootersX::Add() {
  // The footer keeps a reference to its column. unique_ptr keeps each footer's address stable as
  // the vector grows, so references from Item and FooterForRow remain valid.
  items_.push_back(std::make_unique<TColumnFooterX>(column_));
  return *items_.back();
}

// ---- TColumnX --------------------------------------------------------------------------

TColumnX::TColumnX(TCustomDBGridX& grid) : grid_(grid), title_(*this), footer_(*this), footers_(*this) {}

// This is a linear search by address and gives -1 for a column not in the grid's Columns.
int TColumnX::Index() const { return grid_.Columns().IndexOf(this); }

void TColumnX::SetFieldName(const AnsiString& name) {
  fieldName_ = name;
  // Clearing the remembered data set forces Field() to look the name up again, even if the data
  // set and generation are unchanged.
  fieldDataSet_ = nullptr;
  grid_.ColumnsChanged();
}

TField* TColumnX::Field() const {
  TDataSet* ds = grid_.DataSet();
  if (!ds || fieldName_.empty()) return nullptr;
  // The field is looked up again when the data set differs or its fields generation moved. A
  // failed lookup (nullptr) stays cached until one of them changes. The initial null data set
  // guarantees that the first call looks up.
  if (ds != fieldDataSet_ || ds->FieldsGeneration() != fieldGeneration_) {
    field_ = ds->FindField(fieldName_);
    fieldDataSet_ = ds;
    fieldGeneration_ = ds->FieldsGeneration();
  }
  return field_;
}

void TColumnX::SetVisible(bool v) {
  // An unchanged value returns early so the grid is not asked to rebuild.
  if (visible_ == v) return;
  visible_ = v;
  grid_.ColumnsChanged();
}

void TColumnX::SetWidth(int pixels) {
  // The width and the design width are both set, with negatives clamped to 0. FitColumnWidths
  // later changes only width_, keeping this value as the proportion.
  width_ = designWidth_ = pixels < 0 ? 0 : pixels;
  grid_.LayoutChanged();
}

TColor TColumnX::Color() const { return color_ ? *color_ : grid_.Color; }
const TFont& TColumnX::Font() const { return font_ ? *font_ : grid_.Font; }

TAlignment TColumnX::Alignment() const {
  if (alignment_) return *alignment_;
  if (TField* f = Field()) return f->Alignment;
  return taLeftJustify;
}

const TColumnFooterX& TColumnX::FooterForRow(int row) const {
  // With two items in Footers, rows 0 and 1 get those items, while row 2 or -1 gets Footer.
  return row >= 0 && footers_.Count() > row ? footers_.Item(row) : footer_;
}
TColumnFooterX& TColumnX::FooterForRow(int row) {
  return row >= 0 && footers_.Count() > row ? footers_.Item(row) : footer_;
}

bool TColumnX::Checkboxes() const {
  if (checkboxes_) return *checkboxes_;
  TField* f = Field();
  return f && f->DataType() == ftBoolean;
}

bool TColumnX::IsKeyPickList() const {
  // Checkboxes() is tested before the lookup-field test and may itself find the field.
  if (KeyList.empty() || PickList.empty() || Checkboxes()) return false;
  TField* f = Field();
  if (f && f->FieldKind == fkLookup) return false;
  if (ImageList && !ShowImageAndText) return false;
  return true;
}

AnsiString TColumnX::DisplayText() const {
  TField* f = Field();
  if (!f) return {};
  if (IsKeyPickList()) {
    // A null field shows empty text instead of being matched against KeyList.
    if (f->IsNull()) return {};
    AnsiString value = f->AsString();
    // The value's text is compared with each key. The walk stops at the shorter list: with KeyList
    // {"A","B","C"} and PickList {"Alpha","Beta"}, a value "C" shows empty text.
    for (size_t i = 0; i < KeyList.size() && i < PickList.size(); ++i) {
      if (KeyList[i] == value) return PickList[i];
    }
    return {};
  }
  return f->DisplayText();
}

int TColumnX::ImageIndex() const {
  if (!ImageList) return -1;  // before the field: exports ask this for every cell
  TField* f = Field();
  if (!f || f->IsNull()) return -1;
  AnsiString value = f->AsString();
  // With a KeyList the image is the index of the matching key: KeyList {"N","Y"} and value "Y"
  // give 1. No match gives -1, with no numeric fallback.
  if (!KeyList.empty()) {
    for (size_t i = 0; i < KeyList.size(); ++i) {
      if (KeyList[i] == value) return static_cast<int>(i);
    }
    return -1;
  }
  std::int32_t n = 0;
  // Without a KeyList the field's integer value is the index as it stands, negative or large
  // values included. A value that does not convert gives -1 instead of raising.
  try {
    n = f->AsInteger();
  } catch (const Exception&) {
    return -1;
  }
  return n;
}

TCheckBoxState TColumnX::CheckboxState() const {
  TField* f = Field();
  // Checkboxes() without finding the field a second time: exports ask this for every cell.
  if (!f || !(checkboxes_ ? *checkboxes_ : f->DataType() == ftBoolean)) return cbUnchecked;
  // Null is greyed before the type is examined, for Boolean and KeyList columns alike.
  if (f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  // Another type shows a check box through KeyList: entry 0 is the checked value,
  // entry 1 the unchecked one.
  AnsiString value = f->AsString();
  if (!KeyList.empty() && KeyList[0] == value) return cbChecked;
  if (KeyList.size() > 1 && KeyList[1] == value) return cbUnchecked;
  // A value that matches neither KeyList entry, or a KeyList with fewer than two entries, is shown
  // greyed.
  return cbGrayed;
}

bool TColumnX::CanModify() const {
  // The checks run from cheapest to dearest, and the field lookup comes after the flags.
  if (ReadOnly || grid_.ReadOnly || !grid_.DataLinkActive()) return false;
  TField* f = Field();
  if (!f) return false;
  TDataSet* ds = grid_.DataSet();
  // For a lookup field, the test is whether the field named by the whole KeyFields text can
  // change, since the lookup's own value is not stored.
  if (f->FieldKind == fkLookup) {
    if (f->KeyFields.empty()) return false;
    TField* key = ds->FindField(f->KeyFields);
    if (!key || !key->CanModify()) return false;
  } else if (!f->CanModify()) {
    return false;
  }
  const auto& ops = grid_.AllowedOperations;
  // An insert in progress permits editing whatever AllowedOperations holds.
  if (ds->State() == dsInsert) return true;
  // With no records, insert or append permission is asked for instead of update.
  if (ds->IsEmpty()) return ops.Contains(alopInsertX) || ops.Contains(alopAppendX);
  return ops.Contains(alopUpdateX);
}

// ---- lists -----------------------------------------------------------------------------

TColumnX& TColumnsXList::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return *items_[static_cast<size_t>(index)];
}

int TColumnsXList::IndexOf(const TColumnX* column) const {
  // Matching is by address, so only the same column object is found.
  auto it = std::find(items_.begin(), items_.end(), column);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TColumnX& TDBGridColumnsX::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return *items_[static_cast<size_t>(index)];
}

TColumnX& TDBGridColumnsX::Add() {
  // This must run before the push: when the grid still shows default columns, it clears them so
  // the new column becomes the first program-made one.
  grid_.PrepareColumnAdd();
  items_.push_back(std::make_unique<TColumnX>(grid_));
  grid_.ColumnsChanged();
  return *items_.back();
}

void TDBGridColumnsX::Delete(int index) {
  TColumnX& c = Item(index);
  // The selection is told while the column still exists, because erase destroys it through its
  // unique_ptr.
  grid_.Selection().ColumnRemoved(&c);
  items_.erase(items_.begin() + index);
  grid_.ColumnsChanged();
}

void TDBGridColumnsX::Clear() {
  // An empty list returns before notifying, so clearing nothing causes no rebuild.
  if (items_.empty()) return;
  // Each column is reported to the selection before clear destroys them all.
  for (auto& c : items_) grid_.Selection().ColumnRemoved(c.get());
  items_.clear();
  grid_.ColumnsChanged();
}

int TDBGridColumnsX::IndexOf(const TColumnX* column) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == column) return static_cast<int>(i);
  }
  return -1;
}
