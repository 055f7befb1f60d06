/*
 * Keeps a set of enumeration members as bits of one 64-bit word, each member at the bit of its
 * underlying value. Union (+), difference (-) and intersection (*) are each one bitwise operation
 * on two words. Include and Exclude change the set in place and return it, so calls can be
 * chained.
 */
#pragma once
// A set of enumeration members (at most 64), the counterpart of a Pascal set type.

#include <cstdint>
#include <initializer_list>

template <class E>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> members) {
    for (E e : members) bits_ |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr Set& Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr Set& Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Set operator+(Set o) const { return FromBits(bits_ | o.bits_); }
  constexpr Set operator-(Set o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr Set operator*(Set o) const { return FromBits(bits_ & o.bits_); }
  constexpr bool operator==(const Set&) const = default;

 private:
  // Member value 3 gives the word 0b1000, so members must have values 0 to 63.
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t{1} << static_cast<unsigned>(e); }
  static constexpr Set FromBits(std::uint64_t b) {
    Set s;
    s.bits_ = b;
    return s;
  }
  std::uint64_t bits_ = 0;
};
