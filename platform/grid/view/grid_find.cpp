/*
 * Tests cell text against a search request and walks the grid's cells to find a match.
 * GridCellTextMatches compares one display text, upper-casing both sides unless the search is case
 * sensitive. FindInGrid steps row by row from a start cell in the requested direction and returns
 * the first matching (row, column).
 */
#include "platform/grid/view/grid_find.h"

#include <vector>

bool GridCellTextMatches(const AnsiString& cell, const AnsiString& text, TGridFindMatch match, bool caseSensitive) {
  if (text.empty()) return false;
  const AnsiString c = caseSensitive ? cell : AnsiUpperCase(cell);
  const AnsiString t = caseSensitive ? text : AnsiUpperCase(text);
  switch (match) {
    case TGridFindMatch::WholeCell: return c == t;
    // A prefix match: for example "AB" matches the cell "ABC", while the size check turns down a
    // cell shorter than the text.
    case TGridFindMatch::FromBeginning: return c.compare(0, t.size(), t) == 0 && c.size() >= t.size();
    case TGridFindMatch::AnyPart: return c.find(t) != AnsiString::npos;
  }
  return false;
}

std::optional<TGridFindHit> FindInGrid(const TCustomDBGridX& grid, const TGridFindRequest& request, int startRow,
                                       int startColumn, bool includeStart) {
  TDataSet* ds = grid.DataSet();
  if (!ds || !ds->Active() || request.text.empty()) return std::nullopt;
  const int rows = ds->DisplayRowCount();
  if (rows == 0) return std::nullopt;

  std::vector<TColumnX*> columns;
  if (request.allColumns) {
    for (TColumnX* c : grid.VisibleColumnList()) columns.push_back(c);
  } else if (startColumn >= 0 && startColumn < grid.Columns().Count()) {
    columns.push_back(&grid.Columns().Item(startColumn));
  }
  if (columns.empty()) return std::nullopt;
  const int n = static_cast<int>(columns.size());

  // A negative start row begins at the first row going down or the last going up. A start row past
  // the end is clamped to the last row.
  int row = startRow < 0 ? (request.down ? 0 : rows - 1) : std::min(startRow, rows - 1);
  int k = 0;
  // k becomes the start column's position in the list, or stays 0 when that column is not among
  // the searched ones.
  for (int i = 0; i < n; ++i) {
    if (columns[static_cast<size_t>(i)]->Index() == startColumn) k = i;
  }
  if (startRow < 0) {
    k = request.down ? 0 : n - 1;
    includeStart = true;
  }
  const int step = request.down ? 1 : -1;
  // Advances to the next cell in search order; false past the last row.
  auto advance = [&] {
    k += step;
    if (k >= 0 && k < n) return true;
    k = request.down ? 0 : n - 1;
    row += step;
    return row >= 0 && row < rows;
  };
  // When the start cell is excluded, the search steps past it first; if that cell was the last
  // one, nothing is found.
  if (!includeStart && !advance()) return std::nullopt;

  // Test the rest of the start row, then whole rows, reading each row once through a peek.
  while (row >= 0 && row < rows) {
    // Rows without a bookmark are skipped whole, and k resets for the next row.
    if (ds->DisplayRowBookmark(row) != kNoBookmark) {
      TRecordPeek peek(*ds, row);
      for (; k >= 0 && k < n; k += step) {
        const TColumnX& c = *columns[static_cast<size_t>(k)];
        if (GridCellTextMatches(c.DisplayText(), request.text, request.match, request.caseSensitive)) {
          return TGridFindHit{row, c.Index()};
        }
      }
    }
    k = request.down ? 0 : n - 1;
    row += step;
  }
  return std::nullopt;
}
