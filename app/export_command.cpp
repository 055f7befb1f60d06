// The export of the open result to a file chosen in the save dialog.

#include <string>
#include <string_view>

#include "app/busy_cursor.h"
#include "app/mainf.h"
#include "gridexport/export/export_driver.h"
#include "gridexport/export/export_html.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "gridexport/export/export_xls.h"

namespace {

// The exporter class and the file extension of a file type of the save dialog (counted
// from 1 in the order of its filter); no class for any other index.
struct TExportType {
  const TDBGridXExportClass* exporterClass;
  const char* extension;
};

TExportType ExportTypeOf(int filterIndex) {
  switch (filterIndex) {
    case 1: return {&TDBGridXExportAsText::Class(), "txt"};
    case 2: return {&TDBGridXExportAsCSV::Class(), "csv"};
    case 3: return {&TDBGridXExportAsHTML::Class(), "htm"};
    case 4: return {&TDBGridXExportAsRTF::Class(), "rtf"};
    case 5: return {&TDBGridXExportAsXLS::Class(), "xls"};
    default: return {nullptr, nullptr};
  }
}

char LowerAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name's last three characters (all of it when shorter) are the extension,
// letters a to z compared without regard to case. Whether a "." stands before them is not
// looked at. A character outside ASCII never equals a letter of the extension, so the bytes
// of the UTF-8 name compare as its characters would.
bool EndsWithExtension(std::string_view name, std::string_view extension) {
  const std::string_view tail = name.size() > 3 ? name.substr(name.size() - 3) : name;
  if (tail.size() != extension.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (LowerAsciiLetter(tail[i]) != LowerAsciiLetter(extension[i])) return false;
  }
  return true;
}

}  // namespace

void TForm1::exportClick(QObject* /*Sender*/) {
  SaveDialog1.FileName = "export";  // proposed every time, before anything else
  TDataSet* dataSet = DBS.DataSource() ? DBS.DataSource()->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active()) return;  // no result: no dialog either
  if (!SaveDialog1.Execute()) return;
  const TExportType type = ExportTypeOf(SaveDialog1.FilterIndex);
  if (!type.exporterClass) return;
  if (!EndsWithExtension(SaveDialog1.FileName, type.extension)) {
    SaveDialog1.FileName += std::string(".") + type.extension;
  }
  TBusyCursor busy;  // from the closed dialog to the end of the run
  ExportGridToFile(*type.exporterClass, DBS, SaveDialog1.FileName, true);
}
