// data-walk-bench [--repeat N] FILE.mdb
//
// Times what the grid and the exporters do with a big read-only result: the query
// `select * from kray` opened with TADOQuery (every row of the table, a TMemDataSet over the
// table's rows), then a walk First / Next to Eof that reads the text field `vlad` of every
// record, then a sort of the whole result by `vlad` and by `street` (a title click).
// Prints (tab-separated): open <records> <ms>, walk <records> <median ms>, sort <field> <median ms>.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--repeat") == 0) {
    repeat = std::max(1, std::atoi(argv[arg + 1]));
    arg += 2;
  }
  if (arg >= argc) {
    std::fprintf(stderr, "usage: data-walk-bench [--repeat N] FILE.mdb\n");
    return 2;
  }
  try {
    TADOConnection connection;
    connection.ConnectionString = JetConnectionString(argv[arg]);
    connection.LoginPrompt = false;
    connection.Mode = TConnectMode::cmRead;
    TADOQuery query;
    query.Connection = &connection;
    query.SQL = "select * from kray";

    auto start = std::chrono::steady_clock::now();
    query.Open();
    std::printf("open\t%d\t%.1f\n", query.RecordCount(), Ms(start));

    TField& vlad = query.FieldByName("vlad");
    std::vector<double> walks;
    size_t bytes = 0;
    int records = 0;
    for (int i = 0; i < repeat; ++i) {
      records = 0;
      bytes = 0;
      start = std::chrono::steady_clock::now();
      for (query.First(); !query.Eof(); query.Next()) {
        bytes += vlad.AsString().size();
        ++records;
      }
      walks.push_back(Ms(start));
    }
    std::printf("walk\t%d\t%.1f\t(%zu text bytes read)\n", records, Median(walks), bytes);

    for (const char* field : {"vlad", "street"}) {
      std::vector<double> sorts;
      for (int i = 0; i < repeat; ++i) {
        query.Close();
        query.Open();  // each sort starts from the table's order
        start = std::chrono::steady_clock::now();
        query.SetSort(field);
        sorts.push_back(Ms(start));
      }
      std::printf("sort\t%s\t%.1f\n", field, Median(sorts));
    }
  } catch (const std::exception& e) {  // the program's errors, and memory that ran out
    std::fprintf(stderr, "data-walk-bench: %s\n", ErrorMessage(e).c_str());
    return 1;
  }
  return 0;
}
