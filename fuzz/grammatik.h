// A second, independent reading of the number text grammars, for the fuzzers to hold
// the platform's conversions against: state tables where the conversions walk the text
// by hand, and whole-number decimal arithmetic where they lean on the C library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grammatik {

// Integer text: leading spaces, at most one sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X", and nothing after them. Decimal values
// must fit 32 signed bits; hexadecimal ones are read as a 32-bit pattern of at most
// eight significant digits, negated as such after a minus. The value, or none when the
// text is refused.
std::optional<int32_t> Ganzzahl(std::u16string_view text);

// Real text: leading and trailing spaces, a sign, digits with at most one decimal
// separator among or around them (at least one digit in all), and an exponent of e or
// E, an optional sign and at least one digit. Refused, too, when its value rounds
// beyond the largest extended-precision number.
struct Gleitkommatext {
  bool gueltig = false;
  bool negativ = false;
  // Whether the digits are all zero, and the decimal exponent L of the value written
  // as 0.d1d2... x 10^L (meaningful only for non-zero digits; held to about +-2e9).
  bool null = true;
  int64_t exponent = 0;
};
Gleitkommatext Gleitkommazahl(std::u16string_view text, char16_t trenner);

// The general format as the number-to-text conversion writes it: an optional minus,
// then either fixed notation (no leading zeros but a lone "0" before the separator, no
// trailing zeros after it) or one non-zero digit, an optional fraction and "E" with a
// plain decimal exponent; at most 15 significant digits in all; fixed notation exactly
// when the decimal exponent E of 0.d1d2... x 10^E lies in -3..15. "0" stands alone.
// The explanation of what is wrong, or empty when the text is well formed; the
// exponent E of a well-formed non-zero text in *E.
std::string AllgemeinesFormatFehler(std::u16string_view text, char16_t trenner, int64_t* E);

}  // namespace grammatik
