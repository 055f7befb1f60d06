/*
 * Copies the dialog's fields into a request, and copies the chosen name and type back only when
 * the user confirms.
 */
#include "app/save_dialog.h"

#include "platform/core/dialogs.h"

bool TSaveDialog::Execute() {
  TSaveDialogRequest request;
  request.fileName = FileName;
  request.filter = Filter;
  request.filterIndex = FilterIndex;
  if (!Dialogs().ExecuteSaveDialog(request)) return false;
  FileName = request.fileName;
  FilterIndex = request.filterIndex;
  return true;
}
