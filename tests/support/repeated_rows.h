#pragma once
// A big directory for the tests, made in memory from a small fixture: the data pages of its
// table kray repeated, so that the table holds the fixture's rows over and over (ids
// included). A sound Jet 4 file: each copy is a data page of its own that kray's page usage
// map lists; the definition's row count says how many rows there are. The indexes are left
// as they were (the program reads none).

#include <string>

// The bytes of a Jet 4 file (tests/fixtures/jet) whose table kray has its definition on page
// 24 and a usage map of bitmap pages, with kray's data pages there `copies` times in all
// (copies >= 1). Raises std::runtime_error when the file is not of that shape.
std::string RepeatKrayRows(const std::string& fixtureBytes, int copies);
