#pragma once
// Little-endian loads and stores of fixed-size values at byte pointers: the byte order of Jet
// pages, of the clipboard's UTF-16 text, of the grid's own clipboard format and of Excel
// records. Any alignment is fine. The byte pointer may be char, unsigned char (std::uint8_t)
// or std::byte. Everything is constexpr; at run time a load or store is one memcpy on a
// little-endian machine.
//
//   LoadU16LE / LoadU32LE / LoadU64LE     unsigned integers
//   LoadI16LE / LoadI32LE / LoadI64LE     two's-complement signed integers
//   LoadF32LE / LoadF64LE                 IEEE 754 single and double
//   Store...LE(p, value)                  the same eight, writing sizeof(value) bytes at p

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace little_endian_detail {

template <class Byte>
inline constexpr bool kIsByte =
    std::is_same_v<std::remove_cv_t<Byte>, char> || std::is_same_v<std::remove_cv_t<Byte>, unsigned char> ||
    std::is_same_v<std::remove_cv_t<Byte>, std::byte>;

template <class T, class Byte>
constexpr T Load(const Byte* p) {
  static_assert(std::is_unsigned_v<T> && kIsByte<Byte>);
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
  }
  T value = 0;
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    value = static_cast<T>(value | static_cast<T>(static_cast<T>(static_cast<unsigned char>(p[k])) << (8 * k)));
  }
  return value;
}

template <class T, class Byte>
constexpr void Store(Byte* p, T value) {
  static_assert(std::is_unsigned_v<T> && kIsByte<Byte>);
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    std::memcpy(p, &value, sizeof value);
    return;
  }
  for (std::size_t k = 0; k < sizeof(T); ++k) p[k] = static_cast<Byte>(static_cast<unsigned char>(value >> (8 * k)));
}

}  // namespace little_endian_detail

template <class Byte>
constexpr std::uint16_t LoadU16LE(const Byte* p) {
  return little_endian_detail::Load<std::uint16_t>(p);
}
template <class Byte>
constexpr std::uint32_t LoadU32LE(const Byte* p) {
  return little_endian_detail::Load<std::uint32_t>(p);
}
template <class Byte>
constexpr std::uint64_t LoadU64LE(const Byte* p) {
  return little_endian_detail::Load<std::uint64_t>(p);
}
template <class Byte>
constexpr std::int16_t LoadI16LE(const Byte* p) {
  return static_cast<std::int16_t>(LoadU16LE(p));
}
template <class Byte>
constexpr std::int32_t LoadI32LE(const Byte* p) {
  return static_cast<std::int32_t>(LoadU32LE(p));
}
template <class Byte>
constexpr std::int64_t LoadI64LE(const Byte* p) {
  return static_cast<std::int64_t>(LoadU64LE(p));
}
template <class Byte>
constexpr float LoadF32LE(const Byte* p) {
  return std::bit_cast<float>(LoadU32LE(p));
}
template <class Byte>
constexpr double LoadF64LE(const Byte* p) {
  return std::bit_cast<double>(LoadU64LE(p));
}

template <class Byte>
constexpr void StoreU16LE(Byte* p, std::uint16_t v) {
  little_endian_detail::Store(p, v);
}
template <class Byte>
constexpr void StoreU32LE(Byte* p, std::uint32_t v) {
  little_endian_detail::Store(p, v);
}
template <class Byte>
constexpr void StoreU64LE(Byte* p, std::uint64_t v) {
  little_endian_detail::Store(p, v);
}
template <class Byte>
constexpr void StoreI16LE(Byte* p, std::int16_t v) {
  StoreU16LE(p, static_cast<std::uint16_t>(v));
}
template <class Byte>
constexpr void StoreI32LE(Byte* p, std::int32_t v) {
  StoreU32LE(p, static_cast<std::uint32_t>(v));
}
template <class Byte>
constexpr void StoreI64LE(Byte* p, std::int64_t v) {
  StoreU64LE(p, static_cast<std::uint64_t>(v));
}
template <class Byte>
constexpr void StoreF32LE(Byte* p, float v) {
  StoreU32LE(p, std::bit_cast<std::uint32_t>(v));
}
template <class Byte>
constexpr void StoreF64LE(Byte* p, double v) {
  StoreU64LE(p, std::bit_cast<std::uint64_t>(v));
}
