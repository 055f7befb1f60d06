#pragma once
// Moving a grid's rows between the grid and the clipboard: the copy puts four formats at
// once (Unicode text, "Csv", "Rich Text Format", "VCLDBIF") while the clipboard stays open
// once; the paste reads "VCLDBIF", else plain text, back into the grid's data set.

#include "platform/grid/dbgridx.h"

// Registers "VCLDBIF", "Csv" and "Rich Text Format", in this order; once, at start-up,
// before the main window exists.
void RegisterGridClipboardFormats();

// Puts the grid's rows (the whole data set with the visible columns, or the selection) on
// the clipboard as Unicode text, CSV, RTF and the grid's own format.
void CopyGridSelection(TCustomDBGridX& grid, bool wholeDataSet);
// Imports the clipboard's "VCLDBIF", else its plain text, into the grid's data set.
void PasteIntoGrid(TCustomDBGridX& grid, bool wholeDataSet);

// Installs the grid edit keys' actions (copy, cut, paste, delete) for every grid.
void InstallGridEditActions();
