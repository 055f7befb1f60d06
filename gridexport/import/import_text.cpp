/*
 * Reads tab-separated text from the importer's stream and stores each line's fields into the
 * import columns. CheckState classifies one byte into LastChar and LastState, and ReadTextField
 * gathers a field from there. LoadRow reads one line plus the next line's first byte, which
 * ReadPrefix primes.
 */
#include "gridexport/import/import_text.h"

#include "platform/core/exceptions.h"
#include "platform/data/data_set.h"

// Reset per import before the base driver calls ReadPrefix, so an earlier All answer or text
// terminator does not carry over.
void TDBGridXImportAsText::ImportRowsFromStream(TStream& stream, bool wholeDataSet) {
  IgnoreAllErrors = false;
  textEnded_ = false;
  TDBGridXImport::ImportRowsFromStream(stream, wholeDataSet);
}

bool TDBGridXImportAsText::ReadNextChar(char& c) {
  if (textEnded_) return false;
  // The stream's last byte is never read: for "ab" and its terminator, size 3, reading stops at
  // position 2.
  if (Stream->Position() == Stream->Size() - 1) return false;
  char byte;
  if (Stream->Read(&byte, 1) != 1) return false;
  if (byte == 0) {
    // Reached only before the stream's last byte: the text's own terminator.
    textEnded_ = true;
    return false;
  }
  c = byte;
  return true;
}

TTextImportState TDBGridXImportAsText::CheckState() {
  TTextImportState state;
  if (!ReadNextChar(LastChar)) {
    EndOfInput = true;
    state = tisEnd;
  } else if (LastChar == '\t') {
    state = tisTab;
  } else if (LastChar == '\r') {
    if (!ReadNextChar(LastChar) || LastChar != '\n') {
      throw Exception("TDBGridXImportAsText.CheckState: Invalid text format");
    }
    state = tisLineEnd;
  } else {
    state = tisData;
  }
  LastState = state;
  return state;
}

TTextImportState TDBGridXImportAsText::ReadTextField(AnsiString& s) {
  s.assign(1, LastChar);
  while (CheckState() == tisData) s += LastChar;
  const TTextImportState ended = LastState;
  // A second TAB then leaves LastState tisTab for an empty field. CR LF right after leaves
  // tisLineEnd, so an empty last field is never stored.
  if (ended == tisTab) CheckState();
  return ended;
}

void TDBGridXImportAsText::ReadPrefix() { CheckState(); }

void TDBGridXImportAsText::LoadRow(const TColumnsXList& columns) {
  if (LastState == tisEnd) return;
  int n = 0;
  if (LastState == tisData) {
    ReadTextField(FieldText);
    if (columns.Count() > 0) LoadCell(&columns[0]);
    n = 1;
  }
  while (LastState == tisData || LastState == tisTab) {
    if (LastState == tisTab) {
      // An empty field: a TAB follows a TAB, or the line begins with one.
      FieldText.clear();
      CheckState();
    } else {
      ReadTextField(FieldText);
    }
    // Fields beyond the column list are still read: for x TAB y TAB z and two columns, z is
    // dropped.
    if (n < columns.Count()) LoadCell(&columns[n]);
    ++n;
  }
  // At the end of the text this sets EndOfInput now, so the driver starts no extra record.
  CheckState();
}

void TDBGridXImportAsText::LoadCell(TColumnX* column) {
  if (!column || !column->CanModify()) return;
  TField* field = column->Field();
  if (!field) return;
  const bool lookup = field->FieldKind == fkLookup;
  TField* target = field;
  if (lookup) {
    if (field->KeyFields.empty()) return;
    // The text goes into the key field the lookup field names, in the lookup field's own data set.
    target = &field->DataSet()->FieldByName(field->KeyFields);
  }
  TDataSet& ds = *target->DataSet();
  if (!ds.CanModify()) return;
  ds.Edit();
  if (ds.State() != dsEdit && ds.State() != dsInsert) return;

  StoreUnderErrorRule(IgnoreAllErrors, [&] {
    if (lookup) {
      if (FieldText.empty()) {
        // An empty cell names no record (every result begins with the empty text): the
        // key is cleared, as an empty text clears any other non-text field.
        target->Clear();
        return;
      }
      TDataSet* lookupSet = field->LookupDataSet;
      if (!lookupSet) throw EDatabaseError("Field '" + AnsiToUtf8(field->FieldName) + "' has no lookup dataset");
      if (lookupSet->Locate(field->LookupResultField, Variant::FromString(FieldText),
                            {loCaseInsensitive, loPartialKey})) {
        target->SetValue(lookupSet->FieldByName(field->LookupKeyFields).Value());
      }
    } else if (column->IsKeyPickList()) {
      const std::vector<AnsiString>& picks = column->PickList;
      int index = -1;
      for (size_t i = 0; i < picks.size(); ++i) {
        if (AnsiSameText(picks[i], FieldText)) {
          index = static_cast<int>(i);
          break;
        }
      }
      if (index < 0) {
        target->Clear();
      } else {
        // PickList and KeyList pair by index; a match past the end of KeyList raises EListError
        // with that index.
        if (static_cast<size_t>(index) >= column->KeyList.size()) throw EListError(index);
        target->SetAsString(column->KeyList[static_cast<size_t>(index)]);
      }
    } else {
      target->SetAsString(FieldText);
    }
  });
}
