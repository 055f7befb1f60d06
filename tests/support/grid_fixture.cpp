/*
 * Sets up a dataset and grid for export tests, with helpers to look at the output. TestGrid resets
 * the process-wide FormatSettings to their defaults and restores the saved ones when destroyed, so
 * every test sees the same number and date formats.
 */
#include "tests/support/grid_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "gridexport/export/export_driver.h"

TestGrid::TestGrid(std::initializer_list<TestFieldDef> fields) : savedSettings_(FormatSettings()) {
  FormatSettings() = TFormatSettings();
  for (const TestFieldDef& f : fields) ds.AddFieldDef(f.name, f.type, f.size);
  ds.Open();
  grid.SetDataSource(&source);
}

TestGrid::~TestGrid() { FormatSettings() = savedSettings_; }

void TestGrid::AddRow(std::initializer_list<Variant> values) {
  ds.Append();
  int i = 0;
  for (const Variant& v : values) ds.Field(i++).SetValue(v);
  ds.Post();
  // Leaves the cursor on the first record after each append.
  ds.First();
}

TColumnX& TestGrid::AddColumn(const char* fieldName, int width) {
  TColumnX& c = grid.Columns().Add();
  c.SetFieldName(fieldName);
  c.SetWidth(width);
  return c;
}

TBookmark TestGrid::At(int recNo) {
  // Moves to record recNo to take its bookmark, then returns to the record that was current,
  // unless there was none (kNoBookmark).
  TBookmark keep = ds.GetBookmark();
  ds.SetRecNo(recNo);
  TBookmark b = ds.GetBookmark();
  if (keep != kNoBookmark) ds.GotoBookmark(keep);
  return b;
}

std::string ExportToString(const TDBGridXExportClass& cls, TCustomDBGridX& grid, bool wholeDataSet) {
  TMemoryStream s;
  ExportGridToStream(cls, grid, s, wholeDataSet);
  return s.Bytes();
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    // A space goes before every byte but the first: "\x01\xFF" gives "01 FF".
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}
