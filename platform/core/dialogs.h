#pragma once
// The one interface through which every layer talks to the user: the standard error box,
// message dialogs (confirmations, questions) and the save dialog. The program installs the
// Qt implementation (platform/ui); tests install one that answers from a script, so no
// test needs a display to answer a dialog. Texts are UTF-8.

#include <exception>
#include <string>

#include "platform/core/set.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = Set<TMsgDlgBtn>;

// The answer of a modal dialog.
enum TModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
  mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// What the save dialog is asked and what it answers. Filter is "name|pattern|name|pattern";
// FilterIndex counts its types from 1.
struct TSaveDialogRequest {
  std::string fileName;
  std::string filter;
  int filterIndex = 1;
};

class TDialogProvider {
 public:
  virtual ~TDialogProvider() = default;
  // The standard error box: the text as given, the application title as caption, an error
  // icon and one OK button.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // A modal message dialog with the given buttons; gives the button chosen.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // The modal save dialog: true when confirmed, with fileName (the full path) and
  // filterIndex updated; false when cancelled, request unchanged.
  virtual bool ExecuteSaveDialog(TSaveDialogRequest& request) = 0;
};

// The installed provider; raises std::logic_error when none is installed.
TDialogProvider& Dialogs();
// Installs a provider (not owned); nullptr removes it. Gives the one installed before.
TDialogProvider* SetDialogProvider(TDialogProvider* provider);

inline int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Dialogs().MessageDlg(text, type, buttons);
}

// Shows an exception that left a handler: EAbort shows nothing; anything else shows the
// standard error box with ErrorBoxText of its ErrorMessage (exceptions.h): a memory failure
// as "Not enough memory to <action>." ("Out of memory." when action is nullptr).
void ShowException(const std::exception& e, const char* action = nullptr);
