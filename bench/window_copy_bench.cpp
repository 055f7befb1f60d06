// window-copy-bench FILE.mdb [vlad-pattern]
//
// Times the search window's copy command through the real window (offscreen Qt unless
// QT_QPA_PLATFORM says otherwise) and the Qt clipboard: the window opens FILE.mdb as its
// database, searches the owner's name anywhere (`%pattern%`; without a pattern, "%", which
// finds every row), and the context menu's copy puts the result on the clipboard. Prints
// the rows, the clipboard's types with their sizes, the copy's time, and the memory the copy
// added at its peak and kept afterwards (compare with copy-bench on the same rows:
// `copy-bench FILE.mdb '%pattern%'`).
// Error boxes and messages are printed to stderr instead of being shown.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/mainf.h"
#include "app/program_main.h"
#include "bench/memory_figures.h"
#include "platform/core/dialogs.h"

namespace {

// Error boxes and messages go to stderr: nobody is there to press OK.
class TPrintingDialogs : public TDialogProvider {
 public:
  void ShowErrorBox(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return mrOk;
  }
  bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window-copy-bench FILE.mdb [vlad-pattern]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The program folder: the database beside an executable named spr.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("window-copy-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink(std::filesystem::absolute(argv[1]), dir / "spr.mdb");
  const QString pattern = QString::fromUtf8(argc > 2 ? argv[2] : "%");

  int status = 1;
  TPrintingDialogs dialogs;
  RunProgram((dir / "spr").string(), [&](TForm1& form) {
    SetDialogProvider(&dialogs);
    form.fio->setText(pattern);
    form.fio_style->setCurrentIndex(1);  // anywhere
    form.BitBtn1->click();
    QGuiApplication::processEvents();
    if (form.ADOQuery1.Active()) {
      TMemoryFigures memory;
      memory.Start();
      const auto start = std::chrono::steady_clock::now();
      form.N1->trigger();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      memory.Stop();
      std::printf("rows\t%d\n", form.ADOQuery1.RecordCount());
      if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
        for (const QString& type : data->formats()) {
          std::printf("type\t%s\t%lld\n", type.toUtf8().constData(), static_cast<long long>(data->data(type).size()));
        }
      }
      std::printf("copy ms\t%.0f\nRSS before MB\t%.0f\npeak added MB\t%.0f\nkept MB\t%.0f\n", ms,
                  memory.Before() / 1048576.0, memory.PeakAdded() / 1048576.0, memory.KeptAdded() / 1048576.0);
      status = 0;
    }
    std::fflush(stdout);
    // Closed once the program's event loop runs (a close before it would not end the loop).
    QTimer::singleShot(0, &form, &QWidget::close);
  });
  std::filesystem::remove_all(dir);
  return status;
}
