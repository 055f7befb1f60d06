#pragma once
// Jet 4 text values to the program's ANSI code page.
//
// Jet 4 stores text as UCS-2 (UTF-16 little-endian units), or in Access's compressed form:
// the bytes FF FE, then runs that alternate between one byte per character (characters
// U+0000..U+00FF) and two bytes per character, each 00 byte switching the mode; the first run
// is one byte per character. Characters that CP1251 cannot hold become "?" (a surrogate pair
// becomes one "?").

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the ANSI form of the stored text bytes [p, p + n) to out, which has room for at
// least n bytes (the ANSI form is never longer than the stored form); returns its length.
std::size_t DecodeJetText(const std::uint8_t* p, std::size_t n, char* out);

// The ANSI byte of one UTF-16 unit (surrogates give "?").
unsigned char JetUnitToAnsi(std::uint16_t unit);
