#pragma once
// UTF-8 code points: the one decoder and encoder of the program. Text of the program, of the
// INI file, of the locale and of the clipboard's Unicode text is UTF-8; every conversion to
// and from the ANSI code page goes through these.

#include <cstddef>
#include <string>
#include <string_view>

// What a malformed sequence decodes to.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// True for the bytes 0x80..0xBF, which continue a sequence and never start one.
constexpr bool IsUtf8ContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point that starts at text[pos] (pos < text.size()) and advances pos past it.
// A malformed sequence gives U+FFFD and advances pos by exactly one byte, so that decoding goes
// on at the next byte. Malformed are: a byte that cannot start a sequence (0x80..0xBF,
// 0xF8..0xFF), a sequence cut short by the end of the text or by a byte that does not
// continue it, an overlong form, a surrogate (U+D800..U+DFFF), and anything above U+10FFFF.
// (A well-formed EF BF BD also gives U+FFFD, advancing by three bytes.)
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point (one to four bytes). The caller passes a valid code
// point; surrogates and values above U+10FFFF are not checked.
void AppendUtf8(std::string& out, char32_t codePoint);
