#pragma once
// The program's 8-bit text and its ANSI code page.
//
// Text inside the program (data set values, grid captions, everything the exporters write)
// is 8-bit text in the ANSI code page, CP1251 (Windows Cyrillic), defined here and nowhere
// else. Conversions happen only at the edges: database text and typed-in text to ANSI,
// ANSI to the screen and to the clipboard's Unicode text. A character that CP1251 cannot
// hold becomes "?".

#include <cstdint>
#include <string>
#include <string_view>

// Bytes in the ANSI code page. A plain std::string: the name says what the bytes mean.
using AnsiString = std::string;

inline constexpr int kAnsiCodePage = 1251;
inline constexpr const char* kAnsiCodePageName = "CP1251";

// UTF-8 -> ANSI. Characters outside CP1251 and malformed UTF-8 sequences become "?".
AnsiString Utf8ToAnsi(std::string_view utf8);
// ANSI -> UTF-8. The one byte CP1251 leaves undefined (0x98) becomes "?".
std::string AnsiToUtf8(std::string_view ansi);
// ANSI -> UTF-16, one unit per byte.
std::u16string AnsiToUtf16(std::string_view ansi);
// UTF-16 -> ANSI, "?" for what CP1251 cannot hold (unpaired surrogates included).
AnsiString Utf16ToAnsi(std::u16string_view utf16);
// The Unicode character of one ANSI byte (0x98 gives '?').
char16_t AnsiCharToUnicode(unsigned char c);
// The ANSI byte of one Unicode character, '?' when CP1251 has none.
unsigned char UnicodeToAnsiChar(char32_t c);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Letter case of the ANSI code page: Latin and Cyrillic letters, Ё/ё included.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
// Equality without regard to letter case.
bool AnsiSameText(std::string_view a, std::string_view b);

// Order for sorting text as a Russian reader expects, letter case ignored: blanks and
// punctuation first, then digits, Latin letters, Cyrillic letters (Ё right after Е),
// other characters last. Returns <0, 0 or >0.
int AnsiCompareText(std::string_view a, std::string_view b);
// The collation weight of one byte under AnsiCompareText (equal weights compare equal).
std::uint16_t AnsiCollationWeight(unsigned char c);
// Appends the sort key of s to out: bytes whose plain byte order (memcmp, shorter first)
// is AnsiCompareText's order, for sorting many texts fast.
void AppendAnsiSortKey(std::string_view s, std::string& out);
