#include "platform/ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <memory>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"

namespace {

const char* const kTextMime = "text/plain";

class TQtClipboardBackend : public TClipboardBackend {
 public:
  bool Acquire() override {
    QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    return QGuiApplication::clipboard() != nullptr;
  }
  void Release() override {}

  void SetBlocks(const std::vector<TClipboardBlock>& blocks) override {
    auto data = std::make_unique<QMimeData>();
    for (const TClipboardBlock& b : blocks) {
      if (b.format == CF_UNICODETEXT) {
        std::u16string text = BytesToUtf16(b.bytes);
        if (size_t zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
        data->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        continue;
      }
      if (b.format == CF_TEXT) {
        std::string ansi = b.bytes;
        if (size_t zero = ansi.find('\0'); zero != std::string::npos) ansi.resize(zero);
        data->setText(QString::fromStdString(AnsiToUtf8(ansi)));
        continue;
      }
      const QString mime = ClipboardMimeType(b.format);
      if (mime.isEmpty()) throw EClipboardException(Format("Clipboard format %u is not supported", b.format));
      data->setData(mime, QByteArray(b.bytes.data(), static_cast<qsizetype>(b.bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
  }

  bool HasFormat(TClipboardFormat format) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return false;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return data->hasText();
    const QString mime = ClipboardMimeType(format);
    return !mime.isEmpty() && data->hasFormat(mime);
  }

  std::optional<std::string> GetBlock(TClipboardFormat format) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return std::nullopt;
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
      if (!data->hasText()) return std::nullopt;
      QString text = data->text();
      // Lone LF line ends (the Linux convention) become CR LF.
      std::u16string units;
      units.reserve(static_cast<size_t>(text.size()) + 16);
      for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text.at(i).unicode();
        if (u == u'\n' && (i == 0 || text.at(i - 1).unicode() != u'\r')) units.push_back(u'\r');
        units.push_back(u);
      }
      if (format == CF_UNICODETEXT) {
        units.push_back(u'\0');
        return Utf16ToBytes(units);
      }
      std::string ansi = Utf16ToAnsi(units);
      ansi.push_back('\0');
      return ansi;
    }
    const QString mime = ClipboardMimeType(format);
    if (mime.isEmpty() || !data->hasFormat(mime)) return std::nullopt;
    const QByteArray bytes = data->data(mime);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
};

}  // namespace

QString ClipboardMimeType(TClipboardFormat format) {
  if (format == CF_TEXT || format == CF_UNICODETEXT) return QString::fromLatin1(kTextMime);
  std::string name = ClipboardFormatName(format);
  if (name.empty()) return {};
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // Registered names compare without regard to letter case.
  if (name == "csv") return QStringLiteral("text/csv");
  if (name == "rich text format") return QStringLiteral("text/rtf");
  if (name == "vcldbif") return QStringLiteral("application/x-vcldbif");
  std::string mime = "application/x-";
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
    mime.push_back(ok ? c : '-');
  }
  return QString::fromStdString(mime);
}

void InstallQtClipboard() {
  static TQtClipboardBackend backend;
  Clipboard().SetBackend(&backend);
}
