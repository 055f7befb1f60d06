/*
 * Drives one importer fuzz run. The first three input bytes choose the number format, the answers
 * to store-error questions, and the selection, state and current cell; the rest is pasted into a
 * freshly built grid. BuildTarget fills an editable data set and its columns, and Arrange places
 * the cursor and selection. The import then runs inside a catch of Exception, and ReadEveryCell
 * and CheckRoundTrip check the result. FuzzDialogs is installed once as the dialog provider and
 * shared by every run; its script and counter are reset per input, and its roundTrip flag is
 * raised only around the re-import of the copy.
 */
#include "fuzz_grid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gridexport/edit/vcldbif.h"
#include "platform/core/dialogs.h"
#include "platform/core/exceptions.h"
#include "platform/core/number_format.h"
#include "platform/data/data_source.h"
#include "platform/data/mem_data_set.h"
#include "platform/grid/dbgridx.h"

namespace {

// Aborts rather than throwing, so no catch in the code under test can swallow the failure.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// Answers the store-error question from the input's first byte; in the round-trip check,
// any question is a failure.
class FuzzDialogs : public TDialogProvider {
 public:
  void ShowErrorBox(const std::string& text) override { Fail("error box: " + text); }
  int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    if (roundTrip) Fail("store error while pasting a copy: " + text);
    // Two bits per question, cycling every four questions: script 0x26 answers No, All, No, Yes,
    // then No again.
    const int bits = (script >> (2 * (asked++ % 4))) & 3;
    return bits == 1 ? mrAll : bits == 2 ? mrNo : mrYes;
  }
  bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }

  std::uint8_t script = 0;
  int asked = 0;
  bool roundTrip = false;
};

FuzzDialogs& Provider() {
  // Created once and never deleted, so the registered provider stays valid for the whole process.
  static FuzzDialogs* provider = [] {
    auto* p = new FuzzDialogs;
    SetDialogProvider(p);
    return p;
  }();
  return *provider;
}

struct FieldSpec {
  const char* name;
  TFieldType type;
};
// This order fixes the field order of the target and of the copy made in CheckRoundTrip, and it is
// the order in which CheckRoundTrip compares values.
const FieldSpec kFields[] = {
    {"id", ftInteger},      {"name", ftString},    {"amount", ftFloat}, {"cur", ftCurrency},
    {"price", ftBCD},       {"born", ftDate},      {"at", ftDateTime},  {"flag", ftBoolean},
    {"big", ftLargeint},    {"small", ftSmallint}, {"word", ftWord},    {"note", ftWideString},
    {"memo", ftMemo},       {"guid", ftGuid},      {"blob", ftBlob},    {"cityId", ftInteger},
};

void DefineFields(TMemDataSet& ds) {
  for (const FieldSpec& f : kFields) ds.AddFieldDef(f.name, f.type);
}

// A grid over a data source, with its own data set.
struct Grid {
  TMemDataSet ds;
  TDataSource source{&ds};
  TDBGridX grid;
  Grid() { grid.SetDataSource(&source); }
  TColumnX& Column(const char* fieldName) {
    TColumnX& c = grid.Columns().Add();
    c.SetFieldName(fieldName);
    return c;
  }
};

// The lookup data set: cities by id.
TMemDataSet& Cities() {
  // Built once and shared by every run; the cities get ids 7, 8 and 9.
  static TMemDataSet* cities = [] {
    auto* ds = new TMemDataSet;
    ds->AddFieldDef("id", ftInteger);
    ds->AddFieldDef("name", ftString);
    ds->Open();
    const char* names[] = {"\xD2\xE2\xE5\xF0\xFC", "\xCC\xEE\xF1\xEA\xE2\xE0", "Omsk"};  // Тверь, Москва
    for (int i = 0; i < 3; ++i) {
      ds->Append();
      ds->Field(0).SetAsInteger(7 + i);
      ds->Field(1).SetAsString(names[i]);
      ds->Post();
    }
    return ds;
  }();
  return *cities;
}

// The grid the fuzz input is pasted into.
void BuildTarget(Grid& g) {
  DefineFields(g.ds);
  // city is looked up through cityId in Cities(); row 4 leaves cityId null.
  g.ds.AddLookupField("city", ftString, "cityId", &Cities(), "id", "name");
  g.ds.Open();
  // With these, the collection has 18 columns: 0-8 here, then small 9, word 10, note 11, city 12,
  // nosuchfield 13, memo 14, guid 15, blob 16 and cityId 17. Arrange relies on these indices.
  for (const char* name : {"id", "name", "amount", "cur", "price", "born", "at", "flag", "big"}) g.Column(name);
  TColumnX& small = g.Column("small");
  small.PickList = {"\xCE\xE4\xE8\xED", "\xC4\xE2\xE0", "Three"};  // Один, Два
  small.KeyList = {"1", "2"};
  g.Column("word");
  g.Column("note").SetVisible(false);
  g.Column("city");
  g.Column("nosuchfield");
  g.Column("memo");
  g.Column("guid");
  g.Column("blob");
  g.Column("cityId").ReadOnly = true;

  struct Row {
    int id;
    const char* name;
    double amount;
    long long big;
    int city;
  };
  // Row 3's big value of 2^40 makes price's scaled value 2^40 × 12345, about 1.36e16. That is
  // beyond the 2^52 a double holds exactly, and it is the case SameValue's BCD tolerance allows
  // for.
  const Row rows[] = {{1, "a", 1.5, 10, 7}, {2, "\xC1\xE1", -0.25, -1, 8}, {3, "", 0, 1LL << 40, 9}, {4, "d", 1e10, 0, 0}};
  for (const Row& r : rows) {
    g.ds.Append();
    g.ds.FieldByName("id").SetAsInteger(r.id);
    g.ds.FieldByName("name").SetAsString(r.name);
    g.ds.FieldByName("amount").SetAsFloat(r.amount);
    g.ds.FieldByName("cur").SetAsFloat(r.amount * 3);
    g.ds.FieldByName("price").SetAsCurrency(Currency::FromScaled(r.big * 12345));
    g.ds.FieldByName("born").SetAsDateTime(44000 + r.id);
    g.ds.FieldByName("at").SetAsDateTime(44000.5 + r.id);
    g.ds.FieldByName("flag").SetAsBoolean(r.id % 2);
    g.ds.FieldByName("big").SetAsLargeInt(r.big);
    g.ds.FieldByName("small").SetAsInteger(r.id % 3);
    g.ds.FieldByName("word").SetAsInteger(r.id * 1000);
    g.ds.FieldByName("note").SetAsString(r.name);
    // Some fields stay null so the round trip also carries NULLs: memo on row 4, blob on every row
    // but row 2, and cityId on row 4.
    if (r.id != 4) g.ds.FieldByName("memo").SetAsString("line\r\nline");
    g.ds.FieldByName("guid").SetAsString("{00000000-0000-0000-0000-00000000000" + std::to_string(r.id) + "}");
    if (r.id == 2) g.ds.FieldByName("blob").SetAsString(std::string("\0\x01\xFF", 3));
    if (r.city) g.ds.FieldByName("cityId").SetAsInteger(r.city);
    g.ds.Post();
  }
}

// Sets the selection, state and position the setting bytes ask for.
void Arrange(Grid& g, std::uint8_t kindBits, std::uint8_t state, std::uint8_t position) {
  TDataSet& ds = g.ds;
  // State 3 empties the data set, so records is 0 and the selection cases that need records are
  // skipped.
  if (state == 3) g.ds.EmptyDataSet();
  const int records = ds.RecordCount();
  // Example: position 0xA5 gives record 1 + (5 % 4) = 2 and column 5 % 18 = 5.
  if (records > 0) ds.SetRecNo(1 + (position >> 5) % records);
  g.grid.SetSelectedIndex((position & 31) % g.grid.Columns().Count());
  // Gives the bookmark of a record number, then returns to the record that was current, when there
  // was one.
  auto at = [&](int recNo) {
    TBookmark keep = ds.GetBookmark();
    ds.SetRecNo(recNo);
    TBookmark b = ds.GetBookmark();
    if (keep != kNoBookmark) ds.GotoBookmark(keep);
    return b;
  };
  TDBGridXSelection& sel = g.grid.Selection();
  switch (kindBits % 5) {
    case 1:
      // The records are given out of data-set order, 3 then 1.
      if (records >= 3) sel.SelectRecords({at(3), at(1)});
      break;
    case 2:
      // Columns 2 to 12 across records 2 to 4.
      if (records >= 4) sel.SelectRect(2, 12, at(2), at(4));
      break;
    case 3: {
      auto& cols = g.grid.Columns();
      // The columns chosen are name, the hidden note, the pick-list small, the lookup city, the
      // fieldless column and the read-only cityId.
      sel.SelectColumns({&cols[1], &cols[11], &cols[9], &cols[12], &cols[13], &cols[17]});
      break;
    }
    case 4: sel.SelectAll(); break;
    default: break;
  }
  // This is done after the selection, since at() moves the cursor with SetRecNo.
  if (state == 1) ds.Insert();
  if (state == 2) ds.Append();
}

// Reads every cell as the grid would draw it.
void ReadEveryCell(Grid& g) {
  TDataSet& ds = g.ds;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (const auto& c : g.grid.Columns()) {
      (void)c->DisplayText();
      (void)c->ImageIndex();
      (void)c->CheckboxState();
    }
  }
}

bool SameValue(const Variant& a, const Variant& b, TFieldType type) {
  if (a.Type() != b.Type()) return false;
  // Doubles and dates are compared bit for bit, so a NaN matches itself while 0.0 and -0.0 differ.
  if (a.Type() == TVarType::varDouble || a.Type() == TVarType::varDate) {
    const double x = a.AsDouble(), y = b.AsDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (type == ftBCD && a.Type() == TVarType::varCurrency) {
    // A double carries 53 bits: beyond 2^52 ten-thousandths the last digits may differ.
    const long double x = static_cast<long double>(a.AsCurrency().scaled);
    const long double y = static_cast<long double>(b.AsCurrency().scaled);
    // A relative tolerance of 2^-51: for row 3's price of about 1.36e16, it allows a difference of
    // about 6 ten-thousandths.
    return std::fabs(x - y) <= std::fabs(x) * 0x1p-51L;
  }
  return a == b;
}

// Copies the data set whole in VCLDBIF and pastes the copy into an empty data set of the same
// fields; the values must come back.
void CheckRoundTrip(TMemDataSet& ds) {
  ds.CheckBrowseMode();
  TDataSource source(&ds);
  TDBGridX plain;
  plain.SetDataSource(&source);
  // The copy goes through a plain grid with one column per field in kFields, so the lookup field
  // and the target's special columns play no part in it.
  for (const FieldSpec& f : kFields) plain.Columns().Add().SetFieldName(f.name);
  TMemoryStream copy;
  // true copies the whole data set, not only the selection.
  ExportGridToStream(TDBGridXExportAsVCLDBIF::Class(), plain, copy, true);

  Grid to;
  DefineFields(to.ds);
  to.ds.Open();
  for (const FieldSpec& f : kFields) to.Column(f.name);
  copy.SetPosition(0);
  // Any store-error question during this import aborts the run through MessageDlg.
  Provider().roundTrip = true;
  ImportGridFromStream(TDBGridXImportAsVCLDBIF::Class(), to.grid, copy, false);
  Provider().roundTrip = false;

  // The records are then compared in order, so the paste must give them back in the order they
  // were copied.
  if (to.ds.RecordCount() != ds.RecordCount()) {
    Fail("copy has " + std::to_string(to.ds.RecordCount()) + " records, not " + std::to_string(ds.RecordCount()));
  }
  ds.First();
  to.ds.First();
  for (int r = 0; !ds.Eof(); ++r, ds.Next(), to.ds.Next()) {
    for (const FieldSpec& f : kFields) {
      const Variant a = ds.FieldByName(f.name).Value();
      const Variant b = to.ds.FieldByName(f.name).Value();
      if (!SameValue(a, b, f.type)) {
        Fail("record " + std::to_string(r) + " field " + f.name + ": '" + AnsiToUtf8(a.AsString()) + "' became '" +
             AnsiToUtf8(b.IsNull() ? AnsiString("NULL") : b.AsString()) + "'");
      }
    }
  }
}

}  // namespace

// Example: a 2-byte input gives settings {b0, b1, 0} and an empty paste.
void RunImportFuzzInput(const TDBGridXImportClass& importer, const std::uint8_t* data, std::size_t size) {
  std::uint8_t settings[3] = {0, 0, 0};
  const std::size_t taken = size < 3 ? size : 3;
  std::memcpy(settings, data, taken);
  data += taken;
  size -= taken;

  const TFormatSettings savedSettings = FormatSettings();
  // Each run starts from the default settings, so one input's Russian settings cannot carry into
  // the next; the saved settings are put back at the end.
  FormatSettings() = TFormatSettings();
  if (settings[1] & 0x80) {
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = ' ';
    FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    FormatSettings().DateSeparator = '.';
  }
  FuzzDialogs& dialogs = Provider();
  dialogs.script = settings[0];
  dialogs.asked = 0;

  Grid g;
  BuildTarget(g);
  // Unless bit 6 is set, appending is not among the allowed operations.
  if (!(settings[1] & 0x40)) g.grid.AllowedOperations = {alopInsertX, alopUpdateX, alopDeleteX};
  // Only bits 0-2 reach kindBits, which Arrange takes modulo 5, so values 5-7 repeat kinds 0-2.
  Arrange(g, settings[1] & 7, (settings[1] >> 4) & 3, settings[2]);

  TMemoryStream input;
  if (size) input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  try {
    ImportGridFromStream(importer, g.grid, input, (settings[1] & 8) != 0);
  } catch (const Exception&) {
    // Format errors, data errors and the silent abort end an import; anything else is a fault.
  }
  // Even an import that threw must have enabled the controls again.
  if (g.ds.ControlsDisabled()) Fail("controls left disabled");
  // A record left being inserted or edited by a failed import is given up.
  g.ds.Cancel();
  ReadEveryCell(g);
  CheckRoundTrip(g.ds);
  FormatSettings() = savedSettings;
}
