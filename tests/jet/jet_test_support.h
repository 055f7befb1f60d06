#pragma once
// Helpers of the Jet tests: fixture paths; the scratch folder and whole-file reads and writes
// come from tests/support.

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

inline std::string JetFixture(const std::string& name) { return std::string(SPR_FIXTURES_DIR) + "/jet/" + name; }
// Files written by Microsoft Access itself.
inline std::string AccessFixture(const std::string& name) {
  return std::string(SPR_FIXTURES_DIR) + "/access-written/" + name;
}
