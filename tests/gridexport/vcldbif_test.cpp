// The grid's clipboard format: the writer's bytes, the reader's handling of every part of
// the stream, and a copy and paste between like grids giving back the same typed values.

#include "gridexport/edit/vcldbif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/support/grid_fixture.h"
#include "tests/support/import_test_support.h"
#include "platform/core/exceptions.h"

namespace {

using namespace std::string_literals;

// The 29 bytes of a record 42, "Ab" under two visible columns.
const std::string kWorkedExample =
    "VCLDBIF\x01"s "\x02\x00\x00\x00"s "\x01\x00\x01\x00"s "\x03\x2A\x00\x00\x00"s "\x05\x02\x00\x00\x00" "Ab"s "\x00"s;

// Builds a stream piece by piece.
struct Bytes {
  // The builders append in call order, so the order of a chain is the order of the stream.
  std::string s;
  Bytes& Raw(const std::string& b) { s += b; return *this; }
  Bytes& Int32(std::int32_t v) {
    // Little-endian, low byte first: 42 gives 2A 00 00 00. The unsigned cast makes -5 give FB FF
    // FF FF, with no shift of a negative value.
    for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return *this;
  }
  // The defaults give the first 12 bytes of the worked example: "VCLDBIF", version 01, then a
  // count of 2 as 02 00 00 00.
  Bytes& Header(std::int32_t count, const std::string& sig = "VCLDBIF", unsigned char version = 1) {
    s += sig;
    s += static_cast<char>(version);
    return Int32(count);
  }
  // One visibility byte, then the name and its zero; the default gives 01 00, as in the worked
  // example.
  Bytes& Column(bool visible = true, const std::string& name = "") {
    s += static_cast<char>(visible ? 1 : 0);
    s += name;
    s += '\0';
    return *this;
  }
  Bytes& Tag(unsigned char t) { s += static_cast<char>(t); return *this; }
  Bytes& Int(std::int32_t v) { return Tag(3).Int32(v); }
  // Tag 4 and the double's 8 bytes in host order; the writer test expects 1.5 as 00 00 00 00 00 00
  // F8 3F.
  Bytes& Dbl(double v) {
    Tag(4);
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    s.append(reinterpret_cast<char*>(b), 8);
    return *this;
  }
  // Tag, length as Int32, then the bytes with no terminator; the tag parameter lets tag 6 be
  // written in the same shape.
  Bytes& Text(const std::string& t, unsigned char tag = 5) { Tag(tag).Int32(static_cast<std::int32_t>(t.size())); s += t; return *this; }
  Bytes& End() { return Tag(0); }
};

// The hidden-columns test passes false after selecting columns; every other export here passes
// true.
std::string Export(TestGrid& g, bool whole = true) { return ExportToString(TDBGridXExportAsVCLDBIF::Class(), g.grid, whole); }
void Paste(TestGrid& g, const std::string& bytes) { ImportBytes(TDBGridXImportAsVCLDBIF::Class(), g.grid, bytes); }

// ---- the worked example -----------------------------------------------------------------

TEST(VCLDBIFWriter, WorkedExampleAndItsVariants) {
  {
    // Byte count of the stream: header 8 + 4 = 12, two column entries 4 → 16, the integer 1 + 4 →
    // 21, the text 1 + 4 + 2 → 28, end tag → 29.
    TestGrid g({{"n", ftInteger}, {"s", ftString}});
    g.AddColumn("n");
    g.AddColumn("s");
    g.AddRow({Variant::FromInteger(42), Variant::FromString("Ab")});
    EXPECT_EQ(Hex(Export(g)), Hex(kWorkedExample));
    EXPECT_EQ(Export(g).size(), 29u);
  }
  {
    TestGrid g({{"n", ftFloat}, {"s", ftString}});
    g.AddColumn("n");
    g.AddColumn("s");
    // The null string is written as tag 2 alone, with no length, so this stream is 12 + 4 + 9 + 1
    // + 1 = 27 bytes.
    g.AddRow({Variant::FromDouble(1.5), Variant::Null()});
    EXPECT_EQ(Hex(Export(g)), "56 43 4C 44 42 49 46 01 02 00 00 00 01 00 01 00 "
                              "04 00 00 00 00 00 00 F8 3F 02 00");
  }
}

TEST(VCLDBIFReader, WorkedExampleStoresTheTypedValues) {
  TestGrid g({{"n", ftInteger}, {"s", ftString}});
  g.AddColumn("n");
  g.AddColumn("s");
  // Pasted into a grid with no records, the record is inserted, and the integer field keeps an
  // integer value.
  Paste(g, kWorkedExample);
  EXPECT_EQ(Dump(g.ds), "42|Ab");
  EXPECT_EQ(g.ds.Field(0).Value(), Variant::FromInteger(42));

  TestGrid f({{"n", ftFloat}, {"s", ftString}});
  f.AddColumn("n");
  f.AddColumn("s");
  f.AddRow({Variant::FromDouble(7), Variant::FromString("old")});
  // With only update allowed, the paste overwrites the record 7, "old"; Dump shows the null as
  // "~".
  f.grid.AllowedOperations = {alopUpdateX};
  Paste(f, Bytes().Header(2).Column().Column().Dbl(1.5).Tag(2).End().s);
  EXPECT_EQ(Dump(f.ds), "1.5|~");
}

TEST(VCLDBIFReader, AThirdTargetColumnKeepsItsValue) {
  TestGrid g({{"n", ftInteger}, {"s", ftString}, {"t", ftString}});
  for (const char* name : {"n", "s", "t"}) g.AddColumn(name);
  g.AddRow({Variant::FromInteger(1), Variant::FromString("x"), Variant::FromString("keep")});
  // The stream carries two values per record, so the third column t is not touched.
  Paste(g, kWorkedExample);
  EXPECT_EQ(Dump(g.ds), "42|Ab|keep");
}

// ---- the reader's edge cases ----------------------------------------------------------

struct ReaderCase {
  const char* name;
  std::string input;
  // Dump's form: records joined by ";", fields by "|".
  std::string after;  // the records after the paste
  // When true the paste must throw the ReadPrefix format error; the records are still checked
  // afterwards, so values stored before the error show, e.g. 5 in "length past the input".
  bool formatError;
};

// Pasted over records (1, "x") and (2, "y"), columns n and s, overwriting from the first
// record; the grid does not append.
TEST(VCLDBIFReader, EdgeCases) {
  // A text tag with length -5 and no bytes; in "negative length" it stores an empty string and
  // reading goes on with the next value.
  const std::string neg = Bytes().Tag(5).Int32(-5).s;
  // Columns are matched by position: names, an unknown version and bytes after the end tag are
  // ignored. Tag 1 keeps a value and tag 2 nulls it. With values left over, extra values drop;
  // with too few, each record takes only the first columns. Short reads and a missing end tag
  // raise the format error.
  const ReaderCase cases[] = {
      {"empty input", "", "1|x;2|y", true},
      {"short header", Bytes().Header(2).s.substr(0, 11), "1|x;2|y", true},
      {"lower-case signature", Bytes().Header(2, "vcldbif").Column().Column().Int(5).Text("a").End().s, "1|x;2|y", true},
      {"other version", Bytes().Header(2, "VCLDBIF", 7).Column().Column().Int(5).Text("a").End().s, "5|a;2|y", false},
      {"names passed over", Bytes().Header(2).Column(true, "s").Column(false, "n").Int(5).Text("a").End().s, "5|a;2|y", false},
      {"no columns, end tag", Bytes().Header(0).End().s, "1|x;2|y", false},
      {"no columns, another tag", Bytes().Header(0).Int(5).Text("a").s, "1|x;2|y", false},
      {"negative count", Bytes().Header(-3).Tag(9).s, "1|x;2|y", false},
      {"no columns, no tag", Bytes().Header(0).s, "1|x;2|y", true},
      {"entries, no records", Bytes().Header(2).Column().Column().End().s, "1|x;2|y", false},
      {"input ends in an entry", Bytes().Header(2).Column().Raw("\x01na").s, "1|x;2|y", true},
      {"end tag mid-record", Bytes().Header(2).Column().Column().Int(5).Text("a").Int(6).End().s, "5|a;6|y", false},
      {"no end tag", Bytes().Header(2).Column().Column().Int(5).Text("a").s, "5|a;2|y", true},
      {"unassigned and null", Bytes().Header(2).Column().Column().Tag(1).Tag(2).End().s, "1|~;2|y", false},
      {"unknown tags", Bytes().Header(2).Column().Column().Tag(255).Text("a").Tag(7).Text("b").End().s,
       "1|a;2|b", false},
      {"length 0", Bytes().Header(2).Column().Column().Tag(1).Text("").End().s, "1|;2|y", false},
      {"negative length", Bytes().Header(2).Column().Column().Tag(1).Raw(neg).Int(6).Text("b").End().s,
       "1|;6|b", false},
      {"length past the input", Bytes().Header(2).Column().Column().Int(5).Tag(5).Int32(1000).Raw("ab").s,
       "5|x;2|y", true},
      {"huge length", Bytes().Header(2).Column().Column().Tag(5).Int32(0x7FFFFFFF).Raw("ab").s, "1|x;2|y", true},
      {"short integer", Bytes().Header(2).Column().Column().Tag(3).Raw("\x01\x02").s, "1|x;2|y", true},
      {"short double", Bytes().Header(2).Column().Column().Tag(4).Raw("\x01\x02\x03").s, "1|x;2|y", true},
      {"short length", Bytes().Header(2).Column().Column().Tag(6).Raw("\x01").s, "1|x;2|y", true},
      {"tag 6 as text", Bytes().Header(2).Column().Column().Tag(1).Text("b", 6).End().s, "1|b;2|y", false},
      {"more values than columns", Bytes().Header(3).Column().Column().Column()
           .Int(5).Text("a").Text("drop").Int(6).Text("b").Text("drop").End().s, "5|a;6|b", false},
      {"fewer values than columns", Bytes().Header(1).Column().Int(5).Int(6).End().s, "5|x;6|y", false},
      {"bytes after the end tag", kWorkedExample + "\x03\x01\x00\x00\x00\x00"s, "42|Ab;2|y", false},
  };
  // Every case starts from the same two records, so no case sees another's changes.
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g({{"n", ftInteger}, {"s", ftString}});
    g.AddColumn("n");
    g.AddColumn("s");
    g.AddRow({Variant::FromInteger(1), Variant::FromString("x")});
    g.AddRow({Variant::FromInteger(2), Variant::FromString("y")});
    g.grid.AllowedOperations = {alopUpdateX, alopInsertX};
    // Nothing is scripted; the later check that asked stays empty shows that no case put a
    // question to the user.
    ScriptedDialogs dialogs;
    if (c.formatError) {
      try {
        Paste(g, c.input);
        ADD_FAILURE() << "no format error";
      } catch (const Exception& e) {
        // The message must match exactly; other exceptions pass through and fail the test.
        EXPECT_EQ(e.Message(), "TDBGridXImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
      }
    } else {
      Paste(g, c.input);
    }
    EXPECT_EQ(Dump(g.ds), c.after);
    EXPECT_TRUE(dialogs.asked.empty());
  }
}

TEST(VCLDBIFReader, HeaderWithoutColumnsAppendsNothingInInsertMode) {
  TestGrid g({{"n", ftInteger}, {"s", ftString}});
  g.AddColumn("n");
  g.AddColumn("s");
  g.AddRow({Variant::FromInteger(1), Variant::FromString("x")});
  // The dataset is already appending a blank record; a header with no columns leaves only the
  // original record.
  g.ds.Append();
  Paste(g, Bytes().Header(0).Int(5).Int(6).Int(7).s);
  EXPECT_EQ(Dump(g.ds), "1|x");
}

// ---- columns ---------------------------------------------------------------------------

TEST(VCLDBIFWriter, HiddenColumnsAndColumnsWithoutAField) {
  TestGrid g({{"n", ftInteger}, {"s", ftString}});
  TColumnX& n = g.AddColumn("n");
  TColumnX& s = g.AddColumn("s");
  TColumnX& none = g.AddColumn("nosuchfield");
  s.SetVisible(false);
  g.AddRow({Variant::FromInteger(1), Variant::FromString("a")});
  g.AddRow({Variant::FromInteger(2), Variant::Null()});
  g.grid.Selection().SelectColumns({&n, &s, &none});
  // Three columns, flags 01 00, 00 00, 01 00: the hidden column still has an entry and travels
  // ("a", then null as 02), and the column without a field writes tag 1 in each record.
  EXPECT_EQ(Hex(Export(g, false)), "56 43 4C 44 42 49 46 01 03 00 00 00 01 00 00 00 01 00 "
                                   "03 01 00 00 00 05 01 00 00 00 61 01 "
                                   "03 02 00 00 00 02 01 00");
}

TEST(VCLDBIFReader, ColumnWithoutAFieldAndColumnsThatCannotChangeAreLeftAlone) {
  // Three values matched by position: 5 goes to the column without a field, "a" to the read-only
  // column, and only "b" reaches t.
  const std::string input = Bytes().Header(3).Column().Column().Column().Int(5).Text("a").Text("b").End().s;
  TestGrid g({{"n", ftInteger}, {"s", ftString}, {"t", ftString}});
  g.AddColumn("nosuchfield");
  g.AddColumn("s").ReadOnly = true;
  g.AddColumn("t");
  g.AddRow({Variant::FromInteger(1), Variant::FromString("x"), Variant::FromString("y")});
  ScriptedDialogs dialogs;
  Paste(g, input);
  EXPECT_EQ(Dump(g.ds), "1|x|b");

  // With the dataset read-only nothing changes, and no question is asked.
  g.ds.ReadOnly = true;
  Paste(g, Bytes().Header(3).Column().Column().Column().Int(6).Text("c").Text("d").End().s);
  EXPECT_EQ(Dump(g.ds), "1|x|b");
  EXPECT_TRUE(dialogs.asked.empty());
}

// A lookup column travels as its key, with the key field's tag, and is pasted into the key.
TEST(VCLDBIF, LookupColumnsTravelByKey) {
  TMemDataSet cities;
  cities.AddFieldDef("id", ftInteger);
  cities.AddFieldDef("name", ftString);
  cities.Open();
  for (auto [id, name] : {std::pair{7, "Tver"}, std::pair{9, "Omsk"}}) {
    cities.Append();
    cities.Field(0).SetAsInteger(id);
    cities.Field(1).SetAsString(name);
    cities.Post();
  }
  auto makeGrid = [&](TestGrid& g) {
    g.ds.Close();
    // city is a lookup that shows cities.name for the record whose id equals cityId.
    g.ds.AddLookupField("city", ftString, "cityId", &cities, "id", "name");
    g.ds.Open();
    g.AddColumn("who");
    g.AddColumn("city");
  };
  TestGrid from({{"who", ftString}, {"cityId", ftInteger}});
  makeGrid(from);
  from.AddRow({Variant::FromString("a"), Variant::FromInteger(9)});
  const std::string bytes = Export(from);
  // Skipping the header and the two column entries (16 bytes): who as text "a", then city as tag 3
  // with 9, the key's integer, then the end tag.
  EXPECT_EQ(Hex(bytes.substr(16)), "05 01 00 00 00 61 03 09 00 00 00 00");

  TestGrid to({{"who", ftString}, {"cityId", ftInteger}});
  makeGrid(to);
  Paste(to, bytes);
  EXPECT_EQ(Dump(to.ds), "a|9");
  // The paste stored 9 in cityId, so the lookup now shows the name for id 9.
  EXPECT_EQ(to.ds.FieldByName("city").AsString(), "Omsk");
}

// ---- the store-error question --------------------------------------------------------

TEST(VCLDBIFReader, StoreErrorAnsweredAllAsksNoMoreInThatImportOnly) {
  // One text value per record into an integer column: each fails to convert.
  const std::string input = Bytes().Header(1).Column().Text("x").Text("y").Text("z").End().s;
  TestGrid g({{"n", ftInteger}});
  g.AddColumn("n");
  for (int i = 1; i <= 3; ++i) g.AddRow({Variant::FromInteger(i)});
  // The first question is answered All, so the rest of that import asks nothing and every record
  // keeps its value.
  ScriptedDialogs dialogs({mrAll});
  Paste(g, input);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "Error during insert value:\n'x' is not a valid integer value\n\nIgnore error?");
  EXPECT_EQ(dialogs.types[0], TMsgDlgType::mtError);
  EXPECT_EQ(Dump(g.ds), "1;2;3");
  Paste(g, input);
  // The second paste asks once for each of its three values: 1 + 3 = 4.
  EXPECT_EQ(dialogs.asked.size(), 4u);  // asked again, each time (answered Yes)
}

// ---- copy and paste between like grids restores the typed values -----------------------

TEST(VCLDBIF, EveryFieldTypeRoundTripsThroughCopyAndPaste) {
  const TFieldType types[] = {
      ftString, ftFixedChar, ftWideString, ftMemo, ftFmtMemo, ftOraClob, ftGuid, ftSmallint, ftInteger,
      ftWord, ftAutoInc, ftLargeint, ftFloat, ftCurrency, ftBCD, ftFMTBcd, ftDate, ftTime, ftDateTime,
      ftTimeStamp, ftBoolean, ftBytes, ftVarBytes, ftBlob, ftGraphic, ftParadoxOle, ftDBaseOle,
      ftTypedBinary, ftOraBlob,
  };
  // Non-ASCII text in the ANSI code page, to check that such bytes survive.
  const std::string cyr = Utf8ToAnsi("Ёлка, ёж");
  // Per type: a typical value and an edge value; a third record holds nulls throughout.
  auto valueOf = [&](TFieldType t, int row) -> Variant {
    // Row 0 takes a typical value and row 1 an edge value; row 2 is never set.
    const bool edge = row == 1;
    switch (t) {
      case ftString: case ftFixedChar: case ftWideString: return Variant::FromString(edge ? "" : cyr);
      case ftMemo: case ftFmtMemo: case ftOraClob: return Variant::FromString(edge ? "a\r\n\tb"s : cyr + "\r\nline 2");
      case ftGuid: return Variant::FromString("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
      case ftSmallint: return Variant::FromInteger(edge ? -32768 : 123);
      case ftWord: return Variant::FromInteger(edge ? 65535 : 0);
      case ftInteger: case ftAutoInc:
        return Variant::FromInteger(edge ? std::numeric_limits<std::int32_t>::min() : 42);
      // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that the value
      // travels as a 64-bit integer.
      case ftLargeint: return Variant::FromInt64(edge ? std::numeric_limits<std::int64_t>::min() : 9007199254740993LL);
      case ftFloat: return Variant::FromDouble(edge ? -1.7976931348623157e308 : 0.1);
      case ftCurrency: return Variant::FromDouble(edge ? -0.0001 : 1234.5678);
      case ftBCD: case ftFMTBcd:
        return Variant::FromCurrency(Currency::FromScaled(edge ? -1 : 1234567891234LL));
      case ftDate: return Variant::FromDateTime(edge ? -693593.0 : 45000.0);
      case ftTime: return Variant::FromDateTime(edge ? 0.0 : 0.75);
      case ftDateTime: case ftTimeStamp: return Variant::FromDateTime(edge ? 2958465.99998843 : 45000.25);
      case ftBoolean: return Variant::FromBoolean(!edge);
      // Byte and blob types: a zero byte, 0xFF and CR LF, with an empty value as the edge.
      default: return Variant::FromBytes(edge ? ""s : "\x00\x01\xFF\r\n"s);
    }
  };
  auto build = [&](TestGrid& g) {
    g.ds.Close();
    // One field per type, named "f" plus its type name, each with its own column.
    for (TFieldType t : types) g.ds.AddFieldDef(AnsiString("f") + FieldTypeName(t), t);
    g.ds.Open();
    for (TFieldType t : types) g.AddColumn((AnsiString("f") + FieldTypeName(t)).c_str());
  };
  TestGrid from{std::initializer_list<TestFieldDef>{}};
  build(from);
  TestGrid to{std::initializer_list<TestFieldDef>{}};
  build(to);
  // Numbers travel as binary values, so the user's number settings play no part.
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = ' ';
  for (int row = 0; row < 3; ++row) {
    from.ds.Append();
    for (int i = 0; i < from.ds.FieldCount(); ++i) {
      // Row 2 is posted with nothing set, so every field in it stays null.
      if (row < 2) from.ds.Field(i).SetValue(valueOf(types[i], row));
    }
    from.ds.Post();
  }
  const std::string bytes = Export(from);

  ScriptedDialogs dialogs;
  Paste(to, bytes);
  EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front();
  ASSERT_EQ(to.ds.RecordCount(), 3);
  EXPECT_EQ(Dump(to.ds), Dump(from.ds));
  from.ds.First();
  to.ds.First();
  for (int row = 0; row < 3; ++row, from.ds.Next(), to.ds.Next()) {
    for (int i = 0; i < from.ds.FieldCount(); ++i) {
      SCOPED_TRACE(std::string(FieldTypeName(types[i])) + " row " + std::to_string(row));
      TField& a = from.ds.Field(i);
      TField& b = to.ds.Field(i);
      EXPECT_EQ(a.IsNull(), b.IsNull());
      // Comparing hex of AsString shows any differing byte readably.
      EXPECT_EQ(Hex(a.AsString()), Hex(b.AsString()));
      // Value equality also checks that the value types match; the message prints both type codes
      // when they differ.
      EXPECT_TRUE(a.Value() == b.Value()) << "value types " << static_cast<int>(a.Value().Type()) << " and "
                                          << static_cast<int>(b.Value().Type());
    }
  }
}

}  // namespace
