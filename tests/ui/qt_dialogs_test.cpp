// The program's message boxes on the offscreen platform: a box is wide enough for its whole
// caption, however short its text.

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/qt_dialogs.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_dialogs_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// What the box that came up showed: its caption, its width and the width of its caption in
// a bold face of its font.
struct TShownBox {
  QString caption;
  int width = 0;
  int captionWidth = 0;
};

}  // namespace

TEST(QtDialogs, AMessageBoxIsWideEnoughForItsWholeCaption) {
  App();
  TQtDialogProvider dialogs([] { return QString::fromUtf8("Телефонный справочник"); });
  struct Case {
    const char* name;
    std::function<void()> show;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"the find dialog's message", [&] { dialogs.MessageDlg("Text not found", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}); },
       "Information"},
      {"a confirmation", [&] { dialogs.MessageDlg("Go?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}); },
       "Confirm"},
      {"the error box with the program's title", [&] { dialogs.ShowErrorBox("No."); }, "Телефонный справочник"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TShownBox seen;
    QTimer::singleShot(0, [&seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QFont bold = box->font();
      bold.setBold(true);
      seen = {box->windowTitle(), box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle())};
      box->done(0);
    });
    c.show();
    EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
    ASSERT_GT(seen.captionWidth, 0);
    // The caption with room for the title bar's icon and buttons beside it.
    EXPECT_GE(seen.width, seen.captionWidth + 4 * 24) << "caption " << seen.captionWidth;
  }
}
