// export-bench [--repeat N] [--only FORMAT[,FORMAT...]] [--in-place] [--mdb-export] FILE.mdb OUTDIR
//
// Loads the table `kray` of FILE.mdb through the Jet layer, shows all of its rows in a grid
// (an in-memory data set over the table's rows, one grid column per field) and times the
// exports of the program's export command:
//   text   every row to OUTDIR/export-bench.txt
//   csv    every row to OUTDIR/export-bench.csv
//   xls    the first 65,000 rows to OUTDIR/export-bench.xls
// and, only when asked for with --only (each holds the whole RTF or HTML body in memory or
// writes more than a gigabyte):
//   html      every row to OUTDIR/export-bench.htm
//   rtf       every row to OUTDIR/export-bench.rtf
//   rtf-null  every row to a stream that counts and drops the bytes (the memory floor)
// Each export runs N times (default 3); the median is reported. With --mdb-export it also
// times `mdb-export FILE.mdb kray > OUTDIR/mdb-export.csv` (N times, median), the baseline.
// --only runs the formats named (text, csv, html, rtf, xls, rtf-null; for profiling, and for
// the peak memory of one format). --in-place gives each file a second hard link
// (OUTDIR/<file>.link) before every export, so that the export copies its bytes into the file
// in place (with the backup of its old bytes) instead of renaming a new file over it.
// Prints (tab-separated):
//   load  <rows>  <ms>
//   <format>  <rows>  <bytes>  <median ms>  <MB/s>
//   mdb-export  <rows>  <bytes>  <median ms>  <MB/s>
//   csv/mdb-export  <ratio of the medians>
//   peak RSS MB  <the process's peak resident memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gridexport/export/export_html.h"
#include "gridexport/export/export_rtf.h"
#include "gridexport/export/export_text.h"
#include "gridexport/export/export_xls.h"
#include "platform/core/exceptions.h"
#include "platform/data/mem_data_set.h"
#include "platform/grid/dbgridx.h"
#include "platform/jet/jet_database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A grid over the first `rows` rows of the table, one column per field.
struct TableGrid {
  TableGrid(const std::shared_ptr<const JetTable>& table, int rows) {
    std::vector<std::int32_t> ids(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) ids[static_cast<size_t>(i)] = i;
    ds.AttachRows(table, std::move(ids));
    ds.Open();
    grid.SetDataSource(&source);
    for (int i = 0; i < ds.FieldCount(); ++i) grid.Columns().Add().SetFieldName(ds.Field(i).FieldName);
  }
  TMemDataSet ds;
  TDataSource source{&ds};
  TDBGridX grid;
};

void Report(const char* name, int rows, long long bytes, double ms) {
  std::printf("%s\t%d\t%lld\t%.0f\t%.1f\n", name, rows, bytes, ms, bytes / 1e6 / (ms / 1e3));
  std::fflush(stdout);
}

bool gInPlace = false;

// Gives the file a second hard link (made anew: the export before may have replaced the file),
// so that the export copies into it in place.
void LinkForInPlace(const std::string& path) {
  const std::string link = path + ".link";
  ::unlink(link.c_str());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) std::fclose(f);
  }
  if (::link(path.c_str(), link.c_str()) != 0) std::perror(link.c_str());
}

double TimeExport(const char* name, const TDBGridXExportClass& cls, TableGrid& g, const std::string& path,
                  int repeat) {
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    if (gInPlace) LinkForInPlace(path);
    auto t0 = Clock::now();
    ExportGridToFile(cls, g.grid, path, true);
    times.push_back(Ms(Clock::now() - t0));
  }
  double ms = Median(times);
  Report(name, g.ds.RecordCount(), FileSize(path), ms);
  return ms;
}

// A stream that counts what it is given and keeps nothing.
class CountingStream : public TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t count) override {
    if (count > 0) size_ += count;
    return count > 0 ? count : 0;
  }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return size_; }
  std::int64_t Size() override { return size_; }

 private:
  std::int64_t size_ = 0;
};

double TimeExportToNothing(const char* name, const TDBGridXExportClass& cls, TableGrid& g, int repeat) {
  std::vector<double> times;
  std::int64_t bytes = 0;
  for (int i = 0; i < repeat; ++i) {
    CountingStream sink;
    auto t0 = Clock::now();
    ExportGridToStream(cls, g.grid, sink, true);
    times.push_back(Ms(Clock::now() - t0));
    bytes = sink.Size();
  }
  double ms = Median(times);
  Report(name, g.ds.RecordCount(), bytes, ms);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  bool mdbExport = false;
  std::string only;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
    else if (std::strcmp(argv[i], "--mdb-export") == 0) mdbExport = true;
    else if (std::strcmp(argv[i], "--in-place") == 0) gInPlace = true;
    else args.push_back(argv[i]);
  }
  if (args.size() != 2) {
    std::fprintf(stderr,
                 "usage: export-bench [--repeat N] [--only FORMAT[,FORMAT...]] [--in-place] [--mdb-export] FILE.mdb "
                 "OUTDIR\n  FORMAT: text, csv, html, rtf, xls, rtf-null (default: text, csv, xls)\n");
    return 2;
  }
  const std::string& mdb = args[0];
  const std::string& out = args[1];
  try {
    auto t0 = Clock::now();
    JetDatabase db(mdb);
    std::shared_ptr<const JetTable> table = db.Table("kray");
    std::printf("load\t%d\t%.0f\n", table->RowCount(), Ms(Clock::now() - t0));

    // The formats of --only, a comma-separated list; without it text, CSV and Excel.
    std::vector<std::string> formats;
    for (size_t at = 0; at <= only.size() && !only.empty();) {
      const size_t comma = std::min(only.find(',', at), only.size());
      formats.push_back(only.substr(at, comma - at));
      at = comma + 1;
    }
    for (const std::string& f : formats) {
      if (f != "text" && f != "csv" && f != "html" && f != "rtf" && f != "xls" && f != "rtf-null") {
        std::fprintf(stderr, "export-bench: unknown format %s (text, csv, html, rtf, xls, rtf-null)\n", f.c_str());
        return 2;
      }
    }
    auto named = [&](const char* format) { return std::find(formats.begin(), formats.end(), format) != formats.end(); };
    auto wanted = [&](const char* format) { return formats.empty() || named(format); };
    TableGrid all(table, table->RowCount());
    if (wanted("text")) TimeExport("text", TDBGridXExportAsText::Class(), all, out + "/export-bench.txt", repeat);
    double csv = 0;
    if (wanted("csv")) csv = TimeExport("csv", TDBGridXExportAsCSV::Class(), all, out + "/export-bench.csv", repeat);
    if (named("html")) TimeExport("html", TDBGridXExportAsHTML::Class(), all, out + "/export-bench.htm", repeat);
    if (named("rtf")) TimeExport("rtf", TDBGridXExportAsRTF::Class(), all, out + "/export-bench.rtf", repeat);
    if (named("rtf-null")) TimeExportToNothing("rtf-null", TDBGridXExportAsRTF::Class(), all, repeat);
    if (wanted("xls")) {
      TableGrid first(table, std::min(65000, table->RowCount()));
      TimeExport("xls", TDBGridXExportAsXLS::Class(), first, out + "/export-bench.xls", repeat);
    }

    if (mdbExport) {
      const std::string target = out + "/mdb-export.csv";
      const std::string command = "mdb-export '" + mdb + "' kray > '" + target + "'";
      std::vector<double> times;
      for (int i = 0; i < repeat; ++i) {
        auto t1 = Clock::now();
        if (std::system(command.c_str()) != 0) {
          std::fprintf(stderr, "export-bench: %s failed\n", command.c_str());
          return 1;
        }
        times.push_back(Ms(Clock::now() - t1));
      }
      const double ms = Median(times);
      Report("mdb-export", table->RowCount(), FileSize(target), ms);
      if (csv > 0) std::printf("csv/mdb-export\t%.2f\n", csv / ms);
    }
  } catch (const std::exception& e) {  // the program's errors, and memory that ran out
    std::fprintf(stderr, "export-bench: %s\n", ErrorMessage(e).c_str());
    return 1;
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS MB\t%.0f\n", usage.ru_maxrss / 1024.0);
  return 0;
}
