/*
 * Checks how TIniFile::ReadString finds a value. Section and key names match ignoring case and
 * surrounding blanks, paired quotes are stripped, comment lines are skipped, the first duplicate
 * key is taken, and the default comes back when anything is missing. Each case is written as its
 * own file in one temporary folder and read back through Title.
 */
#include "platform/core/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/ansi_string.h"
#include "tests/support/temp_folder.h"

namespace {
// A non-ASCII default tells a found empty value apart from a missing key.
const char* kDefault = "Телефонный справочник";

// Writes `bytes` as the file `name` of the test's own temporary folder and gives its path.
std::string WriteIni(const TempFolder& dir, const std::string& name, const std::string& bytes) {
  dir.WriteFile(name, bytes);
  return dir.Path(name);
}
// Reads key title of section main, with kDefault when it is not found.
std::string Title(const std::string& path) { return TIniFile(path).ReadString("main", "title", kDefault); }
}  // namespace

TEST(IniFile, PrivateProfileCases) {
  struct Case { const char* name; std::string bytes; std::string title; };
  // UTF-8, UTF-8 after a BOM, and ANSI bytes from Utf8ToAnsi all compare equal to the same UTF-8
  // text. The Cyrillic case gives the default only because its names are not main and title.
  const Case cases[] = {
      {"empty-value", "[main]\ntitle=\n", ""},
      {"no-key", "[main]\ncaption=x\n", kDefault},
      {"no-section", "[other]\ntitle=x\n", kDefault},
      {"utf8", "[main]\r\ntitle=Справочник абонентов\r\n", "Справочник абонентов"},
      {"bom", "\xEF\xBB\xBF[main]\ntitle=С BOM\n", "С BOM"},
      {"cp1251", Utf8ToAnsi("[main]\ntitle=Справочник\n"), "Справочник"},
      {"case-and-blanks", "  [ MAIN ]  \n  Title  =   padded value   \n", "padded value"},
      {"quotes", "[main]\ntitle=\"  quoted  \"\n", "  quoted  "},
      {"single-quotes", "[main]\ntitle='q'\n", "q"},
      {"unmatched-quotes", "[main]\ntitle=\"q'\n", "\"q'"},
      {"comment", "[main]\n;title=commented\ntitle=real\n", "real"},
      {"first-key-wins", "[main]\ntitle=one\ntitle=two\n", "one"},
      {"cyrillic-key-case", "[Главная]\nЗаголовок=да\n", kDefault},
  };
  TempFolder dir("spr-ini");
  for (const Case& c : cases) EXPECT_EQ(Title(WriteIni(dir, c.name, c.bytes)), c.title) << c.name;
  // Case-insensitive matching also folds Cyrillic letters, so "ГЛАВНАЯ" finds [Главная].
  EXPECT_EQ(TIniFile(WriteIni(dir, "cyr", "[Главная]\nЗаголовок=да\n")).ReadString("ГЛАВНАЯ", "заголовок", "нет"), "да");
}

TEST(IniFile, MissingFileGivesTheDefaultAndCreatesNothing) {
  TempFolder dir("spr-ini");
  const std::string path = dir.Path("missing.ini");
  EXPECT_EQ(Title(path), kDefault);
  // Reading a missing file must not create it.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Title(dir.Dir()), kDefault);  // a folder
}

TEST(IniFile, LongValuesAreCutAt2047Characters) {
  std::string value;
  // The value alternates a one-byte and a two-byte UTF-8 letter. The result is the first 2047
  // letters, with 'a' and 'я' each counting as one.
  for (int i = 0; i < 3000; ++i) value += (i % 2 ? "я" : "a");
  TempFolder dir("spr-ini");
  std::string title = Title(WriteIni(dir, "long", "[main]\ntitle=" + value + "\n"));
  std::string expected;
  for (int i = 0; i < 2047; ++i) expected += (i % 2 ? "я" : "a");
  EXPECT_EQ(title, expected);
}
