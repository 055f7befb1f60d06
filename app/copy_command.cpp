// The copy of the open result to the clipboard.

#include <malloc.h>

#include "app/busy_cursor.h"
#include "app/mainf.h"
#include "gridexport/edit/clipboard_transfer.h"

void TForm1::N1Click(QObject* /*Sender*/) {
  TDataSet* dataSet = DBS.DataSource() ? DBS.DataSource()->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active()) return;  // no result: the clipboard keeps what it held
  TBusyCursor busy;
  CopyGridSelection(DBS, true);
  // The copy's working blocks (a big result's are tens of megabytes) are free now; hand their
  // pages back to the system, so the program keeps no more than the clipboard holds.
  malloc_trim(0);
}
