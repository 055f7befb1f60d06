/*
 * Reads the MSysObjects catalog of a Jet file after checking that its definition has the needed
 * columns, and rejects a catalog in which two rows share an Id. Each table row becomes a
 * JetTableEntry with its name, its definition page and its user flag.
 */
#include "platform/jet/jet_catalog.h"

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <algorithm>
#include <utility>

#include "platform/core/exceptions.h"

namespace {

const std::string kCatalogName = "MSysObjects";

// A column the list is made of.
struct CatalogColumn {
  const char* name;
  int type;
  bool fixed;
  const char* kind;  // as the damage error says it
};
constexpr CatalogColumn kId{"Id", MDB_LONGINT, true, "a fixed-size LONG"};
constexpr CatalogColumn kName{"Name", MDB_TEXT, false, "a variable-size TEXT"};
constexpr CatalogColumn kType{"Type", MDB_INT, true, "a fixed-size INTEGER"};
constexpr CatalogColumn kFlags{"Flags", MDB_LONGINT, true, "a fixed-size LONG"};

void CheckCatalogColumn(const JetFile& file, const JetTableDef& def, const CatalogColumn& want) {
  for (const JetColumnDef& c : def.columns) {
    // Names are matched without regard to letter case, and only the first column with the name is
    // checked.
    if (!AnsiSameText(c.name, want.name)) continue;
    if (c.type != want.type || c.fixed != want.fixed) {
      JetTableDamaged(file, kCatalogName, Format("its column '%s' is not %s column", want.name, want.kind));
    }
    return;
  }
  JetTableDamaged(file, kCatalogName, Format("it has no column '%s'", want.name));
}

}  // namespace

// The entry is marked as not a user table, so JetDatabase::Table never hands the catalog out by
// name.
JetTableEntry JetCatalogTable() { return JetTableEntry{kCatalogName, 2, false}; }

std::vector<JetTableEntry> ReadJetCatalog(const JetFile& file) {
  const JetTableEntry entry = JetCatalogTable();
  const JetTableDef def = ReadJetTableDef(file, entry.definitionPage, kCatalogName);
  for (const CatalogColumn& c : {kId, kName, kType, kFlags}) CheckCatalogColumn(file, def, c);
  const std::shared_ptr<JetTable> catalog = LoadJetTable(file, entry, def);
  const JetTable& t = *catalog;
  const int id = t.FindColumn(kId.name), name = t.FindColumn(kName.name), type = t.FindColumn(kType.name),
            flags = t.FindColumn(kFlags.name);
  auto number = [&](int col, int row) {
    // A null number counts as 0, so a row without a Type is skipped as not a table, and a table
    // row without an Id gets definition page 0.
    return t.IsNull(row, col) ? 0 : t.Data(col).ints[static_cast<std::size_t>(row)];
  };
  // Every object of the file has an Id of its own (a table's names its definition page).
  std::vector<std::pair<std::int32_t, int>> ids;
  for (int r = 0; r < t.RowCount(); ++r) {
    if (!t.IsNull(r, id)) ids.emplace_back(number(id, r), r);
  }
  // Sorting by (Id, row) puts equal Ids side by side, so one pass over neighbours finds any
  // duplicate and names both rows. Rows with a null Id are left out of this check.
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i - 1].first == ids[i].first) {
      JetTableDamaged(file, kCatalogName,
                      Format("its rows %d and %d have the same Id %d", ids[i - 1].second, ids[i].second,
                             static_cast<int>(ids[i].first)));
    }
  }
  std::vector<JetTableEntry> tables;
  for (int r = 0; r < t.RowCount(); ++r) {
    if ((number(type, r) & 0x7F) != 1) continue;  // 1: a table of this file
    JetTableEntry e;
    e.name = AnsiString(t.Text(r, name));
    // Example: Id 0x0200000F gives definition page 15, because the top byte is dropped.
    e.definitionPage = static_cast<std::uint32_t>(number(id, r)) & 0xFFFFFF;
    // Flags 0 makes a user table; a Flags value with bit 0x80000000 or bit 0x00000002 set does
    // not.
    e.user = (static_cast<std::uint32_t>(number(flags, r)) & 0x80000002u) == 0;
    tables.push_back(std::move(e));
  }
  return tables;
}
