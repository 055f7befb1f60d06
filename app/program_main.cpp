#include "app/program_main.h"

#include <memory>

#include "app/mainf.h"
#include "gridexport/edit/clipboard_transfer.h"
#include "platform/core/guarded_call.h"
#include "platform/core/number_format.h"
#include "platform/core/program_files.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_clipboard.h"

void ProgramMain() { RunProgram(RunningExecutablePath()); }

void RunProgram(const std::string& executablePath, const std::function<void(TForm1&)>& shown) {
  // The grid transfer machinery first: its clipboard formats are registered, and the grid's
  // edit keys get their actions, before any window exists.
  RegisterGridClipboardFormats();
  InstallGridEditActions();

  // The application object. Qt gets the program's file name as its only argument: the
  // command line is not read.
  static std::string programName;
  programName = LocateProgramFiles(executablePath).baseName;
  static char* argv[] = {programName.data(), nullptr};
  int argc = 1;
  Application().Initialize(argc, argv);
  InstallQtClipboard();
  Application().SetTitle(kApplicationTitle);  // fixed: the INI caption never reaches it
  FormatSettings() = TFormatSettings::FromProcessLocale();

  // The main window; an error while it is made is shown in the standard error box.
  std::unique_ptr<TForm1> form;
  GuardedCall([&] { form = std::make_unique<TForm1>(executablePath); });
  if (form) {
    form->show();
    if (shown) GuardedCall([&] { shown(*form); });
    Application().Run();  // until the window is closed
    form.reset();         // FormDestroy runs (its errors go to the error box)
  }
  Application().Finalize();
}
