/*
 * Checks the little-endian load and store helpers for 16-, 32- and 64-bit integers and for float
 * and double. The first byte in memory is the lowest, loads work at any address and from char,
 * unsigned char or std::byte pointers, and the same calls evaluate at compile time.
 */
#include "platform/core/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The same results at compile time as at run time.
constexpr std::array<unsigned char, 8> kBytes{0x01, 0x82, 0x03, 0x84, 0x05, 0x86, 0x07, 0x88};
// Byte 0 becomes the low byte: 0x01 then 0x82 reads as 0x8201.
static_assert(LoadU16LE(kBytes.data()) == 0x8201);
static_assert(LoadU32LE(kBytes.data()) == 0x84038201u);
static_assert(LoadU64LE(kBytes.data()) == 0x8807860584038201ull);
// From offset 1, the pair 0x82, 0x03 reads as 0x0382, which is positive in 16 bits.
static_assert(LoadI16LE(kBytes.data() + 1) == static_cast<std::int16_t>(0x0382));
// Stores must be constexpr too. The double 1.0 has its sign and exponent bytes last, at indexes 7
// and 6.
static_assert([] {
  std::array<char, 8> out{};
  StoreF64LE(out.data(), 1.0);
  return LoadU64LE(out.data()) == 0x3FF0000000000000ull && out[7] == '\x3F' && out[6] == '\xF0';
}());

TEST(LittleEndian, LoadsAtAnyAlignmentFromEveryByteType) {
  // One spare byte in front: every load below is unaligned.
  const std::string text("\x00\xFE\xFF\xFF\xFF\x00\x00\xF0\x3F", 9);
  const char* p = text.data() + 1;
  EXPECT_EQ(LoadU16LE(p), 0xFFFE);
  // The same two bytes 0xFE, 0xFF read as 65534 unsigned and -2 signed.
  EXPECT_EQ(LoadI16LE(p), -2);
  EXPECT_EQ(LoadU32LE(p), 0xFFFFFFFEu);
  EXPECT_EQ(LoadI32LE(p), -2);
  EXPECT_EQ(LoadU64LE(p), 0x3FF00000FFFFFFFEull);
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const auto* b = reinterpret_cast<const std::byte*>(p);
  EXPECT_EQ(LoadU32LE(u), 0xFFFFFFFEu);
  EXPECT_EQ(LoadU32LE(b), 0xFFFFFFFEu);

  // Eight bytes of a double followed by four bytes of a float, both little-endian.
  const std::string real("\x00\x00\x00\x00\x00\x00\xF0\xBF\x00\x00\xC0\x3F", 12);
  EXPECT_EQ(LoadF64LE(real.data()), -1.0);
  EXPECT_EQ(LoadF32LE(real.data() + 8), 1.5f);
  // LoadI64LE gives the double's bit pattern as an integer, not a conversion of its value.
  EXPECT_EQ(LoadI64LE(real.data()), static_cast<std::int64_t>(0xBFF0000000000000ull));
}

TEST(LittleEndian, StoresLowByteFirst) {
  // Index 0 is a guard byte, so any write before p would show in the last check.
  unsigned char out[8 + 1] = {};
  unsigned char* p = out + 1;
  StoreU16LE(p, 0x1234);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 2), "\x34\x12");
  StoreI16LE(p, -2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 2), "\xFE\xFF");
  StoreU32LE(p, 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), "\x78\x56\x34\x12");
  StoreI32LE(p, -1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), "\xFF\xFF\xFF\xFF");
  StoreU64LE(p, 0x0102030405060708ull);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 8), "\x08\x07\x06\x05\x04\x03\x02\x01");
  // A large negative 64-bit value survives a store and load unchanged.
  StoreI64LE(p, -922337203685477580);
  EXPECT_EQ(LoadI64LE(p), -922337203685477580);
  StoreF64LE(p, -1.0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\xBF", 8));
  StoreF32LE(p, 1.5f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 4), std::string("\x00\x00\xC0\x3F", 4));
  EXPECT_EQ(out[0], 0) << "nothing written before the pointer";
}
