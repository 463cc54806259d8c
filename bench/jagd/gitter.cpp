// The truth hunt's views on a decimal grid.
#include "jagd/gitter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "rechnen/fehler.h"

namespace jagd {

// Edits the digit string instead of dividing, so nothing is rounded. With three places, -1200
// becomes "1200", "1.200", "1.2" and then "-1.2", while 5 is padded to "0005" and becomes "0.005".
std::string Dezimaltext(const Ganz& n, long stellen) {
  const bool negativ = mpz_sgn(*n) < 0;
  Ganz b;
  mpz_abs(*b, *n);
  char* roh = mpz_get_str(nullptr, 10, *b);
  std::string s(roh);
  void (*frei)(void*, size_t) = nullptr;
  // GMP allocated the digits, so they go back through GMP's own free function, which takes the
  // block's size including the terminating zero.
  mp_get_memory_functions(nullptr, nullptr, &frei);
  frei(roh, s.size() + 1);
  if (stellen <= 0) {
    if (s != "0") s += std::string(size_t(-stellen), '0');
  } else {
    // Pads until at least one digit stands before the point.
    if (long(s.size()) <= stellen) s = std::string(size_t(stellen - long(s.size()) + 1), '0') + s;
    s.insert(s.size() - size_t(stellen), ".");
    while (s.back() == '0') s.pop_back();
    // The point stops the trimming, so zeros of the whole part survive: 1000 with one place goes
    // "100.0", "100.", "100".
    if (s.back() == '.') s.pop_back();
  }
  return negativ && s != "0" ? "-" + s : s;
}

wahrheit::Tabellenansicht Tabelle(const Gitter& g) {
  wahrheit::Tabellenansicht t;
  t.modus.formel = g.formel;
  t.modus.julia = g.julia;
  t.breite = g.breite;
  t.hoehe = g.hoehe;
  Ganz max_re, max_im;
  // The upper bound lies one spacing past the last pixel's point, since pixel breite - 1 sits at
  // mag_min + (breite - 1) schritt.
  mpz_mul_si(*max_re, *g.schritt, g.breite);
  mpz_add(*max_re, *max_re, *g.mag_min);
  mpz_mul_si(*max_im, *g.schritt, g.hoehe);
  mpz_add(*max_im, *max_im, *g.imag_min);
  t.ansicht.mag_min = Dezimaltext(g.mag_min, g.stellen);
  t.ansicht.mag_max = Dezimaltext(max_re, g.stellen);
  t.ansicht.imag_min = Dezimaltext(g.imag_min, g.stellen);
  t.ansicht.imag_max = Dezimaltext(max_im, g.stellen);
  t.ansicht.mag_j = g.mag_j;
  t.ansicht.imag_j = g.imag_j;
  t.ansicht.iterationen = g.iterationen;
  return t;
}

Gitter Ausschnitt(const Gitter& g, int32_t s0, int32_t z0, int32_t breite, int32_t hoehe) {
  if (s0 < 0 || z0 < 0 || breite < 1 || hoehe < 1 || s0 + breite > g.breite ||
      z0 + hoehe > g.hoehe)
    throw rechnen::Fehler("crop " + std::to_string(breite) + " x " + std::to_string(hoehe) +
                          " at (" + std::to_string(s0) + ", " + std::to_string(z0) +
                          ") outside the picture");
  // The copy keeps stellen and schritt and shifts the lower bounds by whole spacings, so pixel (s,
  // z) here has exactly the integers of pixel (s0 + s, z0 + z) in g.
  Gitter a = g;
  Ganz d;
  mpz_mul_si(*d, *g.schritt, s0);
  mpz_add(*a.mag_min, *a.mag_min, *d);
  mpz_mul_si(*d, *g.schritt, z0);
  mpz_add(*a.imag_min, *a.imag_min, *d);
  a.breite = breite;
  a.hoehe = hoehe;
  return a;
}

// Works on the exponent directly, so it stays finite for spacings far too small for a double.
double Abstand::Log10() const { return std::log10(double(mantisse)) - double(exponent); }
double Abstand::Log2() const { return Log10() / std::log10(2.0); }

Abstand AbstandZu(double log10_abstand) {
  Abstand a;
  // Puts the mantissa between 1000 and 10000: for -19.5 the exponent is 23 and the mantissa
  // 10^3.5, about 3162.
  a.exponent = long(std::floor(4 - log10_abstand));
  a.mantisse = int32_t(std::lround(std::pow(10.0, log10_abstand + double(a.exponent))));
  // A whole power of ten gives 10000, which has five digits and becomes 9999.
  a.mantisse = std::clamp(a.mantisse, 1000, 9999);
  return a;
}

Gitter Platziere(rechnen::Formel f, bool julia, const std::string& mag_j, const std::string& imag_j,
                 const Komplex& p, double dx, double dy, const Abstand& a, int32_t breite,
                 int32_t hoehe, int32_t iterationen, int extra) {
  Gitter g;
  g.formel = f;
  g.julia = julia;
  g.mag_j = mag_j;
  g.imag_j = imag_j;
  g.breite = breite;
  g.hoehe = hoehe;
  g.iterationen = iterationen;
  // The extra places refine the grid below one pixel and leave the spacing unchanged: mantissa
  // 3162 with extra 4 makes schritt 31620000 units, each 10^-4 as large.
  g.stellen = a.exponent + extra;
  mpz_ui_pow_ui(*g.schritt, 10, unsigned(extra));
  mpz_mul_si(*g.schritt, *g.schritt, a.mantisse);
  // p 10^stellen + d schritt, rounded to the grid, less the middle pixel's offset.
  const double kopf = std::max({Log2(*p.re), Log2(*p.im), 2.0});
  // Enough bits for the whole part of p 10^stellen, at about 3.32 bits a decimal digit, plus 128
  // to absorb the rounding of the steps before the integer is taken.
  const long bits = long(std::ceil(double(g.stellen) * 3.3219281 + kopf)) + 128;
  Zahl zehn(bits), x(bits), s(bits), v(bits);
  mpfr_ui_pow_ui(*zehn, 10, unsigned(g.stellen), MPFR_RNDN);
  mpfr_set_z(*s, *g.schritt, MPFR_RNDN);
  const auto setze = [&](const Zahl& wert, double d, int32_t mitte, Ganz& ziel) {
    mpfr_mul(*x, *wert, *zehn, MPFR_RNDN);
    mpfr_mul_d(*v, *s, d, MPFR_RNDN);
    mpfr_add(*x, *x, *v, MPFR_RNDN);
    // The one rounding to the grid. The middle offset is then subtracted in integers, so the
    // middle pixel lands exactly on this grid point.
    mpfr_get_z(*ziel, *x, MPFR_RNDN);
    Ganz m;
    mpz_mul_si(*m, *g.schritt, mitte);
    mpz_sub(*ziel, *ziel, *m);
  };
  Zahl re(bits), im(bits);
  mpfr_set(*re, *p.re, MPFR_RNDN);
  mpfr_set(*im, *p.im, MPFR_RNDN);
  setze(re, dx, breite / 2, g.mag_min);
  setze(im, dy, hoehe / 2, g.imag_min);
  return g;
}

// The numerator is built in exact integers and rounded only on conversion and division, so errors
// do not accumulate from pixel to pixel.
Komplex Pixelpunkt(const Gitter& g, int32_t s, int32_t z, long bits) {
  Komplex p(bits);
  Ganz n, d;
  Zahl zehn(bits);
  mpfr_ui_pow_ui(*zehn, 10, unsigned(std::max(g.stellen, 0L)), MPFR_RNDN);
  mpz_mul_si(*d, *g.schritt, s);
  mpz_add(*n, *g.mag_min, *d);
  mpfr_set_z(*p.re, *n, MPFR_RNDN);
  mpfr_div(*p.re, *p.re, *zehn, MPFR_RNDN);
  mpz_mul_si(*d, *g.schritt, z);
  mpz_add(*n, *g.imag_min, *d);
  mpfr_set_z(*p.im, *n, MPFR_RNDN);
  mpfr_div(*p.im, *p.im, *zehn, MPFR_RNDN);
  return p;
}

const char* Formelname(rechnen::Formel f) {
  switch (f) {
    case rechnen::Formel::hoch2: return "z2";
    case rechnen::Formel::hoch3: return "z3";
    case rechnen::Formel::hoch4: return "z4";
    case rechnen::Formel::sinus: return "sin";
    case rechnen::Formel::kosinus: return "cos";
  }
  return "?";
}

const char* Formelbild(rechnen::Formel f) {
  switch (f) {
    case rechnen::Formel::hoch2: return "z^2";
    case rechnen::Formel::hoch3: return "z^3";
    case rechnen::Formel::hoch4: return "z^4";
    case rechnen::Formel::sinus: return "sin";
    case rechnen::Formel::kosinus: return "cos";
  }
  return "?";
}

// Takes the bounds from Tabelle, so the file holds their exact decimal text. A comment entry must
// be a single line, because only its start gets the "# ".
std::string Dateitext(const Gitter& g, const std::vector<std::string>& kommentar) {
  const wahrheit::Tabellenansicht t = Tabelle(g);
  std::ostringstream o;
  for (const std::string& k : kommentar) o << "# " << k << "\n";
  o << "formel = " << Formelname(g.formel) << "\n"
    << "julia = " << (g.julia ? "true" : "false") << "\n"
    << "mag_min = " << t.ansicht.mag_min << "\n"
    << "mag_max = " << t.ansicht.mag_max << "\n"
    << "imag_min = " << t.ansicht.imag_min << "\n"
    << "imag_max = " << t.ansicht.imag_max << "\n"
    << "mag_j = " << t.ansicht.mag_j << "\n"
    << "imag_j = " << t.ansicht.imag_j << "\n"
    << "iterationen = " << t.ansicht.iterationen << "\n"
    << "breite = " << t.breite << "\n"
    << "hoehe = " << t.hoehe << "\n";
  return o.str();
}

}  // namespace jagd
