/*
 * Keeps the process-wide table of registered format names and runs TClipboard's counted open over
 * its backend. Open and Close keep openCount_: only the outermost Open acquires the backend and
 * clears the gathered blocks, and only the last Close hands them to SetBlocks and then releases
 * the backend. SetAsHandle, GetAsHandle and HasFormat each wrap their work in a TOpenScope, so
 * they nest inside an open the caller already holds. Once a hand-over has set emptied_, fetches
 * and format tests read gathered_ instead of the backend. A missing CF_TEXT falls back to
 * CF_UNICODETEXT converted to ANSI.
 */
#include "platform/core/clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/core/little_endian.h"

namespace {

// Guards the name table in both registration and lookup, since the table is shared by the whole
// process.
std::mutex gNamesLock;
std::vector<std::string>& RegisteredNames() {
  static std::vector<std::string> names;  // index i holds the name of 0xC000 + i
  return names;
}

// Folds only A-Z, so names that differ only in the case of bytes above 0x7F count as different;
// "Rich Text" and "RICH TEXT" match.
bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Closes one level of the clipboard when a scope ends without having closed it itself.
class TOpenScope {
 public:
  explicit TOpenScope(TClipboard& c) : c_(c) { c_.Open(); }
  // open_ is still true only when Close was never reached, that is when the scope is left by an
  // exception; a Close error thrown from here during unwinding would end the program.
  ~TOpenScope() {
    if (open_) {
      try {
        c_.Close();
      } catch (...) {
        // Only reached while another exception is already on its way out.
      }
    }
  }
  void Close() {
    // Cleared before closing, so that if Close throws, the destructor does not close a second
    // level.
    open_ = false;
    c_.Close();
  }

 private:
  TClipboard& c_;
  bool open_ = true;
};

}  // namespace

TClipboardFormat RegisterClipboardFormat(std::string_view name) {
  if (name.empty()) return 0;
  std::lock_guard<std::mutex> lock(gNamesLock);
  auto& names = RegisteredNames();
  // A linear search: a name seen before gets its old number back, and the stored spelling stays
  // the first one given.
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameAsciiText(names[i], name)) return static_cast<TClipboardFormat>(kFirstRegisteredClipboardFormat + i);
  }
  // 0x10000 - 0xC000 = 16384 names fit, numbered 0xC000..0xFFFF, so every number fits in 16 bits;
  // the 16385th new name gets 0.
  if (names.size() >= 0x10000u - kFirstRegisteredClipboardFormat) return 0;
  names.emplace_back(name);
  return static_cast<TClipboardFormat>(kFirstRegisteredClipboardFormat + names.size() - 1);
}

std::string ClipboardFormatName(TClipboardFormat format) {
  if (format < kFirstRegisteredClipboardFormat) return {};
  std::lock_guard<std::mutex> lock(gNamesLock);
  const auto& names = RegisteredNames();
  // For example, 0xC002 reads index 2; a number not yet handed out gives the empty string.
  const size_t i = format - kFirstRegisteredClipboardFormat;
  return i < names.size() ? names[i] : std::string();
}

std::string Utf16ToBytes(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) StoreU16LE(out.data() + 2 * i, text[i]);
  return out;
}

std::u16string BytesToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // An odd trailing byte is dropped: 5 bytes give 2 units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<char16_t>(LoadU16LE(bytes.data() + i)));
  return out;
}

// ---- TClipboardBytes ----------------------------------------------------------------------

void TClipboardBytes::TFree::operator()(char* p) const noexcept { std::free(p); }

TClipboardBytes TClipboardBytes::FromMalloc(char* memory, size_t size) {
  TClipboardBytes bytes;
  bytes.raw_.reset(memory);
  // When memory is null, raw_ is empty and data()/size() fall back to text_, so the size passed in
  // is ignored.
  bytes.rawSize_ = memory ? size : 0;
  return bytes;
}

// ---- TClipboard ----------------------------------------------------------------------------

TClipboardBackend* TClipboard::SetBackend(TClipboardBackend* backend) {
  // Swapping backends while open would send Release or SetBlocks to a backend that never made the
  // matching Acquire.
  if (openCount_ > 0) throw EClipboardException("The clipboard is open: its backend cannot change");
  TClipboardBackend* before = backend_;
  backend_ = backend;
  return before;
}

void TClipboard::Open() {
  if (openCount_ == 0) {
    // On failure openCount_ is not raised, so a failed Open leaves the clipboard closed.
    if (!backend_ || !backend_->Acquire()) throw EClipboardException();
    emptied_ = false;
    gathered_.clear();
  }
  ++openCount_;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ > 0) return;
  std::vector<TClipboardBlock> blocks;
  // The blocks and the flag are taken out before the backend call, so a throwing SetBlocks leaves
  // no stale state behind; TRelease's destructor releases the backend on both the normal and the
  // throwing path.
  blocks.swap(gathered_);
  const bool set = emptied_;
  emptied_ = false;
  struct TRelease {
    TClipboardBackend* b;
    ~TRelease() { b->Release(); }
  } release{backend_};
  if (set) backend_->SetBlocks(std::move(blocks));
}

void TClipboard::SetAsHandle(TClipboardFormat format, TClipboardBytes bytes) {
  TOpenScope scope(*this);
  // The first hand-over of an open marks the clipboard as replaced; from then on the backend's own
  // content is ignored until the last Close.
  if (!emptied_) {
    gathered_.clear();
    emptied_ = true;
  }
  auto same = std::find_if(gathered_.begin(), gathered_.end(),
                           [format](const TClipboardBlock& b) { return b.format == format; });
  // A repeated format keeps its original place in the order and takes the new bytes.
  if (same != gathered_.end()) {
    same->bytes = std::move(bytes);
  } else {
    gathered_.push_back(TClipboardBlock{format, std::move(bytes)});
  }
  // Closing explicitly lets an error from the outermost level's SetBlocks propagate, instead of
  // having the scope's destructor swallow it.
  scope.Close();
}

bool TClipboard::HasFormatOpen(TClipboardFormat format) {
  auto has = [this](TClipboardFormat f) {
    if (emptied_) {
      return std::any_of(gathered_.begin(), gathered_.end(), [f](const TClipboardBlock& b) { return b.format == f; });
    }
    return backend_->HasFormat(f);
  };
  return has(format) || (format == CF_TEXT && has(CF_UNICODETEXT));
}

std::optional<std::string> TClipboard::GetOpen(TClipboardFormat format) {
  auto get = [this](TClipboardFormat f) -> std::optional<std::string> {
    if (emptied_) {
      for (const auto& b : gathered_) {
        if (b.format == f) return b.bytes.ToString();
      }
      return std::nullopt;
    }
    return backend_->GetBlock(f);
  };
  std::optional<std::string> data = get(format);
  if (!data && format == CF_TEXT) {
    if (std::optional<std::string> unicode = get(CF_UNICODETEXT)) {
      std::u16string text = BytesToUtf16(*unicode);
      // Cut at the first 0 unit. For example, the bytes of u"Ab\0" become ANSI "Ab" plus one 0
      // byte, 3 bytes, which matches CF_TEXT's own terminator.
      if (size_t zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
      data = Utf16ToAnsi(text);
      data->push_back('\0');
    }
  }
  return data;
}

std::optional<std::string> TClipboard::GetAsHandle(TClipboardFormat format) {
  TOpenScope scope(*this);
  std::optional<std::string> data = GetOpen(format);
  scope.Close();
  return data;
}

bool TClipboard::HasFormat(TClipboardFormat format) {
  TOpenScope scope(*this);
  const bool has = HasFormatOpen(format);
  scope.Close();
  return has;
}

std::string TClipboard::AsText() {
  std::optional<std::string> data = GetAsHandle(CF_TEXT);
  if (!data) return {};
  // Drops the terminator and anything after it.
  if (size_t zero = data->find('\0'); zero != std::string::npos) data->resize(zero);
  return *data;
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}
