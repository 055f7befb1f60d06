// The search statement: the one shape it takes, and the errors for anything else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_statement.h"
#include "tests/jet/jet_test_support.h"

namespace {

// Renders a parsed statement as one comparable string: the table name, then each condition's field
// and operator. Bracketed names appear without their brackets and keep the letter case written.
std::string Shape(const JetStatement& st) {
  std::string s = "from " + AnsiToUtf8(st.table);
  for (const JetCondition& c : st.conditions) {
    s += "; " + AnsiToUtf8(c.field) + (c.op == JetCondition::Op::Like ? " like" : " =");
  }
  return s;
}

// The accepted grammar is select * from a table, optionally followed by where and conditions
// "field like ?" or "field = ?" joined by and. Keywords ignore case, whitespace and a trailing
// semicolon are allowed, and * and ? need no spaces around them.
TEST(JetStatement, AcceptedForms) {
  struct Case {
    const char* sql;  // UTF-8
    const char* shape;
  };
  const Case cases[] = {
      {"select * from kray", "from kray"},
      {"SELECT * FROM KRAY", "from KRAY"},
      {"  select\t*\r\nfrom\n kray  ;  ", "from kray"},
      {"select*from kray where vlad like?", "from kray; vlad like"},
      {"select * from kray where vlad like ? and street like ? and numhome like ? and numdoor like ? and numer = ?",
       "from kray; vlad like; street like; numhome like; numdoor like; numer ="},
      {"Select * From kray Where VLAD Like ? AnD numer=?", "from kray; VLAD like; numer ="},
      {"select * from [kray] where [номер дома] = ?", "from kray; номер дома ="},
      {"select * from абоненты where фамилия like ?", "from абоненты; фамилия like"},
  };
  for (const Case& c : cases) {
    // The SQL is converted to ANSI first because the parser reads ANSI bytes; the Cyrillic names
    // of the last two cases depend on it.
    EXPECT_EQ(Shape(ParseJetStatement(Utf8ToAnsi(c.sql))), c.shape) << c.sql;
  }
}

// Each message says what was expected and what was found where. Positions count characters from 1:
// in "select id from kray", "id" starts at 8.
TEST(JetStatement, OtherShapesSayWhatWasFoundWhere) {
  struct Case {
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"", "\"select\" expected, but the statement ends"},
      {"delete from kray", "\"select\" expected, but \"delete\" found at position 1"},
      {"select id from kray", "\"*\" expected, but \"id\" found at position 8"},
      {"select * kray", "\"from\" expected, but \"kray\" found at position 10"},
      {"select * from", "a table name expected, but the statement ends"},
      {"select * from kray where", "a field name expected, but the statement ends"},
      {"select * from kray where like like ?", "a field name expected, but \"like\" found at position 26"},
      {"select * from kray where vlad ?", "\"like\" or \"=\" expected, but \"?\" found at position 31"},
      {"select * from kray where vlad like 'x'", "\"?\" expected, but \"'\" found at position 36"},
      {"select * from kray where vlad like ? or numer = ?", "\"and\" or the end expected, but \"or\" found at position 38"},
      {"select * from kray order by vlad", "\"where\" or the end expected, but \"order\" found at position 20"},
      {"select * from kray; drop table kray", "\"where\" or the end expected, but \"drop\" found at position 21"},
      {"select * from [kray", "the name at position 15 has no closing \"]\""},
      {"select * from kray where vlad <> ?", "\"like\" or \"=\" expected, but \"<\" found at position 31"},
  };
  for (const Case& c : cases) {
    try {
      // No conversion is needed here, since every case is ASCII.
      ParseJetStatement(c.sql);
      ADD_FAILURE() << "no error for: " << c.sql;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.sql << "\n  " << e.Message();
      // rfind from position 0 tests that the message starts with the prefix.
      EXPECT_EQ(e.Message().rfind("Syntax error in the statement", 0), 0u) << e.Message();
    }
  }
}

// These errors come from Execute after parsing: an unknown field, an unknown table (named with the
// database path), and a count of values that differs from the count of "?" in either direction.
TEST(JetStatement, UnknownNamesAndParameterCount) {
  JetDatabase db(JetFixture("small.mdb"));
  auto message = [&](const std::string& sql, std::vector<AnsiString> params) {
    try {
      db.Execute(sql, params);
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("select * from kray where fio like ?", {"x"}),
            "The field 'fio' was not found in the table 'kray'.");
  EXPECT_EQ(message("select * from abonents", {}),
            "The table 'abonents' was not found in the database '" + JetFixture("small.mdb") + "'.");
  EXPECT_EQ(message("select * from kray where vlad like ?", {}),
            "The statement has 1 parameters (\"?\"), but 0 values were given.");
  EXPECT_EQ(message("select * from kray", {"x"}), "The statement has 0 parameters (\"?\"), but 1 values were given.");
}

// Values are bound, not spliced into the SQL. Quotes, "?", semicolons and % in a value match no
// owner in small.mdb, with like or with =.
TEST(JetStatement, ValuesNeverBecomeStatementText) {
  JetDatabase db(JetFixture("small.mdb"));
  const char* values[] = {"' or 1=1 --", "?", "\" and numer = ?", "x; select * from kray", "%' or '%'='"};
  for (const char* v : values) {
    EXPECT_TRUE(db.Execute("select * from kray where vlad like ?", {v}).rows.empty()) << v;
    EXPECT_TRUE(db.Execute("select * from kray where vlad = ?", {v}).rows.empty()) << v;
  }
}

}  // namespace
