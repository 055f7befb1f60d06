#pragma once
// The in-memory grid the importer fuzz targets paste into, and the checks made after each
// paste.
//
// An input is three setting bytes followed by the bytes handed to the importer:
//   byte 0  answers to the store-error question, two bits per question, cycling:
//           0 and 3 Yes, 1 All, 2 No
//   byte 1  bits 0-2 selection kind (modulo 5: none, records, rectangle, columns, all);
//           bit 3 the whole-data-set flag; bits 4-5 the data set's state (0 browsing,
//           1 inserting, 2 appending, 3 browsing an empty data set); bit 6 appending allowed;
//           bit 7 Russian number settings (decimal comma)
//   byte 2  bits 0-4 the current column; bits 5-7 the current record
// Shorter inputs take zeros for the missing setting bytes.
//
// The grid: an editable data set of typed fields (integers of three widths, a large
// integer, float, currency, BCD, date, date-time, boolean, text, wide text, memo, GUID and
// blob), a lookup field into a second data set, and columns of every kind the readers treat
// apart: a key pick list, a lookup, a hidden column, a read-only column and a column
// without a field.
//
// After the paste (which may fail only with an exception of the Exception family):
// - the data set's controls are enabled again;
// - every cell's display text is read, as the grid would draw it;
// - the whole data set is copied in VCLDBIF and pasted into an empty data set of the same
//   fields, which must give back the same typed values (NULLs included). BCD values beyond
//   the 53-bit precision of the format's double may differ in their last digits.
// A failed check aborts with a message on stderr.

#include <cstddef>
#include <cstdint>

#include "gridexport/import/import_driver.h"

// Runs one fuzz input through an importer of the class.
void RunImportFuzzInput(const TDBGridXImportClass& importer, const std::uint8_t* data, std::size_t size);
