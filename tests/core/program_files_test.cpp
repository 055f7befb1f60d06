/*
 * Checks that LocateProgramFiles builds the .ini and .mdb paths from an executable path by
 * dropping a trailing ".exe" and adding each extension, and that RunningExecutablePath returns an
 * absolute path.
 */
#include "platform/core/program_files.h"

#include <gtest/gtest.h>

TEST(ProgramFiles, BaseNameTable) {
  struct Case { const char* exe; const char* ini; const char* mdb; };
  // Only a final ".exe" is dropped, matched in any case: "/d/a.b" keeps ".b", and "/d/.exe" gives
  // "/d/.ini".
  const Case cases[] = {
      {"/opt/spr/spr", "/opt/spr/spr.ini", "/opt/spr/spr.mdb"},
      {"/opt/spr/spr.exe", "/opt/spr/spr.ini", "/opt/spr/spr.mdb"},
      {"/opt/spr/SPR.EXE", "/opt/spr/SPR.ini", "/opt/spr/SPR.mdb"},
      {"/d/directory", "/d/directory.ini", "/d/directory.mdb"},
      {"/d/a.b", "/d/a.b.ini", "/d/a.b.mdb"},
      {"/d/.exe", "/d/.ini", "/d/.mdb"},
      {"/d/Справочник", "/d/Справочник.ini", "/d/Справочник.mdb"},
  };
  for (const Case& c : cases) {
    ProgramFiles f = LocateProgramFiles(c.exe);
    EXPECT_EQ(f.IniPath(), c.ini) << c.exe;
    EXPECT_EQ(f.DatabasePath(), c.mdb) << c.exe;
  }
}

TEST(ProgramFiles, RunningExecutableIsAbsolute) {
  std::string self = RunningExecutablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  // The base name is this test binary's own.
  EXPECT_EQ(LocateProgramFiles(self).baseName, "core_tests");
}
