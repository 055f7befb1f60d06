// libFuzzer target: tab-separated text pasted into the fuzz grid (see fuzz_grid.h).
#include "fuzz_grid.h"
#include "gridexport/import/import_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunImportFuzzInput(TDBGridXImportAsText::Class(), data, size);
  return 0;
}
