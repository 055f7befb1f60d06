// The export driver: which records and columns each selection kind writes and in which
// order, the calling order of the format's operations, the cell parameters with both cell
// events, the grid position and the data set's controls after runs that fail, and the file
// entry point.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/grid_fixture.h"
#include "tests/support/import_test_support.h"
#include "tests/support/temp_folder.h"
#include "gridexport/export/export_driver.h"
#include "gridexport/export/export_html.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "gridexport/export/export_xls.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_replacement/in_place_copy.h"

namespace {

// What the recording exporter saw, one token per operation:
//   B (begin), T:A|B (title), R:x|y (a data row and its cell texts), F0:t|u (footer row 0
//   and its cell texts), E (end).
std::vector<std::string> gLog;
// Called for every data cell, to inspect the parameters.
std::function<void(TColumnX&, TColCellParamsX&)> gOnCell;

class RecordingExport : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() { return ExportClassOf<RecordingExport>("RecordingExport"); }
  void BeginDocument() override { gLog.push_back("B"); }
  void EndDocument() override { gLog.push_back("E"); }
  void EmitTitleRow(const TColumnsXList& columns) override {
    std::string s = "T:";
    for (int i = 0; i < columns.Count(); ++i) s += (i ? "|" : "") + columns[i].Title().Caption();
    gLog.push_back(s);
  }
  void EmitDataRow(const TColumnsXList& columns) override {
    gLog.push_back("R:");
    first_ = true;
    TDBGridXExport::EmitDataRow(columns);
  }
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override {
    if (gOnCell) gOnCell(column, params);
    gLog.back() += (first_ ? "" : "|") + params.Text;
    first_ = false;
  }
  void EmitFooterRow(const TColumnsXList& columns, int footerRow) override {
    gLog.push_back("F" + std::to_string(footerRow) + ":");
    first_ = true;
    TDBGridXExport::EmitFooterRow(columns, footerRow);
  }
  void EmitFooterCell(int, int, TColumnX&, TFont&, TColor, TAlignment, const AnsiString& text) override {
    gLog.back() += (first_ ? "" : "|") + text;
    first_ = false;
  }

 private:
  bool first_ = true;
};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += (s.empty() ? "" : " ") + t;
  return s;
}

std::string Record(TCustomDBGridX& grid, bool wholeDataSet = false) {
  gLog.clear();
  TMemoryStream s;
  ExportGridToStream(RecordingExport::Class(), grid, s, wholeDataSet);
  return Join(gLog);
}

// Five records entered in the order d, b, e, a, c and sorted by name, so that the data
// set's order (a..e) differs from the records' identities. Columns: no (integer), name,
// city (hidden), zip.
struct FiveRecords : TestGrid {
  FiveRecords() : TestGrid({{"no", ftInteger}, {"name", ftString, 10}, {"city", ftString, 10}, {"zip", ftString, 10}}) {
    const char* names = "dbeac";
    for (int i = 0; i < 5; ++i) {
      std::string n(1, names[i]);
      AddRow({Variant::FromInteger(i + 1), Variant::FromString(n), Variant::FromString("c" + n),
              Variant::FromString("z" + n)});
    }
    ds.SortByField("name");
    AddColumn("no");
    AddColumn("name");
    AddColumn("city").SetVisible(false);
    AddColumn("zip");
  }
  // The bookmark of the record with this name.
  TBookmark Of(char name) { return At(std::string("abcde").find(name) + 1); }
};

// A stream that throws on its n-th write.
class FailingStream : public TMemoryStream {
 public:
  explicit FailingStream(int failAt) : failAt_(failAt) {}
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (++writes_ == failAt_) throw EWriteError();
    return TMemoryStream::Write(buffer, count);
  }

 private:
  int failAt_;
  int writes_ = 0;
};

}  // namespace

TEST(ExportDriver, RecordsAndColumnsBySelectionKind) {
  struct Case {
    const char* name;
    std::function<void(FiveRecords&)> select;
    bool wholeDataSet;
    const char* expected;
  };
  const Case cases[] = {
      {"everything", [](FiveRecords& g) { g.grid.Selection().SelectAll(); }, false,
       "B T:no|name|zip R:4|a|za R:2|b|zb R:5|c|zc R:1|d|zd R:3|e|ze E"},
      {"records picked in any order come in data-set order",
       [](FiveRecords& g) {
         g.grid.Selection().SelectRecord(g.Of('e'));
         g.grid.Selection().SelectRecord(g.Of('a'));
         g.grid.Selection().SelectRecord(g.Of('c'));
       },
       false, "B T:no|name|zip R:4|a|za R:5|c|zc R:3|e|ze E"},
      {"a rectangle exports its visible columns only",
       [](FiveRecords& g) { g.grid.Selection().SelectRect(1, 3, g.Of('b'), g.Of('d')); }, false,
       "B T:name|zip R:b|zb R:c|zc R:d|zd E"},
      {"a rectangle of one record", [](FiveRecords& g) { g.grid.Selection().SelectRect(0, 0, g.Of('c'), g.Of('c')); },
       false, "B T:no R:5 E"},
      {"a rectangle runs to the end when its bottom record no longer follows its top one",
       [](FiveRecords& g) {
         g.grid.Selection().SelectRect(0, 0, g.Of('b'), g.Of('d'));
         g.ds.SortByField("no");  // d, b, e, a, c: the bottom record now comes first
       },
       false, "B T:no R:2 R:3 R:4 R:5 E"},
      {"a column selection: every record, the columns in their selected order",
       [](FiveRecords& g) { g.grid.Selection().SelectColumns({&g.grid.Columns()[3], &g.grid.Columns()[0]}); }, false,
       "B T:zip|no R:za|4 R:zb|2 R:zc|5 R:zd|1 R:ze|3 E"},
      {"the whole data set overrides the selection",
       [](FiveRecords& g) { g.grid.Selection().SelectRect(0, 0, g.Of('b'), g.Of('b')); }, true,
       "B T:no|name|zip R:4|a|za R:2|b|zb R:5|c|zc R:1|d|zd R:3|e|ze E"},
      {"nothing selected: nothing at all", [](FiveRecords& g) { g.grid.Selection().Clear(); }, false, ""},
      {"nothing selected, the whole data set: everything", [](FiveRecords& g) { g.grid.Selection().Clear(); }, true,
       "B T:no|name|zip R:4|a|za R:2|b|zb R:5|c|zc R:1|d|zd R:3|e|ze E"},
      {"no visible columns: empty rows, footers still run",
       [](FiveRecords& g) {
         for (const auto& c : g.grid.Columns()) c->SetVisible(false);
         g.grid.FooterRowCount = 1;
         g.grid.Selection().SelectRecord(g.Of('a'));
       },
       false, "B T: R: F0: E"},
      {"no records: titles and footers only",
       [](FiveRecords& g) {
         g.ds.EmptyDataSet();
         g.grid.FooterRowCount = 2;
         g.grid.Selection().SelectAll();
       },
       false, "B T:no|name|zip F0:|| F1:|| E"},
      {"no titles without dgTitles",
       [](FiveRecords& g) {
         g.grid.Options.Exclude(dgTitles);
         g.grid.Selection().SelectRecord(g.Of('b'));
       },
       false, "B R:2|b|zb E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiveRecords g;
    c.select(g);
    g.ds.SetRecNo(2);
    const TBookmark current = g.ds.GetBookmark();
    EXPECT_EQ(Record(g.grid, c.wholeDataSet), c.expected);
    EXPECT_EQ(g.ds.GetBookmark(), current);
    EXPECT_FALSE(g.ds.ControlsDisabled());
  }
}

TEST(ExportDriver, CellParametersAndBothCellEvents) {
  FiveRecords g;
  g.grid.Selection().SelectRecord(g.Of('a'));
  TColumnX& no = g.grid.Columns()[0];
  no.SetColor(clYellow);
  no.SetAlignment(taCenter);
  TFont italic;
  italic.Style.Include(fsItalic);
  no.SetFont(italic);

  // Without handlers a cell carries the column's own looks and display text.
  std::vector<std::string> seen;
  gOnCell = [&](TColumnX& c, TColCellParamsX& p) {
    EXPECT_EQ(p.Row, -1);
    EXPECT_EQ(p.DataCol, -1);
    EXPECT_TRUE(p.State.Empty());
    ASSERT_NE(p.Font, nullptr);
    EXPECT_EQ(*p.Font, c.Font());
    EXPECT_EQ(p.Background, c.Color());
    EXPECT_EQ(p.Alignment, c.Alignment());
    EXPECT_EQ(p.Text, c.DisplayText());
    seen.push_back(p.Text);
  };
  Record(g.grid);
  EXPECT_EQ(seen, (std::vector<std::string>{"4", "a", "za"}));

  // The grid's handler sets font and background; the column's handler sets its own
  // background, text and the fields the driver resets for every cell.
  g.grid.OnGetCellParams = [](TCustomDBGridX&, TColumnX&, TFont& font, TColor& background, TGridDrawState state) {
    EXPECT_TRUE(state.Empty());
    font.Style.Include(fsBold);
    background = clRed;
  };
  bool columnEditMode = true;
  no.OnGetCellParams = [&](TColumnX&, bool editMode, TColCellParamsX& p) {
    columnEditMode = editMode;
    EXPECT_TRUE(p.Font->Style.Contains(fsBold));  // the grid's handler ran first
    p.Background = clBlue;
    p.Text = "changed";
    p.Row = p.DataCol = 7;
    p.State.Include(TGridDrawStateItem::gdSelected);
  };
  seen.clear();
  gOnCell = [&](TColumnX& c, TColCellParamsX& p) {
    EXPECT_EQ(p.Background, clRed) << "the grid handler's colour wins";
    EXPECT_TRUE(p.Font->Style.Contains(fsBold));
    EXPECT_EQ(p.Font->Style.Contains(fsItalic), &c == &no);
    if (&c != &no) {
      EXPECT_EQ(p.Row, -1);
      EXPECT_EQ(p.DataCol, -1);
      EXPECT_TRUE(p.State.Empty());
    }
    seen.push_back(p.Text);
  };
  Record(g.grid);
  gOnCell = nullptr;
  EXPECT_FALSE(columnEditMode);
  EXPECT_EQ(seen, (std::vector<std::string>{"changed", "a", "za"}));
}

TEST(ExportDriver, ExportedColumnsStayAsChosenWhileHandlersRun) {
  // A handler that changes the selection or the visible columns during the run does not
  // change the columns of the rows still to come.
  {
    FiveRecords g;
    g.grid.Selection().SelectColumns({&g.grid.Columns()[3], &g.grid.Columns()[0]});
    g.grid.OnGetCellParams = [](TCustomDBGridX& grid, TColumnX&, TFont&, TColor&, TGridDrawState) {
      grid.Selection().Clear();
    };
    EXPECT_EQ(Record(g.grid), "B T:zip|no R:za|4 R:zb|2 R:zc|5 R:zd|1 R:ze|3 E");
  }
  {
    FiveRecords g;
    g.grid.Selection().SelectAll();
    g.grid.OnGetCellParams = [](TCustomDBGridX& grid, TColumnX&, TFont&, TColor&, TGridDrawState) {
      grid.Columns()[1].SetVisible(false);
      grid.VisibleColumnList();  // the grid rebuilds its list of visible columns
    };
    EXPECT_EQ(Record(g.grid), "B T:no|name|zip R:4|a|za R:2|b|zb R:5|c|zc R:1|d|zd R:3|e|ze E");
  }
}

TEST(ExportDriver, PositionAndControlsComeBackAfterAFailure) {
  struct Case {
    const char* name;
    std::function<void(FiveRecords&)> arm;  // makes the run fail
    int failingWrite;                       // 0: a memory stream that does not fail
  };
  const Case cases[] = {
      {"the grid's cell event throws on the third record",
       [](FiveRecords& g) {
         g.grid.OnGetCellParams = [](TCustomDBGridX& grid, TColumnX&, TFont&, TColor&, TGridDrawState) {
           if (grid.DataSet()->RecNo() == 3) throw Exception("cell event failed");
         };
       },
       0},
      {"the column's cell event throws",
       [](FiveRecords& g) {
         g.grid.Columns()[3].OnGetCellParams = [](TColumnX&, bool, TColCellParamsX& p) {
           if (p.Text == "zd") throw Exception("cell event failed");
         };
       },
       0},
      {"the stream fails on its 20th write", [](FiveRecords&) {}, 20},
      {"a rectangle whose columns do not fit the grid",
       [](FiveRecords& g) { g.grid.Selection().SelectRect(3, 9, g.Of('a'), g.Of('b')); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiveRecords g;
    g.grid.Selection().SelectAll();
    c.arm(g);
    g.ds.SetRecNo(4);
    g.grid.SetTopRow(2);
    const TBookmark current = g.ds.GetBookmark();
    g.ds.DisableControls();  // the caller's own, which the run must leave in place
    gLog.clear();
    FailingStream failing(c.failingWrite);
    TMemoryStream plain;
    TStream& stream = c.failingWrite ? static_cast<TStream&>(failing) : plain;
    const TDBGridXExportClass& cls = c.failingWrite ? TDBGridXExportAsText::Class() : RecordingExport::Class();
    EXPECT_THROW(ExportGridToStream(cls, g.grid, stream, false), Exception);
    EXPECT_EQ(g.ds.GetBookmark(), current);
    EXPECT_EQ(g.grid.TopRow(), 2);
    EXPECT_TRUE(g.ds.ControlsDisabled());
    g.ds.EnableControls();
    EXPECT_FALSE(g.ds.ControlsDisabled()) << "the run left the controls disabled";
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "E"), 0) << "EndDocument after a failure: " << Join(gLog);
  }
}

TEST(ExportDriver, FileEntryPoint) {
  FiveRecords g;
  g.grid.Options.Exclude(dgTitles);
  const std::string path = ::testing::TempDir() + "export_driver_test.txt";
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };

  // Nothing selected: the file is created empty, or emptied when it exists.
  std::remove(path.c_str());
  g.grid.Selection().Clear();
  ExportGridToFile(TDBGridXExportAsText::Class(), g.grid, path, false);
  EXPECT_TRUE(std::ifstream(path).good());
  EXPECT_EQ(read(), "");
  std::ofstream(path) << "old contents, longer than the export";
  ExportGridToFile(TDBGridXExportAsText::Class(), g.grid, path, false);
  EXPECT_EQ(read(), "");

  // An existing file is replaced by the export.
  std::ofstream(path) << "old contents, longer than the export";
  g.grid.Selection().SelectRecord(g.Of('b'));
  ExportGridToFile(TDBGridXExportAsText::Class(), g.grid, path, false);
  EXPECT_EQ(read(), "2\tb\tzb");
  std::remove(path.c_str());

  // A file that cannot be made: the file error, before anything is exported.
  gLog.clear();
  try {
    ExportGridToFile(RecordingExport::Class(), g.grid, "/nonexistent-folder/x.txt", false);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"/nonexistent-folder/x.txt\". ", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(gLog.empty());

  // A write the system refuses is an error, not a success (a device is written straight).
  EXPECT_THROW(ExportGridToFile(TDBGridXExportAsText::Class(), g.grid, "/dev/full", true), EWriteError);
}

TEST(ExportDriver, AFileIsReplacedOnlyByARunThatCompleted) {
  // A run that fails half-way, in every format, over an existing file and to a new name: the
  // existing file keeps its bytes, the new name stays absent, and the folder holds nothing
  // else. The same run without the failure then replaces the file.
  struct Case {
    const char* name;
    const TDBGridXExportClass& cls;
  };
  const Case cases[] = {
      {"text", TDBGridXExportAsText::Class()},  {"CSV", TDBGridXExportAsCSV::Class()},
      {"HTML", TDBGridXExportAsHTML::Class()},  {"RTF", TDBGridXExportAsRTF::Class()},
      {"Excel", TDBGridXExportAsXLS::Class()},
  };
  const std::string good = "a good file\r\n" + std::string(300000, 'g');  // more than the file buffer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("spr-export");
    folder.WriteFile("keep", good);
    FiveRecords g;
    // The cell event fails on the fourth record, after rows were written.
    bool fail = true;
    g.grid.OnGetCellParams = [&fail](TCustomDBGridX& grid, TColumnX&, TFont&, TColor&, TGridDrawState) {
      if (fail && grid.DataSet()->RecNo() == 4) throw Exception("cell event failed");
    };
    EXPECT_THROW(ExportGridToFile(c.cls, g.grid, folder.Path("keep"), true), Exception);
    EXPECT_THROW(ExportGridToFile(c.cls, g.grid, folder.Path("new"), true), Exception);
    EXPECT_TRUE(folder.ReadFile("keep") == good) << "the existing file was changed";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep"});
    EXPECT_FALSE(g.ds.ControlsDisabled());

    fail = false;
    ExportGridToFile(c.cls, g.grid, folder.Path("keep"), true);
    EXPECT_EQ(folder.ReadFile("keep"), ExportToString(c.cls, g.grid, true));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep"});
  }
}

namespace {

// Makes the folder append-only once the copy in place has written its first block, so that
// its backup cannot be removed after it.
std::string gFolderToKeep;
void KeepTheFolderAfterFirstBlock(std::int64_t) {
  const int fd = ::open(gFolderToKeep.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) flags |= FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
}

}  // namespace

TEST(ExportDriver, AnExportThatCannotRemoveTheBackupOfTheOldBytesSucceedsAndNamesItInAWarning) {
  // A file with a second hard link is copied into in place, its old bytes kept in a backup
  // beside it; its folder becomes append-only half-way (chattr +a, in a file system of a child's
  // own), so the backup stays. The file holds the export, and a warning names the backup.
  if (::geteuid() != 0) GTEST_SKIP() << "chattr +a and a mount need root";
  TempFolder folder("spr-export-warning");
  const std::string small = folder.Path("small");
  std::filesystem::create_directory(small);
  const TChildOutcome outcome = RunInChild([&] {
    MountSmallFileSystem(small, "size=4m");
    const std::string target = small + "/keep.txt";
    WriteFileBytes(target, "old");
    Require(::link(target.c_str(), (small + "/keep-link.txt").c_str()) == 0, "link");
    gFolderToKeep = small;
    InPlaceCopySeamsForTests().afterBlock = KeepTheFolderAfterFirstBlock;
    FiveRecords g;
    ScriptedDialogs dialogs;
    ExportGridToFile(TDBGridXExportAsText::Class(), g.grid, target, true);
    Require(ReadFileBytes(target) == ExportToString(TDBGridXExportAsText::Class(), g.grid, true), "not exported");
    Require(dialogs.asked.size() == 1 && dialogs.types[0] == TMsgDlgType::mtWarning &&
                dialogs.lastButtons == TMsgDlgButtons{TMsgDlgBtn::mbOK},
            "no warning");
    const std::string prefix = "The file \"" + target + "\" is written, but the copy of its old bytes \"" + small + "/.keep.txt.";
    const std::string& text = dialogs.asked[0];
    Require(text.rfind(prefix, 0) == 0 && text.find(".old\" could not be removed: Operation not permitted") != std::string::npos,
            text);
  });
  if (outcome.kind == TChildOutcome::kSkipped) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}
