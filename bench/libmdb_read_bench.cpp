// libmdb-read-bench [--repeat N] FILE.mdb [TABLE]
//
// The load baseline: reads every row of a table (default `kray`) with bare libmdb, as its
// own tools do: open, read the catalog and the table definition, bind every column to a
// buffer of libmdb's bind size, fetch every row. Prints (tab-separated)
//   libmdb  <rows fetched>  <median ms of N runs>
// where a run does all of the above, from opening the file to closing it.

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long ReadAll(const char* file, const char* tableName) {
  MdbHandle* mdb = mdb_open(file, MDB_NOFLAGS);
  if (!mdb) return -1;
  if (!mdb_read_catalog(mdb, MDB_TABLE)) return -1;
  MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(tableName), MDB_TABLE);
  if (!table) return -1;
  mdb_read_columns(table);
  mdb_rewind_table(table);
  std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
  std::vector<int> lengths(table->num_cols);
  for (unsigned i = 0; i < table->num_cols; ++i) mdb_bind_column(table, static_cast<int>(i + 1), values[i].data(), &lengths[i]);
  long rows = 0;
  while (mdb_fetch_row(table)) ++rows;
  mdb_free_tabledef(table);
  mdb_close(mdb);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else args.push_back(argv[i]);
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: libmdb-read-bench [--repeat N] FILE.mdb [TABLE]\n");
    return 2;
  }
  const char* tableName = args.size() > 1 ? args[1] : "kray";
  std::vector<double> times;
  long rows = 0;
  for (int k = 0; k < repeat; ++k) {
    auto a = std::chrono::steady_clock::now();
    rows = ReadAll(args[0], tableName);
    auto b = std::chrono::steady_clock::now();
    if (rows < 0) {
      std::fprintf(stderr, "libmdb-read-bench: cannot read %s from %s\n", tableName, args[0]);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("libmdb\t%ld\t%.1f\n", rows, times[times.size() / 2]);
  return 0;
}
