#pragma once
// TADOQuery: runs the program's search statement on a TADOConnection and holds the whole
// result on the program's side (a read-only TMemDataSet over the table's rows): an exact
// row count, and sorting without a new query.
//
// The statement is "select * from <table> [where <field> like ? and <field> = ? ...]" (see
// jet_statement.h); every "?" takes the next of Parameters' text values, which never enter
// the statement text. Opening opens the connection first when it is closed.

#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/data/mem_data_set.h"

class TADOConnection;

// One parameter: a text value (ANSI).
struct TParameter {
  AnsiString Value;
};

class TParameters {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParameter& Items(int index);  // raises EListError
  TParameter& AddParameter() { return items_.emplace_back(); }
  void Clear() { items_.clear(); }
  std::vector<AnsiString> Values() const;

 private:
  std::vector<TParameter> items_;
};

class TADOQuery : public TMemDataSet {
 public:
  ~TADOQuery() override;

  TADOConnection* Connection = nullptr;
  AnsiString SQL;
  TParameters Parameters;

  // The open result's order: a field name, ascending ("" for the data layer's order). Setting
  // it re-orders the rows without a new query; a field the result lacks raises EDatabaseError
  // and leaves the order as it was. Closing drops it.
  const AnsiString& Sort() const { return sort_; }
  void SetSort(const AnsiString& fieldName);

 protected:
  void InternalOpen() override;
  void InternalClose() override;

 private:
  AnsiString sort_;
};
