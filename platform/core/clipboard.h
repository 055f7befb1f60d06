#pragma once
// The process's clipboard object and its format numbers, over a small backend that the
// platform supplies (the Qt clipboard in the program, a fake in tests).
//
// Formats are 16-bit numbers: the standard text formats CF_TEXT (ANSI text ending with a 0
// byte) and CF_UNICODETEXT (UTF-16 text, little-endian, ending with a 0 character), and
// formats registered by name, numbered from 0xC000 (the same name, letter case ignored,
// always gives the same number).
//
// TClipboard works like a shared resource with a counted open: only the outermost Open takes
// the system clipboard (raising EClipboardException "Cannot open clipboard" when it cannot be
// had) and only the matching last Close gives it back. The blocks handed over while it is
// open are gathered: the first hand-over after the outermost Open drops whatever the
// clipboard held (also other programs' formats), later ones add to it, and the last Close
// sets them all at once, side by side. A block handed over again under the same format
// replaces the earlier one. Inside that open, the fetch and the format test see the
// gathered blocks. A hand-over, a fetch and the format test open and close around
// themselves, nested like any other open.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TClipboardFormat = std::uint16_t;

inline constexpr TClipboardFormat CF_TEXT = 1;
inline constexpr TClipboardFormat CF_UNICODETEXT = 13;
// The first number given to a registered name.
inline constexpr TClipboardFormat kFirstRegisteredClipboardFormat = 0xC000;

// The number of a named format: the same name (letter case ignored) gives the same number,
// from 0xC000 up; 0 for an empty name or when the numbers are used up.
TClipboardFormat RegisterClipboardFormat(std::string_view name);
// The name a registered format was registered with (as first given); empty for any other number.
std::string ClipboardFormatName(TClipboardFormat format);

// The bytes of one block, owned and moved, never copied on the way: either a string's, or a
// memory block taken over from malloc (a memory stream's, so a big export reaches the
// clipboard without a second copy of itself).
class TClipboardBytes {
 public:
  TClipboardBytes() = default;
  TClipboardBytes(std::string bytes) : text_(std::move(bytes)) {}  // NOLINT: a string is bytes
  TClipboardBytes(const char* text) : text_(text) {}               // NOLINT: and so is a C string
  // Takes over size bytes at memory, allocated with malloc (freed with free); nullptr is none.
  static TClipboardBytes FromMalloc(char* memory, size_t size);

  const char* data() const { return raw_ ? raw_.get() : text_.data(); }
  size_t size() const { return raw_ ? rawSize_ : text_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view View() const { return {data(), size()}; }
  std::string ToString() const { return std::string(View()); }

 private:
  struct TFree {
    void operator()(char* p) const noexcept;
  };
  std::string text_;
  std::unique_ptr<char, TFree> raw_;
  size_t rawSize_ = 0;
};

// One block of the clipboard: its format and its bytes, exactly as handed over.
struct TClipboardBlock {
  TClipboardFormat format = 0;
  TClipboardBytes bytes;
};

// What the clipboard object needs of the system clipboard. Every call comes between a
// successful Acquire and its Release.
class TClipboardBackend {
 public:
  virtual ~TClipboardBackend() = default;
  // Takes the system clipboard; false when it cannot be had.
  virtual bool Acquire() = 0;
  virtual void Release() = 0;
  // Replaces the whole content of the clipboard with these blocks (the backend may keep
  // their bytes).
  virtual void SetBlocks(std::vector<TClipboardBlock> blocks) = 0;
  // Whether the clipboard holds the format.
  virtual bool HasFormat(TClipboardFormat format) = 0;
  // The clipboard's bytes for the format; nothing when it yields none.
  virtual std::optional<std::string> GetBlock(TClipboardFormat format) = 0;
};

class TClipboard {
 public:
  TClipboard() = default;
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // Installs the backend (not owned; nullptr removes it) and gives the one installed before.
  // Not while the clipboard is open. Without a backend the clipboard cannot be opened.
  TClipboardBackend* SetBackend(TClipboardBackend* backend);
  TClipboardBackend* Backend() const { return backend_; }

  void Open();
  // Closes one level; the last Close sets the gathered blocks (when any were handed over)
  // and releases the system clipboard. An error of setting them passes on after the
  // clipboard is released and closed.
  void Close();
  int OpenCount() const { return openCount_; }

  // Hands a block over under the format (see above).
  void SetAsHandle(TClipboardFormat format, TClipboardBytes bytes);
  // The block for the format; nothing when the clipboard yields none. When only Unicode text
  // is there, CF_TEXT yields that text converted to ANSI (up to its first 0 character) with
  // one 0 byte after it.
  std::optional<std::string> GetAsHandle(TClipboardFormat format);
  // Whether the clipboard holds the format; CF_TEXT counts when only Unicode text is there.
  bool HasFormat(TClipboardFormat format);

  // The plain text (ANSI, up to its first 0 byte); empty when there is none.
  std::string AsText();

 private:
  bool HasFormatOpen(TClipboardFormat format);
  std::optional<std::string> GetOpen(TClipboardFormat format);

  TClipboardBackend* backend_ = nullptr;
  int openCount_ = 0;
  bool emptied_ = false;  // a hand-over has happened during the outermost open
  std::vector<TClipboardBlock> gathered_;
};

// The process's clipboard object.
TClipboard& Clipboard();

// UTF-16 little-endian bytes of the text (no terminator added), and back.
std::string Utf16ToBytes(std::u16string_view text);
std::u16string BytesToUtf16(std::string_view bytes);
