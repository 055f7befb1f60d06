/*
 * Holds a query's text parameters and runs the query through its connection. It keeps the found
 * rows in the in-memory dataset and remembers the field they are sorted by.
 */
#include "platform/jet/ado_query.h"

#include "platform/core/exceptions.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/jet_database.h"

TParameter& TParameters::Items(int index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<size_t>(index)];
}

std::vector<AnsiString> TParameters::Values() const {
  std::vector<AnsiString> values;
  for (const TParameter& p : items_) values.push_back(p.Value);
  return values;
}

TADOQuery::~TADOQuery() {
  try {
    // Close can raise, and an exception leaving a destructor would end the program, so it is
    // swallowed here.
    Close();
  } catch (...) {
  }
}

void TADOQuery::InternalOpen() {
  if (!Connection) throw EDatabaseError("Missing Connection or ConnectionString");
  if (!Connection->Connected()) Connection->Open();
  JetResult result = Connection->Database().Execute(SQL, Parameters.Values());
  SetRows(std::move(result.table), std::move(result.rows));
  // Fresh rows come in table order, so any earlier sort no longer applies.
  sort_.clear();
}

void TADOQuery::InternalClose() {
  DropRows();
  sort_.clear();
}

void TADOQuery::SetSort(const AnsiString& fieldName) {
  if (!Active()) throw EDatabaseError("Cannot sort a closed dataset");
  if (fieldName.empty()) return;
  SortByField(fieldName);
  // The name is recorded only after SortByField returns, so a failed sort keeps the previous name.
  sort_ = fieldName;
}
