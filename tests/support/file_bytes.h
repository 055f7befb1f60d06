#pragma once
// Whole-file reads and writes of the tests, byte for byte.

#include <string>

// The file's bytes; raises std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes the file anew with exactly these bytes; raises std::runtime_error when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);
