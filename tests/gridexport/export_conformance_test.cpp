// Independent readers open what the Excel and CSV writers produce: python3-xlrd reads the
// .xls sheet's values and cell types, LibreOffice (headless) converts the .xls and the .csv
// to UTF-8 CSV, with the Cyrillic text intact.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/grid_fixture.h"
#include "gridexport/export/export_text.h"
#include "gridexport/export/export_xls.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct CommandResult {
  int status;
  std::string out;
};

// Runs a shell command, giving its exit status and standard output (standard error goes to
// the test's log).
CommandResult RunCommand(const std::string& command) {
  CommandResult r{-1, {}};
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = ::pclose(p);
  return r;
}



// The Python that has xlrd: Debian's, which a Python of the user's own may shadow on PATH.
std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Converts a file with LibreOffice headless into UTF-8 CSV (comma, double quotes) in outDir;
// inFilter, when given, tells how to read the input. Gives the CSV's bytes.
std::string LibreOfficeToCsv(const std::string& file, const std::string& outDir, const std::string& profile,
                             const std::string& inFilter = "") {
  std::string command = "timeout 240 soffice -env:UserInstallation=file://" + profile +
                        " --headless --norestore --nolockcheck";
  if (!inFilter.empty()) command += " '--infilter=" + inFilter + "'";
  command += " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + outDir + "' '" + file +
             "' 1>&2";
  CommandResult r = RunCommand(command);
  EXPECT_EQ(r.status, 0) << command;
  std::string base = file.substr(file.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  return ReadFileBytes(outDir + "/" + base + ".csv");
}

// Reads CSV with ',' and '"' (doubled quotes inside quoted values), LF or CR LF line ends.
Rows ParseCsv(const std::string& csv) {
  Rows rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, any = false;
  for (size_t i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') cell += '"', ++i;
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(cell), cell.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ++i;
      row.push_back(cell), cell.clear();
      rows.push_back(row), row.clear();
    } else {
      cell += c, any = true;
    }
  }
  if (!cell.empty() || !row.empty()) row.push_back(cell), rows.push_back(row);
  (void)any;
  return rows;
}

// A grid of Cyrillic text, integers (inside and beyond the RK range), reals and nulls.
struct Directory : TestGrid {
  Directory()
      : TestGrid({{"vlad", ftWideString, 60}, {"numer", ftInteger}, {"big", ftInteger}, {"sum", ftFloat},
                  {"note", ftString, 100}}) {
    auto text = [](const char* utf8) { return Variant::FromString(Utf8ToAnsi(utf8)); };
    AddRow({text("Иванов Иван Иванович"), Variant::FromInteger(3125), Variant::FromInteger(600000000),
            Variant::FromDouble(3.25), text("первый; \"с кавычками\"")});
    AddRow({text("Ёлкин Фёдор"), Variant::FromInteger(-536870912), Variant::FromInteger(-2147483647 - 1),
            Variant::FromDouble(-0.1), Variant::Null()});
    AddRow({Variant::Null(), Variant::Null(), Variant::FromInteger(536870911), Variant::FromDouble(1e10),
            text("ООО \"Ромашка_1\" 100%")});
    AddColumn("vlad").Title().SetCaption(Utf8ToAnsi("Владелец"));
    AddColumn("numer").Title().SetCaption(Utf8ToAnsi("Номер"));
    AddColumn("big");
    AddColumn("sum");
    AddColumn("note").Title().SetCaption(Utf8ToAnsi("Примечание"));
    grid.Selection().SelectAll();
  }
};

// The cells as a reader shows them, UTF-8.
const Rows kExpected = {
    {"Владелец", "Номер", "big", "sum", "Примечание"},
    {"Иванов Иван Иванович", "3125", "600000000", "3.25", "первый; \"с кавычками\""},
    {"Ёлкин Фёдор", "-536870912", "-2147483648", "-0.1", ""},
    {"", "", "536870911", "10000000000", "ООО \"Ромашка_1\" 100%"},
};

}  // namespace

TEST(ExportConformance, XlrdReadsTheSheetsValuesAndTypes) {
  TempFolder dir("spr-conformance");
  Directory g;
  const std::string xls = dir.Dir() + "/directory.xls";
  ExportGridToFile(TDBGridXExportAsXLS::Class(), g.grid, xls, false);

  // One line per row: "type:value" cells joined by TAB; type 0 empty, 1 text, 2 number.
  const std::string script =
      "import sys, xlrd\n"
      "book = xlrd.open_workbook(sys.argv[1])\n"
      "sheet = book.sheet_by_index(0)\n"
      "print('sheets=%d encoding=%s rows=%d cols=%d' % (book.nsheets, book.encoding, sheet.nrows, sheet.ncols))\n"
      "for r in range(sheet.nrows):\n"
      "    print('\\t'.join('%d:%s' % (c.ctype, repr(c.value) if c.ctype == 2 else c.value) for c in sheet.row(r)))\n";
  std::ofstream(dir.Dir() + "/read.py") << script;
  CommandResult r = RunCommand(Python() + " '" + dir.Dir() + "/read.py' '" + xls + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "sheets=1 encoding=cp1251 rows=4 cols=5\n"
            "1:Владелец\t1:Номер\t1:big\t1:sum\t1:Примечание\n"
            "1:Иванов Иван Иванович\t2:3125.0\t2:600000000.0\t2:3.25\t1:первый; \"с кавычками\"\n"
            "1:Ёлкин Фёдор\t2:-536870912.0\t2:-2147483648.0\t2:-0.1\t0:\n"
            "0:\t0:\t2:536870911.0\t2:10000000000.0\t1:ООО \"Ромашка_1\" 100%\n");
}

TEST(ExportConformance, LibreOfficeReadsTheSheetAndTheCsv) {
  TempFolder dir("spr-conformance");
  const std::string profile = dir.Dir() + "/profile";
  Directory g;

  const std::string xls = dir.Dir() + "/directory.xls";
  ExportGridToFile(TDBGridXExportAsXLS::Class(), g.grid, xls, false);
  RunCommand("mkdir -p '" + dir.Dir() + "/from-xls' '" + dir.Dir() + "/from-csv'");
  EXPECT_EQ(ParseCsv(LibreOfficeToCsv(xls, dir.Dir() + "/from-xls", profile)), kExpected);

  // The CSV: ';' between quoted values, CP1251 bytes; read with those options.
  const std::string csv = dir.Dir() + "/directory.csv";
  ExportGridToFile(TDBGridXExportAsCSV::Class(), g.grid, csv, false);
  EXPECT_EQ(ReadFileBytes(csv).substr(0, 11), Utf8ToAnsi("\"Владелец\";"));
  // 59 ';', 34 '"', character set 34 (Windows-1251), data from line 1.
  EXPECT_EQ(ParseCsv(LibreOfficeToCsv(csv, dir.Dir() + "/from-csv", profile, "Text - txt - csv (StarCalc):59,34,34,1")),
            kExpected);
}
