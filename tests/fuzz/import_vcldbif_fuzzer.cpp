// libFuzzer target: VCLDBIF bytes pasted into the fuzz grid (see fuzz_grid.h).
#include "fuzz_grid.h"
#include "gridexport/edit/vcldbif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunImportFuzzInput(TDBGridXImportAsVCLDBIF::Class(), data, size);
  return 0;
}
