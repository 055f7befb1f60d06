/*
 * Implements a record cursor over a row store that subclasses supply through the Store calls
 * (count, value, text, null test, id, position, insert, update, delete). The dataset keeps a
 * current store position pos_ with bof_ and eof_ flags, and a state: inactive, browse, edit or
 * insert. In edit or insert it also keeps buffer_, one Variant per field definition, which Post
 * writes to the store and Cancel drops. Display rows are the store's rows plus the pending insert
 * row at insertPos_, and a peek row set through TRecordPeek makes field reads target another row
 * without moving. Changes end in Notify, which passes the event to observers unless controls are
 * disabled.
 */
#include "platform/data/data_set.h"

#include <algorithm>

#include "platform/core/exceptions.h"

namespace {
std::string Utf8(const AnsiString& s) { return AnsiToUtf8(s); }
// Field generations are unique across all data sets of the process.
int gFieldsGeneration = 0;
}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Observers learn of the end even while controls are disabled. The subclass has already
  // released its storage, so nothing here may call into it.
  std::vector<TDataSetObserver*> observers = observers_;
  for (TDataSetObserver* o : observers) o->DataEvent(this, TDataEvent::deDataSetDestroy);
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// ---- opening ---------------------------------------------------------------------------

void TDataSet::Open() {
  // InternalOpen runs before the fields are made. If CreateFields throws, InternalClose undoes the
  // open and the state stays inactive.
  if (Active()) return;
  InternalOpen();
  try {
    CreateFields();
  } catch (...) {
    InternalClose();
    throw;
  }
  state_ = dsBrowse;
  int count = StoreCount();
  // An empty store gives position -1 with both bof and eof set.
  pos_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  Notify(TDataEvent::deLayoutChange);
}

void TDataSet::Close() {
  if (!Active()) return;
  // A pending edit or insert is cancelled on close, never posted.
  if (state_ == dsEdit || state_ == dsInsert) Cancel();
  InternalClose();
  // Only the data fields are dropped. Lookup fields added by AddLookupField remain, and the
  // rebuilt list holds them alone.
  dataFields_.clear();
  RebuildFieldList();
  state_ = dsInactive;
  pos_ = -1;
  bof_ = eof_ = true;
  buffer_.clear();
  modified_ = false;
  Notify(TDataEvent::deLayoutChange);
}

void TDataSet::CreateFields() {
  dataFields_.clear();
  for (int i = 0; i < FieldDefCount(); ++i) {
    const TFieldDef& def = FieldDef(i);
    std::unique_ptr<TField> f = CreateField(def.DataType, def.Name);
    // A Size of 0 in the definition keeps the size CreateField gave.
    if (def.Size) f->Size = def.Size;
    f->Required = def.Required;
    if (auto* bcd = dynamic_cast<TBCDField*>(f.get())) bcd->Precision = def.Precision;
    // fieldNo_ is the field's column both in the store and in buffer_. Lookup fields never get one
    // here.
    f->fieldNo_ = i;
    f->dataSet_ = this;
    dataFields_.push_back(std::move(f));
  }
  RebuildFieldList();
}

void TDataSet::RebuildFieldList() {
  // Each rebuild takes a new process-wide generation, so a holder of field pointers can tell that
  // the list changed.
  fieldsGeneration_ = ++gFieldsGeneration;
  fields_.clear();
  for (auto& f : dataFields_) fields_.push_back(f.get());
  // Data fields come first, in definition order, followed by the extra fields in the order they
  // were added.
  for (auto& f : extraFields_) fields_.push_back(f.get());
}

// ---- fields ----------------------------------------------------------------------------

TField& TDataSet::Field(int index) const {
  if (index < 0 || index >= FieldCount()) throw EListError(index);
  return *fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(std::string_view name) const {
  for (TField* f : fields_) {
    // Names match without regard to case. When names repeat, the first match wins.
    if (AnsiSameText(f->FieldName, name)) return f;
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) {
    std::string message = "Field '" + Utf8(AnsiString(name)) + "' not found";
    if (!Name.empty()) message = Utf8(Name) + ": " + message;
    throw EDatabaseError(message);
  }
  return *f;
}

TField& TDataSet::AddLookupField(const AnsiString& name, TFieldType type, const AnsiString& keyFields,
                                 TDataSet* lookupDataSet, const AnsiString& lookupKeyFields,
                                 const AnsiString& lookupResultField) {
  // Lookup fields may be added only while the dataset is closed.
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  std::unique_ptr<TField> f = CreateField(type, name);
  f->FieldKind = fkLookup;
  f->KeyFields = keyFields;
  f->LookupDataSet = lookupDataSet;
  f->LookupKeyFields = lookupKeyFields;
  f->LookupResultField = lookupResultField;
  f->dataSet_ = this;
  extraFields_.push_back(std::move(f));
  RebuildFieldList();
  return *extraFields_.back();
}

// A lookup field reads its key field at the same row and asks the lookup data set for the result.
// A missing key field, a missing data set or a null key gives Null.
Variant TDataSet::ValueAt(int pos, const TField& field) const {
  if (field.FieldKind == fkLookup) {
    TField* key = FindField(field.KeyFields);
    if (!key || !field.LookupDataSet) return Variant::Null();
    Variant keyValue = ValueAt(pos, *key);
    if (keyValue.IsNullOrEmpty()) return Variant::Null();
    return field.LookupDataSet->Lookup(field.LookupKeyFields, keyValue, field.LookupResultField);
  }
  // A field with no store column, or the position -1, reads as Null.
  if (field.fieldNo_ < 0 || pos < 0) return Variant::Null();
  return StoreValue(pos, field.fieldNo_);
}

// Saves the current peek row and sets another for the object's lifetime. The destructor restores
// the saved one, so peeks can nest.
TRecordPeek::TRecordPeek(const TDataSet& ds, int displayRow) : ds_(ds), before_(ds.PeekRow()) { ds.SetPeekRow(displayRow); }
TRecordPeek::~TRecordPeek() { ds_.SetPeekRow(before_); }

int TDataSet::DisplayRowCount() const {
  if (!Active()) return 0;
  // While inserting, the pending row counts as one more display row, so 5 stored rows give 6.
  return StoreCount() + (state_ == dsInsert ? 1 : 0);
}

int TDataSet::CurrentDisplayRow() const {
  if (!Active()) return -1;
  if (state_ == dsInsert) return insertPos_;
  return pos_;
}

TBookmark TDataSet::DisplayRowBookmark(int displayRow) const {
  if (!Active() || displayRow < 0) return kNoBookmark;
  int pos = displayRow;
  if (state_ == dsInsert) {
    if (displayRow == insertPos_) return kNoBookmark;
    // Rows after the pending insert row shift by one. With insertPos_ 2, display row 3 is store
    // row 2, and display row 2 itself has no bookmark.
    if (displayRow > insertPos_) --pos;
  }
  return pos < StoreCount() ? StoreId(pos) : kNoBookmark;
}

int TDataSet::DisplayRowOf(TBookmark bookmark) const {
  if (!Active() || bookmark == kNoBookmark) return -1;
  int pos = StorePosition(bookmark);
  // The inverse mapping: with insertPos_ 2, store row 2 shows as display row 3.
  if (pos >= 0 && state_ == dsInsert && pos >= insertPos_) ++pos;
  return pos;
}

// Gives the store row to read and whether buffer_ should be read instead. With no peek, or a peek
// at the current row, the target is the current row: buffered while editing, and -1 for the
// pending insert row. A peek at any other row maps the display row to a store row and never uses
// the buffer; a row out of range gives -1.
std::pair<int, bool> TDataSet::ReadTarget() const {
  const bool editing = state_ == dsEdit || state_ == dsInsert;
  if (peekRow_ < 0 || peekRow_ == CurrentDisplayRow()) {
    return {state_ == dsInsert ? -1 : pos_, editing};
  }
  int pos = peekRow_;
  if (state_ == dsInsert && peekRow_ > insertPos_) --pos;
  if (pos < 0 || pos >= StoreCount()) return {-1, false};
  return {pos, false};
}

Variant TDataSet::GetFieldValue(const TField& field) const {
  if (!Active()) return Variant::Null();
  auto [pos, buffered] = ReadTarget();
  if (field.FieldKind == fkLookup) {
    if (buffered) {
      // The key may have been changed in the buffer: look it up from there.
      TField* key = FindField(field.KeyFields);
      if (!key || !field.LookupDataSet) return Variant::Null();
      Variant keyValue = GetFieldValue(*key);
      if (keyValue.IsNullOrEmpty()) return Variant::Null();
      return field.LookupDataSet->Lookup(field.LookupKeyFields, keyValue, field.LookupResultField);
    }
    return ValueAt(pos, field);
  }
  if (field.fieldNo_ < 0) return Variant::Null();
  // While buffered, the value comes from buffer_ at fieldNo_, which Edit or Insert filled.
  if (buffered) return buffer_[static_cast<size_t>(field.fieldNo_)];
  if (pos < 0) return Variant::Null();
  return StoreValue(pos, field.fieldNo_);
}

bool TDataSet::IsFieldNull(const TField& field) const {
  if (!Active()) return true;
  // Non-data fields and fields with no column go through GetFieldValue. Data fields use the
  // store's own null test unless the read is buffered.
  if (field.FieldKind != fkData || field.fieldNo_ < 0) return GetFieldValue(field).IsNullOrEmpty();
  auto [pos, buffered] = ReadTarget();
  if (buffered) return buffer_[static_cast<size_t>(field.fieldNo_)].IsNullOrEmpty();
  if (pos < 0) return true;
  return StoreIsNull(pos, field.fieldNo_);
}

std::string_view TDataSet::GetFieldText(const TField& field) const {
  if (!Active() || field.fieldNo_ < 0) return {};
  auto [pos, buffered] = ReadTarget();
  // A buffered read views the bytes of the Variant in buffer_, so the view lasts only until the
  // buffer changes.
  if (buffered) return buffer_[static_cast<size_t>(field.fieldNo_)].RawBytes();
  if (pos < 0) return {};
  return StoreText(pos, field.fieldNo_);
}

void TDataSet::SetFieldValue(TField& field, Variant value) {
  CheckActive();
  // Only data fields that have a column and are not read-only take values. Setting a value outside
  // edit or insert raises; it never starts editing.
  if (field.FieldKind != fkData || field.fieldNo_ < 0 || field.ReadOnly) {
    throw EDatabaseError("Field '" + Utf8(field.FieldName) + "' cannot be modified");
  }
  if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  buffer_[static_cast<size_t>(field.fieldNo_)] = std::move(value);
  modified_ = true;
  Notify(TDataEvent::deRecordChange);
}

// ---- moving ----------------------------------------------------------------------------

int TDataSet::RecordCount() const {
  CheckActive();
  return StoreCount();
}

int TDataSet::RecNo() const {
  // RecNo is 1-based. It is -1 while inserting and on an empty store.
  if (!Active() || pos_ < 0 || state_ == dsInsert) return -1;
  return pos_ + 1;
}

bool TDataSet::IsEmpty() const { return !Active() || (StoreCount() == 0 && state_ != dsInsert); }

void TDataSet::First() {
  // Each move first posts a modified edit, or cancels an unmodified one, through CheckBrowseMode.
  CheckBrowseMode();
  int count = StoreCount();
  pos_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  Notify(TDataEvent::deDataSetScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  int count = StoreCount();
  // On an empty store this gives position -1 with both flags set.
  pos_ = count - 1;
  eof_ = true;
  bof_ = count == 0;
  Notify(TDataEvent::deDataSetScroll);
}

void TDataSet::Next() {
  CheckBrowseMode();
  // Next at the last row keeps the position and only sets eof_; bof_ is left as it was.
  if (pos_ + 1 < StoreCount()) {
    ++pos_;
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
  Notify(TDataEvent::deDataSetScroll);
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (pos_ > 0) {
    --pos_;
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
  Notify(TDataEvent::deDataSetScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int count = StoreCount();
  if (count == 0 || distance == 0) return 0;
  // The target is clamped to the store. Example: at row 3 of 5, moving by 10 stops at row 4, sets
  // eof_ and returns 1.
  int target = pos_ + distance;
  bof_ = eof_ = false;
  if (target >= count) {
    target = count - 1;
    eof_ = true;
  } else if (target < 0) {
    target = 0;
    bof_ = true;
  }
  int moved = target - pos_;
  pos_ = target;
  Notify(TDataEvent::deDataSetScroll);
  return moved;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  int count = StoreCount();
  if (count == 0) return;
  // recNo is 1-based and clamped: 0 or less goes to the first row, and a number past the count
  // goes to the last.
  pos_ = std::clamp(recNo - 1, 0, count - 1);
  bof_ = eof_ = false;
  Notify(TDataEvent::deDataSetScroll);
}

TBookmark TDataSet::GetBookmark() const {
  if (!Active() || pos_ < 0 || state_ == dsInsert) return kNoBookmark;
  return StoreId(pos_);
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckBrowseMode();
  // A bookmark is a store id, which the store maps to a position. A row that is gone gives -1 and
  // raises here.
  int pos = bookmark == kNoBookmark ? -1 : StorePosition(bookmark);
  if (pos < 0) throw EDatabaseError("Record not found");
  pos_ = pos;
  bof_ = eof_ = false;
  Notify(TDataEvent::deDataSetScroll);
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
  return Active() && bookmark != kNoBookmark && StorePosition(bookmark) >= 0;
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
  if (a == b) return 0;
  // A missing bookmark or an inactive set ranks as gone (-1), which sorts before every present
  // row.
  int pa = a == kNoBookmark || !Active() ? -1 : StorePosition(a);
  int pb = b == kNoBookmark || !Active() ? -1 : StorePosition(b);
  if (pa == pb) return a < b ? -1 : 1;  // both gone: by identity
  return pa < pb ? -1 : 1;
}

bool TDataSet::Locate(std::string_view fieldName, const Variant& value, TLocateOptions options) {
  CheckBrowseMode();
  const TField& field = FieldByName(fieldName);
  // A null or empty value matches nothing and leaves the position where it was.
  if (value.IsNullOrEmpty()) return false;
  // A string value is compared as ANSI text, optionally without case and as a prefix. Any other
  // type is compared by Variant equality. Example: the partial key "Sm" matches "Smith", because
  // the row's text is cut to two bytes.
  const bool text = value.Type() == TVarType::varString;
  const AnsiString key = text ? value.RawBytes() : AnsiString();
  const bool caseless = options.Contains(loCaseInsensitive);
  const bool partial = options.Contains(loPartialKey);
  int count = StoreCount();
  for (int pos = 0; pos < count; ++pos) {
    Variant v = ValueAt(pos, field);
    if (v.IsNullOrEmpty()) continue;
    bool match;
    if (text) {
      AnsiString s = v.AsString();
      if (partial && s.size() > key.size()) s.resize(key.size());
      match = caseless ? AnsiSameText(s, key) : s == key;
    } else {
      match = v == value;
    }
    if (match) {
      pos_ = pos;
      bof_ = eof_ = false;
      Notify(TDataEvent::deDataSetScroll);
      return true;
    }
  }
  return false;
}

Variant TDataSet::Lookup(std::string_view keyField, const Variant& keyValue, std::string_view resultField) const {
  if (!Active() || keyValue.IsNullOrEmpty()) return Variant::Null();
  const TField& key = FieldByName(keyField);
  const TField& result = FieldByName(resultField);
  int count = StoreCount();
  for (int pos = 0; pos < count; ++pos) {
    // A linear scan: the first row whose key equals keyValue gives the result, and no match gives
    // Null. FieldByName raises when either name is unknown.
    if (ValueAt(pos, key) == keyValue) return ValueAt(pos, result);
  }
  return Variant::Null();
}

// ---- changing --------------------------------------------------------------------------

bool TDataSet::CanModify() const { return Active() && !ReadOnly && StoreCanModify(); }

// Ends any edit. A modified buffer is posted, and that can raise on a missing required value; an
// unmodified buffer is cancelled.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_) Post();
    else Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  // Editing an empty store starts an insert instead.
  if (StoreCount() == 0) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  buffer_.clear();
  // The buffer copies every stored column of the current row, so fields left unchanged are posted
  // back as they were.
  for (int i = 0; i < FieldDefCount(); ++i) buffer_.push_back(StoreValue(pos_, i));
  modified_ = false;
  state_ = dsEdit;
  Notify(TDataEvent::deUpdateState);
}

void TDataSet::Insert() {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // posBeforeInsert_ lets Cancel return to the row that was current before the insert.
  posBeforeInsert_ = pos_;
  // Insert places the new row at the current position, before the current row. On an empty store
  // it goes at 0.
  insertPos_ = pos_ < 0 ? 0 : pos_;
  buffer_.assign(static_cast<size_t>(FieldDefCount()), Variant::Null());
  modified_ = false;
  state_ = dsInsert;
  bof_ = eof_ = false;
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Append() {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  posBeforeInsert_ = pos_;
  insertPos_ = StoreCount();
  buffer_.assign(static_cast<size_t>(FieldDefCount()), Variant::Null());
  modified_ = false;
  state_ = dsInsert;
  bof_ = false;
  eof_ = true;
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::CheckRequired() const {
  for (const auto& f : dataFields_) {
    if (f->Required && buffer_[static_cast<size_t>(f->fieldNo_)].IsNullOrEmpty()) {
      throw EDatabaseError("Field '" + Utf8(f->DisplayName()) + "' must have a value");
    }
  }
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Required fields are checked before the store is touched, so a failure leaves the state and the
  // buffer as they were.
  CheckRequired();
  if (state_ == dsEdit) {
    StoreUpdate(pos_, buffer_);
  } else {
    // The store returns the new row's position, which becomes the current row.
    pos_ = StoreInsert(insertPos_, buffer_);
    bof_ = eof_ = false;
  }
  state_ = dsBrowse;
  buffer_.clear();
  modified_ = false;
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Cancel() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (state_ == dsInsert) {
    int count = StoreCount();
    // Returns to the row that was current before Insert, clamped in case the store has shrunk
    // since.
    pos_ = count == 0 ? -1 : std::clamp(posBeforeInsert_, 0, count - 1);
    bof_ = eof_ = count == 0;
  }
  state_ = dsBrowse;
  buffer_.clear();
  modified_ = false;
  Notify(TDataEvent::deDataSetChange);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting the pending insert row just cancels it.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (StoreCount() == 0 || pos_ < 0) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // A pending edit is dropped, not posted, before the row is deleted.
  if (state_ == dsEdit) {
    state_ = dsBrowse;
    buffer_.clear();
    modified_ = false;
  }
  StoreDelete(pos_);
  int count = StoreCount();
  bof_ = false;
  if (count == 0) {
    pos_ = -1;
    bof_ = eof_ = true;
  } else if (pos_ >= count) {
    pos_ = count - 1;  // the last record went: stand on the new last one, at the end
    eof_ = true;
  } else {
    eof_ = false;
  }
  Notify(TDataEvent::deDataSetChange);
}

// After the store has changed underneath, stands on keep's row if it still exists, otherwise on
// the first row.
void TDataSet::StoreChanged(TBookmark keep) {
  int count = StoreCount();
  int pos = keep == kNoBookmark ? -1 : StorePosition(keep);
  pos_ = pos >= 0 ? pos : (count > 0 ? 0 : -1);
  bof_ = eof_ = count == 0;
  Notify(TDataEvent::deDataSetChange);
}

// ---- observers -------------------------------------------------------------------------

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  // Only the outermost EnableControls notifies, and only once: deLayoutChange if a layout change
  // was held back, otherwise deDataSetChange. Other suppressed events are not replayed.
  if (--disableCount_ == 0) {
    TDataEvent event = layoutChangedWhileDisabled_ ? TDataEvent::deLayoutChange : TDataEvent::deDataSetChange;
    layoutChangedWhileDisabled_ = false;
    Notify(event);
  }
}

void TDataSet::AddObserver(TDataSetObserver* observer) {
  // Adding an observer twice keeps one entry, so each observer gets each event once.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TDataSet::RemoveObserver(TDataSetObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TDataSet::Notify(TDataEvent event) {
  // While controls are disabled, the only thing kept is whether a layout change happened.
  if (disableCount_ > 0) {
    if (event == TDataEvent::deLayoutChange) layoutChangedWhileDisabled_ = true;
    return;
  }
  std::vector<TDataSetObserver*> observers = observers_;  // an observer may detach itself
  for (TDataSetObserver* o : observers) o->DataEvent(this, event);
}
