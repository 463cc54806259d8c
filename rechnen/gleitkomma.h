// Floating-point errors of the rasteriser's mapping arithmetic, as the x87 unit reports
// them: each checked operation gives the exact IEEE result and says which exception
// the operation raises (overflow, division by zero, invalid operation). Underflow and
// inexact results pass silently; quiet NaN operands propagate without an error.
#pragma once

#include <cmath>
#include <stdexcept>

namespace rechnen {

// What the render fails with; what() is the message the error display shows.
class Gleitkommafehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* UeberlaufText = "Floating point overflow";
inline constexpr const char* DivisionDurchNullText = "Floating point division by zero";
inline constexpr const char* UngueltigText = "Invalid floating point operation";

// The checked operations. Results are those of the plain operators; only the flags
// are turned into an exception, by the operands and the result: a NaN from non-NaN
// operands is an invalid operation, an infinity from finite operands an overflow.
namespace gepruefte {

[[noreturn]] inline void Wirf(const char* text) { throw Gleitkommafehler(text); }

inline void Pruefe(long double r, long double a, long double b) {
  if (std::isnan(r)) {
    if (!std::isnan(a) && !std::isnan(b)) Wirf(UngueltigText);
  } else if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) {
    Wirf(UeberlaufText);
  }
}

inline long double Plus(long double a, long double b) {
  const long double r = a + b;
  Pruefe(r, a, b);
  return r;
}

inline long double Minus(long double a, long double b) {
  const long double r = a - b;
  Pruefe(r, a, b);
  return r;
}

inline long double Mal(long double a, long double b) {
  const long double r = a * b;
  Pruefe(r, a, b);
  return r;
}

// A finite non-zero dividend over 0 is a division by zero; 0 / 0 and infinity over
// infinity are invalid.
inline long double Durch(long double a, long double b) {
  if (b == 0 && std::isfinite(a) && a != 0) Wirf(DivisionDurchNullText);
  const long double r = a / b;
  Pruefe(r, a, b);
  return r;
}

}  // namespace gepruefte

}  // namespace rechnen
