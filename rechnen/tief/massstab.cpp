// The scale of a deep picture and the precision its numbers need.
#include "massstab.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <optional>
#include <string>

#include "rechnen/fehler.h"

namespace rechnen::tief {

namespace {

constexpr long GrundBits = 256;

// The bits that hold the text's digits: a long bound must be read whole for its extent.
long TextBits(const std::string& text) {
  long ziffern = 0;
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    ziffern += c >= '0' && c <= '9';
  }
  return long(double(ziffern) * 3.33) + 64;
}

// A decimal bound as sign, digits and the power of ten of the last digit: the value is
// the digits as a whole number times 10^exponent. Empty for text outside that grammar
// (the bits' comparison decides such bounds, which LiesZahl refuses anyway).
struct Dezimalwert {
  bool negativ = false;
  std::string ziffern;
  long exponent = 0;
};

std::optional<Dezimalwert> Zerlege(const std::string& t) {
  Dezimalwert d;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negativ = t[i++] == '-';
  long nachkomma = 0;
  bool punkt = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      d.ziffern += t[i];
      nachkomma += punkt;
    } else if (t[i] == '.' && !punkt) {
      punkt = true;
    } else {
      break;
    }
  }
  if (d.ziffern.empty()) return std::nullopt;
  long e = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    const size_t anfang = i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (e > 1'000'000'000) return std::nullopt;
      e = e * 10 + (t[i] - '0');
    }
    if (i == anfang) return std::nullopt;
    if (minus) e = -e;
  }
  if (i != t.size()) return std::nullopt;
  d.exponent = e - nachkomma;
  return d;
}

// A whole number that frees itself.
struct Ganz {
  Ganz() { mpz_init(z); }
  ~Ganz() { mpz_clear(z); }
  Ganz(const Ganz&) = delete;
  Ganz& operator=(const Ganz&) = delete;
  mpz_t z;
};

// The extents |b - a| and |d - c| of decimal values, compared whole: the sign of their
// difference and whether each is zero; empty where the digits span too many places to
// compare them whole.
struct Ausdehnungsvergleich {
  int vorzeichen = 0;
  bool re_null = false, im_null = false;
};

std::optional<Ausdehnungsvergleich> VergleicheGenau(const std::string& a, const std::string& b,
                                                    const std::string& c, const std::string& d) {
  constexpr long hoechstens = 1'000'000;
  const std::optional<Dezimalwert> w[4] = {Zerlege(a), Zerlege(b), Zerlege(c), Zerlege(d)};
  long unten = 0, oben = 0;
  bool erst = true;
  for (const auto& x : w) {
    if (!x) return std::nullopt;
    const long hoch = x->exponent + long(x->ziffern.size());
    unten = erst ? x->exponent : std::min(unten, x->exponent);
    oben = erst ? hoch : std::max(oben, hoch);
    erst = false;
  }
  if (oben - unten > hoechstens) return std::nullopt;
  // Each value in units of 10^unten: a whole number.
  Ganz v[4], p;
  for (int k = 0; k < 4; ++k) {
    mpz_set_str(v[k].z, w[k]->ziffern.c_str(), 10);
    mpz_ui_pow_ui(p.z, 10, static_cast<unsigned long>(w[k]->exponent - unten));
    mpz_mul(v[k].z, v[k].z, p.z);
    if (w[k]->negativ) mpz_neg(v[k].z, v[k].z);
  }
  mpz_sub(v[1].z, v[1].z, v[0].z);
  mpz_abs(v[1].z, v[1].z);
  mpz_sub(v[3].z, v[3].z, v[2].z);
  mpz_abs(v[3].z, v[3].z);
  const int r = mpz_cmp(v[1].z, v[3].z);
  return Ausdehnungsvergleich{r < 0   ? -1
                              : r > 0 ? 1
                                      : 0,
                              mpz_sgn(v[1].z) == 0, mpz_sgn(v[3].z) == 0};
}

constexpr long Vergleichsbits = 3'400'000;

}  // namespace

void Ausdehnungen(const Tiefansicht& a, long bits, Mpfr& e_re, Mpfr& e_im) {
  e_re = Mpfr(bits);
  e_im = Mpfr(bits);
  Mpfr x(bits), y(bits);
  LiesZahl(x, a.mag_max);
  LiesZahl(y, a.mag_min);
  mpfr_sub(*e_re, *x, *y, MPFR_RNDN);
  mpfr_abs(*e_re, *e_re, MPFR_RNDN);
  LiesZahl(x, a.imag_max);
  LiesZahl(y, a.imag_min);
  mpfr_sub(*e_im, *x, *y, MPFR_RNDN);
  mpfr_abs(*e_im, *e_im, MPFR_RNDN);
}

bool ReellEntscheidet(const Tiefansicht& a) {
  if (const auto r = VergleicheGenau(a.mag_min, a.mag_max, a.imag_min, a.imag_max))
    return r->vorzeichen > 0;
  Mpfr e_re(64), e_im(64);
  Ausdehnungen(a, Vergleichsbits, e_re, e_im);
  return mpfr_greater_p(*e_re, *e_im);
}

bool OhneJedeAusdehnung(const Tiefansicht& a) {
  if (const auto r = VergleicheGenau(a.mag_min, a.mag_max, a.imag_min, a.imag_max))
    return r->re_null && r->im_null;
  Mpfr e_re(64), e_im(64);
  Ausdehnungen(a, Vergleichsbits, e_re, e_im);
  return mpfr_zero_p(*e_re) && mpfr_zero_p(*e_im);
}

void Massstab::Koordinate(bool reelle_achse, int32_t j, Mpfr& aus) const {
  Mpfr t(bits + 2 * Gitterbits);
  mpfr_mul_ui(*t, *ausdehnung, uint32_t(j), MPFR_RNDN);  // exact
  mpfr_div_ui(*t, *t, uint32_t(teiler), MPFR_RNDN);
  mpfr_add(*t, *t, reelle_achse ? *min_re : *min_im, MPFR_RNDN);
  aus = Mpfr(bits);
  mpfr_set(*aus, *t, MPFR_RNDN);
}

Massstab BerechneMassstab(const Tiefansicht& a, int32_t breite, int32_t hoehe, long bits) {
  Massstab s(bits);
  const long genau = bits + Gitterbits;
  Mpfr x(genau), er(genau), ei(genau);
  LiesZahl(x, a.mag_max);
  LiesZahl(s.min_re, a.mag_min);
  mpfr_sub(*er, *x, *s.min_re, MPFR_RNDN);
  mpfr_abs(*er, *er, MPFR_RNDN);
  LiesZahl(x, a.imag_max);
  LiesZahl(s.min_im, a.imag_min);
  mpfr_sub(*ei, *x, *s.min_im, MPFR_RNDN);
  mpfr_abs(*ei, *ei, MPFR_RNDN);
  mpfr_set(*s.re, *er, MPFR_RNDN);
  mpfr_set(*s.im, *ei, MPFR_RNDN);
  s.reell = ReellEntscheidet(a);
  if (mpfr_zero_p(s.reell ? *s.re : *s.im)) throw Fehler("Floating point division by zero");
  s.teiler = s.reell ? breite : hoehe;
  mpfr_set(*s.ausdehnung, s.reell ? *er : *ei, MPFR_RNDN);
  mpfr_ui_div(*s.m, uint32_t(s.teiler), s.reell ? *s.re : *s.im, MPFR_RNDN);
  return s;
}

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

}  // namespace rechnen::tief
