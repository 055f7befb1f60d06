#pragma once
// The importer family's base: TDBGridXImport reads rows of values from a stream and stores
// them into the data set behind a grid. Its driver ImportRowsFromStream chooses the target
// records and columns by the grid's selection, its current column and the data set's state
// (existing records are overwritten, or new ones inserted or appended), and calls the
// format's virtual operations in a fixed order:
//   ReadPrefix once, after the target column list (ImportColumns) is chosen;
//   LoadRow once per record visited or inserted, always with that list;
//   then, after the clean-up and only when nothing failed, EndInput.
//
// What a format must do for the driver: each LoadRow consumes exactly one input row; the
// reading code sets EndOfInput as soon as no further row follows (also right after the last
// row, so that no extra row is started); and LoadRow stores nothing once EndOfInput is set,
// because the walks over selected records go on calling it after the input has ended.
//
// Importers are made through their class value (the factory), serve one import and are
// freed by the entry point ImportGridFromStream.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/streams.h"
#include "platform/grid/dbgridx.h"

class TDBGridXImport;

// A class of the importer family as a value: creates an importer of that class.
struct TDBGridXImportClass {
  const char* ClassName;
  std::unique_ptr<TDBGridXImport> (*Create)();
};

// The class value of an importer class T.
template <class T>
const TDBGridXImportClass& ImportClassOf(const char* name) {
  static const TDBGridXImportClass cls{name, [] { return std::unique_ptr<TDBGridXImport>(new T()); }};
  return cls;
}

class TDBGridXImport {
 public:
  TDBGridXImport() = default;
  TDBGridXImport(const TDBGridXImport&) = delete;
  TDBGridXImport& operator=(const TDBGridXImport&) = delete;
  virtual ~TDBGridXImport() = default;

  static const TDBGridXImportClass& Class() { return ImportClassOf<TDBGridXImport>("TDBGridXImport"); }

  // The state of one import; none of it is owned.
  TCustomDBGridX* Grid = nullptr;               // set by the entry point
  TStream* Stream = nullptr;                    // the input, set when the import starts
  const TColumnsXList* ImportColumns = nullptr; // the n-th value of a row goes to its n-th column;
                                                // valid only while rows are read (not in EndInput)
  bool EndOfInput = false;                      // no further row; set by the format's reading code

  // ---- the format's operations ----
  // Reads what comes before the first row. Base: nothing.
  virtual void ReadPrefix() {}
  // Called once after a successful import. Base: nothing.
  virtual void EndInput() {}
  // Reads one input row and stores its values. Base: LoadCell for each column, in order.
  virtual void LoadRow(const TColumnsXList& columns);
  // Stores the current value into the column's field. A null column receives nothing (a
  // value with no target column is only consumed). Base: nothing.
  virtual void LoadCell(TColumnX* column) { (void)column; }

  // The driver: stores the rows of stream into the grid's data set. With wholeDataSet the
  // selection is cleared and the rows overwrite the data set from its first record across
  // all visible columns (and further rows are appended when the grid allows appending).
  virtual void ImportRowsFromStream(TStream& stream, bool wholeDataSet);
  // Opens the existing file for reading and runs ImportRowsFromStream on it; raises
  // EFOpenError before anything is read when the file cannot be opened.
  virtual void ImportRowsFromFile(const std::string& fileName, bool wholeDataSet);

 protected:
  // Turns every row left in the input into a new record: appended at the end (appendMode)
  // or inserted in front of the current record, keeping the input order. Each record is
  // posted after its row; a posting error ends the import with the record still being
  // inserted. A row that consumed no input counts as the end of the input (its record is
  // cancelled), so that a format that stalls cannot make records without end.
  void InsertImportedRows(bool appendMode);

 private:
  // The steps of ImportRowsFromStream.
  // Where the rows go: into new records (insertMode; appended at the end with appendMode,
  // else inserted in front of the current record) or over the existing ones.
  struct TImportPlacement {
    bool insertMode = false;
    bool appendMode = false;
  };
  // The target columns for the selection kind: the visible ones from the grid's current
  // column on (gstNon) or the rectangle's (gstRectangle), both made into madeList; the
  // selection's columns (gstColumns); the grid's visible columns (gstRecordBookmarks,
  // gstAll). Null for a kind that reads nothing.
  const TColumnsXList* ChooseImportColumns(TDBGridXSelectionType kind, std::optional<TColumnsXList>& madeList);
  // Stores the rows over the records the selection kind gives, one row per record: the
  // selected records, the rectangle's, every record (gstColumns, gstAll), or see
  // OverwriteFromSavedRecord (gstNon).
  void OverwriteRecords(TDBGridXSelectionType kind, TDataSet& ds, const TColumnsXList& columns,
                        TImportPlacement& placement);
  // From the saved record on to the end of the input or of the data set; then, when the grid
  // allows appending, the rows left become appended records (placement turns to append).
  void OverwriteFromSavedRecord(TDataSet& ds, const TColumnsXList& columns, TImportPlacement& placement);
};

// Entry point: creates an importer of the class, sets its grid, runs ImportRowsFromStream
// on the stream (read from its current position) and frees the importer, also on failure.
void ImportGridFromStream(const TDBGridXImportClass& importerClass, TCustomDBGridX& grid, TStream& stream,
                          bool wholeDataSet);

// The store-error rule every format applies while it stores one value: runs store; an
// exception of the Exception family raised by it is caught (the field keeps whatever the
// failed store left in it). With ignoreAllErrors set nothing more happens. Otherwise the
// question "Error during insert value:" LF <message> LF LF "Ignore error?" is asked (error
// kind; Yes, No, All): No raises EAbort, All sets ignoreAllErrors, anything else goes on.
// Exceptions of other families pass on.
void StoreUnderErrorRule(bool& ignoreAllErrors, const std::function<void()>& store);
