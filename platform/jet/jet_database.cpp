/*
 * Runs searches over Jet tables held in memory and holds the opened file with its catalog. Execute
 * parses the statement, checks the parameter count and loads the named table through Table, which
 * reads each table once and caches it by its catalog position. It then resolves each condition's
 * field to a column and compiles the pattern, and JetSearch narrows the row list one condition at
 * a time. Row lists stay in ascending order throughout, which the intersection step needs.
 */
#include "platform/jet/jet_database.h"

#include <algorithm>
#include <tuple>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_file.h"
#include "platform/jet/jet_statement.h"
#include "platform/jet/jet_catalog.h"
#include "platform/jet/jet_table_loader.h"

namespace {

// The rows among `rows` whose cell of `col` matches.
void Filter(const JetTable& table, const JetSearchCondition& c, std::vector<std::int32_t>& rows) {
  const JetColumn& col = table.Data(c.column);
  // Matching rows are packed to the front in their original order and the rest is cut off, so no
  // second vector is needed.
  std::size_t kept = 0;
  if (col.storage == JetStorage::Text || col.storage == JetStorage::Decimal) {
    for (std::int32_t r : rows) {
      if (!col.IsNull(r) && c.pattern.Matches(col.Cell(r))) rows[kept++] = r;
    }
  } else {
    std::string buffer;
    std::string_view text;
    for (std::int32_t r : rows) {
      if (table.SearchText(r, c.column, buffer, text) && c.pattern.Matches(text)) rows[kept++] = r;
    }
  }
  rows.resize(kept);
}

}  // namespace

std::vector<std::int32_t> JetSearch(const JetTable& table, const std::vector<JetSearchCondition>& conditions) {
  std::vector<std::int32_t> rows;
  const int n = table.RowCount();
  if (conditions.empty()) {
    rows.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = r;
    return rows;
  }
  // Cheap and selective conditions first; text columns before the others, whose text is made
  // cell by cell.
  std::vector<const JetSearchCondition*> order;
  for (const JetSearchCondition& c : conditions) order.push_back(&c);
  auto rank = [&table](const JetSearchCondition* c) {
    const JetColumn& col = table.Data(c->column);
    bool text = col.storage == JetStorage::Text || col.storage == JetStorage::Decimal;
    // Text columns rank 0 and all others rank 1, and the pattern's own Rank breaks ties;
    // stable_sort keeps the statement's order among equal ranks.
    return std::tuple_cat(std::make_tuple(text ? 0 : 1), c->pattern.Rank());
  };
  std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });

  const JetSearchCondition& first = *order[0];
  const JetColumn& col = table.Data(first.column);
  // When the first condition is on a text column, the whole column is scanned straight into rows.
  // Otherwise every row starts as a candidate and is filtered.
  if (col.storage == JetStorage::Text || col.storage == JetStorage::Decimal) {
    first.pattern.ScanColumn(col.arena.Data(), col.offsets, col.nulls.data(), n, rows);
  } else {
    rows.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = r;
    Filter(table, first, rows);
  }
  // Each further condition either tests the rows found so far one by one or, while they are
  // still many, scans its whole column at once (far faster per row) and keeps the rows found
  // by both.
  std::vector<std::int32_t> other;
  // The loop stops as soon as no rows remain, since further conditions cannot add any.
  for (std::size_t i = 1; i < order.size() && !rows.empty(); ++i) {
    const JetSearchCondition& c = *order[i];
    const JetColumn& ccol = table.Data(c.column);
    bool text = ccol.storage == JetStorage::Text || ccol.storage == JetStorage::Decimal;
    if (text && c.pattern.ScanBeats(rows.size(), static_cast<std::size_t>(n))) {
      other.clear();
      c.pattern.ScanColumn(ccol.arena.Data(), ccol.offsets, ccol.nulls.data(), n, other);
      // set_intersection needs both lists in ascending order. The common rows are written over the
      // front of rows, and erase drops the tail.
      rows.erase(std::set_intersection(rows.begin(), rows.end(), other.begin(), other.end(), rows.begin()),
                 rows.end());
    } else {
      Filter(table, c, rows);
    }
  }
  return rows;
}

JetDatabase::JetDatabase(const std::string& fileName) : file_(std::make_unique<JetFile>(fileName)) {
  // The catalog is read in full, so that a catalog cut short by damage is reported as damage
  // rather than as a table that is not there.
  entries_ = ReadJetCatalog(*file_);
  // tables_ runs parallel to entries_ and starts empty; Table fills each slot on first use.
  tables_.resize(entries_.size());
}

JetDatabase::~JetDatabase() = default;

const std::string& JetDatabase::FileName() const { return file_->FileName(); }

std::string JetDatabase::DisplayName() const { return file_->DisplayName(); }

std::vector<AnsiString> JetDatabase::TableNames() const {
  std::vector<AnsiString> names;
  for (const JetTableEntry& e : entries_) {
    if (e.user) names.push_back(e.name);
  }
  return names;
}

std::shared_ptr<const JetTable> JetDatabase::Table(std::string_view ansiName) {
  const auto& entries = entries_;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Only user tables can be found. When two entries have the same name in any letter case, the
    // first one wins.
    if (!entries[i].user || !AnsiSameText(entries[i].name, ansiName)) continue;
    if (!tables_[i]) tables_[i] = LoadJetTable(*file_, entries[i]);
    return tables_[i];
  }
  throw EDatabaseError(Format("The table '%s' was not found in the database '%s'.", AnsiToUtf8(ansiName).c_str(),
                              DisplayName().c_str()));
}

JetResult JetDatabase::Execute(std::string_view ansiSql, const std::vector<AnsiString>& parameters) {
  JetStatement st = ParseJetStatement(ansiSql);
  // The count is checked before the table is loaded, so a mismatch costs no reading of the file.
  if (parameters.size() != st.conditions.size()) {
    throw EDatabaseError(Format("The statement has %zu parameters (\"?\"), but %zu values were given.",
                                st.conditions.size(), parameters.size()));
  }
  JetResult result;
  result.table = Table(st.table);
  std::vector<JetSearchCondition> conditions;
  for (std::size_t i = 0; i < st.conditions.size(); ++i) {
    const JetCondition& c = st.conditions[i];
    int column = result.table->FindColumn(c.field);
    if (column < 0) {
      throw EDatabaseError(Format("The field '%s' was not found in the table '%s'.", AnsiToUtf8(c.field).c_str(),
                                  AnsiToUtf8(result.table->Name()).c_str()));
    }
    // The i-th "?" value goes to the i-th condition, whatever order JetSearch later tests the
    // conditions in.
    conditions.push_back({column, c.op == JetCondition::Op::Like ? JetPattern::Like(parameters[i])
                                                                 : JetPattern::Equal(parameters[i])});
  }
  result.rows = JetSearch(*result.table, conditions);
  return result;
}
