#include "platform/ui/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <vector>

#include "platform/core/dialogs.h"
#include "platform/core/guarded_call.h"
#include "platform/ui/qt_dialogs.h"

namespace {
// Qt keeps a pointer to argc: it must outlive the application.
int gArgc = 0;

// A report of ShowExceptionAfterEvent is waiting or its box is showing.
bool gReportDue = false;

// The Qt application with the last guard (application.h).
class TGuardedQApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* e) override {
    try {
      return QApplication::notify(receiver, e);
    } catch (...) {
      ShowExceptionAfterEvent(std::current_exception());
      return false;
    }
  }
};

}  // namespace

void ShowExceptionAfterEvent(std::exception_ptr error, const char* action) noexcept {
  if (gReportDue) return;
  try {
    QTimer::singleShot(0, QCoreApplication::instance(), [error, action] {
      GuardedCall([&] { std::rethrow_exception(error); }, action);
      gReportDue = false;
    });
    gReportDue = true;
  } catch (...) {
    // No room even for the report.
  }
}

TApplication& Application() {
  static TApplication app;
  return app;
}

TApplication::TApplication() = default;

TApplication::~TApplication() { Finalize(); }

void TApplication::Finalize() {
  if (dialogs_) {
    TDialogProvider* current = SetDialogProvider(nullptr);
    if (current != dialogs_.get()) SetDialogProvider(current);  // someone else's: leave it
    dialogs_.reset();
  }
  qt_.reset();
}

void TApplication::Initialize(int& argc, char** argv) {
  if (!QApplication::instance()) {
    gArgc = argc;
    qt_ = std::make_unique<TGuardedQApplication>(gArgc, argv);
    // Qt's own dialogs (the save dialog) speak Russian like the rest of the program.
    auto* translator = new QTranslator(qt_.get());
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(translator);
    }
  }
  dialogs_ = std::make_unique<TQtDialogProvider>([this] { return TitleText(); });
  SetDialogProvider(dialogs_.get());
}

void TApplication::SetTitle(const std::string& title) { title_ = title; }

int TApplication::Run() { return QApplication::exec(); }
