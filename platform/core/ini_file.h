#pragma once
// Read-only INI file with the behaviour of the Windows private-profile reader.
//
// Creating a reader touches no file; reading never fails: a missing or unreadable file,
// section or key gives the default, a key present with an empty value gives "". Section and
// key names compare without regard to letter case; blanks around names and values are
// dropped; a value enclosed in a matching pair of double or single quotes loses them; lines
// starting with ";" are comments. At most 2047 characters of a value arrive. The file is
// taken as UTF-8 when its bytes are valid UTF-8 (a byte-order mark is skipped), else as
// CP1251. Results are UTF-8. The file is never written.

#include <string>
#include <string_view>

class TIniFile {
 public:
  static constexpr size_t kMaxValueChars = 2047;

  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

 private:
  std::string fileName_;
};
