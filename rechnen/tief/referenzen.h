// The reference orbits of a deep picture: the main one (at a nucleus where Newton's method
// finds one in the view, else the middle pixel), the orbits of the critical points, and
// the skipped stretches of each, made once for each number type and shared.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "bla.h"
#include "mpfr_zahl.h"
#include "referenz.h"
#include "schritt.h"
#include "tiefraster.h"
#include "weit.h"

namespace rechnen::tief {

// The orbits a pixel's difference follows: the reference point's, and those of the
// critical points under the same c (shared between references in Julia mode, where c
// is the Julia constant for all of them).
struct Bahnen {
  Bahn haupt;
  std::shared_ptr<const Bahn> kritisch[2];  // AnzahlKritische of them
  // The polynomial formulas in the standard mode: z_0 = c = 0^grad + c is the critical
  // orbit's value 1, so the pixels start there and `haupt` stays empty.
  bool ab_kritisch = false;
};

// The stretches the differences of z^2, z^3 and z^4 skip, for each orbit.
template <class T>
struct Blatafeln {
  Blatafel<T> haupt, kritisch[2];
};

// How closely a skipped stretch must follow the true steps: the relative size of what
// the linear part leaves out, inside the 64 bits of the 80-bit and wide differences; for
// doubles 2^-48 (2^-40 already moved a count of the table's z^3 view, 2^-44 did not).
template <class T>
constexpr long double BlaGenauigkeit = std::is_same_v<T, double> ? 0x1p-48L : 0x1p-60L;

// The orbits of the reference point z0 under c, and the critical points' under the same c
// unless they are given (Julia mode, where c is the same for every reference).
Bahnen BerechneBahnen(Formel f, bool julia, const Mpfr& re, const Mpfr& im, const Mpfr& c_re,
                      const Mpfr& c_im, int64_t laenge, long bits, const Bahnen* geteilt,
                      const Bahnmeldung& melden);

// The bytes the orbits of one reference and their tables take.
uint64_t Bahnbytes(Formel f, int64_t laenge, int bahnen);

struct Referenz::Daten {
  long bits = 0;
  Mpfr re{64}, im{64};  // the reference point
  Mpfr c_re{64}, c_im{64};
  Bahnen bahnen;
  // The skipped stretches of its orbits, made once for each number type and power of two
  // of |dc| (the frames of a movie share them); the three used last are kept.
  struct Tafeln {
    int art;
    int64_t stufe;
    uint64_t zuletzt;
    std::shared_ptr<const void> tafeln;
  };
  mutable std::mutex tafel_mutex;
  mutable std::vector<Tafeln> tafeln;
  mutable uint64_t zaehler = 0;
};

// The stretches of the orbits b for pixels up to dc_max from their start (none for sine
// and cosine).
template <class T>
std::optional<Blatafeln<T>> BaueBla(const Bahnen& b, Formel f, T dc_max) {
  if (!Polynom(f)) return std::nullopt;
  const int grad = f == Formel::hoch2 ? 2 : f == Formel::hoch3 ? 3 : 4;
  std::optional<Blatafeln<T>> t;
  t.emplace();
  if (!b.ab_kritisch) t->haupt = Blatafel<T>(b.haupt, grad, dc_max, BlaGenauigkeit<T>);
  for (int k = 0; k < AnzahlKritische(f); ++k)
    t->kritisch[k] = Blatafel<T>(*b.kritisch[k], grad, dc_max, BlaGenauigkeit<T>);
  return t;
}

// The stretches of the reference's orbits for pixels up to dc_max from it: built for the
// power of two at or above dc_max (a larger |dc| only shortens the stretches), and shared
// by every raster on the same reference and number type whose dc_max rounds to it.
template <class T>
std::shared_ptr<const Blatafeln<T>> GeteilteBla(const Referenz::Daten& r, Formel f, T dc_max);

}  // namespace rechnen::tief
