/*
 * Looks up one INI value by reading the whole file on every call, decoding it to UTF-8 and
 * scanning it line by line. Trim, SameName and FirstChars serve that scan: names are trimmed and
 * compared through their ANSI form, and the value found is cut to the character limit. Nothing is
 * kept between calls, so a file changed between two reads is seen afresh by the second.
 */
#include "platform/core/ini_file.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/ansi_string.h"
#include "platform/core/utf8.h"

namespace {

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare by their ANSI letters without regard to case (Latin and Cyrillic).
bool SameName(std::string_view utf8a, std::string_view utf8b) {
  return AnsiSameText(Utf8ToAnsi(utf8a), Utf8ToAnsi(utf8b));
}

// The first maxChars characters of UTF-8 text.
std::string FirstChars(std::string_view utf8, size_t maxChars) {
  // Only lead bytes are counted, and the cut falls just before the lead byte of character maxChars
  // + 1, so a multi-byte character is never split: "aéb" with maxChars 2 gives "aé".
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (!IsUtf8ContinuationByte(static_cast<unsigned char>(utf8[i]))) {
      if (chars == maxChars) return std::string(utf8.substr(0, i));
      ++chars;
    }
  }
  return std::string(utf8);
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  // Binary mode keeps each '\r', which Trim later drops from the line end; a file that cannot be
  // opened gives nullopt, which ReadString turns into the default.
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buf.str();
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::optional<std::string> bytes = ReadWholeFile(fileName_);
  if (!bytes) return std::string(defaultValue);
  std::string text;
  if (IsValidUtf8(*bytes)) {
    text = std::move(*bytes);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  } else {
    text = AnsiToUtf8(*bytes);
  }

  std::string_view rest = text;
  bool inSection = false;
  bool sectionSeen = false;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    std::string_view line = Trim(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A section line with no ']' takes everything after '[' as its name.
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      // Only the first section of a name is searched, as the Windows reader does.
      if (sectionSeen && inSection) break;
      inSection = SameName(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (!SameName(Trim(line.substr(0, eq)), key)) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // Quotes go only when both ends hold the same quote character; a lone quote or mismatched ends
    // leave the value as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return FirstChars(value, kMaxValueChars);
  }
  return std::string(defaultValue);
}
