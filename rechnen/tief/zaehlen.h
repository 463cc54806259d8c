// The count of one pixel on every number type: the steps of its difference, the rebases
// onto the critical orbits, the skipped stretches, the escape test at every size, and the
// handovers between the road of doubles and the wider ones in both directions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ableitung.h"
#include "referenzen.h"
#include "schritt.h"
#include "weit.h"
#include "zahlarten.h"

namespace rechnen::tief {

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

// Returned by LaufDoppel when the pixel's next step is a plain one (see there).
constexpr int32_t Schlicht = -3;

// Returned by LaufDoppel for a pixel handed over from a road of smaller differences
// whose difference (or z at a rebase) shrinks below Rueckgrenze(dc) again: it goes back
// there. Where dc is no normal double (a subnormal, or nothing, at the depths of those
// roads) that is 2^-910, above which dc is nothing beside the difference; where dc is a
// normal double every digit of it is kept, and the difference may shrink to 2^-1018 as
// on the road of doubles itself (its products stay far above the doubles' last digit
// beside dc).
constexpr int32_t Zurueck = -4;
inline double Rueckgrenze(double dcr, double dci) {
  const double dc = std::fabs(dcr) + std::fabs(dci);
  return dc != 0 && dc < 0x1p-1020 ? 0x1p-910 : 0x1p-1018;
}

// One plain step of a difference on the double road, d' = f(Z + d) - f(Z) + dc: written
// once for a double and for a vector of them, so that both take the same roundings.
template <Formel F, class V>
[[gnu::always_inline]] inline void SchrittDoppel(const V& Zr, const V& Zi, V& dr, V& di,
                                                 const V& dcr, const V& dci) {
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
// pixel stood before the step that would have taken it below Rueckgrenze(dc).
template <Formel F, bool A = false, bool zurueck = false>
int32_t LaufDoppel(const Bahnen& b, const Blatafeln<double>* bla, int32_t limit, StandDoppel& s,
                   bool bis_schlicht) {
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
  [[maybe_unused]] const double rueck = zurueck ? Rueckgrenze(dcr, dci) : 0;
  int32_t genau_bis = 0;  // no stretch is skipped before this count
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
      const long double rest = o->rest[n] +
                               (2 * o->re[n] * (long double)dr + 2 * o->im[n] * (long double)di) +
                               ((long double)dr * dr + (long double)di * di);
      if (rest >= 0) return raus(i);
    }
    if (i >= limit) return i;
    if (gz < gd || (ende && o->periodisch)) {
      // Closer to the critical point 0 than to the reference (or at the end of a
      // nucleus's orbit, whose last value is 0): z itself is the difference from the
      // critical orbit's start.
      // So does a difference that would come near the doubles' smallest normal numbers.
      if (zurueck && gz < rueck && !(gz < Ausloeschung * gd && !(ende && o->periodisch))) {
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
    [[maybe_unused]] const double vor_r = dr, vor_i = di, vor_dr = ddr, vor_di = ddi;
    const auto klein = [&] {
      if constexpr (zurueck)
        return std::fabs(dr) + std::fabs(di) < rueck;
      else
        return false;
    };
    const auto zurueck_von_vorher = [&] {
      s = {vor_r, vor_i, dcr, dci, o, n, i, vor_dr, vor_di, ds};
      return Zurueck;
    };
    if (tafel && i >= genau_bis) {
      int64_t k = 0;
      if (const Bla<double>* x = tafel->Suche(n, std::fabs(dr) + std::fabs(di), int64_t(limit) - i, k)) {
        if constexpr (A) UeberspringeAbleitung(*x, ddr, ddi, ds, false);
        Ueberspringe(*x, dr, di, dcr, dci);
        if (klein()) return zurueck_von_vorher();
        // Where it lands inside the circle's window, the exact test there would decide on
        // the approximation's last digits: the stretch is taken step by step.
        const double g = std::fabs(dr) + std::fabs(di);
        const auto fern = [&] {
          // |z| <= |Z| + g < 2 - 2^-28 keeps |z|^2 below 4 - Kreisfenster.
          if (g < x->kreis - 0x1p-28) return true;
          const double lr = zr_n[n + size_t(k)] + dr, li = zi_n[n + size_t(k)] + di;
          return std::fabs(lr * lr + li * li - 4) > Kreisfenster + 0x1p-44 * g;
        };
        if (fern()) {
          n += size_t(k);
          i += int32_t(k - 1);
          ereignis = true;
          continue;
        }
        dr = vor_r;
        di = vor_i;
        ddr = vor_dr;
        ddi = vor_di;
        genau_bis = i + int32_t(k);
      }
    }
    if constexpr (A) AbleitungDoppel<F, double>(zr, zi, ddr, ddi, ds);
    SchrittDoppel<F>(zr_n[n], zi_n[n], dr, di, dcr, dci);
    if (klein()) return zurueck_von_vorher();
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
                     double di, double dcr, double dci, const Bahn* start = nullptr, size_t n0 = 0,
                     int32_t i0 = 0, Austritt* aus = nullptr, double ddr = 0, double ddi = 0,
                     double ds = 0, StandDoppel* zurueck = nullptr) {
  StandDoppel s{dr,
                di,
                dcr,
                dci,
                start           ? start
                : b.ab_kritisch ? b.kritisch[0].get()
                                : &b.haupt,
                start           ? n0
                : b.ab_kritisch ? 1
                                : 0,
                i0,
                ddr,
                ddi,
                ds};
  const int32_t r = zurueck ? LaufDoppel<F, A, true>(b, bla, limit, s, false)
                            : LaufDoppel<F, A, false>(b, bla, limit, s, false);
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
int32_t Zaehle(const Bahnen& b, const Blatafeln<T>* bla, int32_t limit, T dr, T di, T dcr, T dci,
               const Blatafeln<double>* doppel = nullptr, Austritt* aus = nullptr, T ds = T(),
               bool julia = false) {
  const Bahn* o = b.ab_kritisch ? b.kritisch[0].get() : &b.haupt;
  size_t n = b.ab_kritisch ? 1 : 0;
  T ddr = ds, ddi{};
  int32_t genau_bis = 0;  // no stretch is skipped before this count
  for (int32_t i = 0;; ++i) {
    if constexpr (Polynom(F) && !std::is_same_v<T, double>) {
      if (doppel && UeberDoppelgrenze(dr, di)) {
        StandDoppel st;
        const int32_t r =
            ZaehleDoppel<F, A>(b, doppel, limit, double(Lang(dr)), double(Lang(di)),
                               double(Lang(dcr)), double(Lang(dci)), o, n, i, aus,
                               double(Lang(ddr)), double(Lang(ddi)), double(Lang(ds)), &st);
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
      const T rest =
          rest0 + (Von<T>(2 * o->re[n]) * dr + Von<T>(2 * o->im[n]) * di) + (dr * dr + di * di);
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
        const Blatafel<T>& tafel = o == &b.haupt              ? bla->haupt
                                   : o == b.kritisch[0].get() ? bla->kritisch[0]
                                                              : bla->kritisch[1];
        int64_t s = 0;
        const Bla<T>* x = i >= genau_bis ? tafel.Suche(n, Summe(dr, di), int64_t(limit) - i, s) : nullptr;
        if (x) {
          const T vor_r = dr, vor_i = di, vor_dr = ddr, vor_di = ddi;
          if constexpr (A) UeberspringeAbleitung(*x, ddr, ddi, ds, julia);
          Ueberspringe(*x, dr, di, dcr, dci);
          // Where it lands so near the circle that the approximation's last digits of the
          // difference could decide the escape, the stretch is taken step by step.
          const long double g = std::fabs(Lang(dr)) + std::fabs(Lang(di));
          const auto fern = [&] {
            // |z| <= |Z| + g < 2 - 2^-38 keeps |z|^2 below 4 - 2^-40.
            if (g < x->kreis - 0x1p-38L) return true;
            const long double lr = o->re[n + size_t(s)] + Lang(dr), li = o->im[n + size_t(s)] + Lang(di);
            return std::fabs(lr * lr + li * li - 4) > 0x1p-40L + 0x1p-56L * g;
          };
          if (fern()) {
            n += size_t(s);
            i += int32_t(s - 1);
            continue;
          }
          dr = vor_r;
          di = vor_i;
          ddr = vor_dr;
          ddi = vor_di;
          genau_bis = i + int32_t(s);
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

}  // namespace rechnen::tief
