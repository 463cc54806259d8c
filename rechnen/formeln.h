// One step of each iteration formula, in extended precision, with the operands in the
// order and grouping the pictures are defined by: regrouping changes the last bits and
// with them the counts near the boundary.
#pragma once

#include <cmath>

#include "modus.h"

namespace rechnen {

// Hyperbolic cosine and sine built from the exponential; arguments this close to 0
// give exactly 1 and 0.
inline bool FastNull(long double zi) { return std::fabs(zi) <= 1e-16L; }
inline long double Cosh(long double zi) {
  return FastNull(zi) ? 1.0L : (std::exp(zi) + std::exp(-zi)) / 2;
}
inline long double Sinh(long double zi) {
  return FastNull(zi) ? 0.0L : (std::exp(zi) - std::exp(-zi)) / 2;
}

// nr, ni: z^n or sin z or cos z of (zr, zi), before the constant is added.
template <Formel F>
inline void Schritt(long double zr, long double zi, long double& nr, long double& ni) {
  if constexpr (F == Formel::hoch2) {
    nr = zr * zr - zi * zi;
    ni = (zr * 2) * zi;
  } else if constexpr (F == Formel::hoch3) {
    nr = (zr * zr - (zi * 3) * zi) * zr;
    ni = ((zr * 3) * zr - zi * zi) * zi;
  } else if constexpr (F == Formel::hoch4) {
    nr = zr * zr * zr * zr - zr * 6 * zr * zi * zi + zi * zi * zi * zi;
    ni = ((zr * 4) * (zr * zr - zi * zi)) * zi;
  } else {
    // cosh and sinh share one pair of exponentials; the values are the same as with
    // each computed on its own.
    long double ch = 1, sh = 0;
    if (!FastNull(zi)) {
      const long double ep = std::exp(zi);
      const long double em = std::exp(-zi);
      ch = (ep + em) / 2;
      sh = (ep - em) / 2;
    }
    if constexpr (F == Formel::sinus) {
      nr = std::sin(zr) * ch;
      ni = std::cos(zr) * sh;
    } else {
      nr = std::cos(zr) * ch;
      ni = (-std::sin(zr)) * sh;
    }
  }
}

// The count of one point: iterations until the orbit leaves the disc of radius 2 (a
// point on the circle has left it) or the limit is reached. In Julia mode the
// constant is (cr, ci), otherwise the point itself. Squares that overflow are
// infinite and so count as escaped.
template <Formel F, bool Julia>
inline int32_t Iteriere(long double x, long double y, long double cr, long double ci,
                        int32_t iterationen) {
  long double zr = x, zi = y;
  int32_t i = 0;
  while (!(zr * zr + zi * zi >= 4) && i < iterationen) {
    long double nr, ni;
    Schritt<F>(zr, zi, nr, ni);
    if constexpr (Julia) {
      nr = nr + cr;
      ni = ni + ci;
    } else {
      nr = nr + x;
      ni = ni + y;
    }
    zr = nr;
    zi = ni;
    ++i;
  }
  return i;
}

}  // namespace rechnen
