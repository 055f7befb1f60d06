// search-bench [--repeat N] [--stats] [--raw] FILE.mdb STATEMENT...
//
// Times connecting to FILE.mdb with loading its table `kray`, then each STATEMENT: a list of
// conditions separated by ";", each `field~pattern` (like) or `field=value` (equal), joined
// with "and" into one `select * from kray where ...` query whose values go in as parameters.
// Prints (tab-separated):
//   load  <rows in table>  <ms to connect and load>
//   <statement>  <rows found>  <median ms of N runs>
// A run opens the query (the result is built and its row count read) and closes it: with
// TADOQuery on a TADOConnection, as the program does; --raw times the Jet layer under them
// alone (statement parsed, rows matched, the row-number result built).
// --stats adds a line on stderr: stats  <ANSI text bytes of the table>  <peak RSS bytes>  <bytes of
// all its cells>.
// Arguments are UTF-8; the values reach the query as ANSI (CP1251) text.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"
#include "platform/jet/jet_database.h"

namespace {

struct Query {
  std::string label;  // the statement as given
  AnsiString sql;
  std::vector<AnsiString> parameters;
};

Query MakeQuery(const std::string& statement) {
  Query q;
  q.label = statement;
  q.sql = "select * from kray";
  std::size_t start = 0;
  bool first = true;
  while (start <= statement.size()) {
    std::size_t end = statement.find(';', start);
    if (end == std::string::npos) end = statement.size();
    std::string cond = statement.substr(start, end - start);
    start = end + 1;
    if (cond.empty()) continue;
    std::size_t op = cond.find_first_of("~=");
    if (op == std::string::npos || op == 0) {
      std::fprintf(stderr, "search-bench: bad condition \"%s\" (field~pattern or field=value)\n", cond.c_str());
      std::exit(2);
    }
    q.sql += first ? " where " : " and ";
    first = false;
    q.sql += Utf8ToAnsi(cond.substr(0, op));
    q.sql += cond[op] == '~' ? " like ?" : " = ?";
    q.parameters.push_back(Utf8ToAnsi(cond.substr(op + 1)));
  }
  return q;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One run: open the query, go to its first row, read its row count, close it.
std::size_t RunOnce(TADOQuery& query, const Query& q) {
  query.Close();
  query.SQL = q.sql;
  query.Parameters.Clear();
  for (const AnsiString& v : q.parameters) query.Parameters.AddParameter().Value = v;
  query.Open();
  query.First();
  auto rows = static_cast<std::size_t>(query.RecordCount());
  query.Close();
  return rows;
}

// The same below the query object: the statement run on the database, the row numbers found.
std::size_t RunRaw(JetDatabase& db, const Query& q) { return db.Execute(q.sql, q.parameters).rows.size(); }

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  bool stats = false;
  bool raw = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--stats") == 0) {
      stats = true;
    } else if (std::strcmp(argv[i], "--raw") == 0) {
      raw = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: search-bench [--repeat N] [--stats] [--raw] FILE.mdb STATEMENT...\n");
    return 2;
  }
  try {
    auto t0 = std::chrono::steady_clock::now();
    TADOConnection connection;
    connection.ConnectionString = JetConnectionString(args[0]);
    connection.LoginPrompt = false;
    connection.Mode = TConnectMode::cmRead;
    connection.Open();
    auto table = connection.Database().Table("kray");
    auto t1 = std::chrono::steady_clock::now();
    TADOQuery query;
    query.Connection = &connection;
    std::printf("load\t%d\t%.1f\n", table->RowCount(), Ms(t1 - t0));
    std::fflush(stdout);
    for (std::size_t i = 1; i < args.size(); ++i) {
      Query q = MakeQuery(args[i]);
      std::vector<double> times;
      std::size_t rows = 0;
      for (int k = 0; k < repeat; ++k) {
        auto a = std::chrono::steady_clock::now();
        rows = raw ? RunRaw(connection.Database(), q) : RunOnce(query, q);
        auto b = std::chrono::steady_clock::now();
        times.push_back(Ms(b - a));
      }
      std::sort(times.begin(), times.end());
      std::printf("%s\t%zu\t%.2f\n", q.label.c_str(), rows, times[times.size() / 2]);
      std::fflush(stdout);
    }
    if (stats) {
      rusage ru{};
      getrusage(RUSAGE_SELF, &ru);
      std::fprintf(stderr, "stats\t%zu\t%ld\t%zu\n", table->TextBytes(), ru.ru_maxrss * 1024L, table->CellBytes());
    }
  } catch (const std::exception& e) {  // the program's errors, and memory that ran out
    std::fprintf(stderr, "search-bench: %s\n", ErrorMessage(e).c_str());
    return 1;
  }
  return 0;
}
