// The clipboard object (counted open, gathered hand-overs, plain text from Unicode text,
// registered names), the transfer routines, and the grid's copy and paste over a clipboard
// held in memory: the blocks a copy leaves, byte for byte, and what every failure leaves.

#include "gridexport/edit/clipboard_transfer.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clipboard.h"
#include "tests/support/grid_fixture.h"
#include "gridexport/edit/vcldbif.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "tests/support/import_test_support.h"
#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"

using namespace std::string_literals;

namespace {

// A format number that the grid neither writes nor reads; a block put under it shows whether a
// copy replaces other content and whether a paste ignores it.
constexpr TClipboardFormat kOtherProgramsFormat = 0xC0FF;

// Unicode text on the clipboard is UTF-16 bytes ended by a two-byte zero; this helper builds such
// a block so tests can compare whole blocks, terminator included.
std::string Utf16Z(const std::u16string& text) { return Utf16ToBytes(text) + "\0\0"s; }

}  // namespace

// ---- the clipboard object ------------------------------------------------------------------

TEST(ClipboardObject, RegisteredNamesKeepTheirNumbers) {
  // Registered formats are numbered from kFirstRegisteredClipboardFormat up, and a name keeps its
  // first number and first spelling in any letter case. An empty name gives 0, and a built-in
  // format such as CF_TEXT has no name.
  const TClipboardFormat a = RegisterClipboardFormat("Spr Test Format");
  EXPECT_GE(a, kFirstRegisteredClipboardFormat);
  EXPECT_EQ(RegisterClipboardFormat("Spr Test Format"), a);
  EXPECT_EQ(RegisterClipboardFormat("SPR TEST FORMAT"), a) << "letter case is ignored";
  EXPECT_EQ(ClipboardFormatName(a), "Spr Test Format");
  EXPECT_NE(RegisterClipboardFormat("Spr Test Format 2"), a);
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
  EXPECT_EQ(ClipboardFormatName(CF_TEXT), "");

  // RegisterGridClipboardFormats may run more than once: the second call leaves the three global
  // format numbers unchanged.
  RegisterGridClipboardFormats();
  const TClipboardFormat vcldbif = VcldbifClipboardFormat, csv = CsvClipboardFormat, rtf = RtfClipboardFormat;
  EXPECT_EQ(ClipboardFormatName(vcldbif), "VCLDBIF");
  EXPECT_EQ(ClipboardFormatName(csv), "Csv");
  EXPECT_EQ(ClipboardFormatName(rtf), "Rich Text Format");
  RegisterGridClipboardFormats();
  EXPECT_EQ(VcldbifClipboardFormat, vcldbif);
  EXPECT_EQ(CsvClipboardFormat, csv);
  EXPECT_EQ(RtfClipboardFormat, rtf);
}

// TClipboard counts nested opens. Only the step from 0 to 1 acquires the backend, and only the
// close that brings the count back to 0 hands all gathered blocks over in a single set.
TEST(ClipboardObject, OnlyTheOutermostOpenTakesTheClipboardAndTheLastCloseSetsTheBlocks) {
  FakeClipboard fake;
  fake.content = {{kOtherProgramsFormat, "theirs"}, {CF_UNICODETEXT, Utf16Z(u"old")}};
  TClipboard& c = Clipboard();

  c.Open();
  c.Open();
  EXPECT_EQ(fake.acquired, 1);
  EXPECT_TRUE(c.HasFormat(kOtherProgramsFormat)) << "before the first hand-over the old content is seen";
  c.SetAsHandle(CsvClipboardFormat, "a");
  c.SetAsHandle(RtfClipboardFormat, "b");
  c.SetAsHandle(CsvClipboardFormat, "c");  // the same format again replaces its block
  EXPECT_EQ(fake.sets, 0) << "nothing is set before the outermost close";
  EXPECT_EQ(fake.acquired, 1) << "the hand-overs' own opens are nested";
  // Inside the open the clipboard already holds the gathered blocks and nothing else.
  EXPECT_FALSE(c.HasFormat(kOtherProgramsFormat));
  // Once a block is handed over inside an open, only the gathered blocks are visible, so the old
  // Unicode text no longer makes CF_TEXT appear the way it does in
  // PlainTextCountsWhenOnlyUnicodeTextIsThere.
  EXPECT_FALSE(c.HasFormat(CF_TEXT));
  EXPECT_EQ(c.GetAsHandle(CsvClipboardFormat), "c");
  // This first close only takes the count from 2 to 1, so the backend stays held and nothing is
  // set yet.
  c.Close();
  EXPECT_EQ(fake.sets, 0);
  EXPECT_TRUE(fake.held);
  c.Close();
  EXPECT_EQ(fake.sets, 1);
  EXPECT_FALSE(fake.held);
  EXPECT_EQ(c.OpenCount(), 0);
  const std::map<TClipboardFormat, std::string> expected{{CsvClipboardFormat, "c"}, {RtfClipboardFormat, "b"}};
  EXPECT_EQ(fake.content, expected);

  // A hand-over on its own is one outermost open.
  c.SetAsHandle(VcldbifClipboardFormat, "v");
  // SetAsHandle outside an open opens and closes around itself. It therefore costs one set and
  // replaces everything before it, which leaves only the Vcldbif block.
  EXPECT_EQ(fake.sets, 2);
  EXPECT_EQ(fake.content, (std::map<TClipboardFormat, std::string>{{VcldbifClipboardFormat, "v"}}));

  // An open without a hand-over leaves the content alone; a close too many does nothing.
  c.Open();
  // An open with no hand-over reads the backend's current content and sets nothing on close. The
  // extra Close at count 0 is ignored, as the unchanged sets and the balanced acquire and release
  // counts show.
  EXPECT_EQ(c.GetAsHandle(VcldbifClipboardFormat), "v");
  c.Close();
  c.Close();
  EXPECT_EQ(fake.sets, 2);
  EXPECT_EQ(fake.acquired, fake.released);
}

// When the backend refuses, Open throws EClipboardException with "Cannot open clipboard" and
// leaves the count at 0. Calls that open internally throw the same way, and the backend's content
// stays as it was.
TEST(ClipboardObject, CannotOpenClipboard) {
  FakeClipboard fake;
  fake.content = {{CsvClipboardFormat, "kept"}};
  fake.available = false;
  TClipboard& c = Clipboard();
  try {
    c.Open();
    FAIL() << "no error";
  } catch (const EClipboardException& e) {
    EXPECT_EQ(e.Message(), "Cannot open clipboard");
  }
  EXPECT_EQ(c.OpenCount(), 0);
  EXPECT_THROW(c.SetAsHandle(RtfClipboardFormat, "x"), EClipboardException);
  EXPECT_THROW(c.HasFormat(CsvClipboardFormat), EClipboardException);
  EXPECT_EQ(c.OpenCount(), 0);
  EXPECT_EQ(fake.content, (std::map<TClipboardFormat, std::string>{{CsvClipboardFormat, "kept"}}));

  // Without any backend the clipboard cannot be had either.
  TClipboardBackend* installed = c.SetBackend(nullptr);
  EXPECT_THROW(c.Open(), EClipboardException);
  c.SetBackend(installed);
}

// With no content at all, CF_TEXT is absent, GetAsHandle gives nullopt and AsText gives an empty
// string rather than failing.
TEST(ClipboardObject, PlainTextCountsWhenOnlyUnicodeTextIsThere) {
  FakeClipboard fake;
  TClipboard& c = Clipboard();
  EXPECT_FALSE(c.HasFormat(CF_TEXT));
  EXPECT_EQ(c.GetAsHandle(CF_TEXT), std::nullopt);
  EXPECT_EQ(c.AsText(), "");

  // When only CF_UNICODETEXT is present, CF_TEXT is derived from it: the UTF-16 is cut at its
  // first zero terminator, converted as Utf8ToAnsi converts the same text, and ended with one zero
  // byte. AsText returns that text without the zero, and nothing after the first terminator is
  // used.
  fake.content = {{CF_UNICODETEXT, Utf16Z(u"Ёж\tщи\r\n€") + Utf16Z(u"after the terminator")}};
  EXPECT_TRUE(c.HasFormat(CF_TEXT));
  EXPECT_EQ(Hex(c.GetAsHandle(CF_TEXT).value()), Hex(Utf8ToAnsi("Ёж\tщи\r\n€") + '\0'));
  EXPECT_EQ(c.AsText(), Utf8ToAnsi("Ёж\tщи\r\n€"));

  // A plain text of its own is taken as it is.
  fake.content[CF_TEXT] = "plain\0"s;
  // A CF_TEXT block of its own takes precedence over conversion and comes back byte for byte, zero
  // included.
  EXPECT_EQ(c.GetAsHandle(CF_TEXT), "plain\0"s);
}

// ---- the transfer routines -----------------------------------------------------------------

TEST(ClipboardTransfer, RoutinesPutAndFetchWholeBlocks) {
  // Inside one open, the three puts are gathered and reach the backend as a single set at Close.
  FakeClipboard fake;
  TMemoryStream s;
  // The four Cyrillic letters and 0x01 take five bytes after conversion, and AppendZeroByte adds
  // the sixth.
  WriteRawString(s, Utf8ToAnsi("Щука\x01"));
  AppendZeroByte(s);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(3);  // the position does not matter: the whole content is put

  Clipboard().Open();
  PutStreamOnClipboard(CsvClipboardFormat, s);
  // The Unicode put converts the same six bytes to UTF-16; the stream's own trailing zero becomes
  // the single two-byte terminator, matching Utf16Z, and is not doubled.
  PutStreamOnClipboardAsUnicode(s);
  TMemoryStream empty;
  PutStreamOnClipboard(RtfClipboardFormat, empty);
  EXPECT_EQ(fake.sets, 0);
  Clipboard().Close();

  EXPECT_EQ(fake.sets, 1);
  EXPECT_EQ(Hex(fake.content.at(CsvClipboardFormat)), Hex(Utf8ToAnsi("Щука\x01") + '\0'));
  EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)), Hex(Utf16Z(u"Щука\x01")));
  EXPECT_EQ(fake.content.at(RtfClipboardFormat), "") << "an empty stream gives an empty block";
  EXPECT_TRUE(IsNtPlatform());

  // The fetch writes at the stream's position, the whole block; nothing when there is none.
  TMemoryStream in;
  // The stream holds "ab" with its position at 1, so the 6-byte block overwrites "b" and the
  // result is "a" plus the block, 7 bytes. Fetching a format that is absent then leaves those 7
  // bytes alone.
  WriteRawString(in, "ab");
  in.SetPosition(1);
  GetStreamFromClipboard(CsvClipboardFormat, in);
  EXPECT_EQ(Hex(in.Bytes()), Hex("a" + Utf8ToAnsi("Щука\x01") + '\0'));
  GetStreamFromClipboard(VcldbifClipboardFormat, in);
  EXPECT_EQ(in.Size(), 7);
  EXPECT_EQ(Clipboard().OpenCount(), 0);
  EXPECT_EQ(fake.acquired, fake.released);
}

// ---- the copy ------------------------------------------------------------------------------

TEST(CopyGridSelection, PutsFourFormatsSideBySideInPlaceOfTheEarlierContent) {
  FakeClipboard fake;
  fake.content = {{kOtherProgramsFormat, "theirs"}, {CF_TEXT, "old\0"s}};
  CyrillicGrid g;
  // The exports are run beforehand so that each clipboard block can be checked byte for byte
  // against what the matching export produces on its own.
  const TBookmark current = g.ds.GetBookmark();
  const std::string text = Utf8ToAnsi("ФИО\tТелефон\r\nИванов И.И.\t22-33-44\r\nПетрова Ё.\t5-55\r\nSmith\t");
  const std::string csv =
      Utf8ToAnsi("\"ФИО\";\"Телефон\"\r\n\"Иванов И.И.\";\"22-33-44\"\r\n\"Петрова Ё.\";\"5-55\"\r\n\"Smith\";\"\"");
  ASSERT_EQ(Hex(ExportToString(TDBGridXExportAsText::Class(), g.grid, true)), Hex(text));
  ASSERT_EQ(Hex(ExportToString(TDBGridXExportAsCSV::Class(), g.grid, true)), Hex(csv));
  const std::string rtf = ExportToString(TDBGridXExportAsRTF::Class(), g.grid, true);
  const std::string vcldbif = ExportToString(TDBGridXExportAsVCLDBIF::Class(), g.grid, true);
  EventCount events(g.ds);

  // With the flag set, the whole grid is copied. All four exports happen inside one open, so the
  // foreign format and the old CF_TEXT disappear and one set carries Unicode text, CSV, RTF and
  // VCLDBIF.
  CopyGridSelection(g.grid, true);

  EXPECT_EQ(fake.acquired, 1) << "one open for the whole copy";
  EXPECT_EQ(fake.sets, 1) << "the four formats are set together";
  ASSERT_EQ(fake.content.size(), 4u);
  // The Unicode block is the text export converted to UTF-16. CSV and RTF get one trailing zero
  // byte, while the VCLDBIF block is stored exactly as exported because that export already ends
  // in a zero byte.
  EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)),
            Hex(Utf16Z(u"ФИО\tТелефон\r\nИванов И.И.\t22-33-44\r\nПетрова Ё.\t5-55\r\nSmith\t")));
  EXPECT_EQ(Hex(fake.content.at(CsvClipboardFormat)), Hex(csv + '\0'));
  EXPECT_EQ(fake.content.at(RtfClipboardFormat), rtf + '\0');
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_EQ(fake.content.at(VcldbifClipboardFormat), vcldbif) << "no 0 byte after the end tag";
  EXPECT_EQ(vcldbif.rfind("VCLDBIF\x01", 0), 0u);
  EXPECT_EQ(vcldbif.back(), '\0');

  // After the copy the data set is back on the same record with its controls enabled, and exactly
  // one event reaches the observers.
  EXPECT_EQ(g.ds.GetBookmark(), current);
  EXPECT_FALSE(g.ds.ControlsDisabled());
  EXPECT_EQ(events.events, 1) << "the controls are told once, when they are enabled again";
  EXPECT_EQ(Clipboard().OpenCount(), 0);
}

TEST(CopyGridSelection, WithoutTheFlagFollowsTheSelection) {
  FakeClipboard fake;
  CyrillicGrid g;
  // Column 1 and rows 2 to 3 are selected. Row 3 has an empty phone, so the text ends in a bare
  // line break, while the CSV writes that cell as "" with no line break after it.
  g.grid.Selection().SelectRect(1, 1, g.At(2), g.At(3));
  CopyGridSelection(g.grid, false);
  EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)), Hex(Utf16Z(u"Телефон\r\n5-55\r\n")));
  EXPECT_EQ(Hex(fake.content.at(CsvClipboardFormat)), Hex(Utf8ToAnsi("\"Телефон\"\r\n\"5-55\"\r\n\"\"") + '\0'));
}

// A grid with no records still puts all four blocks, holding only the header, so the earlier
// content is replaced.
TEST(CopyGridSelection, AnEmptyResultStillPutsTheFormats) {
  FakeClipboard fake;
  fake.content = {{kOtherProgramsFormat, "theirs"}};
  TestGrid g({{"fio", ftString, 40}});
  g.AddColumn("fio").Title().SetCaption(Utf8ToAnsi("ФИО"));
  CopyGridSelection(g.grid, true);
  ASSERT_EQ(fake.content.size(), 4u);
  EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)), Hex(Utf16Z(u"ФИО")));
  EXPECT_EQ(Hex(fake.content.at(CsvClipboardFormat)), Hex(Utf8ToAnsi("\"ФИО\"") + '\0'));
  EXPECT_EQ(fake.content.at(VcldbifClipboardFormat), ExportToString(TDBGridXExportAsVCLDBIF::Class(), g.grid, true));
}

// OnGetCellParams counts cell calls across the exports in order. Throwing on call 3 stops the
// first export before any put, so nothing is set. Throwing on call 9 fails the CSV export after
// the Unicode text was gathered, and the final close sets that block alone.
TEST(CopyGridSelection, AFailingExportKeepsWhatWasPutBeforeIt) {
  struct Case {
    const char* name;
    int failingCell;  // the cell event call that throws (the text export makes calls 1-6)
    std::vector<TClipboardFormat> left;  // empty: the earlier content stays
  };
  const Case cases[] = {
      {"in the text export: before the first put", 3, {}},
      {"in the CSV export: the Unicode text stays", 9, {CF_UNICODETEXT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipboard fake;
    fake.content = {{kOtherProgramsFormat, "theirs"}};
    CyrillicGrid g;
    g.grid.SetTopRow(1);
    const TBookmark current = g.ds.GetBookmark();
    int calls = 0;
    g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) {
      if (++calls == c.failingCell) throw EConvertError("cell failed");
    };
    EXPECT_THROW(CopyGridSelection(g.grid, true), EConvertError);
    if (c.left.empty()) {
      EXPECT_EQ(fake.sets, 0);
      EXPECT_EQ(fake.content, (std::map<TClipboardFormat, std::string>{{kOtherProgramsFormat, "theirs"}}));
    } else {
      std::vector<TClipboardFormat> formats;
      for (const auto& [f, bytes] : fake.content) formats.push_back(f);
      EXPECT_EQ(formats, c.left);
    }
    // Whichever export fails, the clipboard is closed and released, the controls are enabled, and
    // the record and top row are back where they were.
    EXPECT_EQ(Clipboard().OpenCount(), 0);
    EXPECT_FALSE(fake.held);
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.ds.GetBookmark(), current);
    EXPECT_EQ(g.grid.TopRow(), 1);
  }
}

// A clipboard that cannot be opened throws before the controls are disabled or any cell is
// exported. A closed data set or a grid without a data source makes copy and paste return without
// opening the clipboard.
TEST(CopyGridSelection, NothingHappensWhenTheClipboardCannotBeHadOrNoDataSetIsOpen) {
  FakeClipboard fake;
  fake.content = {{kOtherProgramsFormat, "theirs"}};
  CyrillicGrid g;
  int cells = 0;
  g.grid.OnGetCellParams = [&](TCustomDBGridX&, TColumnX&, TFont&, TColor&, TGridDrawState) { ++cells; };
  {
    EventCount events(g.ds);
    fake.available = false;
    EXPECT_THROW(CopyGridSelection(g.grid, true), EClipboardException);
    EXPECT_EQ(events.events, 0) << "the controls are not touched";
    EXPECT_EQ(cells, 0) << "nothing is exported";
  }
  fake.available = true;
  g.ds.Close();
  // An unchanged acquire count shows that, with the data set closed, the copy never opens the
  // clipboard.
  const int acquiredBefore = fake.acquired;
  CopyGridSelection(g.grid, true);
  EXPECT_EQ(fake.acquired, acquiredBefore);
  TestGrid unbound({{"a", ftString}});
  unbound.grid.SetDataSource(nullptr);
  CopyGridSelection(unbound.grid, true);
  PasteIntoGrid(unbound.grid, true);
  EXPECT_EQ(fake.content, (std::map<TClipboardFormat, std::string>{{kOtherProgramsFormat, "theirs"}}));
}

// ---- the paste -----------------------------------------------------------------------------

TEST(PasteIntoGrid, ReadsTheGridFormatBeforeTextAndNothingElse) {
  // The paste reads VCLDBIF first, then CF_TEXT, including CF_TEXT derived from Unicode text; CSV,
  // RTF and foreign formats are never read. In each dump, fields are joined by | and records by ;.
  FakeClipboard fake;
  ScriptedDialogs dialogs;
  TestGrid source({{"a", ftString, 10}, {"n", ftInteger}});
  source.AddColumn("a");
  source.AddColumn("n");
  source.AddRow({Variant::FromString(Utf8ToAnsi("Ж")), Variant::FromInteger(1)});
  const std::string vcldbif = ExportToString(TDBGridXExportAsVCLDBIF::Class(), source.grid, true);

  struct Case {
    const char* name;
    std::map<TClipboardFormat, std::string> content;
    const char* dump;  // UTF-8
  };
  const Case cases[] = {
      {"the grid format wins over text", {{VcldbifClipboardFormat, vcldbif}, {CF_TEXT, "t\t7\0"s}}, "Ж|1;-|0"},
      {"plain text", {{CF_TEXT, "t\t7\r\nu\t8\0"s}}, "t|7;u|8"},
      {"plain text from Unicode text", {{CF_UNICODETEXT, Utf16Z(u"Ю\t9")}}, "Ю|9;-|0"},
      {"CSV, RTF and other formats are never read",
       {{CsvClipboardFormat, "\"x\";\"5\"\0"s}, {RtfClipboardFormat, "{\\rtf1 x}\0"s}, {kOtherProgramsFormat, "z"}},
       "-|0;-|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.content = c.content;
    TestGrid g({{"a", ftString, 10}, {"n", ftInteger}});
    g.AddColumn("a");
    g.AddColumn("n");
    g.AddRow({Variant::FromString("-"), Variant::FromInteger(0)});
    g.AddRow({Variant::FromString("-"), Variant::FromInteger(0)});
    // Without alopAppendX the paste can only overwrite the two existing rows from the current one,
    // so every dump has two records and rows the data does not reach keep "-|0".
    g.grid.AllowedOperations.Exclude(alopAppendX);
    PasteIntoGrid(g.grid, false);
    EXPECT_EQ(AnsiToUtf8(Dump(g.ds)), c.dump);
    EXPECT_EQ(Clipboard().OpenCount(), 0);
    EXPECT_EQ(fake.acquired, fake.released);
    EXPECT_EQ(fake.sets, 0) << "a paste changes nothing on the clipboard";
  }
}

TEST(PasteIntoGrid, AFailingImportClosesTheClipboardAndEnablesTheControls) {
  FakeClipboard fake;
  struct Case {
    const char* name;
    std::map<TClipboardFormat, std::string> content;
    std::deque<int> answers;
    bool silent;  // EAbort
  };
  // A damaged grid format and a lone CR each raise an ordinary error. A store error, where "x"
  // goes into an integer field and the dialog is answered No, ends in the silent EAbort.
  const Case cases[] = {
      {"a damaged grid format", {{VcldbifClipboardFormat, "VCLDBIX"}}, {}, false},
      {"text with a lone CR", {{CF_TEXT, "1\r2\0"s}}, {}, false},
      {"a store error answered No", {{CF_TEXT, "x\r\n\0"s}}, {mrNo}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.content = c.content;
    ScriptedDialogs dialogs(c.answers);
    TestGrid g({{"n", ftInteger}, {"m", ftInteger}});
    g.AddColumn("n");
    g.AddColumn("m");
    for (int i = 0; i < 4; ++i) g.AddRow({Variant::FromInteger(i), Variant::FromInteger(i)});
    // The selection, current record 4 and top row 1 are set before the paste, so the checks below
    // show that a failure restores the record position and the scroll.
    g.grid.Selection().SelectRect(0, 1, g.At(2), g.At(3));
    g.ds.SetRecNo(4);
    g.grid.SetTopRow(1);
    try {
      PasteIntoGrid(g.grid, false);
      ADD_FAILURE() << "no error";
    } catch (const EAbort&) {
      EXPECT_TRUE(c.silent);
    } catch (const Exception&) {
      EXPECT_FALSE(c.silent);
    }
    EXPECT_EQ(Clipboard().OpenCount(), 0);
    EXPECT_FALSE(fake.held);
    EXPECT_FALSE(g.ds.ControlsDisabled());
    EXPECT_EQ(g.ds.RecNo(), 4);
    EXPECT_EQ(g.grid.TopRow(), 1);
  }
}

// InstallGridEditActions fills every handler. canPaste needs Unicode text or the grid format, and
// it returns false rather than throwing when the clipboard cannot be opened.
TEST(GridEditActions, InstalledForEveryGrid) {
  FakeClipboard fake;
  InstallGridEditActions();
  const TGridEditActionHandlers& h = GridEditActionHandlers();
  ASSERT_TRUE(h.copy && h.cut && h.paste && h.deleteSelection && h.canPaste && h.clipboardText);

  CyrillicGrid g;
  g.grid.EditActions = {geaPasteX};
  EXPECT_FALSE(h.canPaste());
  EXPECT_FALSE(g.grid.CanPasteIntoGrid());
  fake.content = {{CF_UNICODETEXT, Utf16Z(u"Щ")}};
  EXPECT_TRUE(h.canPaste());
  EXPECT_TRUE(g.grid.CanPasteIntoGrid());
  EXPECT_EQ(h.clipboardText(), Utf8ToAnsi("Щ"));
  fake.content = {{VcldbifClipboardFormat, "VCLDBIF"}};
  EXPECT_TRUE(h.canPaste());
  fake.available = false;
  EXPECT_FALSE(h.canPaste()) << "a clipboard that cannot be had holds nothing to paste";

  fake.available = true;
  // A copy with the flag off follows the selection, so selecting one record copies the header and
  // that record only.
  g.grid.Selection().SelectRecords({g.At(1)});
  h.copy(g.grid, false);
  EXPECT_EQ(Hex(fake.content.at(CF_UNICODETEXT)), Hex(Utf16Z(u"ФИО\tТелефон\r\nИванов И.И.\t22-33-44")));
  // Clearing the handlers undoes the install before later tests run.
  SetGridEditActionHandlers({});
}
