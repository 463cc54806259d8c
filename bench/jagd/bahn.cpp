// The truth hunt's own mathematics in MPFR.
#include "jagd/bahn.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace jagd {

int Grad(Formel f) {
  switch (f) {
    case Formel::hoch2: return 2;
    case Formel::hoch3: return 3;
    case Formel::hoch4: return 4;
    case Formel::sinus:
    case Formel::kosinus: return 0;
  }
  return 0;
}

Bahnrechner::Bahnrechner(Formel f, long bits)
    : f_(f),
      bits_(bits),
      a_(bits),
      b_(bits),
      t_(bits),
      u_(bits),
      s_(bits),
      k_(bits),
      sh_(bits),
      ch_(bits),
      m_(bits),
      q_(bits) {}

void Bahnrechner::Mal(const Komplex& a, const Komplex& b, Komplex& r) {
  // Into m_ first, so that r may be a or b.
  mpfr_mul(*t_, *a.re, *b.re, MPFR_RNDN);
  mpfr_mul(*u_, *a.im, *b.im, MPFR_RNDN);
  mpfr_sub(*m_.re, *t_, *u_, MPFR_RNDN);
  mpfr_mul(*t_, *a.re, *b.im, MPFR_RNDN);
  mpfr_mul(*u_, *a.im, *b.re, MPFR_RNDN);
  mpfr_add(*m_.im, *t_, *u_, MPFR_RNDN);
  mpfr_set(*r.re, *m_.re, MPFR_RNDN);
  mpfr_set(*r.im, *m_.im, MPFR_RNDN);
}

void Bahnrechner::Schritt(Komplex& z, const Komplex& c) {
  mpfr_ptr zr = *z.re;
  mpfr_ptr zi = *z.im;
  switch (f_) {
    case Formel::hoch2:
      mpfr_sqr(*a_, zr, MPFR_RNDN);
      mpfr_sqr(*b_, zi, MPFR_RNDN);
      mpfr_mul(zi, zr, zi, MPFR_RNDN);
      mpfr_mul_2ui(zi, zi, 1, MPFR_RNDN);
      mpfr_sub(zr, *a_, *b_, MPFR_RNDN);
      break;
    case Formel::hoch3:
      // (zr^2 - 3 zi^2) zr + i (3 zr^2 - zi^2) zi
      mpfr_sqr(*a_, zr, MPFR_RNDN);
      mpfr_sqr(*b_, zi, MPFR_RNDN);
      mpfr_mul_ui(*t_, *b_, 3, MPFR_RNDN);
      mpfr_sub(*t_, *a_, *t_, MPFR_RNDN);
      mpfr_mul_ui(*u_, *a_, 3, MPFR_RNDN);
      mpfr_sub(*u_, *u_, *b_, MPFR_RNDN);
      mpfr_mul(zr, *t_, zr, MPFR_RNDN);
      mpfr_mul(zi, *u_, zi, MPFR_RNDN);
      break;
    case Formel::hoch4:
      // (z^2)^2
      mpfr_sqr(*a_, zr, MPFR_RNDN);
      mpfr_sqr(*b_, zi, MPFR_RNDN);
      mpfr_mul(*u_, zr, zi, MPFR_RNDN);
      mpfr_mul_2ui(*u_, *u_, 1, MPFR_RNDN);
      mpfr_sub(*t_, *a_, *b_, MPFR_RNDN);
      mpfr_sqr(*a_, *t_, MPFR_RNDN);
      mpfr_sqr(*b_, *u_, MPFR_RNDN);
      mpfr_mul(zi, *t_, *u_, MPFR_RNDN);
      mpfr_mul_2ui(zi, zi, 1, MPFR_RNDN);
      mpfr_sub(zr, *a_, *b_, MPFR_RNDN);
      break;
    case Formel::sinus:
      // sin(x + iy) = sin x cosh y + i cos x sinh y
      mpfr_sin_cos(*s_, *k_, zr, MPFR_RNDN);
      mpfr_sinh_cosh(*sh_, *ch_, zi, MPFR_RNDN);
      mpfr_mul(zr, *s_, *ch_, MPFR_RNDN);
      mpfr_mul(zi, *k_, *sh_, MPFR_RNDN);
      break;
    case Formel::kosinus:
      // cos(x + iy) = cos x cosh y - i sin x sinh y
      mpfr_sin_cos(*s_, *k_, zr, MPFR_RNDN);
      mpfr_sinh_cosh(*sh_, *ch_, zi, MPFR_RNDN);
      mpfr_mul(zr, *k_, *ch_, MPFR_RNDN);
      mpfr_mul(zi, *s_, *sh_, MPFR_RNDN);
      mpfr_neg(zi, zi, MPFR_RNDN);
      break;
  }
  mpfr_add(zr, zr, *c.re, MPFR_RNDN);
  mpfr_add(zi, zi, *c.im, MPFR_RNDN);
}

void Bahnrechner::Ableitung(const Komplex& z, Komplex& a) {
  switch (f_) {
    case Formel::hoch2:
      mpfr_mul_2ui(*a.re, *z.re, 1, MPFR_RNDN);
      mpfr_mul_2ui(*a.im, *z.im, 1, MPFR_RNDN);
      break;
    case Formel::hoch3:
      Mal(z, z, a);
      mpfr_mul_ui(*a.re, *a.re, 3, MPFR_RNDN);
      mpfr_mul_ui(*a.im, *a.im, 3, MPFR_RNDN);
      break;
    case Formel::hoch4:
      Mal(z, z, q_);
      Mal(q_, z, a);
      mpfr_mul_2ui(*a.re, *a.re, 2, MPFR_RNDN);
      mpfr_mul_2ui(*a.im, *a.im, 2, MPFR_RNDN);
      break;
    case Formel::sinus:
      // cos z = cos x cosh y - i sin x sinh y
      mpfr_sin_cos(*s_, *k_, *z.re, MPFR_RNDN);
      mpfr_sinh_cosh(*sh_, *ch_, *z.im, MPFR_RNDN);
      mpfr_mul(*a.re, *k_, *ch_, MPFR_RNDN);
      mpfr_mul(*a.im, *s_, *sh_, MPFR_RNDN);
      mpfr_neg(*a.im, *a.im, MPFR_RNDN);
      break;
    case Formel::kosinus:
      // -sin z = -sin x cosh y - i cos x sinh y
      mpfr_sin_cos(*s_, *k_, *z.re, MPFR_RNDN);
      mpfr_sinh_cosh(*sh_, *ch_, *z.im, MPFR_RNDN);
      mpfr_mul(*a.re, *s_, *ch_, MPFR_RNDN);
      mpfr_mul(*a.im, *k_, *sh_, MPFR_RNDN);
      mpfr_neg(*a.re, *a.re, MPFR_RNDN);
      mpfr_neg(*a.im, *a.im, MPFR_RNDN);
      break;
  }
}

int32_t Bahnrechner::Zaehle(const Komplex& z0, const Komplex& c, int32_t grenze) {
  Komplex z(bits_);
  mpfr_set(*z.re, *z0.re, MPFR_RNDN);
  mpfr_set(*z.im, *z0.im, MPFR_RNDN);
  int32_t i = 0;
  for (;;) {
    mpfr_sqr(*a_, *z.re, MPFR_RNDN);
    mpfr_sqr(*b_, *z.im, MPFR_RNDN);
    mpfr_add(*t_, *a_, *b_, MPFR_RNDN);
    if (mpfr_nan_p(*t_) || mpfr_cmp_ui(*t_, 4) >= 0) break;
    if (i >= grenze) break;
    Schritt(z, c);
    ++i;
  }
  return i;
}

bool Bahnrechner::Folge(const Komplex& z0, const Komplex& c, int64_t n, int d0, int plus,
                        Komplex& z, Komplex& dz) {
  Komplex a(bits_);
  z.Genauigkeit(bits_);
  dz.Genauigkeit(bits_);
  mpfr_set(*z.re, *z0.re, MPFR_RNDN);
  mpfr_set(*z.im, *z0.im, MPFR_RNDN);
  mpfr_set_si(*dz.re, d0, MPFR_RNDN);
  mpfr_set_zero(*dz.im, 1);
  for (int64_t j = 0; j < n; ++j) {
    Ableitung(z, a);
    Mal(a, dz, dz);
    if (plus) mpfr_add_si(*dz.re, *dz.re, plus, MPFR_RNDN);
    Schritt(z, c);
    if (!mpfr_number_p(*z.re) || !mpfr_number_p(*z.im) || !mpfr_number_p(*dz.re) ||
        !mpfr_number_p(*dz.im))
      return false;
  }
  return true;
}

namespace {

Komplex Kopie(const Komplex& x, long bits) {
  Komplex k(bits);
  mpfr_set(*k.re, *x.re, MPFR_RNDN);
  mpfr_set(*k.im, *x.im, MPFR_RNDN);
  return k;
}

// |a - b| as log2.
double Log2Abstand(const Komplex& a, const Komplex& b) {
  const long bits = std::max(a.Bits(), b.Bits());
  Komplex d(bits);
  mpfr_sub(*d.re, *a.re, *b.re, MPFR_RNDN);
  mpfr_sub(*d.im, *a.im, *b.im, MPFR_RNDN);
  return Log2Betrag(d);
}

// q = a / b.
void Teile(Bahnrechner& r, const Komplex& a, const Komplex& b, Komplex& q) {
  const long bits = r.Bits();
  Zahl n(bits), t(bits);
  mpfr_sqr(*n, *b.re, MPFR_RNDN);
  mpfr_sqr(*t, *b.im, MPFR_RNDN);
  mpfr_add(*n, *n, *t, MPFR_RNDN);
  Komplex k(bits);
  mpfr_set(*k.re, *b.re, MPFR_RNDN);
  mpfr_neg(*k.im, *b.im, MPFR_RNDN);
  r.Mal(a, k, q);
  mpfr_div(*q.re, *q.re, *n, MPFR_RNDN);
  mpfr_div(*q.im, *q.im, *n, MPFR_RNDN);
}

// The largest coordinate's bits above 1, at least 2 (|x| < 4).
long Kopfbits(const Komplex& x) {
  const double g = std::max({Log2(*x.re), Log2(*x.im), 2.0});
  return long(std::ceil(g));
}

}  // namespace

Komplex Dynamik::Konstante(long bits) const {
  Komplex k(bits);
  mpfr_set_str(*k.re, j_re.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(*k.im, j_im.c_str(), 10, MPFR_RNDN);
  return k;
}

int32_t Zaehlung(const Dynamik& d, const Komplex& p, int32_t grenze, long bits) {
  Bahnrechner r(d.formel, bits);
  return r.Zaehle(p, d.julia ? d.Konstante(bits) : p, grenze);
}

bool Halbiere(const Dynamik& d, Komplex& a, Komplex& b, int32_t schwelle, double log2_breite) {
  long bits = std::max({a.Bits(), b.Bits(), 96L});
  a.Genauigkeit(bits);
  b.Genauigkeit(bits);
  auto rechner = std::make_unique<Bahnrechner>(d.formel, bits);
  Komplex konstante = d.Konstante(bits);
  const auto zaehle = [&](const Komplex& p) {
    return rechner->Zaehle(p, d.julia ? konstante : p, schwelle);
  };
  if (zaehle(a) >= schwelle || zaehle(b) < schwelle) return false;
  Komplex m(bits);
  for (int schritt = 0; schritt < 200000; ++schritt) {
    const double breite = Log2Abstand(a, b);
    if (breite < log2_breite) return true;
    // The midpoint needs the width's bits below the coordinates' own.
    const long noetig = long(std::ceil(-breite)) + Kopfbits(a) + 40;
    if (noetig > bits) {
      bits = noetig + 64;
      a.Genauigkeit(bits);
      b.Genauigkeit(bits);
      m = Komplex(bits);
      konstante = d.Konstante(bits);
      rechner = std::make_unique<Bahnrechner>(d.formel, bits);
    }
    mpfr_add(*m.re, *a.re, *b.re, MPFR_RNDN);
    mpfr_add(*m.im, *a.im, *b.im, MPFR_RNDN);
    mpfr_div_2ui(*m.re, *m.re, 1, MPFR_RNDN);
    mpfr_div_2ui(*m.im, *m.im, 1, MPFR_RNDN);
    if (zaehle(m) >= schwelle)
      b = m;
    else
      a = m;
  }
  return false;
}

namespace {

// The orbit of p to step n with its derivative by p, in the view's mode.
bool NiveauFolge(Bahnrechner& r, const Dynamik& d, const Komplex& p, int32_t n, Komplex& z,
                 Komplex& dz) {
  const long bits = r.Bits();
  if (d.julia) return r.Folge(p, d.Konstante(bits), n, 1, 0, z, dz);
  return r.Folge(p, p, n, 1, 1, z, dz);
}

}  // namespace

bool Niveaupunkt(const Dynamik& d, Komplex& x, const Komplex& u, int32_t n, long bits,
                 double log2_weite) {
  Bahnrechner r(d.formel, bits);
  x.Genauigkeit(bits);
  const Komplex start = Kopie(x, bits);
  const Komplex richtung = Kopie(u, bits);
  Komplex z(bits), dz(bits), du(bits);
  Zahl g(bits), gs(bits), t(bits);
  for (int schritt = 0; schritt < 80; ++schritt) {
    if (!NiveauFolge(r, d, x, n, z, dz)) return false;
    // g = |z|^2 - 4, and its derivative along u: 2 Re(conj(z) dz u).
    mpfr_sqr(*g, *z.re, MPFR_RNDN);
    mpfr_sqr(*t, *z.im, MPFR_RNDN);
    mpfr_add(*g, *g, *t, MPFR_RNDN);
    mpfr_sub_ui(*g, *g, 4, MPFR_RNDN);
    r.Mal(dz, richtung, du);
    mpfr_mul(*gs, *z.re, *du.re, MPFR_RNDN);
    mpfr_mul(*t, *z.im, *du.im, MPFR_RNDN);
    mpfr_add(*gs, *gs, *t, MPFR_RNDN);
    mpfr_mul_2ui(*gs, *gs, 1, MPFR_RNDN);
    if (mpfr_zero_p(*gs) || !mpfr_number_p(*gs)) return false;
    mpfr_div(*t, *g, *gs, MPFR_RNDN);
    mpfr_neg(*t, *t, MPFR_RNDN);
    mpfr_fma(*x.re, *t, *richtung.re, *x.re, MPFR_RNDN);
    mpfr_fma(*x.im, *t, *richtung.im, *x.im, MPFR_RNDN);
    if (Log2Abstand(x, start) > log2_weite) return false;
    if (Log2(*t) < -double(bits) + 40) return true;
  }
  return false;
}

Komplex Gradient(const Dynamik& d, const Komplex& p, int32_t n, long bits) {
  Bahnrechner r(d.formel, bits);
  Komplex z(bits), dz(bits), g(bits);
  NiveauFolge(r, d, Kopie(p, bits), n, z, dz);
  // 2 z conj(dz)
  mpfr_neg(*dz.im, *dz.im, MPFR_RNDN);
  r.Mal(z, dz, g);
  mpfr_mul_2ui(*g.re, *g.re, 1, MPFR_RNDN);
  mpfr_mul_2ui(*g.im, *g.im, 1, MPFR_RNDN);
  return g;
}

int64_t Ballperiode(Formel f, const Komplex& c, double log2_r, int64_t hoechstens) {
  const long bits = c.Bits();
  Bahnrechner r(f, bits);
  Komplex z(bits), dz(bits), a(bits);
  for (int64_t n = 1; n <= hoechstens; ++n) {
    r.Ableitung(z, a);
    r.Mal(a, dz, dz);
    mpfr_add_ui(*dz.re, *dz.re, 1, MPFR_RNDN);
    r.Schritt(z, c);
    const double lz = Log2Betrag(z);
    if (!std::isfinite(Log2Betrag(dz)) || lz > 40) return 0;
    if (lz < Log2Betrag(dz) + log2_r) return n;
  }
  return 0;
}

bool Kern(Formel f, Komplex& c, int64_t p, long bits, double log2_weite, int schritte) {
  Bahnrechner r(f, bits);
  c.Genauigkeit(bits);
  const Komplex start = Kopie(c, bits);
  const Komplex null(bits);
  Komplex z(bits), dz(bits), q(bits);
  for (int schritt = 0; schritt < schritte; ++schritt) {
    if (!r.Folge(null, c, p, 0, 1, z, dz)) return false;
    if (mpfr_zero_p(*dz.re) && mpfr_zero_p(*dz.im)) return false;
    Teile(r, z, dz, q);
    mpfr_sub(*c.re, *c.re, *q.re, MPFR_RNDN);
    mpfr_sub(*c.im, *c.im, *q.im, MPFR_RNDN);
    if (!mpfr_number_p(*c.re) || !mpfr_number_p(*c.im)) return false;
    if (Log2Abstand(c, start) > log2_weite) return false;
    if (Log2Betrag(q) < -double(bits) + 24) return true;
  }
  return false;
}

int64_t WahrePeriode(Formel f, const Komplex& c, int64_t p) {
  const long bits = c.Bits();
  Bahnrechner r(f, bits);
  Komplex z(bits), dz(bits), a(bits);
  // log2 of Newton's step z_n / dz_n at each n: about 0 at the nucleus's own period and
  // its multiples, however large dz_n grows.
  std::vector<double> schritt(size_t(p) + 1, 0);
  for (int64_t n = 1; n <= p; ++n) {
    r.Ableitung(z, a);
    r.Mal(a, dz, dz);
    mpfr_add_ui(*dz.re, *dz.re, 1, MPFR_RNDN);
    r.Schritt(z, c);
    schritt[size_t(n)] = Log2Betrag(z) - Log2Betrag(dz);
  }
  const double schranke = -double(bits) / 2;
  if (!(schritt[size_t(p)] < schranke)) return 0;
  for (int64_t q = 1; q < p; ++q)
    if (p % q == 0 && schritt[size_t(q)] < schranke) return q;
  return p;
}

Groesse Minibrotgroesse(Formel f, const Komplex& c, int64_t p) {
  const long bits = c.Bits();
  const int d = Grad(f);
  Bahnrechner r(f, bits);
  Bahnrechner klein(f, 64);
  Komplex z(bits), a(bits), a64(64), l(64, 1, 0), b(64, 1, 0), e(64), eins(64, 1, 0);
  mpfr_set(*z.re, *c.re, MPFR_RNDN);
  mpfr_set(*z.im, *c.im, MPFR_RNDN);
  for (int64_t j = 1; j < p; ++j) {
    r.Ableitung(z, a);
    mpfr_set(*a64.re, *a.re, MPFR_RNDN);
    mpfr_set(*a64.im, *a.im, MPFR_RNDN);
    klein.Mal(l, a64, l);
    Teile(klein, eins, l, e);
    mpfr_add(*b.re, *b.re, *e.re, MPFR_RNDN);
    mpfr_add(*b.im, *b.im, *e.im, MPFR_RNDN);
    r.Schritt(z, c);
  }
  // size = 1 / (b L^(d/(d-1))), by logarithms: its modulus leaves every double's range.
  const double k = double(d) / double(d - 1);
  Zahl w(64);
  mpfr_atan2(*w, *b.im, *b.re, MPFR_RNDN);
  const double arg_b = w.D();
  mpfr_atan2(*w, *l.im, *l.re, MPFR_RNDN);
  const double arg_l = w.D();
  const double log2_betrag = -Log2Betrag(b) - k * Log2Betrag(l);
  const double winkel = -arg_b - k * arg_l;
  Groesse g;
  const double ganz = std::floor(log2_betrag);
  mpfr_set_d(*g.wert.re, std::exp2(log2_betrag - ganz) * std::cos(winkel), MPFR_RNDN);
  mpfr_set_d(*g.wert.im, std::exp2(log2_betrag - ganz) * std::sin(winkel), MPFR_RNDN);
  mpfr_mul_2si(*g.wert.re, *g.wert.re, long(ganz), MPFR_RNDN);
  mpfr_mul_2si(*g.wert.im, *g.wert.im, long(ganz), MPFR_RNDN);
  g.log10 = log2_betrag * std::log10(2.0);
  return g;
}

bool MisiurewiczNewton(Formel f, Komplex& c, int k, int p, long bits, int schritte) {
  Bahnrechner r(f, bits);
  c.Genauigkeit(bits);
  Komplex z(bits), dz(bits), zk(bits), dzk(bits), a(bits), g(bits), gs(bits), q(bits);
  for (int schritt = 0; schritt < schritte; ++schritt) {
    mpfr_set_zero(*z.re, 1);
    mpfr_set_zero(*z.im, 1);
    mpfr_set_zero(*dz.re, 1);
    mpfr_set_zero(*dz.im, 1);
    for (int j = 0; j < k + p; ++j) {
      if (j == k) {
        zk = z;
        dzk = dz;
      }
      r.Ableitung(z, a);
      r.Mal(a, dz, dz);
      mpfr_add_ui(*dz.re, *dz.re, 1, MPFR_RNDN);
      r.Schritt(z, c);
      if (!mpfr_number_p(*z.re) || !mpfr_number_p(*z.im)) return false;
      if (Log2Betrag(z) > 40) return false;
    }
    mpfr_sub(*g.re, *z.re, *zk.re, MPFR_RNDN);
    mpfr_sub(*g.im, *z.im, *zk.im, MPFR_RNDN);
    mpfr_sub(*gs.re, *dz.re, *dzk.re, MPFR_RNDN);
    mpfr_sub(*gs.im, *dz.im, *dzk.im, MPFR_RNDN);
    if (mpfr_zero_p(*gs.re) && mpfr_zero_p(*gs.im)) return false;
    Teile(r, g, gs, q);
    mpfr_sub(*c.re, *c.re, *q.re, MPFR_RNDN);
    mpfr_sub(*c.im, *c.im, *q.im, MPFR_RNDN);
    if (!mpfr_number_p(*c.re) || !mpfr_number_p(*c.im) || Log2Betrag(c) > 3) return false;
    if (Log2Betrag(q) < -double(bits) + 24) return true;
  }
  return false;
}

std::optional<Vorperiodisch> BestimmeMisiurewicz(Formel f, const Komplex& c, int k, int p) {
  const long bits = c.Bits();
  Bahnrechner r(f, bits);
  std::vector<Komplex> z;
  z.reserve(size_t(k + p) + 1);
  z.emplace_back(bits);
  for (int j = 1; j <= k + p; ++j) {
    Komplex w = z.back();
    r.Schritt(w, c);
    z.push_back(std::move(w));
  }
  const double schranke = -double(bits) / 2;
  for (int j = 1; j <= k + p; ++j)
    if (Log2Betrag(z[size_t(j)]) < schranke) return std::nullopt;  // a nucleus
  const auto gleich = [&](int i, int j) { return Log2Abstand(z[size_t(i)], z[size_t(j)]) < schranke; };
  Vorperiodisch m;
  for (int q = 1; q <= p && m.periode == 0; ++q)
    if (p % q == 0 && gleich(k, k + q)) m.periode = q;
  if (m.periode == 0) return std::nullopt;
  m.vor = k;
  while (m.vor > 1 && gleich(m.vor - 1, m.vor - 1 + m.periode)) --m.vor;
  if (gleich(0, m.periode)) return std::nullopt;
  Komplex a(bits);
  for (int j = m.vor; j < m.vor + m.periode; ++j) {
    r.Ableitung(z[size_t(j)], a);
    m.log2_multiplikator += Log2Betrag(a);
  }
  if (!(m.log2_multiplikator > 1e-3)) return std::nullopt;
  return m;
}

int64_t Fluchtschaetzung(Formel f, const Komplex& c, const Vorperiodisch& m, double log2_abstand,
                         int64_t hoechstens) {
  const long bits = c.Bits();
  Bahnrechner r(f, bits);
  std::vector<std::complex<double>> z;
  Komplex w(bits);
  z.push_back(0);
  for (int j = 1; j < m.vor + m.periode; ++j) {
    r.Schritt(w, c);
    z.emplace_back(w.re.D(), w.im.D());
  }
  const auto wert = [&](int64_t j) {
    return j < m.vor ? z[size_t(j)] : z[size_t(m.vor + (j - m.vor) % m.periode)];
  };
  const auto strich = [&](std::complex<double> x) -> std::complex<double> {
    switch (f) {
      case Formel::hoch2: return 2.0 * x;
      case Formel::hoch3: return 3.0 * x * x;
      case Formel::hoch4: return 4.0 * x * x * x;
      case Formel::sinus: return std::cos(x);
      case Formel::kosinus: return -std::sin(x);
    }
    return 0;
  };
  std::complex<double> dz = 0;
  double skala = 0;  // dz is dz_n / 2^skala
  for (int64_t n = 0; n < hoechstens; ++n) {
    dz = strich(wert(n)) * dz + (skala == 0 ? 1.0 : 0.0);
    if (std::abs(dz) > 0x1p500) {
      dz *= 0x1p-500;
      skala += 500;
    }
    if (std::log2(std::abs(dz)) + skala + log2_abstand > 1) return std::min(hoechstens, n + 4);
  }
  return hoechstens;
}

double Schrittkosten(Formel f, long bits) {
  const double b = double(bits);
  switch (f) {
    case Formel::hoch2: return 0.05 + 3.5e-6 * std::pow(b, 1.58);
    case Formel::hoch3: return 1.7 * (0.05 + 3.5e-6 * std::pow(b, 1.58));
    case Formel::hoch4: return 1.9 * (0.05 + 3.5e-6 * std::pow(b, 1.58));
    case Formel::sinus:
    case Formel::kosinus: return 2 + 6e-6 * b * b;
  }
  return 1;
}

}  // namespace jagd
