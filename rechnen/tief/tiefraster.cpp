// The deep road: perturbation against MPFR reference orbits, with rebasing, further
// references for the pixels that outlive the main one, and roads of double, 80-bit and
// wide-exponent differences.
#include "tiefraster.h"

#include <omp.h>

#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "bla.h"
#include "massstab.h"
#include "mpfr_zahl.h"
#include "referenz.h"
#include "rechnen/fehler.h"
#include "rechnen/pixelfarbe.h"
#include "rechnen/nachlauf.h"
#include "rechnen/raster.h"
#include "rechnen/speicher.h"
#include "weit.h"
#include "zahlarten.h"

namespace rechnen::tief {

namespace {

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

// A skipped stretch: d -> A d + B dc.
template <class T>
inline void Ueberspringe(const Bla<T>& x, T& dr, T& di, T dcr, T dci) {
  const T nr = (x.ar * dr - x.ai * di) + (x.br * dcr - x.bi * dci);
  const T ni = (x.ar * di + x.ai * dr) + (x.br * dci + x.bi * dcr);
  dr = nr;
  di = ni;
}

constexpr bool Polynom(Formel f) {
  return f == Formel::hoch2 || f == Formel::hoch3 || f == Formel::hoch4;
}

// The count of a pixel that outlived the orbits it followed: it needs a further
// reference.
constexpr int32_t Verloren = -1;

// The count of a pixel that lost too many digits on the road of double differences: it
// is counted again in 80-bit differences.
constexpr int32_t Genauer = -2;

// Where a pixel's orbit passes so close to the critical point that z = Z + d keeps fewer
// than 53 - 16 bits of d's digits, the double road hands the pixel to the 80-bit one.
constexpr double Ausloeschung = 0x1p-16;

// Where a pixel stands on the road of double differences: its difference d, its
// constant's difference dc, the orbit it follows and its index there, the steps taken.
struct StandDoppel {
  double dr = 0, di = 0, dcr = 0, dci = 0;
  const Bahn* o = nullptr;
  size_t n = 0;
  int32_t i = 0;
  // Where values are asked for: the derivative dz/dk by the pixel's position (k in pixel
  // spacings `ds`), and z where the orbit left the circle.
  double ddr = 0, ddi = 0, ds = 0;
  long double zr = 0, zi = 0;
};

// Where a pixel's orbit left the circle: z and the derivative dz/dk there.
struct Austritt {
  long double zr = 0, zi = 0;
  double dr = 0, di = 0;
};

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

// Returned by LaufDoppel when the pixel's next step is a plain one (see there).
constexpr int32_t Schlicht = -3;

// Returned by LaufDoppel for a pixel handed over from a road of smaller differences
// whose difference (or z at a rebase) shrinks below 2^-910 again: it goes back there.
// Below that a double would soon drop the digits of dc (a subnormal, or nothing, at the
// depths of those roads) and of the products that a difference that small makes.
constexpr int32_t Zurueck = -4;
constexpr double Rueckgrenze = 0x1p-910;

// One plain step of a difference on the double road, d' = f(Z + d) - f(Z) + dc: written
// once for a double and for a vector of them, so that both take the same roundings.
template <Formel F, class V>
[[gnu::always_inline]] inline void SchrittDoppel(const V& Zr, const V& Zi, V& dr, V& di, const V& dcr,
                                               const V& dci) {
  V ar, ai;
  if constexpr (F == Formel::hoch2) {
    // (2Z + d) d
    ar = 2 * Zr + dr;
    ai = 2 * Zi + di;
  } else {
    const V z2r = Zr * Zr - Zi * Zi, z2i = 2 * Zr * Zi;
    if constexpr (F == Formel::hoch3) {
      // 3Z^2 + d (3Z + d)
      const V br = 3 * Zr + dr, bi = 3 * Zi + di;
      ar = 3 * z2r + (br * dr - bi * di);
      ai = 3 * z2i + (br * di + bi * dr);
    } else {
      // 4Z^3 + d (6Z^2 + d (4Z + d))
      const V z3r = z2r * Zr - z2i * Zi, z3i = z2r * Zi + z2i * Zr;
      const V br = 4 * Zr + dr, bi = 4 * Zi + di;
      const V cr = 6 * z2r + (br * dr - bi * di);
      const V ci = 6 * z2i + (br * di + bi * dr);
      ar = 4 * z3r + (cr * dr - ci * di);
      ai = 4 * z3i + (cr * di + ci * dr);
    }
  }
  const V nr = ar * dr - ai * di + dcr;
  const V ni = ar * di + ai * dr + dci;
  dr = nr;
  di = ni;
}

// The window around the circle |z|^2 = 4 inside which the double sum Z + d cannot
// decide, and the exact |Z|^2 - 4 of the orbit does.
constexpr double Kreisfenster = 0x1p-30;

// Zaehle for the polynomial formulas in double differences: the same steps, the sizes
// compared as |Re| + |Im| (no square leaves the exponent range down to about 1e-300), the
// orbits read as doubles, and the bilinear stretches looked up from the shortest upward.
// Runs the pixel on from `s` to its count (or Verloren, Genauer). With `bis_schlicht` it
// stops instead, returning Schlicht, before an iteration that is a plain step (not on or
// outside the circle, below the limit, no rebase, no end of the orbit, no stretch to
// skip) after at least one that was not: the vectors over pixels take those.
// With `zurueck` (a pixel handed over), it returns Zurueck instead, with `s` where the
// pixel stood before the step that would have taken it below Rueckgrenze.
template <Formel F, bool A = false>
int32_t LaufDoppel(const Bahnen& b, const Blatafeln<double>* bla, int32_t limit, StandDoppel& s,
                   bool bis_schlicht, bool zurueck = false) {
  static_assert(Polynom(F));
  const Bahn* const k0 = b.kritisch[0].get();
  const Bahn* o = s.o;
  size_t n = s.n;
  double dr = s.dr, di = s.di;
  const double dcr = s.dcr, dci = s.dci;
  double ddr = s.ddr, ddi = s.ddi;
  const double ds = s.ds;
  // Out of the circle at count i: with values asked for, z and the derivative there.
  const auto raus = [&](int32_t i) {
    if constexpr (A) {
      s.zr = o->re[n] + (long double)dr;
      s.zi = o->im[n] + (long double)di;
      s.ddr = ddr;
      s.ddi = ddi;
    }
    return i;
  };
  const double* zr_n = o->re_d.data();
  const double* zi_n = o->im_d.data();
  size_t laenge = o->Laenge();
  const Blatafel<double>* tafel = bla ? (o == &b.haupt ? &bla->haupt : &bla->kritisch[0]) : nullptr;
  bool ereignis = true;  // the iteration before was not a plain step
  for (int32_t i = s.i;; ++i) {
    const double Zr = zr_n[n], Zi = zi_n[n];
    const double zr = Zr + dr, zi = Zi + di;
    const double betrag_z = zr * zr + zi * zi;
    const double gd = std::fabs(dr) + std::fabs(di), gz = std::fabs(zr) + std::fabs(zi);
    const bool ende = n + 1 >= laenge;
    if (bis_schlicht && !ereignis && !(betrag_z > 4 - Kreisfenster) && i < limit && !(gz < gd) &&
        !ende && !(tafel && tafel->Haelt(n, gd))) {
      s = {dr, di, dcr, dci, o, n, i, ddr, ddi, ds};
      return Schlicht;
    }
    ereignis = false;
    if (betrag_z >= 4 + Kreisfenster) return raus(i);
    if (betrag_z > 4 - Kreisfenster) {
      ereignis = true;
      // On the circle to the last bits of the sum, as the 80-bit road decides it.
      const long double rest = o->rest[n] + (2 * o->re[n] * (long double)dr + 2 * o->im[n] * (long double)di) +
                               ((long double)dr * dr + (long double)di * di);
      if (rest >= 0) return raus(i);
    }
    if (i >= limit) return i;
    if (gz < gd || (ende && o->periodisch)) {
      // Closer to the critical point 0 than to the reference (or at the end of a
      // nucleus's orbit, whose last value is 0): z itself is the difference from the
      // critical orbit's start.
      // So does a difference that would come near the doubles' smallest normal numbers.
      if (zurueck && gz < Rueckgrenze && !(gz < Ausloeschung * gd && !(ende && o->periodisch))) {
        s = {dr, di, dcr, dci, o, n, i, ddr, ddi, ds};
        return Zurueck;
      }
      if ((gz < Ausloeschung * gd && !(ende && o->periodisch)) || gz < 0x1p-1018) return Genauer;
      o = k0;
      zr_n = o->re_d.data();
      zi_n = o->im_d.data();
      laenge = o->Laenge();
      tafel = bla ? &bla->kritisch[0] : nullptr;
      n = 0;
      dr = zr;
      di = zi;
      ereignis = true;
    } else if (ende) {
      return Verloren;
    }
    // Where the step ends below Rueckgrenze, the pixel goes back from where it stood.
    const StandDoppel vorher{dr, di, dcr, dci, o, n, i, ddr, ddi, ds};
    const auto klein = [&] { return zurueck && std::fabs(dr) + std::fabs(di) < Rueckgrenze; };
    if (tafel) {
      int64_t k = 0;
      if (const Bla<double>* x = tafel->Suche(n, std::fabs(dr) + std::fabs(di), int64_t(limit) - i, k)) {
        if constexpr (A) UeberspringeAbleitung(*x, ddr, ddi, ds, false);
        Ueberspringe(*x, dr, di, dcr, dci);
        if (klein()) {
          s = vorher;
          return Zurueck;
        }
        n += size_t(k);
        i += int32_t(k - 1);
        ereignis = true;
        continue;
      }
    }
    if constexpr (A) AbleitungDoppel<F, double>(zr, zi, ddr, ddi, ds);
    SchrittDoppel<F>(zr_n[n], zi_n[n], dr, di, dcr, dci);
    if (klein()) {
      s = vorher;
      return Zurueck;
    }
    ++n;
  }
}

// From the pixel's start, or joining on its way (`start` at index n0 after i0 steps) from
// a road of smaller differences once its difference has grown into the doubles' range.
// With `aus` (values asked for), the derivative starts at (ddr, ddi) and z and the
// derivative where the orbit leaves the circle go there.
// With `zurueck` (a pixel handed over), a Zurueck leaves where it stood there.
template <Formel F, bool A = false>
int32_t ZaehleDoppel(const Bahnen& b, const Blatafeln<double>* bla, int32_t limit, double dr,
                     double di, double dcr, double dci, const Bahn* start = nullptr,
                     size_t n0 = 0, int32_t i0 = 0, Austritt* aus = nullptr, double ddr = 0,
                     double ddi = 0, double ds = 0, StandDoppel* zurueck = nullptr) {
  StandDoppel s{dr, di, dcr, dci, start ? start : b.ab_kritisch ? b.kritisch[0].get() : &b.haupt,
                start ? n0 : b.ab_kritisch ? 1 : 0, i0, ddr, ddi, ds};
  const int32_t r = LaufDoppel<F, A>(b, bla, limit, s, false, zurueck != nullptr);
  if (r == Zurueck) {
    *zurueck = s;
    return r;
  }
  if constexpr (A) *aus = {s.zr, s.zi, s.ddr, s.ddi};
  return r;
}

// The count of one pixel: its difference d from the main orbit's start, dc its constant's
// difference (0 in Julia mode). A pixel whose orbit comes closer to a critical point p
// than to the reference goes over to the orbit of p with d = z - p, which is smaller
// than the d it leaves, so every digit it carries stays meaningful. A pixel that reaches
// the end of the orbit it follows, still inside the circle, goes over the same way
// where that holds; where its difference is larger (it has left the reference's
// neighbourhood, and z - p would keep only the digits of a number of the orbit's own
// size), it is Verloren.
// Whether |Re d| + |Im d| has grown past 2^-900, where doubles hold a difference; for the
// wide float, its exponents answer first without a sum.
inline bool UeberDoppelgrenze(long double dr, long double di) {
  return std::fabs(dr) + std::fabs(di) > 0x1p-900L;
}
inline bool UeberDoppelgrenze(Weit dr, Weit di) {
  // |x| < 2^Exponent(x), so below 2^-901 each the sum stays below 2^-900.
  if (std::max(dr.Exponent(), di.Exponent()) <= -901) return false;
  return Summe(dr, di).Lang() > 0x1p-900L;
}

// With `doppel` (the tables of the double road), a pixel of the polynomial formulas
// whose difference has grown past 2^-900 goes on there: its smaller differences needed
// the wider type only while they were small.
// With `aus` (values asked for) the derivative dz/dk by the pixel's position, k in pixel
// spacings `ds`, goes along from ds, and z and the derivative where the orbit leaves the
// circle go to `aus`.
template <Formel F, class T, bool A = false>
int32_t Zaehle(const Bahnen& b, const Blatafeln<T>* bla, int32_t limit, T dr, T di, T dcr,
               T dci, const Blatafeln<double>* doppel = nullptr, Austritt* aus = nullptr,
               T ds = T(), bool julia = false) {
  const Bahn* o = b.ab_kritisch ? b.kritisch[0].get() : &b.haupt;
  size_t n = b.ab_kritisch ? 1 : 0;
  T ddr = ds, ddi{};
  for (int32_t i = 0;; ++i) {
    if constexpr (Polynom(F) && !std::is_same_v<T, double>) {
      if (doppel && UeberDoppelgrenze(dr, di)) {
        StandDoppel st;
        const int32_t r = ZaehleDoppel<F, A>(b, doppel, limit, double(Lang(dr)), double(Lang(di)),
                                             double(Lang(dcr)), double(Lang(dci)), o, n, i, aus,
                                             double(Lang(ddr)), double(Lang(ddi)),
                                             double(Lang(ds)), &st);
        if (r != Zurueck) return r;
        // Back with its difference (a double: every digit kept) where it shrank.
        o = st.o;
        n = st.n;
        i = st.i;
        dr = Von<T>(st.dr);
        di = Von<T>(st.di);
        if constexpr (A) {
          ddr = Von<T>(st.ddr);
          ddi = Von<T>(st.ddi);
        }
      }
    }
    const long double zr = o->re[n] + Lang(dr), zi = o->im[n] + Lang(di);
    const long double betrag_z = zr * zr + zi * zi;
    const auto raus = [&]() {
      if constexpr (A) *aus = {zr, zi, double(Lang(ddr)), double(Lang(ddi))};
      return i;
    };
    if (std::fabs(betrag_z - 4) > 0x1p-40L) {
      if (betrag_z >= 4) return raus();
    } else {
      // On the circle to the last bits of the sum: |Z + d|^2 - 4 = (|Z|^2 - 4) + 2 Re(conj(Z) d)
      // + |d|^2, each part exact to the difference's own digits.
      T rest0;
      if constexpr (std::is_same_v<T, Weit>)
        rest0 = o->RestWeit(n);
      else
        rest0 = o->rest[n];
      const T rest = rest0 + (Von<T>(2 * o->re[n]) * dr + Von<T>(2 * o->im[n]) * di) +
                     (dr * dr + di * di);
      if (NichtNegativ(rest)) return raus();
    }
    if (i >= limit) return i;
    const bool ende = n + 1 >= o->Laenge();
    // The critical point closest to z, if it is closer than the reference.
    int naechster = -1;
    T nr{}, ni{};
    for (int k = 0; k < AnzahlKritische(F); ++k) {
      long double ar, ai;
      Abstand<F>(*o, n, k, ar, ai);
      const T wr = Von<T>(ar) + dr, wi = Von<T>(ai) + di;
      if (naechster < 0 ? BetragKleiner(wr, wi, dr, di) : BetragKleiner(wr, wi, nr, ni)) {
        naechster = k;
        nr = wr;
        ni = wi;
      }
    }
    if (naechster < 0 && ende) {
      if (!o->periodisch) return Verloren;
      // A nucleus's orbit: its last value is 0 to the orbit's precision, the first of
      // the critical orbit, and z - 0 is d itself.
      long double ar, ai;
      Abstand<F>(*o, n, 0, ar, ai);
      naechster = 0;
      nr = Von<T>(ar) + dr;
      ni = Von<T>(ai) + di;
    }
    if (naechster >= 0) {
      o = b.kritisch[naechster].get();
      n = 0;
      dr = nr;
      di = ni;
    }
    if constexpr (Polynom(F)) {
      if (bla) {
        const Blatafel<T>& tafel = o == &b.haupt                 ? bla->haupt
                                   : o == b.kritisch[0].get() ? bla->kritisch[0]
                                                              : bla->kritisch[1];
        int64_t s = 0;
        if (const Bla<T>* x = tafel.Suche(n, Summe(dr, di), int64_t(limit) - i, s)) {
          if constexpr (A) UeberspringeAbleitung(*x, ddr, ddi, ds, julia);
          Ueberspringe(*x, dr, di, dcr, dci);
          n += size_t(s);
          i += int32_t(s - 1);
          continue;
        }
      }
    }
    if constexpr (A && !Polynom(F)) {
      // The difference's sine and cosine serve the derivative and the step alike.
      T sr, si, cr, ci;
      SinCosM1(dr, di, sr, si, cr, ci);
      AbleitungTrig<F, T>(*o, n, sr, si, cr, ci, ddr, ddi, ds, julia);
      SchrittTrig<F>(*o, n, sr, si, cr, ci, dr, di, dcr, dci);
      ++n;
      continue;
    }
    if constexpr (A) AbleitungT<F, T>(zr, zi, ddr, ddi, ds, julia);
    Schritt<F>(*o, n, dr, di, dcr, dci);
    ++n;
  }
}

// The formula as a template argument.
template <class Fn>
void MitFormel(Formel f, Fn&& fn) {
  switch (f) {
    case Formel::hoch2: fn.template operator()<Formel::hoch2>(); break;
    case Formel::hoch3: fn.template operator()<Formel::hoch3>(); break;
    case Formel::hoch4: fn.template operator()<Formel::hoch4>(); break;
    case Formel::sinus: fn.template operator()<Formel::sinus>(); break;
    case Formel::kosinus: fn.template operator()<Formel::kosinus>(); break;
  }
}

}  // namespace

namespace {

// The orbits of the reference point z0 under c, and the critical points' under the same c
// unless they are given (Julia mode, where c is the same for every reference).
Bahnen BerechneBahnen(Formel f, bool julia, const Mpfr& re, const Mpfr& im, const Mpfr& c_re,
                      const Mpfr& c_im, int64_t laenge, long bits, const Bahnen* geteilt,
                      const Bahnmeldung& melden) {
  Bahnen b;
  b.ab_kritisch = Polynom(f) && !julia;
  if (!b.ab_kritisch) b.haupt = BerechneBahn(f, re, im, c_re, c_im, laenge, bits, melden);
  for (int k = 0; k < AnzahlKritische(f); ++k) {
    if (geteilt) {
      b.kritisch[k] = geteilt->kritisch[k];
      continue;
    }
    Mpfr p_re(bits), p_im(bits);
    KritischerPunkt(f, k, p_re, p_im);
    const int64_t vorher = b.ab_kritisch ? 0 : laenge * (k + 1);
    // Pixels that start on the critical orbit start at its value 1: one value more.
    b.kritisch[k] = std::make_shared<const Bahn>(BerechneBahn(
        f, p_re, p_im, c_re, c_im, std::max<int64_t>(laenge + (b.ab_kritisch ? 1 : 0), 2), bits,
        melden ? Bahnmeldung([&, vorher](int64_t n) { melden(vorher + n); }) : Bahnmeldung()));
  }
  return b;
}

// The bytes the orbits of one reference and their tables take.
uint64_t Bahnbytes(Formel f, int64_t laenge, int bahnen) {
  return uint64_t(bahnen) * (uint64_t(laenge) * BytesJeWert(f) +
                             (Polynom(f) ? Blatafel<Weit>::Bytes(size_t(laenge)) : 0));
}

}  // namespace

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

namespace {

// The main reference where it lives longest: the nucleus of the component of lowest
// period whose disc the view's disc holds, found from the middle pixel's orbit and
// refined by Newton's method, when it lies inside the view. Its orbit is periodic and
// kept for one period; the pixels near it come back to its start every period instead
// of outliving it, and skip whole periods. Where there is no such nucleus the middle
// pixel stays the reference.
void Kernreferenz(Referenz::Daten& d, Formel f, const Massstab& s, int32_t breite,
                  int32_t hoehe, int64_t laenge) {
  const long bits = d.bits;
  Mpfr r(bits), genau(bits), x(bits);
  // The disc around the middle that holds the view: half its diagonal.
  mpfr_set_ui(*r, uint32_t(breite), MPFR_RNDN);
  mpfr_sqr(*r, *r, MPFR_RNDN);
  mpfr_set_ui(*x, uint32_t(hoehe), MPFR_RNDN);
  mpfr_sqr(*x, *x, MPFR_RNDN);
  mpfr_add(*r, *r, *x, MPFR_RNDN);
  mpfr_sqrt(*r, *r, MPFR_RNDN);
  mpfr_div(*r, *r, *s.m, MPFR_RNDN);
  mpfr_div_2ui(*r, *r, 1, MPFR_RNDN);
  const int64_t p = Periode(f, *d.bahnen.kritisch[0], r);
  // A nucleus serves pixels that pass through several of its periods; one whose period
  // comes near the limit would cost Newton's steps of p orbit steps each for nothing
  // (near a Misiurewicz point the ball method finds such periods where the view's pixels
  // escape).
  if (p < 1 || 4 * p > laenge) return;
  // Newton's steps settle far below a pixel.
  mpfr_ui_div(*genau, 1, *s.m, MPFR_RNDN);
  mpfr_div_2ui(*genau, *genau, 48, MPFR_RNDN);
  Mpfr cr(d.c_re), ci(d.c_im);
  // Newton's method costs p orbit steps a step: at most about as many as the main orbit
  // (it settles in a step or two where the middle pixel is the nucleus).
  const int schritte = int(std::min<int64_t>(40, laenge / p));
  if (schritte < 2) return;
  if (!Kern(f, cr, ci, p, bits, genau, r, schritte)) return;
  // Inside the view: pixel coordinates (c - min) M within the picture.
  const auto innen = [&](const Mpfr& c, const Mpfr& referenz, int32_t pixel, int32_t mitte) {
    Mpfr q(bits);
    mpfr_sub(*q, *c, *referenz, MPFR_RNDN);
    mpfr_mul(*q, *q, *s.m, MPFR_RNDN);
    mpfr_add_si(*q, *q, mitte, MPFR_RNDN);
    return mpfr_cmp_si(*q, 0) >= 0 && mpfr_cmp_si(*q, pixel) <= 0;
  };
  if (!innen(cr, d.re, breite, breite / 2) || !innen(ci, d.im, hoehe, hoehe / 2)) return;
  Mpfr p_re(bits), p_im(bits);
  KritischerPunkt(f, 0, p_re, p_im);
  Bahn bahn = BerechneBahn(f, p_re, p_im, cr, ci, p + 1, bits);
  if (bahn.entkommen || int64_t(bahn.Laenge()) != p + 1) return;
  bahn.periodisch = true;
  d.bahnen.kritisch[0] = std::make_shared<const Bahn>(std::move(bahn));
  d.re = cr;
  d.im = ci;
  d.c_re = cr;
  d.c_im = ci;
}

}  // namespace

Referenz::Referenz(const Tiefansicht& a, const Modus& m, int32_t breite, int32_t hoehe,
                   const Referenzmeldung& melden)
    : d_(std::make_unique<Daten>()) {
  Daten& d = *d_;
  const long bits = Genauigkeit(a, std::max(breite, 1), std::max(hoehe, 1));
  d.bits = bits;
  // Some forty numbers of the precision, and the orbits of the limit: refused before any
  // work when the system has not got the memory.
  const int64_t laenge = int64_t(std::max(a.iterationen, 0)) + 1;
  const int bahnen = (Polynom(m.formel) && !m.julia ? 0 : 1) + AnzahlKritische(m.formel);
  const uint64_t bedarf = uint64_t(bits / 8 + 64) * 64 + Bahnbytes(m.formel, laenge, bahnen) +
                          (uint64_t(std::max(breite, 0)) + uint64_t(std::max(hoehe, 0))) * 48;
  const uint64_t frei = VerfuegbarerSpeicher();
  if (bedarf > frei)
    throw Fehler("The view needs " + std::to_string(bedarf >> 20) + " MB for its " +
                 std::to_string(bits) + "-bit reference orbits of " + std::to_string(laenge) +
                 " values, more than the " + std::to_string(frei >> 20) + " MB available");

  const Massstab s = BerechneMassstab(a, std::max(breite, 1), std::max(hoehe, 1), bits);
  // The reference: the point of the middle pixel, until a nucleus takes its place.
  s.Koordinate(true, std::max(breite, 1) / 2, d.re);
  s.Koordinate(false, std::max(hoehe, 1) / 2, d.im);

  d.c_re = Mpfr(bits);
  d.c_im = Mpfr(bits);
  if (m.julia) {
    LiesZahl(d.c_re, a.mag_j);
    LiesZahl(d.c_im, a.imag_j);
  } else {
    mpfr_set(*d.c_re, *d.re, MPFR_RNDN);
    mpfr_set(*d.c_im, *d.im, MPFR_RNDN);
  }
  const int64_t gesamt = laenge * bahnen;
  d.bahnen = BerechneBahnen(m.formel, m.julia, d.re, d.im, d.c_re, d.c_im, laenge, bits, nullptr,
                            melden ? Bahnmeldung([&](int64_t n) { melden(n, gesamt); })
                                   : Bahnmeldung());
  if (d.bahnen.ab_kritisch) Kernreferenz(d, m.formel, s, std::max(breite, 1), std::max(hoehe, 1), laenge);
  if (melden) melden(gesamt, gesamt);
}

Referenz::~Referenz() = default;

namespace {

// A road's differences in its number type: each column's and row's difference from the
// main reference point, the pixel spacing, and the main orbits' skipped stretches.
template <class T>
struct Differenzen {
  std::vector<T> x, y;
  T schritt{};
  std::shared_ptr<const Blatafeln<T>> bla;
};

// The largest |dc| of the picture: a corner's difference from the reference point.
template <class T>
T GroesstesDc(const Differenzen<T>& d) {
  const auto kleiner = [](T p, T q) { return p < q; };
  return Betrag(std::max(Abs(d.x.front()), Abs(d.x.back()), kleiner),
                std::max(Abs(d.y.front()), Abs(d.y.back()), kleiner));
}

// A further reference: the point of one pixel, for the pixels of its block that
// outlived the main reference. Computed once, by the first pixel that needs it.
struct Nachbezug {
  std::once_flag einmal;
  int32_t s = 0, z = 0;
  Bahnen bahnen;
  std::optional<Blatafeln<double>> bla_doppel;
  std::optional<Blatafeln<long double>> bla_lang;
  std::optional<Blatafeln<Weit>> bla_weit;
};

// The number type of a view's differences: doubles for the polynomial formulas in the
// standard mode while the pixel spacing is above about 1e-304, long double while the
// differences stay well inside its exponent range (to about 1e-4816), the wide exponent
// beyond.
enum class Zahlart { doppel, lang, weit };

// The block sizes of the further references, coarse to fine; a pixel that outlives all
// of them follows its own orbit.
constexpr int32_t Blockgroessen[] = {64, 16, 4};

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

}  // namespace

namespace {

// --- the double road over vectors of pixels -----------------------------------------
// Eight pixels at a time take their plain steps together, each with its own orbit index;
// whatever else comes (the circle, the limit, a rebase, the orbit's end, a stretch to
// skip) a pixel takes alone in LaufDoppel and comes back, or makes room for the next
// pixel. Every pixel takes exactly the steps and roundings it takes alone. Compiled for
// AVX-512, AVX2 and the plain x86-64 vector unit, chosen when the program starts.

using V8 = double __attribute__((vector_size(64)));
using M8 = int64_t __attribute__((vector_size(64)));
constexpr int Spuren = 8;

struct Buendelauftrag {
  const Bahnen* bahnen;
  const Blatafeln<double>* bla;
  const std::vector<double>* radius0;  // each index's single-step radius, 0 where none
  int32_t limit, breite, erste_zeile;
  const double *xs, *ys;
  int64_t erster, ende;  // the pixels [erster, ende) of the band
  int32_t* aus;          // their counts, as LaufDoppel ends them
  StandDoppel* stand = nullptr;  // where values are asked for: where each pixel ended
  double ds = 0;                 // the pixel spacing the derivative counts in
  const int64_t* orte = nullptr;  // where given: pixel k is the picture's pixel orte[k]
};

// Whether any lane of m is set.
[[gnu::always_inline]] inline bool Irgendeine(const M8& maske) {
  M8 m = maske;
  m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
  m |= __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
  m |= __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
  return m[0] != 0;
}

template <Formel F, bool A>
[[gnu::always_inline]] inline void BuendelKern(const Buendelauftrag& a) {
  const Bahnen& b = *a.bahnen;
  const Bahn* const k0 = b.kritisch[0].get();
  const double* const zr_n = k0->re_d.data();
  const double* const zi_n = k0->im_d.data();
  // Without stretches to skip, every index's radius is 0.
  const std::vector<double> keine(a.radius0 ? 0 : k0->Laenge(), 0.0);
  const double* const r0 = a.radius0 ? a.radius0->data() : keine.data();
  const int64_t laenge = int64_t(k0->Laenge());
  V8 dr{}, di{}, dcr{}, dci{};
  V8 ddr{}, ddi{};  // the derivative, where values are asked for
  const double ds = a.ds;
  // Each lane's orbit index and steps, as vectors for the plain steps and as numbers
  // for the loads.
  M8 n{}, i{};
  int64_t pixel[Spuren];
  int64_t naechstes = a.erster;
  const auto bringe = [&](int l, const StandDoppel& st) {
    dr[l] = st.dr;
    di[l] = st.di;
    dcr[l] = st.dcr;
    dci[l] = st.dci;
    n[l] = int64_t(st.n);
    i[l] = st.i;
    if constexpr (A) {
      ddr[l] = st.ddr;
      ddi[l] = st.ddi;
    }
  };
  // A pixel's count, and with values asked for where it ended.
  const auto fertig = [&](int64_t k, int32_t r, const StandDoppel& st) {
    a.aus[k - a.erster] = r;
    if constexpr (A) a.stand[k - a.erster] = st;
  };
  // Lane l takes pixels until one needs plain steps; false when the band is done.
  const auto lade = [&](int l) {
    while (naechstes < a.ende) {
      const int64_t k = naechstes++;
      const int64_t p = a.orte ? a.orte[k] : k;
      const double x = a.xs[p % a.breite], y = a.ys[a.erste_zeile + p / a.breite];
      StandDoppel st{x, y, x, y, k0, 1, 0, ds, 0, ds};
      const int32_t r = LaufDoppel<F, A>(b, a.bla, a.limit, st, true);
      if (r == Schlicht && st.o == k0) {
        bringe(l, st);
        pixel[l] = k;
        return true;
      }
      fertig(k, r == Schlicht ? LaufDoppel<F, A>(b, a.bla, a.limit, st, false) : r, st);
    }
    return false;
  };
  // The lanes that hold a pixel not yet counted; once the band has no more pixels for a
  // lane, the others end alone.
  bool offen[Spuren];
  bool voll = true;
  for (int l = 0; l < Spuren; ++l) voll &= offen[l] = voll && lade(l);
  if (voll) {
    const M8 grenze = M8{} + int64_t(a.limit), letzter = M8{} + (laenge - 1);
    for (;;) {
      // The loads built in registers: lane writes to memory read back as a vector stall.
      int64_t k[Spuren];
      std::memcpy(k, &n, sizeof k);
      const V8 Zr = {zr_n[k[0]], zr_n[k[1]], zr_n[k[2]], zr_n[k[3]],
                     zr_n[k[4]], zr_n[k[5]], zr_n[k[6]], zr_n[k[7]]};
      const V8 Zi = {zi_n[k[0]], zi_n[k[1]], zi_n[k[2]], zi_n[k[3]],
                     zi_n[k[4]], zi_n[k[5]], zi_n[k[6]], zi_n[k[7]]};
      const V8 R0 = {r0[k[0]], r0[k[1]], r0[k[2]], r0[k[3]], r0[k[4]], r0[k[5]], r0[k[6]], r0[k[7]]};
      const V8 zr = Zr + dr, zi = Zi + di;
      const V8 betrag_z = zr * zr + zi * zi;
      const V8 gd = (dr < 0 ? -dr : dr) + (di < 0 ? -di : di);
      const V8 gz = (zr < 0 ? -zr : zr) + (zi < 0 ? -zi : zi);
      const M8 ereignis = (betrag_z > 4 - Kreisfenster) | (gz < gd) | (gd < R0) | (i >= grenze) |
                          (n >= letzter);
      V8 nr = dr, ni = di;
      SchrittDoppel<F, V8>(Zr, Zi, nr, ni, dcr, dci);
      V8 ndr = ddr, ndi = ddi;
      if constexpr (A) AbleitungDoppel<F, V8>(zr, zi, ndr, ndi, ds);
      if (!Irgendeine(ereignis)) {
        dr = nr;
        di = ni;
        if constexpr (A) {
          ddr = ndr;
          ddi = ndi;
        }
        n += 1;
        i += 1;
        continue;
      }
      dr = ereignis ? dr : nr;
      di = ereignis ? di : ni;
      if constexpr (A) {
        ddr = ereignis ? ddr : ndr;
        ddi = ereignis ? ddi : ndi;
      }
      n += 1 + ereignis;  // a set lane is -1
      i += 1 + ereignis;
      for (int l = 0; l < Spuren && voll; ++l) {
        if (!ereignis[l]) continue;
        StandDoppel st{dr[l], di[l], dcr[l], dci[l], k0, size_t(n[l]), int32_t(i[l]),
                       ddr[l],  ddi[l], ds};
        int32_t r = LaufDoppel<F, A>(b, a.bla, a.limit, st, true);
        if (r == Schlicht && st.o == k0) {
          bringe(l, st);
          continue;
        }
        if (r == Schlicht) r = LaufDoppel<F, A>(b, a.bla, a.limit, st, false);
        fertig(pixel[l], r, st);
        voll = offen[l] = lade(l);
      }
      if (!voll) break;
    }
  }
  for (int l = 0; l < Spuren; ++l) {
    if (!offen[l]) continue;
    StandDoppel st{dr[l], di[l], dcr[l], dci[l], k0, size_t(n[l]), int32_t(i[l]), ddr[l], ddi[l], ds};
    const int32_t r = LaufDoppel<F, A>(b, a.bla, a.limit, st, false);
    fertig(pixel[l], r, st);
  }
}

template <Formel F, bool A>
__attribute__((target("avx512f"))) void Buendel512(const Buendelauftrag& a) {
  BuendelKern<F, A>(a);
}
template <Formel F, bool A>
__attribute__((target("avx2"))) void Buendel256(const Buendelauftrag& a) {
  BuendelKern<F, A>(a);
}
template <Formel F, bool A>
void Buendel128(const Buendelauftrag& a) {
  BuendelKern<F, A>(a);
}

template <Formel F, bool A = false>
void Buendel(const Buendelauftrag& a) {
  static void (*const weg)(const Buendelauftrag&) =
      __builtin_cpu_supports("avx512f") ? &Buendel512<F, A>
      : __builtin_cpu_supports("avx2")  ? &Buendel256<F, A>
                                        : &Buendel128<F, A>;
  weg(a);
}

}  // namespace

// The stretches of the reference's orbits for pixels up to dc_max from it: built for the
// power of two at or above dc_max (a larger |dc| only shortens the stretches), and shared
// by every raster on the same reference and number type whose dc_max rounds to it.
template <class T>
std::shared_ptr<const Blatafeln<T>> GeteilteBla(const Referenz::Daten& r, Formel f, T dc_max) {
  if (!Polynom(f)) return nullptr;
  const int art = std::is_same_v<T, double> ? 0 : std::is_same_v<T, long double> ? 1 : 2;
  int64_t stufe = INT64_MIN;
  T oben{};
  if constexpr (std::is_same_v<T, Weit>) {
    if (!dc_max.IstNull()) {
      stufe = dc_max.Exponent();
      oben = Weit(0.5L, stufe + 1);
    }
  } else {
    if (dc_max > 0) {
      stufe = std::ilogb(dc_max) + 1;
      oben = std::scalbn(T(1), int(stufe));
    }
  }
  const std::lock_guard<std::mutex> sperre(r.tafel_mutex);
  for (Referenz::Daten::Tafeln& t : r.tafeln)
    if (t.art == art && t.stufe == stufe) {
      t.zuletzt = ++r.zaehler;
      return std::static_pointer_cast<const Blatafeln<T>>(t.tafeln);
    }
  auto neu = std::make_shared<const Blatafeln<T>>(*BaueBla<T>(r.bahnen, f, oben));
  constexpr size_t behalten = 3;
  if (r.tafeln.size() >= behalten)
    r.tafeln.erase(std::min_element(r.tafeln.begin(), r.tafeln.end(),
                                    [](const auto& a, const auto& b) { return a.zuletzt < b.zuletzt; }));
  r.tafeln.push_back({art, stufe, ++r.zaehler, neu});
  return neu;
}

struct Tiefraster::Zustand {
  Modus modus;
  int32_t breite = 0, hoehe = 0, limit = 0;
  Zahlart art = Zahlart::lang;
  bool naeherung = true;
  // The 80-bit and wide roads hand their pixels to the double road once their
  // differences have grown (the polynomial formulas in the standard mode).
  bool uebergabe = false;
  long bits = 0;
  std::shared_ptr<const Referenz> referenz;
  std::optional<Massstab> massstab;
  Mpfr mag_min{64}, imag_min{64};
  Differenzen<double> doppel;
  std::vector<double> radius0;  // the double road's single-step radii along the main orbit
  Differenzen<long double> lang;
  long double lang_dc_max = 0;  // on the double road: the largest |dc| as a long double
  Differenzen<Weit> breit;

  mutable std::mutex nach_mutex;
  mutable std::map<std::tuple<int32_t, int32_t, int32_t>, std::shared_ptr<Nachbezug>> nach;
  mutable std::atomic<int64_t> nach_pixel{0};
  mutable std::atomic<int64_t> gezaehlt{0};
  const std::atomic<bool>* halt = nullptr;

  // Pixel (s, z)'s difference from the reference point, to 80 bits.
  long double PunktRe(int32_t s) const {
    return art == Zahlart::weit ? breit.x[size_t(s)].Lang() : lang.x[size_t(s)];
  }
  long double PunktIm(int32_t z) const {
    return art == Zahlart::weit ? breit.y[size_t(z)].Lang() : lang.y[size_t(z)];
  }

  template <class T>
  const Differenzen<T>& Road() const {
    if constexpr (std::is_same_v<T, Weit>)
      return breit;
    else if constexpr (std::is_same_v<T, double>)
      return doppel;
    else
      return lang;
  }

  // The further reference of block size g around pixel (s, z), computed on first use.
  const Nachbezug& Hole(int32_t g, int32_t s, int32_t z) const {
    std::shared_ptr<Nachbezug> e;
    {
      const std::lock_guard<std::mutex> sperre(nach_mutex);
      std::shared_ptr<Nachbezug>& platz = nach[{g, s / g, z / g}];
      if (!platz) platz = std::make_shared<Nachbezug>();
      e = platz;
    }
    std::call_once(e->einmal, [&] {
      e->s = std::min(s / g * g + g / 2, breite - 1);
      e->z = std::min(z / g * g + g / 2, hoehe - 1);
      e->bahnen = Bahnen_von(e->s, e->z);
      if (naeherung) {
        // Every pixel of the block lies within g pixels of the point on each axis.
        if (art != Zahlart::doppel && uebergabe)
          e->bla_doppel = BaueBla<double>(e->bahnen, modus.formel, 0.0);
        if (art == Zahlart::weit) {
          const Weit d = modus.julia ? Weit() : Weit(1.5L * g) * breit.schritt;
          e->bla_weit = BaueBla<Weit>(e->bahnen, modus.formel, d);
        } else if (art == Zahlart::doppel) {
          const double d = modus.julia ? 0 : 1.5 * g * doppel.schritt;
          e->bla_doppel = BaueBla<double>(e->bahnen, modus.formel, d);
        } else {
          const long double d = modus.julia ? 0 : 1.5L * g * lang.schritt;
          e->bla_lang = BaueBla<long double>(e->bahnen, modus.formel, d);
        }
      }
    });
    return *e;
  }

  // The orbits that start at pixel (s, z).
  Bahnen Bahnen_von(int32_t s, int32_t z, bool nur_haupt = false) const {
    // This runs on the render's worker threads, which the thread pool may end when a
    // later render takes fewer: MPFR's caches and memory pool of this thread go when the
    // orbits are made, not with the thread (they would be lost).
    struct Aufraeumen {
      ~Aufraeumen() {
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        mpfr_mp_memory_cleanup();
      }
    } aufraeumen;
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    const int64_t laenge = int64_t(std::max(limit, 0)) + 1;
    const uint64_t bedarf = Bahnbytes(modus.formel, laenge, 1 + AnzahlKritische(modus.formel));
    const uint64_t frei = VerfuegbarerSpeicher();
    if (bedarf > frei)
      throw Fehler("A further reference orbit needs " + std::to_string(bedarf >> 20) +
                   " MB, more than the " + std::to_string(frei >> 20) + " MB available");
    Mpfr re(bits), im(bits);
    massstab->Koordinate(true, s, re);
    massstab->Koordinate(false, z, im);
    const Referenz::Daten& r = referenz->Inhalt();
    if (nur_haupt) {
      Bahnen b;
      b.haupt = modus.julia ? BerechneBahn(modus.formel, re, im, r.c_re, r.c_im, laenge, bits)
                            : BerechneBahn(modus.formel, re, im, re, im, laenge, bits);
      return b;
    }
    return modus.julia ? BerechneBahnen(modus.formel, true, re, im, r.c_re, r.c_im, laenge, bits,
                                        &r.bahnen, {})
                       : BerechneBahnen(modus.formel, false, re, im, re, im, laenge, bits,
                                        nullptr, {});
  }

  // One pixel's count against the further reference's orbits b: on the road of T, and
  // where the double road lost too many digits, again from the 80-bit differences (lx,
  // ly) (a double holds the pixel's place only to 2^-53 of its distance from the
  // reference). With A, where the orbit left the circle goes to `aus`.
  template <Formel F, class T, bool A = false>
  int32_t Zaehle1(const Bahnen& b, const Blatafeln<T>* bla, T dx, T dy, long double lx,
                  long double ly, const Blatafeln<double>* uebergabe = nullptr,
                  Austritt* aus = nullptr) const {
    const T ox = modus.julia ? T() : dx, oy = modus.julia ? T() : dy;
    const T ds = Road<T>().schritt;
    if constexpr (std::is_same_v<T, double>) {
      const int32_t n = ZaehleDoppel<F, A>(b, bla, limit, dx, dy, ox, oy, nullptr, 0, 0, aus, ds, 0, ds);
      if (n != Genauer) return n;
      return Zaehle<F, long double, A>(b, nullptr, limit, lx, ly, modus.julia ? 0 : lx,
                                       modus.julia ? 0 : ly, nullptr, aus, lang.schritt,
                                       modus.julia);
    } else {
      if (uebergabe) {
        const int32_t n = Zaehle<F, T, A>(b, bla, limit, dx, dy, ox, oy, uebergabe, aus, ds, modus.julia);
        if (n != Genauer) return n;
      }
      return Zaehle<F, T, A>(b, bla, limit, dx, dy, ox, oy, nullptr, aus, ds, modus.julia);
    }
  }

  template <Formel F, class T, bool A = false>
  int32_t Pixel(int32_t s, int32_t z, Austritt* aus = nullptr) const {
    const Differenzen<T>& d = Road<T>();
    const Blatafeln<T>* bla = d.bla ? &*d.bla : nullptr;
    const Bahnen& b = referenz->Inhalt().bahnen;
    const T dx = d.x[size_t(s)], dy = d.y[size_t(z)];
    int32_t n;
    if constexpr (std::is_same_v<T, double>)  // the double road is the standard mode's
      n = ZaehleDoppel<F, A>(b, bla, limit, dx, dy, dx, dy, nullptr, 0, 0, aus, d.schritt, 0,
                             d.schritt);
    else
      n = Zaehle1<F, T, A>(b, bla, dx, dy, 0, 0, doppel.bla ? &*doppel.bla : nullptr, aus);
    return Weiter<F, T, A>(n, s, z, aus);
  }

  // The count of pixel (s, z) from what its road against the main reference gave it (n):
  // where the double road lost too many digits, in 80-bit differences; where the pixel
  // outlived the reference, with further references.
  template <Formel F, class T, bool A = false>
  int32_t Weiter(int32_t n, int32_t s, int32_t z, Austritt* aus = nullptr) const {
    const Differenzen<T>& d = Road<T>();
    if constexpr (std::is_same_v<T, double>) {
      if (n == Genauer) {
        const long double lx = lang.x[size_t(s)], ly = lang.y[size_t(z)];
        // The 80-bit stretches are made when the first pixel needs them.
        const std::shared_ptr<const Blatafeln<long double>> t =
            naeherung ? GeteilteBla<long double>(referenz->Inhalt(), modus.formel, lang_dc_max)
                      : nullptr;
        n = Zaehle<F, long double, A>(referenz->Inhalt().bahnen, t.get(), limit, lx, ly,
                                      modus.julia ? 0 : lx, modus.julia ? 0 : ly, nullptr, aus,
                                      lang.schritt, modus.julia);
      }
    }
    if (n != Verloren) return n;
    nach_pixel.fetch_add(1, std::memory_order_relaxed);
    int32_t vorher_s = -1, vorher_z = -1;
    for (const int32_t g : Blockgroessen) {
      // A smaller block whose point is the larger one's (a small picture: both the whole
      // of it) would follow the same orbits again.
      if (std::min(s / g * g + g / 2, breite - 1) == vorher_s &&
          std::min(z / g * g + g / 2, hoehe - 1) == vorher_z)
        continue;
      const Nachbezug& e = Hole(g, s, z);
      vorher_s = e.s;
      vorher_z = e.z;
      const T ex = Von<T>(static_cast<long double>(s - e.s)) * d.schritt;
      const T ey = Von<T>(static_cast<long double>(z - e.z)) * d.schritt;
      const std::optional<Blatafeln<T>>* t;
      if constexpr (std::is_same_v<T, Weit>)
        t = &e.bla_weit;
      else if constexpr (std::is_same_v<T, double>)
        t = &e.bla_doppel;
      else
        t = &e.bla_lang;
      n = Zaehle1<F, T, A>(e.bahnen, *t ? &**t : nullptr, ex, ey,
                           static_cast<long double>(s - e.s) * lang.schritt,
                           static_cast<long double>(z - e.z) * lang.schritt,
                           e.bla_doppel ? &*e.bla_doppel : nullptr, aus);
      if (n != Verloren) return n;
    }
    // The pixel's own orbit: its count is where it ends.
    const Bahn eigen = Bahnen_von(s, z, true).haupt;
    if (!eigen.entkommen) return std::max(limit, 0);
    const int32_t ende = int32_t(eigen.Laenge() - 1);
    if constexpr (A) {
      T dr = d.schritt, di{};
      for (int32_t k = 0; k < ende; ++k)
        AbleitungT<F, T>(eigen.re[size_t(k)], eigen.im[size_t(k)], dr, di, d.schritt, modus.julia);
      *aus = {eigen.re[size_t(ende)], eigen.im[size_t(ende)], double(Lang(dr)), double(Lang(di))};
    }
    return ende;
  }

  // The counts of the pixels [0, pixel) of the rows from erste_zeile on, on every core;
  // with A, their values too (`werte(k, n, austritt)` takes each). With `orte`, pixel k
  // is the picture's pixel orte[k] (row-major) instead, and erste_zeile is 0.
  template <bool A, class Nimm>
  void Alle(int32_t erste_zeile, int64_t pixel, bool vektoren, int32_t* zaehlung,
            const Nimm& werte, const int64_t* orte = nullptr) const;
};

template <bool A, class Nimm>
void Tiefraster::Zustand::Alle(int32_t erste_zeile, int64_t pixel, bool vektoren,
                               int32_t* zaehlung, const Nimm& werte, const int64_t* orte) const {
  const Zustand& z = *this;
  gezaehlt.fetch_add(pixel, std::memory_order_relaxed);
  std::exception_ptr fehler;
  std::atomic<bool> abbruch{false};
  // Stops every core at its next pixel, by an error or by the stop flag.
  const auto vorbei = [&] {
    if (abbruch.load(std::memory_order_relaxed)) return true;
    if (!halt || !halt->load(std::memory_order_relaxed)) return false;
#pragma omp critical(tiefraster_fehler)
    if (!fehler) fehler = std::make_exception_ptr(Abgebrochen{});
    abbruch = true;
    return true;
  };
  MitFormel(z.modus.formel, [&]<Formel F>() {
    const auto lauf = [&]<class T>() {
#pragma omp parallel for schedule(dynamic, 16) num_threads(Kerne())
      for (int64_t k = 0; k < pixel; ++k) {
        if (vorbei()) continue;
        const int64_t p = orte ? orte[k] : k;
        const int32_t s = int32_t(p % z.breite), zeile = erste_zeile + int32_t(p / z.breite);
        try {
          Austritt a;
          zaehlung[size_t(k)] = z.template Pixel<F, T, A>(s, zeile, A ? &a : nullptr);
          if constexpr (A) werte.template operator()<F>(k, zaehlung[size_t(k)], a);
        } catch (...) {
#pragma omp critical(tiefraster_fehler)
          if (!fehler) fehler = std::current_exception();
          abbruch = true;
        }
      }
    };
    switch (z.art) {
      case Zahlart::weit: lauf.template operator()<Weit>(); break;
      case Zahlart::lang: lauf.template operator()<long double>(); break;
      case Zahlart::doppel:
        if constexpr (Polynom(F)) {
          if (!vektoren) {
            lauf.template operator()<double>();
            break;
          }
          // The band's pixels in pieces, each through the vectors, then on alone where the
          // main reference was not enough.
          constexpr int64_t stueck = 256;
          const int64_t stuecke = (pixel + stueck - 1) / stueck;
          const Differenzen<double>& d = z.doppel;
#pragma omp parallel for schedule(dynamic, 1) num_threads(Kerne())
          for (int64_t j = 0; j < stuecke; ++j) {
            if (vorbei()) continue;
            try {
              StandDoppel stand[A ? stueck : 1];
              const Buendelauftrag auftrag{&z.referenz->Inhalt().bahnen,
                                           d.bla ? &*d.bla : nullptr,
                                           d.bla ? &z.radius0 : nullptr,
                                           z.limit,
                                           z.breite,
                                           erste_zeile,
                                           d.x.data(),
                                           d.y.data(),
                                           j * stueck,
                                           std::min(pixel, (j + 1) * stueck),
                                           zaehlung + j * stueck,
                                           A ? stand : nullptr,
                                           d.schritt,
                                           orte};
              Buendel<F, A>(auftrag);
              for (int64_t k = auftrag.erster; k < auftrag.ende; ++k) {
                int32_t& n = zaehlung[size_t(k)];
                Austritt a;
                if constexpr (A) {
                  const StandDoppel& st = stand[k - auftrag.erster];
                  a = {st.zr, st.zi, st.ddr, st.ddi};
                }
                const int64_t p = orte ? orte[k] : k;
                if (n < 0)
                  n = z.template Weiter<F, double, A>(n, int32_t(p % z.breite),
                                                      erste_zeile + int32_t(p / z.breite),
                                                      A ? &a : nullptr);
                if constexpr (A) werte.template operator()<F>(k, n, a);
              }
            } catch (...) {
#pragma omp critical(tiefraster_fehler)
              if (!fehler) fehler = std::current_exception();
              abbruch = true;
            }
          }
        }
        break;
    }
  });
  if (fehler) std::rethrow_exception(fehler);
}

Tiefraster::Tiefraster(const Tiefansicht& a, const Modus& m, int32_t breite, int32_t hoehe,
                       const Referenzmeldung& melden, bool naeherung)
    : Tiefraster(a, m, breite, hoehe,
                 breite > 0 && hoehe > 0 ? std::make_shared<const Referenz>(a, m, breite, hoehe, melden)
                                         : nullptr,
                 naeherung) {}

Tiefraster::Tiefraster(const Tiefansicht& a, const Modus& m, int32_t breite, int32_t hoehe,
                       std::shared_ptr<const Referenz> referenz, bool naeherung)
    : z_(std::make_unique<Zustand>()) {
  Zustand& z = *z_;
  z.modus = m;
  z.breite = std::max(breite, 0);
  z.hoehe = std::max(hoehe, 0);
  z.limit = a.iterationen;
  z.naeherung = naeherung;
  if (z.breite == 0 || z.hoehe == 0 || !referenz) return;
  const Referenz::Daten& r = referenz->Inhalt();
  z.referenz = std::move(referenz);
  const long bits = std::max(Genauigkeit(a, breite, hoehe), r.bits);
  z.bits = bits;
  z.massstab.emplace(BerechneMassstab(a, breite, hoehe, bits));
  const Massstab& s = *z.massstab;
  z.mag_min = Mpfr(bits);
  z.imag_min = Mpfr(bits);
  LiesZahl(z.mag_min, a.mag_min);
  LiesZahl(z.imag_min, a.imag_min);

  // Differences that leave the 80-bit exponent range take the wide exponent (no size test
  // squares them, so the 80-bit road holds down to the differences themselves).
  // So do views of coordinates or extents past the 80-bit range, and doubles take only
  // differences and points well inside their own (the pixels of a picture lie within 2^31
  // pixel spacings of the reference).
  const long tiefe = mpfr_get_exp(*s.m);
  const auto exponent = [](const Mpfr& x) { return mpfr_zero_p(*x) ? 0L : long(mpfr_get_exp(*x)); };
  const long gross = std::max({exponent(z.mag_min), exponent(z.imag_min), exponent(r.re),
                               exponent(r.im), 32 - tiefe});
  z.art = tiefe > 16000 || gross > 16000 ? Zahlart::weit
          : tiefe < 1010 && gross < 900 && Polynom(m.formel) && !m.julia ? Zahlart::doppel
                                                                         : Zahlart::lang;
  Mpfr schritt(bits);
  mpfr_ui_div(*schritt, 1, *s.m, MPFR_RNDN);
  // Pixel j of an axis lies at min + j / M; its difference from the reference point (to
  // 64 more bits: the two are close, and the difference is then nearly always exact).
  const auto differenz = [&]<class T>(bool reell, const Mpfr& ref, std::vector<T>& v,
                                      int32_t anzahl) {
    Mpfr x(bits), d(bits + 64);
    for (int32_t j = 0; j < anzahl; ++j) {
      s.Koordinate(reell, j, x);
      mpfr_sub(*d, *x, *ref, MPFR_RNDN);
      v.push_back(AusMpfr<T>(d));
    }
  };
  const auto bereite = [&]<class T>(Differenzen<T>& d) {
    differenz(true, r.re, d.x, breite);
    differenz(false, r.im, d.y, hoehe);
    d.schritt = AusMpfr<T>(schritt);
    // The differences of the polynomial formulas skip the stretches where they move
    // linearly.
    if (naeherung) d.bla = GeteilteBla<T>(r, m.formel, m.julia ? T() : GroesstesDc(d));
  };
  z.uebergabe = naeherung && z.art != Zahlart::doppel && Polynom(m.formel) && !m.julia;
  if (z.uebergabe) z.doppel.bla = GeteilteBla<double>(r, m.formel, 0.0);
  switch (z.art) {
    case Zahlart::weit: bereite(z.breit); break;
    case Zahlart::doppel:
      bereite(z.doppel);
      // The 80-bit places of the pixels, for those the double road hands over.
      differenz(true, r.re, z.lang.x, breite);
      differenz(false, r.im, z.lang.y, hoehe);
      z.lang.schritt = AusMpfr<long double>(schritt);
      z.lang_dc_max = m.julia ? 0 : GroesstesDc(z.lang);
      if (z.doppel.bla) {
        const Bahn& k0 = *r.bahnen.kritisch[0];
        z.radius0.resize(k0.Laenge());
        for (size_t n = 0; n < k0.Laenge(); ++n)
          z.radius0[n] = z.doppel.bla->kritisch[0].Haelt(n, 0) ? z.doppel.bla->kritisch[0].Radius(n) : 0;
      }
      break;
    case Zahlart::lang: bereite(z.lang); break;
  }
}

Tiefraster::~Tiefraster() = default;

std::vector<int32_t> Tiefraster::Zaehlungen(int32_t erste_zeile, int32_t anzahl,
                                            bool vektoren) const {
  const Zustand& z = *z_;
  std::vector<int32_t> zaehlung(size_t(std::max(anzahl, 0)) * size_t(z.breite));
  if (zaehlung.empty()) return zaehlung;
  z.Alle<false>(erste_zeile, int64_t(zaehlung.size()), vektoren, zaehlung.data(), 0);
  return zaehlung;
}

std::vector<int32_t> Tiefraster::Zaehlungen(const std::vector<int64_t>& orte, bool vektoren) const {
  const Zustand& z = *z_;
  std::vector<int32_t> zaehlung(orte.size());
  if (zaehlung.empty() || z.breite <= 0) return zaehlung;
  z.Alle<false>(0, int64_t(zaehlung.size()), vektoren, zaehlung.data(), 0, orte.data());
  return zaehlung;
}

void Tiefraster::Werte(const Wertziel& ziel, bool vektoren) const {
  const Zustand& z = *z_;
  const int32_t erste = std::max(ziel.erste_zeile, 0);
  const int32_t ende = std::min<int64_t>(int64_t(ziel.erste_zeile) + ziel.anzahl_zeilen, z.hoehe);
  if (erste >= ende || z.breite == 0) return;
  const int64_t pixel = int64_t(ende - erste) * z.breite;
  std::vector<int32_t> zaehlung(static_cast<size_t>(pixel));
  // Each escaped orbit followed past the circle from z there, with c to 80 bits: the
  // reference's point and the pixel's difference from it, or the Julia constant.
  const Referenz::Daten& r = z.referenz->Inhalt();
  const bool julia = z.modus.julia;
  const long double ref_re = r.re.Lang(), ref_im = r.im.Lang();
  const long double jr = r.c_re.Lang(), ji = r.c_im.Lang();
  // The spacing the derivative takes each step: below the doubles it is nothing beside
  // a derivative that has grown for a whole orbit.
  const double ds =
      z.art == Zahlart::weit ? double(z.breit.schritt.Lang()) : double(z.lang.schritt);
  const auto wert = [&]<Formel F>(int64_t k, int32_t n, const Austritt& a) {
    const int32_t s = int32_t(k % z.breite), zeile = erste + int32_t(k / z.breite);
    Pixelwert& w = ziel.speicher[std::ptrdiff_t(zeile - ziel.erste_zeile) * ziel.schritt + s];
    if (n >= z.limit) {
      w = {n, double(n), std::numeric_limits<float>::infinity()};
      return;
    }
    const long double cr = julia ? jr : ref_re + z.PunktRe(s);
    const long double ci = julia ? ji : ref_im + z.PunktIm(zeile);
    w = julia ? Nachlauf<F, true>(n, a.zr, a.zi, cr, ci, true, a.dr, a.di, ds)
              : Nachlauf<F, false>(n, a.zr, a.zi, cr, ci, true, a.dr, a.di, ds);
  };
  z.Alle<true>(erste, pixel, vektoren, zaehlung.data(), wert);
}

void Tiefraster::SetzeHalt(const std::atomic<bool>* halt) { z_->halt = halt; }

Tiefraster::Nachbericht Tiefraster::Nachreferenzen() const {
  const Zustand& z = *z_;
  Nachbericht b;
  b.pixel = z.nach_pixel.load();
  b.gezaehlt = z.gezaehlt.load();
  const std::lock_guard<std::mutex> sperre(z.nach_mutex);
  b.referenzen = int64_t(z.nach.size());
  return b;
}

int64_t Tiefraster::Zeichne(const Zeilenziel& ziel, int32_t zufall) const {
  const Zustand& z = *z_;
  const int32_t erste = std::max(ziel.erste_zeile, 0);
  const int32_t ende = std::min<int64_t>(int64_t(ziel.erste_zeile) + ziel.anzahl_zeilen, z.hoehe);
  if (erste >= ende) return 0;
  const std::vector<int32_t> zaehlung = Zaehlungen(erste, ende - erste);
  int64_t am_limit = 0;
  for (const int32_t n : zaehlung) am_limit += n >= z.limit;
  for (int32_t zeile = erste; zeile < ende; ++zeile) {
    uint32_t* reihe = ziel.speicher + std::ptrdiff_t(zeile - ziel.erste_zeile) * ziel.schritt;
    for (int32_t s = 0; s < z.breite; ++s) {
      const Farbe f =
          Pixelfarbe(zaehlung[size_t(zeile - erste) * size_t(z.breite) + size_t(s)], z.limit,
                     zufall, z.modus.schema);
      reihe[s] = ziel.format == Pixelformat::XRGB ? ZuXRGB(f) : f;
    }
  }
  return am_limit;
}

}  // namespace rechnen::tief
