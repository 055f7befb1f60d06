#include "platform/ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"
#include "platform/core/utf8.h"
#include "platform/ui/application.h"

namespace {

const char* const kTextMime = "text/plain";

// How one offered type carries plain text: not at all, as UTF-8, or in another named charset.
enum class TTextKind { None, Utf8, OtherCharset };

// "text/plain" with its parameters (any charset; UTF-8 when none is named) or "UTF8_STRING"
// is plain text; every other type is not (a file manager's text/uri-list included). A
// charset other than UTF-8 counts only when Qt can decode it; its name is returned.
TTextKind TextKindOf(const QString& type, QByteArray* charset = nullptr) {
  if (type == QLatin1String("UTF8_STRING")) return TTextKind::Utf8;
  const QStringList parts = type.split(u';');
  if (parts.front().trimmed().compare(QLatin1String(kTextMime), Qt::CaseInsensitive) != 0) return TTextKind::None;
  QByteArray name;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString parameter = parts[i].trimmed();
    const qsizetype eq = parameter.indexOf(u'=');
    if (eq < 0 || parameter.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) continue;
    QString value = parameter.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
    name = value.toLatin1();
  }
  const QByteArray lower = name.toLower();
  if (name.isEmpty() || lower == "utf-8" || lower == "utf8") return TTextKind::Utf8;
  if (!QStringDecoder(name.constData()).isValid()) return TTextKind::None;
  if (charset) *charset = name;
  return TTextKind::OtherCharset;
}

// The clipboard's plain text: the first UTF-8 type offered, else the first type in another
// charset Qt can decode; nothing when no type carries plain text.
std::optional<QString> PlainTextOf(const QMimeData& data) {
  const QStringList types = data.formats();
  for (const QString& type : types) {
    if (TextKindOf(type) == TTextKind::Utf8) return QString::fromUtf8(data.data(type));
  }
  for (const QString& type : types) {
    QByteArray charset;
    if (TextKindOf(type, &charset) == TTextKind::OtherCharset) {
      QStringDecoder decoder(charset.constData());
      QString text = decoder.decode(data.data(type));
      if (!decoder.hasError()) return text;
    }
  }
  return std::nullopt;
}

bool HasPlainText(const QMimeData& data) {
  const QStringList types = data.formats();
  return std::any_of(types.begin(), types.end(), [](const QString& t) { return TextKindOf(t) != TTextKind::None; });
}

// UTF-8 of UTF-16 little-endian bytes up to their first 0 character (a lone surrogate
// becomes U+FFFD), made in one pass without an intermediate string.
std::string Utf16BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2 * 3 / 2);
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> char32_t { return LoadU16LE(bytes.data() + 2 * i); };
  for (size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));  // ASCII (digits, tabs, line ends) without a call
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Qt asks the clipboard's content for its types and bytes when a program pastes (another
// program, from Qt's event loop, where no exception may go; or a field of this one). A request
// that fails (no memory for the copy of a block that a paste is handed) gives the paste
// nothing, and the error box says why once the request has been answered.
template <class F>
bool AnswerRequest(F&& answer) noexcept {
  try {
    answer();
    return true;
  } catch (...) {
    ShowExceptionAfterEvent(std::current_exception(), "paste the copied rows");
    return false;
  }
}

// The clipboard's content set by a copy: it keeps the blocks' bytes themselves (held once,
// as long as the clipboard holds them) and gives each asker a copy of the type it asks for.
class TBlocksMimeData : public QMimeData {
 public:
  void Add(const QString& type, TClipboardBytes bytes) {
    for (auto& [t, b] : types_) {
      if (t == type) {
        b = std::move(bytes);
        return;
      }
    }
    types_.emplace_back(type, std::move(bytes));
  }
  QStringList formats() const override {
    QStringList list;
    const bool answered = AnswerRequest([&] {
      for (const auto& entry : types_) list << entry.first;
    });
    return answered ? list : QStringList();
  }
  bool hasFormat(const QString& type) const override { return Find(type) != nullptr; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    QVariant data;
    AnswerRequest([&] {
      const TClipboardBytes* bytes = Find(type);
      if (bytes) data = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    });
    return data;
  }

 private:
  const TClipboardBytes* Find(const QString& type) const {
    for (const auto& [t, b] : types_) {
      if (t == type) return &b;
    }
    return nullptr;
  }
  std::vector<std::pair<QString, TClipboardBytes>> types_;
};

class TQtClipboardBackend : public TClipboardBackend {
 public:
  bool Acquire() override {
    QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    return QGuiApplication::clipboard() != nullptr;
  }
  void Release() override {}

  void SetBlocks(std::vector<TClipboardBlock> blocks) override {
    auto data = std::make_unique<TBlocksMimeData>();
    // Each block is given to the content (or converted and freed) before the next: the
    // blocks are never held twice.
    for (TClipboardBlock& b : blocks) {
      if (b.format == CF_UNICODETEXT) {
        std::string utf8 = Utf16BytesToUtf8(b.bytes.View());
        b.bytes = TClipboardBytes();
        data->Add(QString::fromLatin1(kTextMime), std::move(utf8));
        continue;
      }
      if (b.format == CF_TEXT) {
        std::string_view ansi = b.bytes.View();
        if (size_t zero = ansi.find('\0'); zero != std::string_view::npos) ansi = ansi.substr(0, zero);
        std::string utf8 = AnsiToUtf8(ansi);
        b.bytes = TClipboardBytes();
        data->Add(QString::fromLatin1(kTextMime), std::move(utf8));
        continue;
      }
      const QString mime = ClipboardMimeType(b.format);
      if (mime.isEmpty()) throw EClipboardException(Format("Clipboard format %u is not supported", b.format));
      data->Add(mime, std::move(b.bytes));
    }
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
  }

  bool HasFormat(TClipboardFormat format) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return false;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return HasPlainText(*data);
    const QString mime = ClipboardMimeType(format);
    return !mime.isEmpty() && data->hasFormat(mime);
  }

  std::optional<std::string> GetBlock(TClipboardFormat format) override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return std::nullopt;
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
      const std::optional<QString> plain = PlainTextOf(*data);
      if (!plain) return std::nullopt;
      const QString& text = *plain;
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
