// The copy of the open result to the clipboard.

#include "app/mainf.h"
#include "gridexport/edit/clipboard_transfer.h"

void TForm1::N1Click(QObject* /*Sender*/) {
  TDataSet* dataSet = DBS.DataSource() ? DBS.DataSource()->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active()) return;  // no result: the clipboard keeps what it held
  CopyGridSelection(DBS, true);
}
