#include "gridexport/edit/clipboard_transfer.h"

#include <memory>

#include "gridexport/edit/delete_selection.h"
#include "gridexport/edit/vcldbif.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "gridexport/import/import_text.h"
#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/core/scope_exit.h"

TClipboardFormat VcldbifClipboardFormat = 0;
TClipboardFormat CsvClipboardFormat = 0;
TClipboardFormat RtfClipboardFormat = 0;

namespace {

// The copy's buffer grows by this step, which it doubles: its memory is reserved in whole
// multiples of 131,072 bytes.
constexpr std::int64_t kCopyBufferGrowthStep = 65536;

// Runs body inside one open of the clipboard; the clipboard is closed in every case (an
// error of the close is reported only when body succeeded).
template <class F>
void WithClipboardOpen(F&& body) {
  TClipboard& clipboard = Clipboard();
  clipboard.Open();
  ScopeExit close([&] { clipboard.Close(); });
  body();
}

// Hands the stream's memory over to the clipboard under the format, without copying it (a
// copy of a big result's RTF would hold it twice); the stream is left empty.
void HandStreamToClipboard(TClipboardFormat format, TMemoryStream& stream) {
  const auto size = static_cast<size_t>(stream.Size());
  TClipboardBytes bytes = TClipboardBytes::FromMalloc(stream.ReleaseMemory(), size);
  WithClipboardOpen([&] { Clipboard().SetAsHandle(format, std::move(bytes)); });
}

}  // namespace

void RegisterGridClipboardFormats() {
  VcldbifClipboardFormat = RegisterClipboardFormat("VCLDBIF");
  CsvClipboardFormat = RegisterClipboardFormat("Csv");
  RtfClipboardFormat = RegisterClipboardFormat("Rich Text Format");
}

void PutStreamOnClipboard(TClipboardFormat format, TMemoryStream& stream) {
  std::string bytes(stream.Memory() ? stream.Memory() : "", static_cast<size_t>(stream.Size()));
  WithClipboardOpen([&] { Clipboard().SetAsHandle(format, std::move(bytes)); });
}

void PutStreamOnClipboardAsUnicode(TMemoryStream& stream) {
  const std::string_view ansi(stream.Memory() ? stream.Memory() : "", static_cast<size_t>(stream.Size()));
  // Converted a piece at a time (the code page has one byte a character), so that only the
  // result is held in full beside the stream.
  constexpr size_t kPiece = 1 << 20;
  std::string bytes;
  bytes.reserve(ansi.size() * 2);
  for (size_t at = 0; at < ansi.size(); at += kPiece) bytes += Utf16ToBytes(AnsiToUtf16(ansi.substr(at, kPiece)));
  WithClipboardOpen([&] { Clipboard().SetAsHandle(CF_UNICODETEXT, std::move(bytes)); });
}

void GetStreamFromClipboard(TClipboardFormat format, TStream& stream) {
  WithClipboardOpen([&] {
    std::optional<std::string> data = Clipboard().GetAsHandle(format);
    if (data && !data->empty()) stream.WriteBuffer(data->data(), static_cast<std::int64_t>(data->size()));
  });
}

bool IsNtPlatform() { return true; }

void AppendZeroByte(TStream& stream) {
  const char zero = 0;
  stream.WriteBuffer(&zero, 1);
}

void CopyGridSelection(TCustomDBGridX& grid, bool wholeDataSet) {
  // Without an open data set there are no rows to copy, and the clipboard is left alone.
  if (!grid.DataLinkActive()) return;
  TClipboard& clipboard = Clipboard();
  clipboard.Open();
  TDataSet* ds = grid.DataSet();
  // The clipboard is opened before the controls are disabled and closed (which sets the
  // formats put) before they are enabled again. One guard takes both steps in that order
  // (two guards would undo in the reverse order); the controls are enabled even when the
  // close fails, and the first error is the one reported.
  bool controlsDisabled = false;
  ScopeExit closeClipboardThenEnableControls([&] {
    ScopeExit enableControls([&] {
      if (controlsDisabled) ds->EnableControls();
    });
    clipboard.Close();
  });
  ds->DisableControls();
  controlsDisabled = true;

  auto buffer = std::make_unique<TMemoryStreamX>();
  buffer->SetGrowthStep(kCopyBufferGrowthStep);

  ExportGridToStream(TDBGridXExportAsText::Class(), grid, *buffer, wholeDataSet);
  AppendZeroByte(*buffer);
  if (IsNtPlatform()) PutStreamOnClipboardAsUnicode(*buffer);
  buffer->Clear();

  ExportGridToStream(TDBGridXExportAsCSV::Class(), grid, *buffer, wholeDataSet);
  AppendZeroByte(*buffer);
  HandStreamToClipboard(CsvClipboardFormat, *buffer);

  ExportGridToStream(TDBGridXExportAsRTF::Class(), grid, *buffer, wholeDataSet);
  AppendZeroByte(*buffer);
  HandStreamToClipboard(RtfClipboardFormat, *buffer);

  // The grid format closes itself with its end tag: no 0 byte.
  ExportGridToStream(TDBGridXExportAsVCLDBIF::Class(), grid, *buffer, wholeDataSet);
  HandStreamToClipboard(VcldbifClipboardFormat, *buffer);
}

void CutGridSelection(TCustomDBGridX& grid, bool wholeDataSet) {
  CopyGridSelection(grid, wholeDataSet);
  DeleteGridSelection(grid, wholeDataSet);
}

void PasteIntoGrid(TCustomDBGridX& grid, bool wholeDataSet) {
  // Without an open data set there is nothing to paste into.
  if (!grid.DataLinkActive()) return;
  WithClipboardOpen([&] {
    TClipboard& clipboard = Clipboard();
    TMemoryStream buffer;
    if (VcldbifClipboardFormat != 0 && clipboard.HasFormat(VcldbifClipboardFormat)) {
      GetStreamFromClipboard(VcldbifClipboardFormat, buffer);
      buffer.SetPosition(0);
      ImportGridFromStream(TDBGridXImportAsVCLDBIF::Class(), grid, buffer, wholeDataSet);
    } else if (clipboard.HasFormat(CF_TEXT)) {
      GetStreamFromClipboard(CF_TEXT, buffer);
      buffer.SetPosition(0);
      ImportGridFromStream(TDBGridXImportAsText::Class(), grid, buffer, wholeDataSet);
    }
  });
}

void InstallGridEditActions() {
  TGridEditActionHandlers handlers;
  handlers.copy = CopyGridSelection;
  handlers.cut = CutGridSelection;
  handlers.paste = PasteIntoGrid;
  handlers.deleteSelection = DeleteGridSelection;
  handlers.canPaste = [] {
    try {
      TClipboard& clipboard = Clipboard();
      return (VcldbifClipboardFormat != 0 && clipboard.HasFormat(VcldbifClipboardFormat)) ||
             clipboard.HasFormat(CF_TEXT);
    } catch (const EClipboardException&) {
      return false;  // a clipboard that cannot be had holds nothing to paste
    }
  };
  handlers.clipboardText = [] { return Clipboard().AsText(); };
  SetGridEditActionHandlers(std::move(handlers));
}
