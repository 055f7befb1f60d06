// spr_screenshot PROGRAM OUTPUT.png: a review tool, not a test. Starts the program as if it
// ran from PROGRAM (its spr.ini and spr.mdb beside it), types "Ив" into the owner's name,
// chooses "В любом месте" with the arrow key, presses Enter in the name field, then saves a
// picture of the window and closes it. Prints the caption, the status text and the rows.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/mainf.h"
#include "app/program_main.h"
#include "app/status_bar.h"

namespace {

void Key(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM OUTPUT.png\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const QString output = QString::fromLocal8Bit(argv[2]);
  bool saved = false;
  RunProgram(program, [&](TForm1& form) {
    QTimer::singleShot(500, &form, [&form, &output, &saved] {
      form.activateWindow();
      form.fio->setFocus();
      for (QChar c : QString::fromUtf8("Ив")) Key(form.fio, 0, QString(c));
      form.fio_style->setFocus();
      Key(form.fio_style, Qt::Key_Down);  // "Слева" -> "В любом месте"
      form.fio->setFocus();
      Key(form.fio, Qt::Key_Return);
      QApplication::processEvents();
      QTimer::singleShot(300, &form, [&form, &output, &saved] {
        saved = form.grab().save(output, "PNG");
        std::printf("caption: %s\nmode: %s\nstatus: %s\nrows: %d\npicture: %s (%dx%d)\n",
                    form.windowTitle().toUtf8().constData(), form.fio_style->currentText().toUtf8().constData(),
                    form.StatusBar1->Panels(0).Text().toUtf8().constData(),
                    form.ADOQuery1.Active() ? form.ADOQuery1.RecordCount() : -1, output.toUtf8().constData(),
                    form.width(), form.height());
        form.close();
      });
    });
  });
  return saved ? 0 : 1;
}
