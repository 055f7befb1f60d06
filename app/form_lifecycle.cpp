// The window's creation and destroy handlers.

#include <QComboBox>

#include "app/directory_grid.h"
#include "app/mainf.h"
#include "platform/core/ini_file.h"

void TForm1::FormCreate(QObject* /*Sender*/) {
  const ProgramFiles files = LocateProgramFiles(executablePath_);

  // The caption: [main] title of the INI file beside the program, read once.
  {
    TIniFile ini(files.IniPath());
    const std::string title = ini.ReadString("main", "title", kApplicationTitle);
    // Qt reads "[*]" in a window title as the modified-marker placeholder; doubled, it stands
    // for itself, so the caption shows the value exactly.
    Form1->setWindowTitle(QString::fromStdString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
  }

  // The directory database, read-only, without a login prompt. A failure ends the handler
  // here: the window then has no columns and no matching mode.
  ADOConnection1.ConnectionString = JetConnectionString(files.DatabasePath());
  ADOConnection1.LoginPrompt = false;
  ADOConnection1.SetConnected(true);

  AddDirectoryColumns(DBS);

  fio_style->setCurrentIndex(0);  // "Слева"
}

void TForm1::FormDestroy(QObject* /*Sender*/) { ADOConnection1.SetConnected(false); }
