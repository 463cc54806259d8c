// Reference orbits: the orbit of one point computed in MPFR at the precision the view
// needs, kept as the 80-bit values the pixels read.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mpfr_zahl.h"
#include "rechnen/modus.h"
#include "weit.h"

namespace rechnen::tief {

// The critical points of f inside the disc of radius 2, where a pixel's difference from
// the reference loses its digits and the pixel goes over to the orbit that starts there:
// 0 for z^2, z^3, z^4 and cos z, -pi/2 and pi/2 for sin z.
constexpr int AnzahlKritische(Formel f) { return f == Formel::sinus ? 2 : 1; }

// One orbit z_0, z_1, ... under z -> f(z) + c, up to the first value with |z|^2 >= 4
// (kept) or to the length asked for.
struct Bahn {
  std::vector<long double> re, im;
  // The same values as doubles (for the polynomial formulas), which the pixels read on
  // the road of double differences.
  std::vector<double> re_d, im_d;
  // |z_n|^2 - 4 exact to 64 bits, for pixels whose own |z|^2 lies too close to 4 for the
  // rounded sum of orbit value and difference to tell.
  std::vector<long double> rest;
  // The values of |z_n|^2 - 4 below the 80-bit exponent range (near the tip and the
  // circle of the deepest views), by index, in the wide type: `rest` holds 0 there.
  std::vector<std::pair<size_t, Weit>> rest_klein;
  // For sin and cos: sin z_n and cos z_n, which each step of a difference needs.
  std::vector<long double> sin_re, sin_im, cos_re, cos_im;
  // For sin: z_n - p for each critical point p, exact to 64 bits however close they lie.
  std::vector<long double> ab_re[2], ab_im[2];
  size_t Laenge() const { return re.size(); }
  // |z_n|^2 - 4 in the wide type, at every size.
  Weit RestWeit(size_t n) const;
  bool entkommen = false;  // the last value lies on or outside the circle
  // The orbit of a nucleus of period Laenge() - 1, kept for one period: its last value
  // is 0 to the orbit's precision, where it starts over.
  bool periodisch = false;
};

// From these precisions on, the independent products of each step of an orbit of f and
// of Newton's steps for a nucleus go to several cores where more than one is allowed:
// below, handing them over costs more than they take. x y of z^3 and z^4 is split into
// two exact halves on two cores from GeteiltAbBits on (below, the halves' products cost
// as much as the whole one: 13.8 against 13.8 us a step of z^3 at 10100 bits, 28.8
// against 30.8 at 20000, 53.5 against 61.4 at 33300).
long GemeinsamAbBits(Formel f);
// Newton's steps for the nucleus of period 998 near -0.7436 + 0.1318i: 44.7 against 42.5
// ms on one core and four at 3500 bits, 69 against 40 at 4500, 256 against 96 at 10100.
constexpr long KernGemeinsamAbBits = 4500;
constexpr long GeteiltAbBits = 16000;

// Called every few thousand steps with the steps done so far.
using Bahnmeldung = std::function<void(int64_t schritte)>;

// The orbit from z_0 = (start_re, start_im) under c = (c_re, c_im), computed at `bits`,
// of at most `laenge` values.
// With `ende`: where the orbit holds all `laenge` values and its last one was computed
// (not repeated from an earlier value), that value exactly in (ende_re, ende_im) and
// *ende true, so that an orbit from it goes on as this one would.
Bahn BerechneBahn(Formel f, const Mpfr& start_re, const Mpfr& start_im, const Mpfr& c_re,
                  const Mpfr& c_im, int64_t laenge, long bits, const Bahnmeldung& melden = {},
                  Mpfr* ende_re = nullptr, Mpfr* ende_im = nullptr, bool* ende = nullptr);
// Appends the orbit `weiter`, which starts at b's last value, to b: the values are those of
// one orbit computed in one go.
void Verlaengere(Bahn& b, const Bahn& weiter);
// The k-th critical point of f, at `bits`.
void KritischerPunkt(Formel f, int k, Mpfr& re, Mpfr& im);

// The period of the nucleus nearest to c that the disc of radius r around c holds, for
// the polynomial formulas: the first n of the critical orbit `bahn` (that of 0 under c)
// at which the disc's image, to first order, holds 0 (|z_n| < |dz_n/dc| r); 0 where
// none does.
int64_t Periode(Formel f, const Bahn& bahn, const Mpfr& r);

// Refines c by Newton's method to a root of z_p(c) = 0 (z_0 = 0, z -> z^grad + c) at
// `bits`: the nucleus of a component of period p. False, with c as it was, where the
// steps do not settle within `genau` in `schritte_hoechstens` Newton steps, or where a
// step takes c farther than `weite` from where it started (|Re| and |Im| each).
bool Kern(Formel f, Mpfr& c_re, Mpfr& c_im, int64_t p, long bits, const Mpfr& genau,
          const Mpfr& weite, int schritte_hoechstens);

// Bytes one value of an orbit of f takes.
uint64_t BytesJeWert(Formel f);

}  // namespace rechnen::tief
