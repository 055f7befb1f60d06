/*
 * Tests the Jet-backed connection and query classes against the small.mdb fixture. Connection
 * strings are parsed into lower-cased keys. A connection opens only with the Jet provider and in
 * read mode. A query opens its connection itself, binds "?" parameters in order and is read-only.
 * The Query helper runs each statement from a closed state, so one instance can run several in a
 * row. The tests cover sorting by a field name and statements outside the supported search shape,
 * which throw EDatabaseError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/core/exceptions.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"

namespace {
const std::string kSmall = std::string(SPR_FIXTURES_DIR) + "/jet/small.mdb";

// Runs a query on small.mdb with the given statement and parameters (UTF-8 values).
struct Query {
  TADOConnection connection;
  TADOQuery query;
  Query() {
    connection.ConnectionString = JetConnectionString(kSmall);
    connection.LoginPrompt = false;
    // Read mode is needed: the connection test shows Open throws EDatabaseError under cmReadWrite.
    connection.Mode = TConnectMode::cmRead;
    query.Connection = &connection;
  }
  int Run(const char* sql, std::initializer_list<const char*> values) {
    query.Close();
    query.SQL = sql;
    query.Parameters.Clear();
    // Values are written here as UTF-8 and converted to the ANSI code page before binding; Column
    // converts results back, so the Cyrillic patterns compare as text.
    for (const char* v : values) query.Parameters.AddParameter().Value = Utf8ToAnsi(v);
    query.Open();
    query.First();
    return query.RecordCount();
  }
  std::string Column(const char* field) {
    std::string out;
    // Each value is followed by "|", so two rows "a" and "b" give "a|b|" and the first value is
    // what precedes the first "|".
    for (query.First(); !query.Eof(); query.Next()) out += AnsiToUtf8(query.FieldByName(field).AsString()) + "|";
    return out;
  }
};
}  // namespace

TEST(AdoConnection, ConnectionStringsParseLikeOleDb) {
  // Keys are trimmed and lower-cased, a quoted value keeps its ";" and turns each doubled quote
  // into one, and the empty pair and the bare "x" do not make it throw.
  auto p = ParseConnectionString(
      "Provider=Microsoft.Jet.OLEDB.4.0; DATA SOURCE = \"/a;b/\"\"q\"\".mdb\" ;Persist Security Info=False;;x");
  EXPECT_EQ(p["provider"], "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(p["data source"], "/a;b/\"q\".mdb");
  EXPECT_EQ(p["persist security info"], "False");
  EXPECT_THROW(ParseConnectionString("Data Source=\"/open"), EDatabaseError);
  // A folder name cannot add properties: the path is quoted when it must be.
  std::string path = "/tmp/x;Provider=Other;\"y\"/spr.mdb";
  auto q = ParseConnectionString(JetConnectionString(path));
  EXPECT_EQ(q["data source"], path);
  EXPECT_EQ(q["provider"], "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(JetConnectionString("/opt/spr/spr.mdb"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/spr/spr.mdb;Persist Security Info=False");
}

TEST(AdoConnection, OnlyTheJetProviderOpensAndClosingTwiceIsHarmless) {
  TADOConnection c;
  c.ConnectionString = "Provider=SQLOLEDB;Data Source=" + kSmall;
  EXPECT_THROW(c.Open(), EDatabaseError);
  c.ConnectionString = "provider=microsoft.jet.oledb.4.0;Data Source=" + kSmall;
  c.Open();
  EXPECT_TRUE(c.Connected());
  c.SetConnected(false);
  // Closing an already closed connection does not throw.
  c.SetConnected(false);
  EXPECT_FALSE(c.Connected());
  c.Mode = TConnectMode::cmReadWrite;
  EXPECT_THROW(c.Open(), EDatabaseError);
}

TEST(AdoConnection, AMissingFileIsNamedInTheError) {
  TADOConnection c;
  c.ConnectionString = JetConnectionString("/nonexistent/spr.mdb");
  try {
    c.Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/spr.mdb"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(c.Connected());
}

TEST(AdoQuery, OpensTheConnectionCountsExactlyAndIsReadOnly) {
  Query q;
  // Иванов Иван Иванович, Ивашкин, иванова, ИВАНЕНКО, Иванов Иван, Ившина, ив
  EXPECT_EQ(q.Run("select * from kray where vlad like ?", {"ив%"}), 7);
  EXPECT_TRUE(q.connection.Connected());
  EXPECT_FALSE(q.query.CanModify());
  EXPECT_THROW(q.query.Edit(), EDatabaseError);
  EXPECT_EQ(q.Run("select * from kray where numer = ?", {"12"}), 1);
  EXPECT_EQ(q.Run("select * from kray where street like ? and numhome like ?", {"%Мира%", "1%"}), 3);
  // numer is matched with the text "12" and comes back as a wide string field.
  EXPECT_EQ(q.query.FieldByName("numer").DataType(), ftWideString);
}

TEST(AdoQuery, SortIsAscendingIgnoresCaseAndClosingDropsIt) {
  Query q;
  q.Run("select * from kray where vlad like ?", {"%ив%"});
  q.query.SetSort("vlad");
  EXPECT_EQ(q.query.Sort(), "vlad");
  std::string sorted = q.Column("vlad");
  EXPECT_EQ(sorted.substr(0, sorted.find('|')), "Васильев Иван");
  AnsiString previous;
  for (q.query.First(); !q.query.Eof(); q.query.Next()) {
    AnsiString v = q.query.FieldByName("vlad").AsString();
    // AnsiCompareText ignores case, so each value must be no greater than the next in a case-blind
    // order.
    EXPECT_LE(AnsiCompareText(previous, v), 0) << AnsiToUtf8(v);
    previous = v;
  }
  q.query.SetSort("vlad");
  EXPECT_EQ(q.Column("vlad"), sorted);  // the same way again
  // A failed SetSort leaves the earlier order in place, as the next check shows.
  EXPECT_THROW(q.query.SetSort("nosuchfield"), EDatabaseError);
  EXPECT_EQ(q.Column("vlad"), sorted);
  q.query.Close();
  // Closing clears the sort, and sorting a closed query throws.
  EXPECT_EQ(q.query.Sort(), "");
  EXPECT_THROW(q.query.SetSort("vlad"), EDatabaseError);
}

TEST(AdoQuery, StatementsOtherThanTheSearchShapeFailClearly) {
  Query q;
  EXPECT_THROW(q.Run("delete from kray", {}), EDatabaseError);
  EXPECT_THROW(q.Run("select * from kray where nofield like ?", {"x"}), EDatabaseError);
  EXPECT_THROW(q.Run("select * from abonents", {}), EDatabaseError);
  EXPECT_FALSE(q.query.Active());
}
