#pragma once
// What the Qt clipboard tests share: the application (the platform comes from
// QT_QPA_PLATFORM), the clipboard set up as the program sets it up, a small Cyrillic
// directory grid, and readers of the Qt clipboard's content.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <string>

#include "gridexport/edit/clipboard_transfer.h"
#include "platform/core/ansi_string.h"
#include "platform/ui/qt_clipboard.h"
#include "tests/support/grid_fixture.h"
#include "tests/support/import_test_support.h"

// The application, made once per process, with the clipboard and the grid formats set up.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "ui_clipboard_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    RegisterGridClipboardFormats();
    InstallQtClipboard();
    return a;
  }();
  return *app;
}

// What a copy of the whole CyrillicGrid gives as text (UTF-8) and as CSV (CP1251).
inline const std::string kCyrillicText = "ФИО\tТелефон\r\nИванов И.И.\t22-33-44\r\nПетрова Ё.\t5-55\r\nSmith\t";
inline std::string CyrillicCsv() {
  return Utf8ToAnsi("\"ФИО\";\"Телефон\"\r\n\"Иванов И.И.\";\"22-33-44\"\r\n\"Петрова Ё.\";\"5-55\"\r\n\"Smith\";\"\"");
}

// The MIME types the clipboard holds, sorted.
inline QStringList ClipboardTypes() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QStringList types = data ? data->formats() : QStringList();
  types.sort();
  return types;
}

inline std::string ClipboardBytes(const char* type) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QByteArray bytes = data ? data->data(QString::fromLatin1(type)) : QByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline std::string Bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }
