// libFuzzer target: the input is a fixture's number and a list of patches onto it; the patched
// fixture is the database file (see jet_fuzz.h). Small inputs reach deep into files of 100 KB
// and more, which byte-level mutation of the whole file hardly does.
#include <string>

#include "jet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file = BuildPatchedFixture(data, size);
  RunJetFuzzFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  return 0;
}
