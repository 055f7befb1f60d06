#pragma once
// The list of a Jet 4 file's tables, from its catalog table MSysObjects (whose definition is
// always on page 2): each row whose Type is 1 (a table), its Name, its definition page
// (Id & 0xFFFFFF), and whether it is a user table (no 0x80000002 flag bit).
//
// The catalog's definition must hold the columns this needs, of their types and kinds (Id,
// Type and Flags whole numbers of fixed size, Name variable-size text), and no two of its
// rows may have one Id (each object of the file has its own); otherwise the catalog is
// damaged and the damage error names MSysObjects. That a user table's entry leads to a user
// table's definition is held when the table is loaded (jet_table_loader.h).

#include <vector>

#include "platform/jet/jet_file.h"
#include "platform/jet/jet_table_loader.h"

// The catalog's own table.
JetTableEntry JetCatalogTable();

// Reads the catalog in full (so that a catalog cut short by damage is reported as damage) and
// lists the tables it names.
std::vector<JetTableEntry> ReadJetCatalog(const JetFile& file);
