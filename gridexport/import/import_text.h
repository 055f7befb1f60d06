#pragma once
// TDBGridXImportAsText: the importer of tab-separated text (clipboard text from any
// program, or what the text exporter writes).
//
// The text is every byte from the stream's position at the start of the import up to, but
// not including, the stream's last byte, which is taken to be the terminating 0 of clipboard
// text and never read. When a 0 byte stands before the last byte, the text ends there: a
// clipboard block longer than its text gives nothing after its terminator.
// Bytes are ANSI characters, stored as they are (no quoting, no escaping). TAB ends a field,
// CR LF ends a line; a CR followed by anything else (or by nothing) is the format error
// "TDBGridXImportAsText.CheckState: Invalid text format". Every other byte, a lone LF
// included, is data.
// Each line is one row: its n-th field goes to the n-th import column while there is one,
// further fields are dropped, columns past a shorter line keep their values. Every field is
// stored, empty ones included, except an empty last field (a TAB right before the CR LF or
// the end adds nothing); an empty line stores nothing but still counts as a row. A CR LF at
// the very end does not begin another row.
// A lookup column stores the key of the first lookup record whose result field begins with
// the text (letter case ignored) and leaves the key alone when none does; an empty text
// clears the key (it would begin every result). A key pick list column stores the KeyList
// entry at the index of the PickList entry equal to the text (letter case ignored), or null
// when none is.

#include <cstdint>

#include "gridexport/import/import_driver.h"
#include "platform/core/ansi_string.h"

// The class of the byte (or CR LF pair) read last.
enum TTextImportState : std::uint8_t {
  tisData = 0,     // a data character
  tisTab = 1,      // TAB
  tisLineEnd = 2,  // CR LF
  tisEnd = 3,      // the end of the text
};

class TDBGridXImportAsText : public TDBGridXImport {
 public:
  static const TDBGridXImportClass& Class() { return ImportClassOf<TDBGridXImportAsText>("TDBGridXImportAsText"); }

  char LastChar = 0;                   // the byte read last
  TTextImportState LastState = tisData;  // the class CheckState gave last
  AnsiString FieldText;                // the text of the field read last
  bool IgnoreAllErrors = false;        // the store-error rule's ignore-all flag

  // Reads at most one byte of the text into c; false at the end of the text (one byte or
  // none left in the stream, or a 0 byte that stands before the last byte).
  bool ReadNextChar(char& c);
  // Reads the next byte (two for CR LF) into LastChar and classifies it; sets LastState, and
  // EndOfInput at the end (every later call gives tisEnd again). Raises the format error for
  // a CR not followed by LF, leaving LastState as it was.
  TTextImportState CheckState();
  // Reads one field whose first character is in LastChar (LastState tisData) into s; gives
  // the class that ended it (tab, line end or end). After a TAB the first byte of the next
  // field is read too, so LastState tells how the next field begins.
  TTextImportState ReadTextField(AnsiString& s);

  // Reads the first byte of the text (an empty text sets EndOfInput at once).
  void ReadPrefix() override;
  // Reads one line and stores its fields, then reads the first byte of the next line.
  void LoadRow(const TColumnsXList& columns) override;
  // Stores FieldText into the column's field (nothing, silently, when the column or its
  // data set cannot be modified), under the store-error rule.
  void LoadCell(TColumnX* column) override;
  // Clears IgnoreAllErrors, then runs the base driver.
  void ImportRowsFromStream(TStream& stream, bool wholeDataSet) override;

 private:
  bool textEnded_ = false;  // a 0 byte before the stream's last byte has ended the text
};
