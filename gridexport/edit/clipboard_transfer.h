#pragma once
// Moving a grid's rows between the grid and the clipboard: the copy puts four formats at
// once (Unicode text, "Csv", "Rich Text Format", "VCLDBIF") while the clipboard stays open
// once; the cut copies and then deletes; the paste reads "VCLDBIF", else plain text, back
// into the grid's data set.
//
// Every operation here that walks the grid's data set disables the data set's controls for
// its whole run and enables them again in every case; an error passes on to the caller
// after the clipboard is closed.

#include "platform/core/clipboard.h"
#include "platform/core/streams.h"
#include "platform/grid/dbgridx.h"

// The registered formats' numbers; 0 until RegisterGridClipboardFormats has run.
extern TClipboardFormat VcldbifClipboardFormat;
extern TClipboardFormat CsvClipboardFormat;
extern TClipboardFormat RtfClipboardFormat;

// Registers "VCLDBIF", "Csv" and "Rich Text Format", in this order; once, at start-up,
// before the main window exists.
void RegisterGridClipboardFormats();

// Puts the stream's whole content (from its first byte, whatever its position) on the
// clipboard under the format; an empty stream gives an empty block.
void PutStreamOnClipboard(TClipboardFormat format, TMemoryStream& stream);
// Puts the stream's whole content, ANSI text, converted to UTF-16 under CF_UNICODETEXT
// (one character per byte, so a terminating 0 byte gives a terminating 0 character).
void PutStreamOnClipboardAsUnicode(TMemoryStream& stream);
// Writes the clipboard's bytes for the format at the stream's position (the whole block,
// a text's terminating 0 included); writes nothing when the clipboard yields none.
void GetStreamFromClipboard(TClipboardFormat format, TStream& stream);
// Whether the Unicode text is put by the copy: always, here.
bool IsNtPlatform();
// Writes one 0 byte at the stream's position.
void AppendZeroByte(TStream& stream);

// Puts the grid's rows (the whole data set with the visible columns, or the selection) on
// the clipboard as Unicode text, CSV, RTF and the grid's own format, in one open of the
// clipboard: the first put replaces the clipboard's earlier content. When an export fails
// the formats put before it stay; a failure before the first put leaves the clipboard as it
// was. The current record is left where it was. Nothing happens (the clipboard keeps what
// it held) when the grid has no open data set.
void CopyGridSelection(TCustomDBGridX& grid, bool wholeDataSet);
// CopyGridSelection, then DeleteGridSelection, with the same grid and flag: nothing is
// deleted when the copy fails; after Cancel the copy stays on the clipboard.
void CutGridSelection(TCustomDBGridX& grid, bool wholeDataSet);
// Imports the clipboard's "VCLDBIF", else its plain text, into the grid's data set; with
// neither, or when the grid has no open data set, nothing changes. The clipboard stays open
// for the whole import.
void PasteIntoGrid(TCustomDBGridX& grid, bool wholeDataSet);

// Installs the grid edit keys' actions (copy, cut, paste, delete) for every grid, with the
// paste condition (the clipboard holds "VCLDBIF" or text) and the clipboard's text for the
// grid's incremental search.
void InstallGridEditActions();
