// The derivative dz/dk by the pixel's position, carried along a step and a skipped
// stretch of the difference, for the smooth counts and distance estimates.
#pragma once

#include "bla.h"
#include "rechnen/nachlauf.h"
#include "referenz.h"
#include "schritt.h"
#include "zahlarten.h"

namespace rechnen::tief {

// One step of the derivative, D' = f'(z) D + ds for the polynomial formulas in the
// standard mode (ds the pixel spacing), written once for a double and for a vector.
template <Formel F, class V>
[[gnu::always_inline]] inline void AbleitungDoppel(const V& zr, const V& zi, V& dr, V& di,
                                                   double ds) {
  V ar, ai;
  Ableitungsfaktor<F, V>(zr, zi, ar, ai);
  const V nr = ar * dr - ai * di + ds, ni = ar * di + ai * dr;
  dr = nr;
  di = ni;
}

// The same on the 80-bit and wide roads for the powers: f'(z) from z as an 80-bit number,
// the product in their type, plus ds outside Julia mode.
template <Formel F, class T>
inline void AbleitungT(long double zr, long double zi, T& dr, T& di, T ds, bool julia) {
  long double ar, ai;
  Ableitungsfaktor<F, long double>(zr, zi, ar, ai);
  const T a_r = Von<T>(ar), a_i = Von<T>(ai);
  const T nr = a_r * dr - a_i * di, ni = a_r * di + a_i * dr;
  dr = julia ? nr : nr + ds;
  di = ni;
}

// The same for sine and cosine from the orbit's sin Z and cos Z and the difference's
// sin d and cos d - 1, which cost a fraction of the functions of z itself:
// cos(Z + d) = cos Z + cos Z (cos d - 1) - sin Z sin d, -sin(Z + d) its counterpart.
template <Formel F, class T>
inline void AbleitungTrig(const Bahn& o, size_t n, T sr, T si, T cr, T ci, T& ddr, T& ddi, T ds,
                          bool julia) {
  const T Sr = Von<T>(o.sin_re[n]), Si = Von<T>(o.sin_im[n]);
  const T Cr = Von<T>(o.cos_re[n]), Ci = Von<T>(o.cos_im[n]);
  // cos(Z + d) and sin(Z + d)
  const T kr = Cr + ((Cr * cr - Ci * ci) - (Sr * sr - Si * si));
  const T ki = Ci + ((Cr * ci + Ci * cr) - (Sr * si + Si * sr));
  const T gr = Sr + ((Sr * cr - Si * ci) + (Cr * sr - Ci * si));
  const T gi = Si + ((Sr * ci + Si * cr) + (Cr * si + Ci * sr));
  const T ar = F == Formel::sinus ? kr : -gr, ai = F == Formel::sinus ? ki : -gi;
  const T nr = ar * ddr - ai * ddi, ni = ar * ddi + ai * ddr;
  ddr = julia ? nr : nr + ds;
  ddi = ni;
}

// Across a skipped stretch d -> A d + B dc the derivative goes to A D + B ds.
template <class T>
inline void UeberspringeAbleitung(const Bla<T>& x, T& dr, T& di, T ds, bool julia) {
  const T nr = x.ar * dr - x.ai * di, ni = x.ar * di + x.ai * dr;
  if (julia) {
    dr = nr;
    di = ni;
  } else {
    dr = nr + x.br * ds;
    di = ni + x.bi * ds;
  }
}

}  // namespace rechnen::tief
