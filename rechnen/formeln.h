// The iteration formulas: one step of each, in extended precision, with the operands
// in the order and grouping the pictures are defined by (regrouping changes the last
// bits and with them the counts near the boundary); the count of one point; and the
// one place where a mode picks its kernel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "innen.h"
#include "modus.h"

namespace rechnen {

// Imaginary parts this close to 0 give cosh exactly 1 and sinh exactly 0.
inline bool FastNull(long double zi) { return std::fabs(zi) <= 1e-16L; }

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

// The exact-repeat test compares each value of a window of Fenster iterations with
// the snapshot taken at the window's start, so any cycle of period up to Fenster is
// found in the first window after the orbit has settled on it. The stretches between
// windows grow from ErsterAbstand to GroessterAbstand iterations, so the compares cost
// little once an orbit runs long.
inline constexpr int32_t Fenster = 64;
inline constexpr int32_t ErsterAbstand = 192;
inline constexpr int32_t GroessterAbstand = 4096;

// The count of one point: iterations until the orbit leaves the disc of radius 2 (a
// point on the circle has left it) or the limit is reached, exactly as the plain walk
// counts: the escape test on z_i, then the limit, then the step. In Julia mode the
// constant is (cr, ci), otherwise the point itself. Squares that overflow are infinite
// and so count as escaped.
//
// Ends early only where the count is known to be the limit: a bit-for-bit repeat of an
// earlier value (the orbit then runs through values that all passed the escape test,
// for ever), or a value inside the trap, where there is one (z^2 only).
//
// One orbit at a time: the x87 stack has eight registers, and one z^2 orbit already
// keeps z, c, the two squares, their sum and the radius in them. Interleaving two
// orbits makes the compiler spill 80-bit values through memory, whose loads and stores
// cost several times an arithmetic operation on this unit: measured slower than one.
template <Formel F, bool Julia>
inline int32_t Iteriere(long double x, long double y, long double cr, long double ci,
                        int32_t limit, const Falle* falle = nullptr) {
  if (limit <= 0) return 0;
  long double zr = x, zi = y;
  int32_t i = 0;
  const auto schritt = [&] {
    long double nr, ni;
    Schritt<F>(zr, zi, nr, ni);
    if constexpr (Julia) {
      zr = nr + cr;
      zi = ni + ci;
    } else {
      zr = nr + x;
      zi = ni + y;
    }
  };
  for (int32_t abstand = ErsterAbstand;; abstand = std::min(2 * abstand, GroessterAbstand)) {
    // A stretch without compares.
    const int32_t halt = i + std::min(abstand, limit - i);
    for (;;) {
      if (zr * zr + zi * zi >= 4) return i;
      if (i == halt) break;
      schritt();
      ++i;
    }
    if (i >= limit) return i;
    if (falle && Gefangen(*falle, zr, zi)) return limit;
    // A window compared with its first value.
    const long double sr = zr, si = zi;
    const int32_t ende = i + std::min(Fenster, limit - i);
    for (;;) {
      if (zr * zr + zi * zi >= 4) return i;
      if (i == ende) break;
      schritt();
      ++i;
      if (zr == sr && zi == si) return limit;
    }
    if (i >= limit) return i;
  }
}

// Calls rechne.template operator()<F, Julia>() once, with the formula and the mode of m
// as template arguments, so that every kernel is compiled for its own formula and mode
// and the choice is made once per call, not once per iteration. A formula outside the
// five calls nothing.
template <class Rechnung>
inline void MitFormel(const Modus& m, Rechnung&& rechne) {
  const auto mit = [&]<bool Julia>() {
    switch (m.formel) {
      case Formel::hoch2: return rechne.template operator()<Formel::hoch2, Julia>();
      case Formel::hoch3: return rechne.template operator()<Formel::hoch3, Julia>();
      case Formel::hoch4: return rechne.template operator()<Formel::hoch4, Julia>();
      case Formel::sinus: return rechne.template operator()<Formel::sinus, Julia>();
      case Formel::kosinus: return rechne.template operator()<Formel::kosinus, Julia>();
    }
  };
  if (m.julia)
    mit.template operator()<true>();
  else
    mit.template operator()<false>();
}

}  // namespace rechnen
