/*
 * Implements the in-memory data set's storage, where each record is known by an id: in the
 * editable form an id indexes records_, in the read-only form it is a row of the source. order_
 * lists ids in data-set order, so a position is an index into order_. positionById_ is the reverse
 * map, rebuilt lazily while positionsValid_ is false, so every change to order_ must clear that
 * flag. Sorting only permutes order_ and then reports the change to the base class with the
 * bookmark of the record that was current.
 */
#include "platform/data/mem_data_set.h"

#include <algorithm>

#include "platform/core/exceptions.h"

TMemDataSet::~TMemDataSet() {
  // Close here, while the storage still exists.
  try {
    // An exception leaving a destructor would call std::terminate, so any error from Close is
    // dropped.
    Close();
  } catch (...) {
  }
}

void TMemDataSet::AddFieldDef(const AnsiString& name, TFieldType type, int size, bool required) {
  if (Active() || source_) throw EDatabaseError("Cannot perform this operation on an open dataset");
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  defs_.push_back(def);
  // Each stored record gets a null for the new column, so records keep one value per field def.
  for (auto& r : records_) r.push_back(Variant::Null());
}

void TMemDataSet::AttachRows(std::shared_ptr<const TRowSource> source, std::vector<std::int32_t> rows) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  SetRows(std::move(source), std::move(rows));
}

// No Active check here, for subclasses filling rows while opening; each id in rows must be below
// source's RowCount, since StorePosition indexes a table of that size by them.
void TMemDataSet::SetRows(std::shared_ptr<const TRowSource> source, std::vector<std::int32_t> rows) {
  source_ = std::move(source);
  order_ = std::move(rows);
  records_.clear();
  positionsValid_ = false;
}

void TMemDataSet::DropRows() {
  source_.reset();
  order_.clear();
  // The capacity is released too, so a dropped result of a million rows frees its memory.
  order_.shrink_to_fit();
  positionById_.clear();
  positionById_.shrink_to_fit();
  positionsValid_ = false;
}

void TMemDataSet::EmptyDataSet() {
  if (source_) {
    DropRows();
  } else {
    records_.clear();
    order_.clear();
    positionsValid_ = false;
  }
  // Only an open data set is told of the change; kNoBookmark passes no current record to keep.
  if (Active()) StoreChanged(kNoBookmark);
}

// Once rows are attached, the columns come from the source and defs_ is ignored.
int TMemDataSet::FieldDefCount() const { return source_ ? source_->ColumnCount() : static_cast<int>(defs_.size()); }

const TFieldDef& TMemDataSet::FieldDef(int fieldNo) const {
  return source_ ? source_->Column(fieldNo) : defs_[static_cast<size_t>(fieldNo)];
}

int TMemDataSet::StorePosition(TBookmark id) const {
  if (!positionsValid_) {
    size_t ids = source_ ? static_cast<size_t>(source_->RowCount()) : records_.size();
    positionById_.assign(ids, -1);
    // E.g. order_ {2, 0, 1} gives positionById_ {1, 2, 0}; ids not in order_, such as deleted
    // ones, stay -1.
    for (size_t pos = 0; pos < order_.size(); ++pos) positionById_[static_cast<size_t>(order_[pos])] = static_cast<std::int32_t>(pos);
    positionsValid_ = true;
  }
  // An id out of range, or one never listed, yields -1.
  if (id < 0 || static_cast<size_t>(id) >= positionById_.size()) return -1;
  return positionById_[static_cast<size_t>(id)];
}

Variant TMemDataSet::StoreValue(int pos, int fieldNo) const {
  std::int32_t id = order_[static_cast<size_t>(pos)];
  if (source_) return source_->Value(id, fieldNo);
  return records_[static_cast<size_t>(id)][static_cast<size_t>(fieldNo)];
}

bool TMemDataSet::StoreIsNull(int pos, int fieldNo) const {
  std::int32_t id = order_[static_cast<size_t>(pos)];
  if (source_) return source_->IsNull(id, fieldNo);
  // Unassigned values count as null just as null ones do.
  return records_[static_cast<size_t>(id)][static_cast<size_t>(fieldNo)].IsNullOrEmpty();
}

std::string_view TMemDataSet::StoreText(int pos, int fieldNo) const {
  std::int32_t id = order_[static_cast<size_t>(pos)];
  if (source_) return source_->Text(id, fieldNo);
  const Variant& v = records_[static_cast<size_t>(id)][static_cast<size_t>(fieldNo)];
  // Only string and byte values have text; any other type gives an empty view.
  return v.Type() == TVarType::varString || v.Type() == TVarType::varBytes ? std::string_view(v.RawBytes()) : std::string_view();
}

void TMemDataSet::StoreUpdate(int pos, std::vector<Variant>& values) {
  records_[static_cast<size_t>(order_[static_cast<size_t>(pos)])] = values;
}

int TMemDataSet::StoreInsert(int pos, std::vector<Variant>& values) {
  // Ids are never reused, because StoreDelete empties a record's slot instead of erasing it, so
  // the next id is records_.size().
  auto id = static_cast<std::int32_t>(records_.size());
  records_.push_back(values);
  // E.g. with three records, pos 7 becomes 3 (append) and -1 becomes 0; the returned position is
  // the one used.
  pos = std::clamp(pos, 0, static_cast<int>(order_.size()));
  order_.insert(order_.begin() + pos, id);
  positionsValid_ = false;
  return pos;
}

void TMemDataSet::StoreDelete(int pos) {
  std::int32_t id = order_[static_cast<size_t>(pos)];
  records_[static_cast<size_t>(id)].clear();
  records_[static_cast<size_t>(id)].shrink_to_fit();
  order_.erase(order_.begin() + pos);
  positionsValid_ = false;
}

void TMemDataSet::SortByField(std::string_view fieldName) {
  const TField& field = FieldByName(fieldName);
  if (field.FieldKind != fkData) throw EDatabaseError("Cannot sort by field '" + AnsiToUtf8(field.FieldName) + "'");
  CheckBrowseMode();
  const int fieldNo = field.FieldNo();
  // Taken before reordering so StoreChanged can make the same record current again.
  TBookmark current = GetBookmark();
  switch (field.DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftGuid: {
      // A sort key per record, made once and compared as plain bytes: far quicker than
      // collating every pair anew on a million records.
      const size_t n = order_.size();
      std::string keys;
      // Record i's key is keys[keyStart[i], keyStart[i+1]); e.g. keys "ab" and "c" give keyStart
      // {0, 2, 3}. A null record gets an empty key.
      std::vector<size_t> keyStart(n + 1);
      std::vector<char> null(n);
      for (size_t i = 0; i < n; ++i) {
        std::int32_t id = order_[i];
        std::string_view text;
        if (source_) {
          null[i] = source_->IsNull(id, fieldNo);
          text = source_->Text(id, fieldNo);
        } else {
          const Variant& v = records_[static_cast<size_t>(id)][static_cast<size_t>(fieldNo)];
          null[i] = v.IsNullOrEmpty();
          text = v.RawBytes();
        }
        keyStart[i] = keys.size();
        if (!null[i]) AppendAnsiSortKey(text, keys);
      }
      keyStart[n] = keys.size();
      auto key = [&](size_t i) { return std::string_view(keys.data() + keyStart[i], keyStart[i + 1] - keyStart[i]); };
      std::vector<size_t> byKey(n);
      for (size_t i = 0; i < n; ++i) byKey[i] = i;
      // Indices are sorted instead of ids so null and keyStart stay aligned with the old
      // positions; sorted then maps them back to ids.
      std::stable_sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) {
        // Nulls come before everything else, and two nulls compare equal, so stable_sort keeps
        // their order.
        if (null[a] || null[b]) return null[a] && !null[b];
        return key(a) < key(b);
      });
      std::vector<std::int32_t> sorted(n);
      for (size_t i = 0; i < n; ++i) sorted[i] = order_[byKey[i]];
      order_ = std::move(sorted);
      break;
    }
    default: {
      auto value = [&](std::int32_t id) -> Variant {
        return source_ ? source_->Value(id, fieldNo) : records_[static_cast<size_t>(id)][static_cast<size_t>(fieldNo)];
      };
      std::stable_sort(order_.begin(), order_.end(), [&](std::int32_t a, std::int32_t b) {
        Variant va = value(a), vb = value(b);
        if (va.IsNullOrEmpty() || vb.IsNullOrEmpty()) return va.IsNullOrEmpty() && !vb.IsNullOrEmpty();
        // The comparison is chosen by the first value's type; values are fetched afresh for every
        // comparison.
        if (va.Type() == TVarType::varString || va.Type() == TVarType::varBytes) return AnsiCompareText(va.RawBytes(), vb.RawBytes()) < 0;
        if (va.Type() == TVarType::varBoolean) return va.AsBoolean() < vb.AsBoolean();
        if (va.Type() == TVarType::varCurrency) return va.AsCurrency() < vb.AsCurrency();
        if (va.Type() == TVarType::varInt64 || va.Type() == TVarType::varInteger) return va.AsInt64() < vb.AsInt64();
        return va.AsDouble() < vb.AsDouble();
      });
    }
  }
  // The order changed, so the position map must be rebuilt.
  positionsValid_ = false;
  StoreChanged(current);
}
