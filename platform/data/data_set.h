#pragma once
// TDataSet: a cursor over records with typed fields, the states browse/edit/insert, and
// observers (grids, data sources) told of what changes.
//
// Contracts the rest of the program relies on:
// - Every move (First, Next, Prior, Last, MoveBy, GotoBookmark, Locate), Insert and Append
//   first ends a pending edit or insert: one that holds changes is posted, one that holds
//   none is cancelled.
// - Edit on a data set without records starts an insert.
// - Posting a record whose required field is null raises EDatabaseError.
// - DisableControls/EnableControls are counted; while disabled no observer is told
//   anything, and the last EnableControls tells them once that everything may have changed.
// - A bookmark names one record for as long as it exists; going to a bookmark whose record
//   is gone raises EDatabaseError.
//
// Storage is the subclass's (TMemDataSet); this class keeps the cursor, the state, the edit
// buffer and the fields.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/set.h"
#include "platform/data/field.h"
#include "platform/data/row_source.h"
#include "platform/data/variant.h"

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
inline constexpr TDataSetState dsInactive = TDataSetState::dsInactive;
inline constexpr TDataSetState dsBrowse = TDataSetState::dsBrowse;
inline constexpr TDataSetState dsEdit = TDataSetState::dsEdit;
inline constexpr TDataSetState dsInsert = TDataSetState::dsInsert;

// A record's identity. Bookmarks stay valid across inserts, deletes of other records and
// sorting.
using TBookmark = std::int64_t;
inline constexpr TBookmark kNoBookmark = -1;

class TDataSet;
// Sets a peek for its lifetime (see TDataSet::SetPeekRow).
class TRecordPeek {
 public:
  TRecordPeek(const TDataSet& ds, int displayRow);
  ~TRecordPeek();
  TRecordPeek(const TRecordPeek&) = delete;
  TRecordPeek& operator=(const TRecordPeek&) = delete;

 private:
  const TDataSet& ds_;
  int before_;
};

enum class TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = Set<TLocateOption>;
inline constexpr TLocateOption loCaseInsensitive = TLocateOption::loCaseInsensitive;
inline constexpr TLocateOption loPartialKey = TLocateOption::loPartialKey;

// What observers are told.
enum class TDataEvent {
  deLayoutChange,     // opened, closed, fields replaced
  deDataSetChange,    // anything may have changed (records inserted, deleted, sorted, refreshed)
  deDataSetScroll,    // the current record moved
  deRecordChange,     // a field of the current record changed
  deUpdateState,      // the state changed (browse/edit/insert)
  deDataSetDestroy,   // the data set is being destroyed
};

class TDataSet;
class TDataSetObserver {
 public:
  virtual ~TDataSetObserver() = default;
  // dataSet is the data set the event comes from; nullptr when a data source lost its data set.
  virtual void DataEvent(TDataSet* dataSet, TDataEvent event) = 0;
};

class TDataSet {
 public:
  TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet();

  // ---- opening ----
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  TDataSetState State() const { return state_; }
  AnsiString Name;

  // ---- fields ----
  // The data fields are made from the storage's field definitions when the data set opens.
  // Lookup fields added with AddLookupField stay across Close and Open.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Changes whenever the field objects are made anew or added to: a pointer to a field
  // kept from an earlier generation may be stale.
  int FieldsGeneration() const { return fieldsGeneration_; }
  TField& Field(int index) const;
  TField* FindField(std::string_view name) const;  // letter case ignored; nullptr when absent
  TField& FieldByName(std::string_view name) const;  // raises "Field '%s' not found"
  // A lookup field: its value is LookupResultField of the record of lookupDataSet whose
  // LookupKeyFields equals this data set's keyFields.
  TField& AddLookupField(const AnsiString& name, TFieldType type, const AnsiString& keyFields,
                         TDataSet* lookupDataSet, const AnsiString& lookupKeyFields,
                         const AnsiString& lookupResultField);

  // ---- moving ----
  void First();
  void Next();
  void Prior();
  void Last();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecordCount() const;
  int RecNo() const;  // 1-based position of the current record; -1 when there is none
  void SetRecNo(int recNo);
  bool IsEmpty() const;

  TBookmark GetBookmark() const;
  void GotoBookmark(TBookmark bookmark);
  bool BookmarkValid(TBookmark bookmark) const;
  // <0, 0 or >0 by the two records' order in the data set; 0 for the same record.
  int CompareBookmarks(TBookmark a, TBookmark b) const;

  // First record whose field equals value (text: letter case ignored with loCaseInsensitive,
  // prefix with loPartialKey); moves there and gives true, else stays and gives false.
  bool Locate(std::string_view fieldName, const Variant& value, TLocateOptions options);
  // The resultField value of the first record whose keyField equals keyValue, without moving;
  // null when there is none.
  Variant Lookup(std::string_view keyField, const Variant& keyValue, std::string_view resultField) const;

  // ---- changing ----
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Ends a pending edit or insert: posted when it holds changes, else cancelled.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  virtual bool CanModify() const;
  bool ReadOnly = false;

  // ---- observers ----
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  void AddObserver(TDataSetObserver* observer);
  void RemoveObserver(TDataSetObserver* observer);

  // ---- reading other records without moving (a grid drawing its visible rows) ----
  // Rows as a grid shows them: the records, plus the one being inserted at its place.
  int DisplayRowCount() const;
  // The display row of the current record (-1 when there is none).
  int CurrentDisplayRow() const;
  // While a peek is set, fields read the record at that display row instead of the
  // current one; nothing moves, nothing is posted, nobody is told. -1 ends the peek.
  void SetPeekRow(int displayRow) const { peekRow_ = displayRow; }
  // The bookmark of the record at a display row (kNoBookmark for the one being inserted or
  // a row out of range), and the display row of a bookmark (-1 when its record is gone).
  TBookmark DisplayRowBookmark(int displayRow) const;
  int DisplayRowOf(TBookmark bookmark) const;
  int PeekRow() const { return peekRow_; }

  // ---- for fields ----
  Variant GetFieldValue(const TField& field) const;
  bool IsFieldNull(const TField& field) const;
  // The ANSI text of a text field of the current record, without a conversion.
  std::string_view GetFieldText(const TField& field) const;
  void SetFieldValue(TField& field, Variant value);

 protected:
  // ---- storage, implemented by the subclass ----
  virtual void InternalOpen() = 0;  // make the records and field definitions ready
  virtual void InternalClose() = 0;
  virtual int FieldDefCount() const = 0;
  virtual const TFieldDef& FieldDef(int fieldNo) const = 0;
  virtual int StoreCount() const = 0;
  virtual TBookmark StoreId(int pos) const = 0;
  virtual int StorePosition(TBookmark id) const = 0;  // -1 when the record is gone
  virtual Variant StoreValue(int pos, int fieldNo) const = 0;
  virtual bool StoreIsNull(int pos, int fieldNo) const = 0;
  virtual std::string_view StoreText(int pos, int fieldNo) const = 0;
  virtual void StoreUpdate(int pos, std::vector<Variant>& values) = 0;
  virtual int StoreInsert(int pos, std::vector<Variant>& values) = 0;  // gives the new position
  virtual void StoreDelete(int pos) = 0;
  virtual bool StoreCanModify() const = 0;

  // Tells the observers (unless controls are disabled).
  void Notify(TDataEvent event);
  // After the subclass reorders or replaces records: keeps the current record when it still
  // exists, else goes to the first one, and tells the observers.
  void StoreChanged(TBookmark keep);

 private:
  void CheckActive() const;
  void RebuildFieldList();
  // The value of a field at a record position, lookup fields included, without moving.
  Variant ValueAt(int pos, const TField& field) const;
  void CreateFields();
  void CheckRequired() const;

  TDataSetState state_ = dsInactive;
  std::vector<std::unique_ptr<TField>> dataFields_;   // made from the field definitions on Open
  std::vector<std::unique_ptr<TField>> extraFields_;  // lookup fields, kept across Close
  std::vector<TField*> fields_;                       // data fields first, then the extra ones
  int fieldsGeneration_ = 0;
  int pos_ = -1;       // current record's position; -1 when there is none
  bool bof_ = true;
  bool eof_ = true;
  std::vector<Variant> buffer_;  // the edited or inserted record
  bool modified_ = false;
  int insertPos_ = -1;   // where Post puts an inserted record
  int posBeforeInsert_ = -1;
  mutable int peekRow_ = -1;
  // The record that field reads address: the peeked row or the current record. gives
  // (store position or -1, whether the edit buffer holds it).
  std::pair<int, bool> ReadTarget() const;
  int disableCount_ = 0;
  bool layoutChangedWhileDisabled_ = false;
  std::vector<TDataSetObserver*> observers_;
};
