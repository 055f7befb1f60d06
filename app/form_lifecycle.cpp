// The window's creation and destroy handlers.

#include <QComboBox>

#include "app/mainf.h"
#include "platform/core/ansi_string.h"
#include "platform/core/ini_file.h"

namespace {

// The grid's five columns: field, title, width in pixels (their proportions once fitted).
struct TDirectoryColumn {
  const char* field;
  const char* caption;
  int width;
};
constexpr TDirectoryColumn kColumns[] = {
    {"numer", "Телефон", 65},
    {"vlad", "Владелец", 275},
    {"street", "Улица", 175},
    {"numhome", "Дом", 60},
    {"numdoor", "Квартира", 60},
};

}  // namespace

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

  for (const TDirectoryColumn& c : kColumns) {
    TColumnX& column = DBS.Columns().Add();
    column.SetFieldName(c.field);
    column.Title().SetCaption(Utf8ToAnsi(c.caption));
    column.SetWidth(c.width);
  }

  fio_style->setCurrentIndex(0);  // "Слева"
}

void TForm1::FormDestroy(QObject* /*Sender*/) { ADOConnection1.SetConnected(false); }
