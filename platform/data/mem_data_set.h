#pragma once
// TMemDataSet: a data set held in memory, in one of two forms.
// - Editable: fields defined with AddFieldDef, records added, changed and deleted through
//   the usual Insert/Append/Edit/Post/Delete. Records stay across Close and Open.
// - A read-only view of rows of a TRowSource (a query result): the data set refers to the
//   source's rows instead of copying their values, so a million rows cost four bytes each.
// Both can be sorted by a field without a new query.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/data/data_set.h"

class TMemDataSet : public TDataSet {
 public:
  TMemDataSet() = default;
  ~TMemDataSet() override;

  // Editable form: defines a field (only while closed and without rows attached).
  void AddFieldDef(const AnsiString& name, TFieldType type, int size = 0, bool required = false);
  // Read-only form: shows the given rows of source, in that order (only while closed).
  void AttachRows(std::shared_ptr<const TRowSource> source, std::vector<std::int32_t> rows);
  // Removes every record (editable form) or the attached rows.
  void EmptyDataSet();

  // Orders the records ascending by a field: text as a Russian reader expects with letter
  // case ignored, numbers and dates by value, nulls first; records that compare equal keep
  // their order. The current record stays current. Raises EDatabaseError (order unchanged)
  // when the data set has no such field.
  void SortByField(std::string_view fieldName);

 protected:
  void InternalOpen() override {}
  void InternalClose() override {}
  int FieldDefCount() const override;
  const TFieldDef& FieldDef(int fieldNo) const override;
  int StoreCount() const override { return static_cast<int>(order_.size()); }
  TBookmark StoreId(int pos) const override { return order_[static_cast<size_t>(pos)]; }
  int StorePosition(TBookmark id) const override;
  Variant StoreValue(int pos, int fieldNo) const override;
  bool StoreIsNull(int pos, int fieldNo) const override;
  std::string_view StoreText(int pos, int fieldNo) const override;
  void StoreUpdate(int pos, std::vector<Variant>& values) override;
  int StoreInsert(int pos, std::vector<Variant>& values) override;
  void StoreDelete(int pos) override;
  bool StoreCanModify() const override { return source_ == nullptr; }

  // For subclasses that fill the data set when it opens (a query): replaces the rows.
  void SetRows(std::shared_ptr<const TRowSource> source, std::vector<std::int32_t> rows);
  void DropRows();

 private:
  std::vector<TFieldDef> defs_;                         // editable form
  std::vector<std::vector<Variant>> records_;           // editable form, by record id
  std::shared_ptr<const TRowSource> source_;            // read-only form
  std::vector<std::int32_t> order_;                     // record ids in data-set order
  mutable std::vector<std::int32_t> positionById_;      // built on demand
  mutable bool positionsValid_ = false;
};
