/*
 * Provides the in-memory grid fixture and helpers that the export and import tests share. TestGrid
 * saves the global format settings and resets them to defaults when it is built, then puts the
 * saved ones back when it is destroyed, so one test's settings never reach the next. It builds the
 * fields, opens the data set and binds the grid to its source. ExportToString runs an export into
 * memory, and Hex shows bytes as spaced hex pairs. ExportFolder owns a fresh temporary directory
 * and deletes it with everything in it.
 */
#include "grid_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "gridexport/export/export_driver.h"

// The member initializer copies the current settings before the body overwrites them, so the
// destructor has the values from before the test to restore.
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
  // Returning to the first record after every post means the current record after AddRow is record
  // 1, not the row just added.
  ds.First();
}

TColumnX& TestGrid::AddColumn(const char* fieldName, int width) {
  TColumnX& c = grid.Columns().Add();
  c.SetFieldName(fieldName);
  c.SetWidth(width);
  return c;
}

// Finds the bookmark of a record without moving the current record; when the data set had no
// bookmark to keep, the cursor is left on recNo.
TBookmark TestGrid::At(int recNo) {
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
    // Only the first byte has no leading space, so bytes 0x0A and 0xFF give "0A FF"; four chars
    // fit " FF" plus its terminator.
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

ExportFolder::ExportFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "spr-export-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the writable buffer of name is
  // passed; it returns null on failure.
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

ExportFolder::~ExportFolder() {
  std::error_code ec;
  // The error_code overload is used so cleanup never throws from the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ExportFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
  // directory_iterator gives no set order, so the names are sorted to make comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void ExportFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string ExportFolder::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // Reads the whole file in binary; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
