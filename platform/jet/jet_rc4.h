#pragma once
// The RC4 stream cipher, as an encoded Jet 4 file uses it: every page but the header is
// encoded with RC4 under a 4-byte key, the database key (which libmdb reads from the header)
// XOR the page's number, little-endian. Encoding and decoding are the same operation: the
// bytes are XORed with the key stream.

#include <cstddef>
#include <cstdint>

// XORs [data, data + n) with the RC4 key stream of the 4-byte `key`, from its first byte.
void JetRc4(const std::uint8_t key[4], std::uint8_t* data, std::size_t n);

// Decodes (or encodes) the first n bytes of page `page` of a file whose database key is
// `databaseKey`.
void JetDecodePage(std::uint32_t databaseKey, std::uint32_t page, std::uint8_t* data, std::size_t n);

// Decodes two whole pages at once, each under its own key: the same as two JetDecodePage
// calls, in about two thirds of their time (the two key streams' steps interleave).
void JetDecodePagePair(std::uint32_t databaseKey, std::uint32_t pageA, std::uint8_t* a, std::uint32_t pageB,
                       std::uint8_t* b, std::size_t n);
