#pragma once
// Searching the grid's rows for a cell text, without moving the data set: rows are read with
// a record peek, so a search over a million rows tells no observer anything until the caller
// moves once to the row found.

#include <optional>

#include "platform/core/ansi_string.h"
#include "platform/grid/dbgridx.h"

enum class TGridFindMatch { WholeCell, AnyPart, FromBeginning };

struct TGridFindRequest {
  AnsiString text;             // ANSI
  bool allColumns = false;     // else the grid's current column only
  TGridFindMatch match = TGridFindMatch::AnyPart;
  bool caseSensitive = false;  // off: letter case of Latin and Cyrillic letters ignored
  bool down = true;
};

struct TGridFindHit {
  int displayRow = -1;
  int columnIndex = -1;  // into the grid's Columns
};

// Whether a cell's display text matches the text searched for. An empty text matches nothing.
bool GridCellTextMatches(const AnsiString& cell, const AnsiString& text, TGridFindMatch match, bool caseSensitive);

// Searches from the cell (startRow, startColumn) in the request's direction: in all columns
// the visible columns are walked left to right within a row (right to left going up), else
// only the current column. The start cell itself is tested when includeStart is set, else
// the search begins at the cell after it. Rows without a record of their own (the one being
// inserted) are passed over. Gives the first match, or nothing.
std::optional<TGridFindHit> FindInGrid(const TCustomDBGridX& grid, const TGridFindRequest& request, int startRow,
                                       int startColumn, bool includeStart);
