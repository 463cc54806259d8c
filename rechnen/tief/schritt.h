// One perturbation step of a pixel's difference from its reference orbit, for each
// formula and number type: d' = f(Z + d) - f(Z) + dc, and a skipped stretch d -> A d + B dc.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bla.h"
#include "rechnen/modus.h"
#include "referenz.h"
#include "weit.h"
#include "zahlarten.h"

namespace rechnen::tief {

inline Weit Halb(Weit v) { return v.Mal2(-1); }

// sin d and cos d - 1 of a complex difference d, without the cancellation of cos d - 1.
inline void SinCosM1(long double a, long double b, long double& sr, long double& si,
                     long double& cr, long double& ci) {
  const long double sa = std::sin(a), ca = std::cos(a);
  const long double shb = std::sinh(b), chb = std::cosh(b);
  const long double s2a = std::sin(a / 2), sh2b = std::sinh(b / 2);
  sr = sa * chb;
  si = ca * shb;
  // cos a cosh b - 1 = cos a (cosh b - 1) + (cos a - 1)
  cr = ca * (2 * sh2b * sh2b) - 2 * s2a * s2a;
  ci = -(sa * shb);
}

inline void SinCosM1(Weit a, Weit b, Weit& sr, Weit& si, Weit& cr, Weit& ci) {
  // Far below 2^-40 the series stop after their first terms to the last of 53 bits.
  if (std::max(a.Exponent(), b.Exponent()) < -40) {
    sr = a;
    si = b;
    cr = Halb(b * b - a * a);
    ci = -(a * b);
    return;
  }
  long double lr, li, kr, ki;
  SinCosM1(a.Lang(), b.Lang(), lr, li, kr, ki);
  sr = Weit(lr);
  si = Weit(li);
  cr = Weit(kr);
  ci = Weit(ki);
}

// --- one step of a difference -----------------------------------------------------------
// d' = f(Z + d) - f(Z) + dc for the orbit value Z = o[n].

// Sine and cosine from sin d = (sr, si) and cos d - 1 = (cr, ci):
// sin: sin Z (cos d - 1) + cos Z sin d; cos: cos Z (cos d - 1) - sin Z sin d
template <Formel F, class T>
inline void SchrittTrig(const Bahn& o, size_t n, T sr, T si, T cr, T ci, T& dr, T& di, T dcr,
                        T dci) {
  const T Sr = Von<T>(o.sin_re[n]), Si = Von<T>(o.sin_im[n]);
  const T Cr = Von<T>(o.cos_re[n]), Ci = Von<T>(o.cos_im[n]);
  T nr, ni;
  if constexpr (F == Formel::sinus) {
    nr = (Sr * cr - Si * ci) + (Cr * sr - Ci * si);
    ni = (Sr * ci + Si * cr) + (Cr * si + Ci * sr);
  } else {
    nr = (Cr * cr - Ci * ci) - (Sr * sr - Si * si);
    ni = (Cr * ci + Ci * cr) - (Sr * si + Si * sr);
  }
  dr = nr + dcr;
  di = ni + dci;
}

template <Formel F, class T>
inline void Schritt(const Bahn& o, size_t n, T& dr, T& di, T dcr, T dci) {
  if constexpr (F == Formel::hoch2) {
    // (2Z + d) d
    const T ar = Von<T>(2 * o.re[n]) + dr, ai = Von<T>(2 * o.im[n]) + di;
    const T nr = ar * dr - ai * di + dcr;
    const T ni = ar * di + ai * dr + dci;
    dr = nr;
    di = ni;
  } else if constexpr (F == Formel::hoch3 || F == Formel::hoch4) {
    const long double zr = o.re[n], zi = o.im[n];
    const long double z2r = zr * zr - zi * zi, z2i = 2 * zr * zi;
    T ar, ai;
    if constexpr (F == Formel::hoch3) {
      // 3Z^2 + d (3Z + d)
      const T br = Von<T>(3 * zr) + dr, bi = Von<T>(3 * zi) + di;
      ar = Von<T>(3 * z2r) + (br * dr - bi * di);
      ai = Von<T>(3 * z2i) + (br * di + bi * dr);
    } else {
      // 4Z^3 + d (6Z^2 + d (4Z + d))
      const long double z3r = z2r * zr - z2i * zi, z3i = z2r * zi + z2i * zr;
      const T br = Von<T>(4 * zr) + dr, bi = Von<T>(4 * zi) + di;
      const T cr = Von<T>(6 * z2r) + (br * dr - bi * di);
      const T ci = Von<T>(6 * z2i) + (br * di + bi * dr);
      ar = Von<T>(4 * z3r) + (cr * dr - ci * di);
      ai = Von<T>(4 * z3i) + (cr * di + ci * dr);
    }
    const T nr = ar * dr - ai * di + dcr;
    const T ni = ar * di + ai * dr + dci;
    dr = nr;
    di = ni;
  } else {
    T sr, si, cr, ci;
    SinCosM1(dr, di, sr, si, cr, ci);
    SchrittTrig<F>(o, n, sr, si, cr, ci, dr, di, dcr, dci);
  }
}

// z_n - p for the k-th critical point p of f, from the orbit's own exact values.
template <Formel F>
inline void Abstand(const Bahn& o, size_t n, int k, long double& r, long double& i) {
  if constexpr (F == Formel::sinus) {
    r = o.ab_re[k][n];
    i = o.ab_im[k][n];
  } else {
    r = o.re[n];
    i = o.im[n];
  }
}

constexpr bool Polynom(Formel f) {
  return f == Formel::hoch2 || f == Formel::hoch3 || f == Formel::hoch4;
}

// A skipped stretch: d -> A d + B dc.
template <class T>
inline void Ueberspringe(const Bla<T>& x, T& dr, T& di, T dcr, T dci) {
  const T nr = (x.ar * dr - x.ai * di) + (x.br * dcr - x.bi * dci);
  const T ni = (x.ar * di + x.ai * dr) + (x.br * dci + x.bi * dcr);
  dr = nr;
  di = ni;
}

}  // namespace rechnen::tief
