/*
 * Checks the exact message texts of several exception classes and how ErrorBoxText adds a closing
 * full stop before a message is shown.
 */
#include "platform/core/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(Exceptions, TextsAreExact) {
  EXPECT_EQ(EWriteError().Message(), "Stream write error");
  EXPECT_EQ(EMemoryStreamError().Message(), "Out of memory while expanding memory stream");
  EXPECT_EQ(EClipboardException().Message(), "Cannot open clipboard");
  EXPECT_EQ(EListError(5).Message(), "List index out of bounds (5)");
  // The errno code appears as its system description after ". ".
  EXPECT_EQ(EFCreateError("/tmp/x/a.txt", ENOENT).Message(),
            "Cannot create file \"/tmp/x/a.txt\". No such file or directory");
}

TEST(Exceptions, ErrorBoxAppendsAFullStopOnlyAfterCharactersAboveIt) {
  struct Case { const char* message; const char* shown; };
  // The stop is added when the last character's code is above '.'. So '/' (just above) gets one
  // and ')' does not, a UTF-8 Cyrillic ending is a high byte, and empty text stays empty.
  const Case cases[] = {
      {"", ""},
      {"Stream write error", "Stream write error."},
      {"Done.", "Done."},
      {"Why?", "Why?."},                // "?" sorts above "."
      {"ends in comma,", "ends in comma,"},  // ',' sorts below '.'
      {"ends in (1)", "ends in (1)"},
      {"Найдено", "Найдено."},
      {"path/", "path/."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}
