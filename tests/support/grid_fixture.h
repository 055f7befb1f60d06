#pragma once
// A grid over an editable in-memory data set, for exporter and importer tests:
//   TestGrid g({{"id", ftInteger}, {"name", ftString}});
//   g.AddRow({Variant::FromInteger(1), Variant::FromString("a")});
//   g.AddColumn("id").Title().SetCaption("A");
// Texts given to the fixture are ANSI bytes (convert UTF-8 literals with Utf8ToAnsi).
// Settings: US-English number formats for the test's lifetime.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/number_format.h"
#include "platform/data/mem_data_set.h"
#include "platform/grid/dbgridx.h"

struct TestFieldDef {
  const char* name;
  TFieldType type;
  int size = 0;
};

class TestGrid {
 public:
  explicit TestGrid(std::initializer_list<TestFieldDef> fields);
  ~TestGrid();
  TestGrid(const TestGrid&) = delete;
  TestGrid& operator=(const TestGrid&) = delete;

  // Appends a record with these values in field order (unassigned values stay null) and
  // leaves the data set on its first record.
  void AddRow(std::initializer_list<Variant> values);
  TColumnX& AddColumn(const char* fieldName, int width = 64);
  // The bookmark of the record at a 1-based position.
  TBookmark At(int recNo);

  TMemDataSet ds;
  TDataSource source{&ds};
  TDBGridX grid;

 private:
  TFormatSettings savedSettings_;
};

// Counts what the data set tells its observers (the last EnableControls tells them once).
struct EventCount : TDataSetObserver {
  explicit EventCount(TDataSet& ds) : ds_(ds) { ds_.AddObserver(this); }
  ~EventCount() override { ds_.RemoveObserver(this); }
  void DataEvent(TDataSet*, TDataEvent) override { ++events; }
  int events = 0;

 private:
  TDataSet& ds_;
};

// Three records with Cyrillic names under the columns "ФИО" and "Телефон"; the second
// record is current.
struct CyrillicGrid : TestGrid {
  CyrillicGrid() : TestGrid({{"fio", ftString, 40}, {"tel", ftString, 20}}) {
    AddRow({Variant::FromString(Utf8ToAnsi("Иванов И.И.")), Variant::FromString("22-33-44")});
    AddRow({Variant::FromString(Utf8ToAnsi("Петрова Ё.")), Variant::FromString("5-55")});
    AddRow({Variant::FromString("Smith"), Variant::Null()});
    AddColumn("fio").Title().SetCaption(Utf8ToAnsi("ФИО"));
    AddColumn("tel").Title().SetCaption(Utf8ToAnsi("Телефон"));
    ds.SetRecNo(2);
  }
};

// Runs an exporter of the class over the grid into a string.
std::string ExportToString(const struct TDBGridXExportClass& cls, TCustomDBGridX& grid, bool wholeDataSet = false);
// Hex dump "41 09 42" of bytes, for readable failures.
std::string Hex(const std::string& bytes);

