// copy-bench FILE.mdb [STATEMENT-FILTER]
//
// Times the search window's copy command on a big result: `select * from kray` (or with a
// `vlad like ?` filter when a pattern is given) shown in the search window's grid (its
// options, fonts and five columns, app/directory_grid.h), copied with
// CopyGridSelection(grid, true) to a clipboard that keeps only the byte counts of the four
// formats. Prints the rows, each format's size, the time, the peak RSS, and the memory the
// copy added at its peak and kept afterwards.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "app/directory_grid.h"
#include "bench/memory_figures.h"
#include "gridexport/edit/clipboard_transfer.h"
#include "platform/core/clipboard.h"
#include "platform/core/exceptions.h"
#include "platform/jet/ado_connection.h"
#include "platform/jet/ado_query.h"

namespace {

// A system clipboard that keeps the sizes of what it is given.
class CountingClipboard : public TClipboardBackend {
 public:
  std::map<TClipboardFormat, size_t> sizes;
  bool Acquire() override { return true; }
  void Release() override {}
  void SetBlocks(std::vector<TClipboardBlock> blocks) override {
    sizes.clear();
    for (const TClipboardBlock& b : blocks) sizes[b.format] = b.bytes.size();
  }
  bool HasFormat(TClipboardFormat format) override { return sizes.count(format) != 0; }
  std::optional<std::string> GetBlock(TClipboardFormat) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: copy-bench FILE.mdb [vlad-pattern]\n");
    return 2;
  }
  try {
    RegisterGridClipboardFormats();
    CountingClipboard backend;
    Clipboard().SetBackend(&backend);

    TADOConnection connection;
    connection.ConnectionString = JetConnectionString(argv[1]);
    TADOQuery query;
    query.Connection = &connection;
    query.SQL = argc > 2 ? "select * from kray where vlad like ?" : "select * from kray";
    if (argc > 2) query.Parameters.AddParameter().Value = Utf8ToAnsi(argv[2]);
    query.Open();

    TDataSource source(&query);
    TDBGridX grid;
    ConfigureDirectoryGrid(grid);
    grid.SetDataSource(&source);
    AddDirectoryColumns(grid);

    TMemoryFigures memory;
    memory.Start();
    auto start = std::chrono::steady_clock::now();
    CopyGridSelection(grid, true);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    memory.Stop();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows\t%d\n", query.RecordCount());
    for (auto [format, size] : backend.sizes) {
      std::printf("format\t%s\t%zu\n", format == CF_UNICODETEXT ? "unicode text" : ClipboardFormatName(format).c_str(), size);
    }
    std::printf("copy ms\t%.0f\npeak RSS MB\t%.0f\n", ms, usage.ru_maxrss / 1024.0);
    std::printf("RSS before MB\t%.0f\npeak added MB\t%.0f\nkept MB\t%.0f\n", memory.Before() / 1048576.0,
                memory.PeakAdded() / 1048576.0, memory.KeptAdded() / 1048576.0);
    Clipboard().SetBackend(nullptr);
  } catch (const std::exception& e) {  // the program's errors, and memory that ran out
    std::fprintf(stderr, "copy-bench: %s\n", ErrorMessage(e).c_str());
    return 1;
  }
  return 0;
}
