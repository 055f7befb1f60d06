#pragma once
// What the Jet fuzz targets do with a database file, and how the patch target builds one.
//
// RunJetFuzzFile writes the bytes to an in-memory file (memfd, opened by its /proc/self/fd
// path) and uses it as the program does:
// - a TADOConnection on it (the Jet provider, read-only);
// - "select * from [<table>]" for every user table, walking every row and reading every
//   field's null flag, value, text and display text; then the result sorted by each field
//   (up to 32 fields), walked again reading that field;
// - the window's search statements on kray (every field "like" "%", the owner "anywhere"
//   with the telephone in full, the owner from the left), walked, sorted by the first field
//   and walked again.
// Each statement is run on its own, so that a damaged table does not hide the others.
//
// An exception of the program's Exception family is an accepted outcome (the damage error);
// anything else fails the run (abort with a message on stderr), as do these checks:
// - the rows walked are RecordCount() rows, before and after a sort;
// - a NULL value has an empty text (AsString);
// - a search finds no more rows than its table has.
// Crashes, hangs and runaway memory are caught by the sanitizers and libFuzzer's limits.
//
// With SPR_JET_FUZZ_VERBOSE set in the environment, each accepted exception's message is
// printed on stderr (to see what a seed or a finding ends in).

#include <cstddef>
#include <cstdint>
#include <string>

void RunJetFuzzFile(const std::uint8_t* data, std::size_t size);

// The file of the patch target's input:
//   byte 0   the fixture, modulo the number of fixtures, in this order: jet/small.mdb,
//            jet/memo.mdb, jet/types.mdb, jet/empty.mdb, jet/nokray.mdb, jet/demo.mdb,
//            access-written/overflowTestV2000.mdb, access-written/delColTestV2000.mdb
//            (read once from the folder $SPR_JET_FIXTURES, else the build's fixtures folder)
//   then patches, until the input ends:
//            4 bytes  offset, little-endian, modulo the file's current size
//            1 byte   n
//            n bytes  written over the file from the offset (cut at the end of the file);
//                     n = 0: the file is cut at the start of the page holding the offset
// An empty input gives an empty file.
std::string BuildPatchedFixture(const std::uint8_t* data, std::size_t size);
