// The tab-separated text reader: lines and fields, the clipboard terminator, the format
// error, key pick lists and lookups.

#include "gridexport/import/import_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/grid_fixture.h"
#include "tests/support/import_test_support.h"
#include "platform/core/exceptions.h"

namespace {

using namespace std::string_literals;

// The exact message the reader's format error carries.
const char* const kFormatError = "TDBGridXImportAsText.CheckState: Invalid text format";

// The text is passed as given; cases that need the clipboard terminator include their own zero
// byte.
void Paste(TestGrid& g, const std::string& text) { ImportBytes(TDBGridXImportAsText::Class(), g.grid, text); }

// Three text columns over records "-|-|-" (three of them), overwriting from the first record
// and the current column; the grid appends rows beyond the last record.
struct ThreeColumns {
  // currentColumn picks the column that takes the first field of each line.
  explicit ThreeColumns(int currentColumn = 0) {
    for (const char* name : {"a", "b", "c"}) g.AddColumn(name);
    for (int i = 0; i < 3; ++i) g.AddRow({Variant::FromString("-"), Variant::FromString("-"), Variant::FromString("-")});
    g.grid.SetSelectedIndex(currentColumn);
  }
  TestGrid g{{"a", ftString}, {"b", ftString}, {"c", ftString}};
};

struct TextCase {
  const char* name;
  std::string text;
  std::string after;
  int currentColumn = 0;
};

TEST(TextImport, LinesAndFields) {
  // Reading stops at the first zero byte, so the bytes after it are ignored, even in the middle of
  // a field ("12" is stored). A lone LF stays inside the field. Fields beyond the last column are
  // dropped. A row beyond the last record is appended, with its other fields null.
  const TextCase cases[] = {
      {"two lines", "1\t2\r\n3\t4\r\n\0"s, "1|2|-;3|4|-;-|-|-"},
      {"no final CR LF", "1\t2\r\n3\t4\0"s, "1|2|-;3|4|-;-|-|-"},
      {"terminator alone", "\0"s, "-|-|-;-|-|-;-|-|-"},
      {"empty stream", ""s, "-|-|-;-|-|-;-|-|-"},
      {"empty middle field", "1\t\t3\r\n\0"s, "1||3;-|-|-;-|-|-"},
      {"TAB before CR LF", "1\t\r\n2\r\n\0"s, "1|-|-;2|-|-;-|-|-"},
      {"TAB before the end", "1\t\0"s, "1|-|-;-|-|-;-|-|-"},
      {"line begins with TAB", "\t2\r\n\0"s, "|2|-;-|-|-;-|-|-"},
      {"empty line", "1\r\n\r\n3\r\n\0"s, "1|-|-;-|-|-;3|-|-"},
      {"lone LF is data", "1\n2\t3\r\n\0"s, "1\n2|3|-;-|-|-;-|-|-"},
      {"three fields, two columns", "1\t2\t3\r\n\0"s, "-|1|2;-|-|-;-|-|-", 1},
      {"more rows than records", "1\r\n2\r\n3\r\n4\r\n\0"s, "1|-|-;2|-|-;3|-|-;4|~|~"},
      {"block longer than its text", "1\t2\r\n\0junk\tmore\r\n\0\0"s, "1|2|-;-|-|-;-|-|-"},
      {"zeros after the text", "1\r\n\0\0\0\0"s, "1|-|-;-|-|-;-|-|-"},
      {"zero byte mid-field", "12\0" "3\t4\r\n\0"s, "12|-|-;-|-|-;-|-|-"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeColumns t(c.currentColumn);
    ScriptedDialogs dialogs;
    Paste(t.g, c.text);
    EXPECT_EQ(Dump(t.g.ds), c.after);
    // None of these inputs ask a question.
    EXPECT_TRUE(dialogs.asked.empty());
  }
}

TEST(TextImport, InsertedRowsFromEmptyLinesArePostedWithoutValues) {
  TestGrid g({{"a", ftString}, {"b", ftString}});
  g.AddColumn("a");
  g.AddColumn("b");
  g.ds.Append();
  // Appending, an empty line still posts a record with every value null; a line starting with TAB
  // gives an empty string, not null, in the first field.
  Paste(g, "1\r\n\r\n\t2\r\n\0"s);
  EXPECT_EQ(Dump(g.ds), "1|~;~|~;|2");
}

TEST(TextImport, CarriageReturnWithoutLineFeedIsAFormatErrorAfterTheRowsBefore) {
  // The error comes with the second field of the second line; its first field is stored.
  for (const std::string& text : {"x\r\n1\t2\r3\r\n\0"s, "x\r\n1\t2\r\0"s, "x\r\n1\t2\r\0\0"s}) {
    ThreeColumns t;
    try {
      Paste(t.g, text);
      ADD_FAILURE() << "no format error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kFormatError);
    }
    EXPECT_EQ(Dump(t.g.ds), "x|-|-;1|-|-;-|-|-");
  }
  ThreeColumns t;
  // A lone CR at the very start fails before the first row, so nothing is stored.
  EXPECT_THROW(Paste(t.g, "\r\t\0"s), Exception);  // raised by ReadPrefix
  EXPECT_EQ(Dump(t.g.ds), "-|-|-;-|-|-;-|-|-");
}

// A file has no terminator: its last byte is still left unread, so a final CR LF loses its
// LF and is a format error.
TEST(TextImport, FromAFileTheLastByteIsNotRead) {
  const std::string path = testing::TempDir() + "text_import_test.txt";
  auto importFile = [&](const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    TDBGridXImportAsText importer;
    ThreeColumns t;
    importer.Grid = &t.g.grid;
    std::string error;
    try {
      importer.ImportRowsFromFile(path, false);
    } catch (const Exception& e) {
      error = e.Message();
    }
    return Dump(t.g.ds) + " " + error;
  };
  // The unread last byte drops the 5 of "45", so only 4 is stored.
  EXPECT_EQ(importFile("1\t2\r\n3\t45"), "1|2|-;3|4|-;-|-|- ");
  EXPECT_EQ(importFile("1\t2\r\n"), "1|-|-;-|-|-;-|-|- "s + kFormatError);
  // The file is removed here, so the last import opens a missing path and raises EFOpenError.
  std::remove(path.c_str());

  TDBGridXImportAsText importer;
  ThreeColumns t;
  importer.Grid = &t.g.grid;
  EXPECT_THROW(importer.ImportRowsFromFile(path, false), EFOpenError);
}

TEST(TextImport, KeyPickListColumns) {
  TestGrid g({{"k", ftInteger}, {"s", ftString}});
  TColumnX& k = g.AddColumn("k");
  g.AddColumn("s");
  // The key list is shorter than the pick list, so the third pick has no key.
  k.PickList = {Utf8ToAnsi("Один"), Utf8ToAnsi("Два"), Utf8ToAnsi("Три")};
  k.KeyList = {"1", "2"};
  for (int i = 0; i < 4; ++i) g.AddRow({Variant::FromInteger(9), Variant::FromString("-")});
  ScriptedDialogs dialogs;
  // Pick texts match regardless of case. A text matching no pick stores null, as does an empty
  // field. The third pick matches but has no key, which asks the list-index question and leaves 9
  // in place.
  Paste(g, Utf8ToAnsi("дВА\ta\r\nнет такого\tb\r\nТРИ\tc\r\n\td\r\n") + '\0');
  EXPECT_EQ(Dump(g.ds), "2|a;~|b;9|c;~|d");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "Error during insert value:\nList index out of bounds (2)\n\nIgnore error?");
}

TEST(TextImport, LookupColumnsStoreTheKeyOfTheRecordFound) {
  TMemDataSet cities;
  cities.AddFieldDef("id", ftInteger);
  cities.AddFieldDef("name", ftString);
  cities.Open();
  for (auto [id, name] : {std::pair{7, "Тверь"}, std::pair{8, "Москва"}, std::pair{9, "Омск"}}) {
    cities.Append();
    cities.Field(0).SetAsInteger(id);
    cities.Field(1).SetAsString(Utf8ToAnsi(name));
    cities.Post();
  }
  TestGrid g({{"cityId", ftInteger}, {"s", ftString}});
  g.ds.Close();
  g.ds.AddLookupField("city", ftString, "cityId", &cities, "id", "name");
  g.ds.Open();
  g.AddColumn("city");
  g.AddColumn("s");
  for (int i = 0; i < 4; ++i) g.AddRow({Variant::FromInteger(7), Variant::FromString("-")});
  ScriptedDialogs dialogs;
  // The text matches a city name regardless of case and may be a prefix, and the matching city's
  // id is stored. A name with no match leaves 7 without asking, and an empty field stores null.
  Paste(g, Utf8ToAnsi("мОс\ta\r\nОМСК\tb\r\nЛондон\tc\r\n\td\r\n") + '\0');
  EXPECT_EQ(Dump(g.ds), "8|a;9|b;7|c;~|d");
  EXPECT_TRUE(dialogs.asked.empty());
}

TEST(TextImport, AColumnThatCannotChangeIsPassedOverSilently) {
  ThreeColumns t;
  t.g.grid.Columns()[1].ReadOnly = true;
  ScriptedDialogs dialogs;
  // The read-only column still takes its field, so 3 goes to c and not to b.
  Paste(t.g, "1\t2\t3\r\n\0"s);
  EXPECT_EQ(Dump(t.g.ds), "1|-|3;-|-|-;-|-|-");
  EXPECT_TRUE(dialogs.asked.empty());
}

// The reader's own operations, byte by byte.
TEST(TextImport, CheckStateClassifiesAndStaysAtTheEnd) {
  TestGrid g({{"a", ftString}});
  TMemoryStream s;
  const std::string text = "x\t\r\n\0"s;
  s.Write(text.data(), static_cast<std::int64_t>(text.size()));
  s.SetPosition(0);
  TDBGridXImportAsText importer;
  importer.Stream = &s;
  // Each call reads one byte and classifies it: a data byte is kept in LastChar, CR LF counts as
  // one line end, and the zero terminator sets EndOfInput.
  EXPECT_EQ(importer.CheckState(), tisData);
  EXPECT_EQ(importer.LastChar, 'x');
  EXPECT_EQ(importer.CheckState(), tisTab);
  EXPECT_EQ(importer.CheckState(), tisLineEnd);
  EXPECT_FALSE(importer.EndOfInput);
  EXPECT_EQ(importer.CheckState(), tisEnd);
  EXPECT_TRUE(importer.EndOfInput);
  // At the end further calls keep answering tisEnd without reading, so the position stays before
  // the terminator.
  EXPECT_EQ(importer.CheckState(), tisEnd);
  EXPECT_EQ(s.Position(), 4);  // the terminator is never read
}

}  // namespace
