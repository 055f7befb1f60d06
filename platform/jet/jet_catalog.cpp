// The list of tables, from the catalog table MSysObjects as the table loader read it.

#include "platform/jet/jet_table_loader.h"

#include "platform/core/exceptions.h"

JetTableEntry JetCatalogTable() { return JetTableEntry{"MSysObjects", 2, false}; }

std::vector<JetTableEntry> JetCatalogTables(const JetFile& file, const JetTable& catalog) {
  // A column the list is made of: a whole number (Id, Type, Flags) or text (Name).
  auto column = [&](const char* name, bool text) {
    int c = catalog.FindColumn(name);
    bool ok = c >= 0 && (text ? catalog.Data(c).storage == JetStorage::Text
                              : catalog.Data(c).storage == JetStorage::Int32);
    if (!ok) file.Damaged(Format("its catalog of tables has no %s column '%s'", text ? "text" : "number", name));
    return c;
  };
  const int id = column("Id", false), name = column("Name", true), type = column("Type", false),
            flags = column("Flags", false);
  auto number = [&](int col, int row) {
    return catalog.IsNull(row, col) ? 0 : catalog.Data(col).ints[static_cast<std::size_t>(row)];
  };
  std::vector<JetTableEntry> tables;
  for (int r = 0; r < catalog.RowCount(); ++r) {
    if ((number(type, r) & 0x7F) != 1) continue;  // 1: a table of this file
    JetTableEntry e;
    e.name = AnsiString(catalog.Text(r, name));
    e.definitionPage = static_cast<std::uint32_t>(number(id, r)) & 0xFFFFFF;
    e.user = (static_cast<std::uint32_t>(number(flags, r)) & 0x80000002u) == 0;
    tables.push_back(std::move(e));
  }
  return tables;
}
