// Reading tables back from the fixture databases: every value, NULL against "", every Jet
// column type, a long memo in full.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "tests/jet/jet_test_support.h"

namespace {

using Cell = std::optional<std::string>;  // UTF-8 text; nullopt for NULL
// Spelled out so the expected rows read NULL apart from an empty string: under std::optional,
// Cell{""} and kNull compare unequal.
const Cell kNull = std::nullopt;

// One expected row of kray in small.mdb: the id as an integer, then the six text columns in column
// order, so that numer is column 1 and note is column 6.
struct SmallRow {
  int id;
  Cell numer, vlad, street, numhome, numdoor, note;
};

// small.mdb, in table order.
const std::vector<SmallRow> kSmallRows = {
    {1, "3125", "Иванов Иван Иванович", "Ленина", "1", "5", "number 3125"},
    {2, "12", "Ивашкин Пётр Сергеевич", "Ленина", "10", "12", "number 12"},
    {3, "31250", "Сиваков Олег Петрович", "Маршала Жукова", "12", "1", "street with a blank"},
    {4, "23125", "иванова мария", "Мира", "1а", "", "lower case owner, empty-string numdoor"},
    {5, "212", "ИВАНЕНКО АННА", "Садовая", "21", kNull, "upper case owner, NULL numdoor"},
    {6, "45123", "Петров Иван", "Ленина", "21", "3", kNull},
    {7, "51234", "Ёлкин Фёдор", "Ёлочная", "2", "7", "Ё in owner and street"},
    {8, "61234", "Smith John", "Lenin Street", "1", "2", "latin"},
    {9, "71234", "Иванов Иван", "Мира", "12", "44", "exact 'Иванов Иван'"},
    {10, "81234", "О'Брайен Ирина", "50 лет Октября", "10к2", "15", "apostrophe, street starting with digits"},
    {11, "91234", "ООО \"Ромашка_1\" 100%", "Заводская", "1/2", kNull, "quotes, underscore and percent"},
    {12, "13125", "Сидоров Сидор ", " Мира", "3", "9", "trailing blank in vlad, leading blank in street"},
    {13, "3126", "Кузнецова Анна Ивановна", "Маршала Жукова", "1", "10", kNull},
    {14, "4125", "Васильев Иван", "Ленина", "12", "1", kNull},
    {15, "5125", "Шевчук Юлия", "Щорса", "1а", "21", "щ/ш/ю/я letters"},
    {16, "6125", "Эйхман Эдуард", "Энтузиастов", "21", "", kNull},
    {17, "7125", "Яковлев Ян", "Юбилейная", "10", "1а", kNull},
    {18, "8125", kNull, "Ленина", "1", "1", "NULL owner"},
    {19, "9125", "Ившина Ия", "Маршала Жукова", "1", "2", kNull},
    {20, "1", "ив", "Мира", "1", "1", "two-letter owner"},
    {21, "3125 ", "Пробелов Пробел", "Мира", "5", "5", "numer with trailing blank"},
};

// The display text of a cell in UTF-8, or nullopt when IsNull holds. This keeps NULL and "" apart:
// id 4's numdoor gives "", while id 5's gives nullopt.
Cell CellText(const JetTable& t, int row, int col) {
  if (t.IsNull(row, col)) return kNull;
  return AnsiToUtf8(t.Text(row, col));
}

// The text a search compares, UTF-8 (nullopt: none).
Cell SearchText(const JetTable& t, int row, int col) {
  // The view that SearchText fills may point into buffer, so both stay in this scope until the
  // text is converted. A false return maps to nullopt; in types.mdb that happens for NULLs and for
  // every cell of the binary columns, even non-null ones.
  std::string buffer;
  std::string_view text;
  if (!t.SearchText(row, col, buffer, text)) return kNull;
  return AnsiToUtf8(text);
}

// Checks every cell of all 21 rows as display text and as a Variant. The rows cover Cyrillic
// letter case, Ё, blanks at either end, quotes, % and _, and NULL beside empty strings.
TEST(JetRead, SmallTableEveryRowExactly) {
  JetDatabase db(JetFixture("small.mdb"));
  auto t = db.Table("kray");
  ASSERT_EQ(t->RowCount(), 21);
  ASSERT_EQ(t->ColumnCount(), 7);
  for (int r = 0; r < 21; ++r) {
    const SmallRow& want = kSmallRows[static_cast<std::size_t>(r)];
    SCOPED_TRACE("id " + std::to_string(want.id));
    // The AutoInc id is read from the column's native int array, not as text.
    EXPECT_EQ(t->Data(0).ints[static_cast<std::size_t>(r)], want.id);
    EXPECT_EQ(CellText(*t, r, 1), want.numer);
    EXPECT_EQ(CellText(*t, r, 2), want.vlad);
    EXPECT_EQ(CellText(*t, r, 3), want.street);
    EXPECT_EQ(CellText(*t, r, 4), want.numhome);
    EXPECT_EQ(CellText(*t, r, 5), want.numdoor);
    EXPECT_EQ(CellText(*t, r, 6), want.note);
    // Values: ANSI text for text fields, null for NULL.
    for (int c = 1; c < 7; ++c) {
      Variant v = t->Value(r, c);
      if (t->IsNull(r, c)) {
        EXPECT_TRUE(v.IsNull());
      } else {
        // A non-null text cell gives a varString whose raw bytes equal Text, so the Variant holds
        // the ANSI bytes and not UTF-8; an empty string counts as non-null here.
        ASSERT_EQ(v.Type(), TVarType::varString);
        EXPECT_EQ(v.RawBytes(), std::string(t->Text(r, c)));
      }
    }
  }
}

// Text columns report ftWideString with their declared lengths and the id reports size 0.
// FindColumn ignores letter case and returns -1 for an unknown name.
TEST(JetRead, SmallTableFieldDefinitions) {
  JetDatabase db(JetFixture("small.mdb"));
  auto t = db.Table("kray");
  struct Def {
    const char* name;
    TFieldType type;
    int size;
  };
  const Def want[] = {{"id", ftAutoInc, 0},         {"numer", ftWideString, 10},   {"vlad", ftWideString, 60},
                      {"street", ftWideString, 50}, {"numhome", ftWideString, 10}, {"numdoor", ftWideString, 10},
                      {"note", ftWideString, 100}};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(t->Column(c).Name, want[c].name);
    EXPECT_EQ(t->Column(c).DataType, want[c].type) << want[c].name;
    EXPECT_EQ(t->Column(c).Size, want[c].size) << want[c].name;
  }
  EXPECT_EQ(t->FindColumn("VLAD"), 2);
  EXPECT_EQ(t->FindColumn("Numdoor"), 5);
  EXPECT_EQ(t->FindColumn("fio"), -1);
}

// Row 1 holds ordinary values, row 2 NULLs, and row 3 the extremes: 255, 32767, the lowest
// currency, -0, -1e300 and date zero. The test checks field types, search texts, Variant kinds and
// the exact native values.
TEST(JetRead, EveryJetTypeWithItsFieldTypeAndValues) {
  JetDatabase db(JetFixture("types.mdb"));
  auto t = db.Table("alltypes");
  ASSERT_EQ(t->RowCount(), 3);
  // Size and Precision are what JetTable reports. For currency and NUMERIC the scale lands in Size
  // and the digit count in Precision, as f_money (4, 19) and f_numeric (3, 12) show.
  struct Column {
    const char* name;
    TFieldType type;
    int size, precision;
    TVarType kind;  // of a non-null value
    Cell text[3];   // the search text of rows 1, 2, 3
  };
  // The search texts pin the formatting. Money keeps its decimals (1234.5678), a float -0 keeps
  // its sign, and a date at midnight drops the time. Booleans read True or False and a GUID is
  // braced.
  const Column want[] = {
      {"id", ftAutoInc, 0, 0, TVarType::varInteger, {"1", "2", "3"}},
      {"f_byte", ftWord, 0, 0, TVarType::varInteger, {"7", kNull, "255"}},
      {"f_int", ftSmallint, 0, 0, TVarType::varInteger, {"-1234", kNull, "32767"}},
      {"f_long", ftInteger, 0, 0, TVarType::varInteger, {"123456789", kNull, "2147483647"}},
      {"f_money", ftBCD, 4, 19, TVarType::varCurrency, {"1234.5678", kNull, "-922337203685477.5808"}},
      {"f_float", ftFloat, 0, 0, TVarType::varDouble, {"1.5", kNull, "-0"}},
      {"f_double", ftFloat, 0, 0, TVarType::varDouble, {"3.14159265358979", kNull, "-1e+300"}},
      {"f_date", ftDateTime, 0, 0, TVarType::varDate, {"29.02.2024 13:45:30", kNull, "30.12.1899"}},
      {"f_bool", ftBoolean, 0, 0, TVarType::varBoolean, {"True", "False", "True"}},
      {"f_numeric", ftBCD, 3, 12, TVarType::varCurrency, {"-98765.432", kNull, "0.001"}},
      {"f_guid", ftGuid, 38, 0, TVarType::varString, {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", kNull, kNull}},
      {"f_binary", ftVarBytes, 8, 0, TVarType::varBytes, {kNull, kNull, kNull}},
      {"f_ole", ftBlob, 0, 0, TVarType::varBytes, {kNull, kNull, kNull}},
      {"f_text", ftWideString, 50, 0, TVarType::varString, {"Текст ёЁ", kNull, ""}},
      {"f_memo", ftMemo, 0, 0, TVarType::varString, {"Мемо строка", kNull, ""}},
  };
  ASSERT_EQ(t->ColumnCount(), static_cast<int>(std::size(want)));
  for (int c = 0; c < t->ColumnCount(); ++c) {
    const Column& w = want[c];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(t->Column(c).Name, w.name);
    EXPECT_EQ(t->Column(c).DataType, w.type);
    EXPECT_EQ(t->Column(c).Size, w.size);
    EXPECT_EQ(t->Column(c).Precision, w.precision);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(SearchText(*t, r, c), w.text[r]) << "row " << r + 1;
      Variant v = t->Value(r, c);
      if (!t->IsNull(r, c)) {
        // Only a non-null cell's Variant kind is compared.
        EXPECT_EQ(v.Type(), w.kind) << "row " << r + 1;
      }
    }
  }
  // Row 2 is NULL everywhere but in the id and the boolean, which Jet never stores as NULL.
  for (int c = 1; c < t->ColumnCount(); ++c) {
    // c != 8 singles out f_bool; the loop starts at 1 so that the id is left out.
    EXPECT_EQ(t->IsNull(1, c), c != 8) << t->Column(c).Name;
  }
  // Native values, exact.
  EXPECT_EQ(t->Data(4).scaled[0], 12345678);
  EXPECT_EQ(t->Data(4).scaled[2], INT64_MIN);
  EXPECT_EQ(t->Data(9).scaled[0], -987654320);  // NUMERIC(12,3) as a Currency: ten-thousandths
  // 0.001 times 10000 gives 10.
  EXPECT_EQ(t->Data(9).scaled[2], 10);
  EXPECT_EQ(t->Data(5).doubles[0], 1.5);
  // -0 equals 0 under ==, so the sign is checked with signbit.
  EXPECT_TRUE(std::signbit(t->Data(5).doubles[2]));
  EXPECT_EQ(t->Data(6).doubles[2], -1e300);
  // Dates are day counts in which 0 is 30.12.1899. Here 45351 is 29.02.2024, and 13:45:30 is added
  // as a share of the 86400-second day.
  EXPECT_EQ(t->Data(7).doubles[0], 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0);
  EXPECT_EQ(t->Data(7).doubles[2], 0.0);
  // f_byte's 255 comes back as 255, not -1, so the byte is read unsigned.
  EXPECT_EQ(t->Data(1).ints[2], 255);
  // Binary values: their bytes; an empty binary value is not NULL.
  EXPECT_EQ(t->Data(11).Cell(0), std::string("\x01\x02\x03\xFF", 4));
  // Row 3's f_binary is a zero-length value and is not NULL, unlike row 3's f_ole.
  EXPECT_FALSE(t->IsNull(2, 11));
  EXPECT_EQ(t->Data(11).Cell(2), "");
  EXPECT_EQ(t->Value(0, 12).RawBytes(), std::string("\x09\x08\x07", 3));
  EXPECT_TRUE(t->IsNull(2, 12));
  // Text of binary cells is not text.
  EXPECT_EQ(t->Text(0, 11), "");
  // A GUID has text: Text gives the same braced form as its search text, while f_binary gives "".
  EXPECT_EQ(t->Text(0, 10), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
}

// Id 22 holds a 40008-character memo, and id 1 a short one; both must read back whole.
TEST(JetRead, MemoNoteInFull) {
  JetDatabase db(JetFixture("memo.mdb"));
  auto t = db.Table("kray");
  ASSERT_EQ(t->RowCount(), 22);
  int note = t->FindColumn("note");
  ASSERT_EQ(t->Column(note).DataType, ftMemo);
  // The note of id 22 tells where it stands: each number is the position of its own first
  // digit, so a lost, repeated or reordered piece shows.
  // ANSI text has one byte per character, so sizes count characters.
  const AnsiString piece = Utf8ToAnsi("Длинное примечание ");
  AnsiString want;
  while (want.size() < 40008) want += piece + std::to_string(want.size() + piece.size()) + "; ";
  std::string_view got = t->Text(21, note);
  EXPECT_EQ(got.size(), 40008u);
  EXPECT_EQ(got, want);
  // Each Cyrillic letter takes two UTF-8 bytes, so this size checks the conversion of the whole
  // memo.
  EXPECT_EQ(AnsiToUtf8(got).size(), 66460u);
  EXPECT_EQ(CellText(*t, 21, 2), "Мемов Мемо");
  EXPECT_EQ(CellText(*t, 0, note), "number 3125");  // a short memo stored in its row
}

// An empty table still reports its seven columns, and both statement shapes return no rows rather
// than failing.
TEST(JetRead, EmptyTableHasNoRows) {
  JetDatabase db(JetFixture("empty.mdb"));
  auto t = db.Table("kray");
  EXPECT_EQ(t->RowCount(), 0);
  EXPECT_EQ(t->ColumnCount(), 7);
  EXPECT_TRUE(db.Execute("select * from kray where vlad like ?", {"%"}).rows.empty());
  EXPECT_TRUE(db.Execute("select * from kray", {}).rows.empty());
}

// With no kray table, Table and Execute throw EDatabaseError. The message quotes the table name
// and contains the database path. A system table is refused just like a missing one.
TEST(JetRead, MissingTableNamesTableAndFile) {
  JetDatabase db(JetFixture("nokray.mdb"));
  EXPECT_EQ(db.TableNames(), std::vector<AnsiString>{"abonents"});
  try {
    db.Table("kray");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("'kray'"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(JetFixture("nokray.mdb")), std::string::npos) << e.Message();
  }
  EXPECT_THROW(db.Execute("select * from kray where vlad like ?", {"a"}), EDatabaseError);
  // System tables are not the user's.
  EXPECT_THROW(db.Table("MSysObjects"), EDatabaseError);
}

// Table caches its result. A second call in another letter case returns the same shared_ptr, and
// Execute's result points at that same table, which keeps it alive once db is destroyed at the
// closing brace.
TEST(JetRead, TableIsReadOnceAndOutlivesTheConnection) {
  std::shared_ptr<const JetTable> first;
  JetResult result;
  {
    JetDatabase db(JetFixture("small.mdb"));
    first = db.Table("kray");
    EXPECT_EQ(db.Table("KRAY"), first);
    result = db.Execute("select * from kray where vlad like ?", {Utf8ToAnsi("Ив%")});
    EXPECT_EQ(result.table, first);
  }
  // The result refers to rows of the table, which it keeps alive.
  ASSERT_EQ(result.rows.size(), 7u);
  // rows[0] is id 1, the first match in table order.
  EXPECT_EQ(AnsiToUtf8(result.table->Text(result.rows[0], 2)), "Иванов Иван Иванович");
}

// demo.mdb only has to open and report its 2000 rows.
TEST(JetRead, DemoDirectoryReads) {
  JetDatabase db(JetFixture("demo.mdb"));
  EXPECT_EQ(db.Table("kray")->RowCount(), 2000);
}

}  // namespace
