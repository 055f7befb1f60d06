#pragma once
// The search window TForm1: the directory's search fields, the result grid DBS, the status
// bar with the count found, and the export and copy commands.
//
// Every component carries its form name (as the member's name and as the Qt object name),
// sits in its parent at its design position and size (pixels at 96 pixels per inch, scaled
// by the screen's logical resolution) and keeps its anchors when the window is resized.
// Handlers run guarded: an exception that leaves one is shown in the standard error box
// (EAbort shows none) and the window goes on working.
//
// Lifecycle: the constructor fills Form1, builds every component and then runs FormCreate
// (guarded: a failure there shows its error before the window is shown, and the window is
// made all the same); the destructor runs FormDestroy (guarded) before the components go.

#include <QWidget>
#include <string>

#include "app/anchors.h"
#include "app/save_dialog.h"
#include "platform/core/program_files.h"
#include "platform/data/data_source.h"
#include "platform/grid/dbgridx.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TDBGridXView;
class TStatusBar;

// The fixed application title: the taskbar entry and every error box.
inline constexpr const char* kApplicationTitle = "Телефонный справочник";

class TForm1 : public QWidget {
 public:
  // The window of the program running from executablePath: its INI file and its database
  // lie beside it under its base name.
  explicit TForm1(std::string executablePath = RunningExecutablePath(), QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---- components, in the form's declaration order ----
  TADOQuery ADOQuery1;
  TDataSource DataSource1;
  TADOConnection ADOConnection1;
  TStatusBar* StatusBar1 = nullptr;
  // XPManifest1 asks Windows for themed common controls; Qt's widgets are themed by their
  // style already, so the window has no counterpart of it.
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* fio = nullptr;
  QLineEdit* street = nullptr;
  QLineEdit* dom = nullptr;
  QLineEdit* kvart = nullptr;
  QLineEdit* phone = nullptr;
  QCheckBox* discrete = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QComboBox* fio_style = nullptr;
  TDBGridX DBS;
  TDBGridXView* DBSView = nullptr;  // draws DBS
  TSaveDialog SaveDialog1;
  // The button "export": the name is a C++ keyword, so the member carries a trailing "_";
  // its object name is "export".
  QPushButton* export_ = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;

  // ---- handlers ----
  // Caption from the INI file, the database opened read-only, the grid's five columns, the
  // first name-matching mode.
  void FormCreate(QObject* Sender);
  // Closes the database connection.
  void FormDestroy(QObject* Sender);
  // Runs the search built from the non-empty search fields and shows the count found.
  void searchClick(QObject* Sender);
  // Closes the result, empties the status text and the five search fields.
  void clearClick(QObject* Sender);
  // Sorts the open result ascending by the clicked column's field.
  void DBSTitleClick(TColumnX& Column);
  // Saves the whole open result to a file chosen in the save dialog.
  void exportClick(QObject* Sender);
  // Copies the whole open result to the clipboard.
  void N1Click(QObject* Sender);

  // Pixels at 96 pixels per inch in this window's pixels.
  int Scaled(int pixels) const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void CreateComponents();
  void ConnectHandlers();

  std::string executablePath_;
  double scale_ = 1.0;
  TAnchorLayout anchors_;
};

// The process-wide window: filled when the window is allocated, before FormCreate runs;
// empty again once it is destroyed.
extern TForm1* Form1;
