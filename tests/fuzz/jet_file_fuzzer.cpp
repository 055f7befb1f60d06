// libFuzzer target: the input's bytes are the database file (see jet_fuzz.h).
#include "jet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunJetFuzzFile(data, size);
  return 0;
}
