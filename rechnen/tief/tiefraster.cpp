// The deep road: perturbation against MPFR reference orbits, with rebasing.
#include "tiefraster.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

#include "bla.h"
#include "mpfr_zahl.h"
#include "referenz.h"
#include "rechnen/fehler.h"
#include "rechnen/pixelfarbe.h"
#include "rechnen/raster.h"
#include "rechnen/speicher.h"
#include "weit.h"

namespace rechnen::tief {

namespace {

// --- the two kinds of difference ------------------------------------------------------
// long double while the pixel spacing lies inside its exponent range, Weit beyond.

inline long double Lang(long double v) { return v; }
inline long double Lang(Weit v) { return v.Lang(); }

template <class T>
T Von(long double v);
template <>
inline long double Von<long double>(long double v) {
  return v;
}
template <>
inline Weit Von<Weit>(long double v) {
  return Weit(v);
}

template <class T>
T AusMpfr(const Mpfr& x);
template <>
inline long double AusMpfr<long double>(const Mpfr& x) {
  return x.Lang();
}
template <>
inline Weit AusMpfr<Weit>(const Mpfr& x) {
  if (mpfr_zero_p(*x)) return Weit();
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, *x, MPFR_RNDN);
  return Weit(m, e);
}

inline bool Kleiner(long double a, long double b) { return a < b; }
inline bool NichtNegativ(long double a) { return a >= 0; }
inline bool NichtNegativ(Weit a) { return a.Mantisse() >= 0; }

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
    // sin: sin Z (cos d - 1) + cos Z sin d; cos: cos Z (cos d - 1) - sin Z sin d
    T sr, si, cr, ci;
    SinCosM1(dr, di, sr, si, cr, ci);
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

struct Bahnen {
  Bahn haupt;
  Bahn kritisch[2];  // AnzahlKritische of them
};

// The stretches the 80-bit differences of z^2, z^3 and z^4 skip, for each orbit.
struct Blatafeln {
  Blatafel haupt, kritisch[2];
};

// How closely a skipped stretch must follow the true steps: the relative size of what
// the linear part leaves out, well inside the 64 bits of the differences.
constexpr long double BlaGenauigkeit = 0x1p-60L;

constexpr bool Polynom(Formel f) {
  return f == Formel::hoch2 || f == Formel::hoch3 || f == Formel::hoch4;
}

// The count of one pixel: its difference d from the main orbit's start, dc its constant's
// difference (0 in Julia mode). A pixel whose orbit comes closer to a critical point p
// than to the reference, or outlives the orbit it follows, goes over to the orbit of p
// with d = z - p, and with it every digit of d stays meaningful.
template <Formel F, class T>
int32_t Zaehle(const Bahnen& b, const Blatafeln* bla, int32_t limit, T dr, T di, T dcr, T dci) {
  const Bahn* o = &b.haupt;
  size_t n = 0;
  for (int32_t i = 0;; ++i) {
    const long double zr = o->re[n] + Lang(dr), zi = o->im[n] + Lang(di);
    const long double betrag_z = zr * zr + zi * zi;
    if (std::fabs(betrag_z - 4) > 0x1p-40L) {
      if (betrag_z >= 4) return i;
    } else {
      // On the circle to the last bits of the sum: |Z + d|^2 - 4 = (|Z|^2 - 4) + 2 Re(conj(Z) d)
      // + |d|^2, each part exact to the difference's own digits.
      const T rest = Von<T>(o->rest[n]) + (Von<T>(2 * o->re[n]) * dr + Von<T>(2 * o->im[n]) * di) +
                     (dr * dr + di * di);
      if (NichtNegativ(rest)) return i;
    }
    if (i >= limit) return i;
    T betrag = dr * dr + di * di;
    for (int k = 0; k < AnzahlKritische(F); ++k) {
      long double ar, ai;
      Abstand<F>(*o, n, k, ar, ai);
      const T wr = Von<T>(ar) + dr, wi = Von<T>(ai) + di;
      if (Kleiner(wr * wr + wi * wi, betrag) || n + 1 >= o->Laenge()) {
        o = &b.kritisch[k];
        n = 0;
        dr = wr;
        di = wi;
        betrag = wr * wr + wi * wi;
        break;
      }
    }
    if constexpr (Polynom(F) && std::is_same_v<T, long double>) {
      if (bla) {
        const Blatafel& tafel = o == &b.haupt ? bla->haupt : bla->kritisch[o - b.kritisch];
        int64_t s = 0;
        if (const Bla* x = tafel.Suche(n, betrag, int64_t(limit) - i, s)) {
          const T nr = (x->ar * dr - x->ai * di) + (x->br * dcr - x->bi * dci);
          const T ni = (x->ar * di + x->ai * dr) + (x->br * dci + x->bi * dcr);
          dr = nr;
          di = ni;
          n += size_t(s);
          i += int32_t(s - 1);
          continue;
        }
      }
    }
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

constexpr long GrundBits = 256;

// The extents and the scale M at `bits`; Fehler for a view without extent.
struct Massstab {
  explicit Massstab(long bits) : m(bits), re(bits), im(bits) {}
  Mpfr m, re, im;
  bool reell = true;  // the real extent decides
};

Massstab BerechneMassstab(const Tiefansicht& a, int32_t breite, int32_t hoehe, long bits) {
  Massstab s(bits);
  Mpfr x(bits), y(bits);
  LiesZahl(x, a.mag_max);
  LiesZahl(y, a.mag_min);
  mpfr_sub(*s.re, *x, *y, MPFR_RNDN);
  mpfr_abs(*s.re, *s.re, MPFR_RNDN);
  LiesZahl(x, a.imag_max);
  LiesZahl(y, a.imag_min);
  mpfr_sub(*s.im, *x, *y, MPFR_RNDN);
  mpfr_abs(*s.im, *s.im, MPFR_RNDN);
  s.reell = mpfr_greater_p(*s.re, *s.im);
  if (mpfr_zero_p(s.reell ? *s.re : *s.im)) throw Fehler("Floating point division by zero");
  mpfr_ui_div(*s.m, uint32_t(s.reell ? breite : hoehe), s.reell ? *s.re : *s.im, MPFR_RNDN);
  return s;
}

// The bits that hold the text's digits: a long bound must be read whole for its extent.
long TextBits(const std::string& text) {
  long ziffern = 0;
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    ziffern += c >= '0' && c <= '9';
  }
  return long(double(ziffern) * 3.33) + 64;
}

}  // namespace

long Genauigkeit(const Tiefansicht& a, int32_t breite, int32_t hoehe) {
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  long bits = GrundBits;
  for (const std::string* t : {&a.mag_min, &a.mag_max, &a.imag_min, &a.imag_max})
    bits = std::max(bits, TextBits(*t));
  const Massstab s = BerechneMassstab(a, breite, hoehe, bits);
  // log2 of M times the largest coordinate (at least 2).
  Mpfr groesste(bits), x(bits);
  mpfr_set_ui(*groesste, 2, MPFR_RNDN);
  for (const std::string* t : {&a.mag_min, &a.mag_max, &a.imag_min, &a.imag_max}) {
    LiesZahl(x, *t);
    mpfr_abs(*x, *x, MPFR_RNDN);
    mpfr_max(*groesste, *groesste, *x, MPFR_RNDN);
  }
  const long e = mpfr_get_exp(*s.m) + mpfr_get_exp(*groesste);
  return std::max<long>(e, 0) + 64;
}

struct Referenz::Daten {
  long bits = 0;
  Mpfr re{64}, im{64};  // the reference point
  Bahnen bahnen;
};

Referenz::Referenz(const Tiefansicht& a, const Modus& m, int32_t breite, int32_t hoehe,
                   const Referenzmeldung& melden)
    : d_(std::make_unique<Daten>()) {
  Daten& d = *d_;
  const long bits = Genauigkeit(a, std::max(breite, 1), std::max(hoehe, 1));
  d.bits = bits;
  // Some forty numbers of the precision, and the orbits of the limit: refused before any
  // work when the system has not got the memory.
  const int64_t laenge = int64_t(std::max(a.iterationen, 0)) + 1;
  const int bahnen = 1 + AnzahlKritische(m.formel);
  const uint64_t bedarf = uint64_t(bits / 8 + 64) * 64 +
                          uint64_t(bahnen) * (uint64_t(laenge) * BytesJeWert(m.formel) +
                                              (Polynom(m.formel) ? Blatafel::Bytes(size_t(laenge)) : 0)) +
                          (uint64_t(std::max(breite, 0)) + uint64_t(std::max(hoehe, 0))) * 32;
  const uint64_t frei = VerfuegbarerSpeicher();
  if (bedarf > frei)
    throw Fehler("The view needs " + std::to_string(bedarf >> 20) + " MB for its " +
                 std::to_string(bits) + "-bit reference orbits of " + std::to_string(laenge) +
                 " values, more than the " + std::to_string(frei >> 20) + " MB available");

  const Massstab s = BerechneMassstab(a, std::max(breite, 1), std::max(hoehe, 1), bits);
  // The reference: the point of the middle pixel.
  Mpfr t(bits);
  d.re = Mpfr(bits);
  d.im = Mpfr(bits);
  LiesZahl(d.re, a.mag_min);
  mpfr_ui_div(*t, uint32_t(std::max(breite, 1) / 2), *s.m, MPFR_RNDN);
  mpfr_add(*d.re, *d.re, *t, MPFR_RNDN);
  LiesZahl(d.im, a.imag_min);
  mpfr_ui_div(*t, uint32_t(std::max(hoehe, 1) / 2), *s.m, MPFR_RNDN);
  mpfr_add(*d.im, *d.im, *t, MPFR_RNDN);

  Mpfr c_re(bits), c_im(bits);
  if (m.julia) {
    LiesZahl(c_re, a.mag_j);
    LiesZahl(c_im, a.imag_j);
  } else {
    mpfr_set(*c_re, *d.re, MPFR_RNDN);
    mpfr_set(*c_im, *d.im, MPFR_RNDN);
  }
  const int64_t gesamt = laenge * bahnen;
  int64_t vorher = 0;
  const auto meldung = [&](int64_t schritte) {
    if (melden) melden(vorher + schritte, gesamt);
  };
  d.bahnen.haupt = BerechneBahn(m.formel, d.re, d.im, c_re, c_im, laenge, bits, meldung);
  vorher += laenge;
  for (int k = 0; k < AnzahlKritische(m.formel); ++k) {
    Mpfr p_re(bits), p_im(bits);
    KritischerPunkt(m.formel, k, p_re, p_im);
    d.bahnen.kritisch[k] = BerechneBahn(m.formel, p_re, p_im, c_re, c_im,
                                        std::max<int64_t>(laenge, 2), bits, meldung);
    vorher += laenge;
  }
  if (melden) melden(gesamt, gesamt);
}

Referenz::~Referenz() = default;

struct Tiefraster::Zustand {
  Modus modus;
  int32_t breite = 0, hoehe = 0, limit = 0;
  bool weit = false;
  std::shared_ptr<const Referenz> referenz;
  std::optional<Blatafeln> bla;
  // Each column's and row's difference from the reference point, in both kinds.
  std::vector<long double> dx, dy;
  std::vector<Weit> wx, wy;
};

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
  if (z.breite == 0 || z.hoehe == 0 || !referenz) return;
  const Referenz::Daten& r = referenz->Inhalt();
  z.referenz = std::move(referenz);
  const long bits = std::max(Genauigkeit(a, breite, hoehe), r.bits);
  const Massstab s = BerechneMassstab(a, breite, hoehe, bits);

  // Differences far below the 80-bit exponent range take the wide exponent.
  z.weit = mpfr_get_exp(*s.m) > 16000;
  // Pixel j of an axis lies at min + j / M; its difference from the reference point.
  const auto differenz = [&](const std::string& min, const Mpfr& ref,
                             std::vector<long double>& lang, std::vector<Weit>& weit,
                             int32_t anzahl) {
    Mpfr anfang(bits), d(bits);
    LiesZahl(anfang, min);
    for (int32_t j = 0; j < anzahl; ++j) {
      mpfr_ui_div(*d, uint32_t(j), *s.m, MPFR_RNDN);
      mpfr_add(*d, *d, *anfang, MPFR_RNDN);
      mpfr_sub(*d, *d, *ref, MPFR_RNDN);
      if (z.weit)
        weit.push_back(AusMpfr<Weit>(d));
      else
        lang.push_back(AusMpfr<long double>(d));
    }
  };
  differenz(a.mag_min, r.re, z.dx, z.wx, breite);
  differenz(a.imag_min, r.im, z.dy, z.wy, hoehe);

  // The differences of the polynomial formulas skip the stretches where they move
  // linearly; the wide exponent's iterate every step.
  if (naeherung && Polynom(m.formel) && !z.weit) {
    const int grad = m.formel == Formel::hoch2 ? 2 : m.formel == Formel::hoch3 ? 3 : 4;
    long double dc_max = 0;
    if (!m.julia) {
      const long double x = std::max(std::fabs(z.dx.front()), std::fabs(z.dx.back()));
      const long double y = std::max(std::fabs(z.dy.front()), std::fabs(z.dy.back()));
      dc_max = std::hypot(x, y);
    }
    Blatafeln& b = z.bla.emplace();
    b.haupt = Blatafel(r.bahnen.haupt, grad, dc_max, BlaGenauigkeit);
    for (int k = 0; k < AnzahlKritische(m.formel); ++k)
      b.kritisch[k] = Blatafel(r.bahnen.kritisch[k], grad, dc_max, BlaGenauigkeit);
  }
}

Tiefraster::~Tiefraster() = default;


std::vector<int32_t> Tiefraster::Zaehlungen(int32_t erste_zeile, int32_t anzahl) const {
  const Zustand& z = *z_;
  std::vector<int32_t> zaehlung(size_t(std::max(anzahl, 0)) * size_t(z.breite));
  if (zaehlung.empty()) return zaehlung;
  const int64_t pixel = int64_t(zaehlung.size());
  MitFormel(z.modus.formel, [&]<Formel F>() {
    const auto lauf = [&]<class T>(const std::vector<T>& xs, const std::vector<T>& ys) {
#pragma omp parallel for schedule(dynamic, 16) num_threads(Kerne())
      for (int64_t k = 0; k < pixel; ++k) {
        const int32_t s = int32_t(k % z.breite), zeile = erste_zeile + int32_t(k / z.breite);
        const T dx = xs[size_t(s)], dy = ys[size_t(zeile)];
        const Bahnen& b = z.referenz->Inhalt().bahnen;
        const Blatafeln* bla = z.bla ? &*z.bla : nullptr;
        zaehlung[size_t(k)] = z.modus.julia ? Zaehle<F, T>(b, bla, z.limit, dx, dy, T(), T())
                                            : Zaehle<F, T>(b, bla, z.limit, dx, dy, dx, dy);
      }
    };
    if (z.weit)
      lauf(z.wx, z.wy);
    else
      lauf(z.dx, z.dy);
  });
  return zaehlung;
}

void Tiefraster::Zeichne(const Zeilenziel& ziel, int32_t zufall) const {
  const Zustand& z = *z_;
  const int32_t erste = std::max(ziel.erste_zeile, 0);
  const int32_t ende = std::min<int64_t>(int64_t(ziel.erste_zeile) + ziel.anzahl_zeilen, z.hoehe);
  if (erste >= ende) return;
  const std::vector<int32_t> zaehlung = Zaehlungen(erste, ende - erste);
  for (int32_t zeile = erste; zeile < ende; ++zeile) {
    uint32_t* reihe = ziel.speicher + std::ptrdiff_t(zeile - ziel.erste_zeile) * ziel.schritt;
    for (int32_t s = 0; s < z.breite; ++s) {
      const Farbe f =
          Pixelfarbe(zaehlung[size_t(zeile - erste) * size_t(z.breite) + size_t(s)], z.limit,
                     zufall, z.modus.schema);
      reihe[s] = ziel.format == Pixelformat::XRGB ? ZuXRGB(f) : f;
    }
  }
}

}  // namespace rechnen::tief
