// Reference orbits in MPFR, kept as 80-bit values.
#include "referenz.h"

#include <algorithm>
#include <cmath>

#include "weit.h"

namespace rechnen::tief {

uint64_t BytesJeWert(Formel f) {
  const uint64_t z = 2 * sizeof(long double), rest = sizeof(long double);
  switch (f) {
    case Formel::sinus: return 5 * z + rest;
    case Formel::kosinus: return 3 * z + rest;
    default: return z + rest + 2 * sizeof(double);
  }
}

void KritischerPunkt(Formel f, int k, Mpfr& re, Mpfr& im) {
  mpfr_set_zero(*im, 1);
  if (f != Formel::sinus) {
    mpfr_set_zero(*re, 1);
    return;
  }
  mpfr_const_pi(*re, MPFR_RNDN);
  mpfr_div_2ui(*re, *re, 1, MPFR_RNDN);
  if (k == 0) mpfr_neg(*re, *re, MPFR_RNDN);
}

Bahn BerechneBahn(Formel f, const Mpfr& start_re, const Mpfr& start_im, const Mpfr& c_re,
                  const Mpfr& c_im, int64_t laenge, long bits, const Bahnmeldung& melden) {
  Bahn b;
  Mpfr x(bits), y(bits), nx(bits), ny(bits), t(bits), u(bits), v(bits), w(bits);
  Mpfr xx(bits), yy(bits);  // x^2 and y^2, for the escape test and the powers
  Mpfr sx(bits), cx(bits), sh(bits), ch(bits);
  Mpfr kr[2] = {Mpfr(bits), Mpfr(bits)}, ki[2] = {Mpfr(bits), Mpfr(bits)};
  const bool trig = f == Formel::sinus || f == Formel::kosinus;
  const int kritische = f == Formel::sinus ? 2 : 0;
  for (int k = 0; k < kritische; ++k) KritischerPunkt(f, k, kr[k], ki[k]);
  mpfr_set(*x, *start_re, MPFR_RNDN);
  mpfr_set(*y, *start_im, MPFR_RNDN);
  const size_t vorab = size_t(std::min<int64_t>(laenge, int64_t(1) << 20));
  b.re.reserve(vorab);
  b.im.reserve(vorab);
  b.rest.reserve(vorab);
  for (int64_t n = 0; n < laenge; ++n) {
    b.re.push_back(x.Lang());
    b.im.push_back(y.Lang());
    if (!trig) {
      b.re_d.push_back(double(b.re.back()));
      b.im_d.push_back(double(b.im.back()));
    }
    if (trig) {
      // sin(x + iy) = sin x cosh y + i cos x sinh y, cos(x + iy) = cos x cosh y - i sin x sinh y
      mpfr_sin_cos(*sx, *cx, *x, MPFR_RNDN);
      mpfr_sinh_cosh(*sh, *ch, *y, MPFR_RNDN);
      mpfr_mul(*t, *sx, *ch, MPFR_RNDN);
      mpfr_mul(*u, *cx, *sh, MPFR_RNDN);
      mpfr_mul(*v, *cx, *ch, MPFR_RNDN);
      mpfr_mul(*w, *sx, *sh, MPFR_RNDN);
      mpfr_neg(*w, *w, MPFR_RNDN);
      b.sin_re.push_back(t.Lang());
      b.sin_im.push_back(u.Lang());
      b.cos_re.push_back(v.Lang());
      b.cos_im.push_back(w.Lang());
    }
    for (int k = 0; k < kritische; ++k) {
      mpfr_sub(*nx, *x, *kr[k], MPFR_RNDN);
      mpfr_sub(*ny, *y, *ki[k], MPFR_RNDN);
      b.ab_re[k].push_back(nx.Lang());
      b.ab_im[k].push_back(ny.Lang());
    }
    // |z|^2 >= 4 ends the orbit, as it ends a pixel's.
    mpfr_sqr(*xx, *x, MPFR_RNDN);
    mpfr_sqr(*yy, *y, MPFR_RNDN);
    mpfr_add(*nx, *xx, *yy, MPFR_RNDN);
    mpfr_sub_ui(*ny, *nx, 4, MPFR_RNDN);
    // Below 2^-16300 the 80-bit value loses digits and then its whole value.
    if (!mpfr_zero_p(*ny) && mpfr_get_exp(*ny) < -16300) {
      long e = 0;
      const long double m = mpfr_get_ld_2exp(&e, *ny, MPFR_RNDN);
      b.rest_klein.emplace_back(b.rest.size(), Weit(m, e));
      b.rest.push_back(0);
    } else {
      b.rest.push_back(ny.Lang());
    }
    if (mpfr_cmp_ui(*nx, 4) >= 0) {
      b.entkommen = true;
      break;
    }
    if (n + 1 == laenge) break;
    switch (f) {
      case Formel::hoch2:
        mpfr_sub(*nx, *xx, *yy, MPFR_RNDN);
        mpfr_mul(*ny, *x, *y, MPFR_RNDN);
        mpfr_mul_2ui(*ny, *ny, 1, MPFR_RNDN);
        break;
      case Formel::hoch3:
      case Formel::hoch4: {
        // z^2, then times z once or squared again.
        mpfr_sub(*t, *xx, *yy, MPFR_RNDN);
        mpfr_mul(*u, *x, *y, MPFR_RNDN);
        mpfr_mul_2ui(*u, *u, 1, MPFR_RNDN);
        if (f == Formel::hoch3) {
          mpfr_mul(*nx, *t, *x, MPFR_RNDN);
          mpfr_mul(*v, *u, *y, MPFR_RNDN);
          mpfr_sub(*nx, *nx, *v, MPFR_RNDN);
          mpfr_mul(*ny, *t, *y, MPFR_RNDN);
          mpfr_mul(*v, *u, *x, MPFR_RNDN);
          mpfr_add(*ny, *ny, *v, MPFR_RNDN);
        } else {
          mpfr_sqr(*nx, *t, MPFR_RNDN);
          mpfr_sqr(*v, *u, MPFR_RNDN);
          mpfr_sub(*nx, *nx, *v, MPFR_RNDN);
          mpfr_mul(*ny, *t, *u, MPFR_RNDN);
          mpfr_mul_2ui(*ny, *ny, 1, MPFR_RNDN);
        }
        break;
      }
      case Formel::sinus:
        mpfr_set(*nx, *t, MPFR_RNDN);
        mpfr_set(*ny, *u, MPFR_RNDN);
        break;
      case Formel::kosinus:
        mpfr_set(*nx, *v, MPFR_RNDN);
        mpfr_set(*ny, *w, MPFR_RNDN);
        break;
    }
    mpfr_add(*x, *nx, *c_re, MPFR_RNDN);
    mpfr_add(*y, *ny, *c_im, MPFR_RNDN);
    if (melden && (n & 4095) == 4095) melden(n + 1);
  }
  return b;
}

Weit Bahn::RestWeit(size_t n) const {
  if (rest[n] != 0 || rest_klein.empty()) return Weit(rest[n]);
  const auto it = std::lower_bound(rest_klein.begin(), rest_klein.end(), n,
                                   [](const std::pair<size_t, Weit>& e, size_t k) { return e.first < k; });
  return it != rest_klein.end() && it->first == n ? it->second : Weit();
}

namespace {

constexpr int Grad(Formel f) { return f == Formel::hoch2 ? 2 : f == Formel::hoch3 ? 3 : 4; }

}  // namespace

int64_t Periode(Formel f, const Bahn& bahn, const Mpfr& r) {
  if (f == Formel::sinus || f == Formel::kosinus) return 0;
  const int grad = Grad(f);
  long e = 0;
  const long double rm = mpfr_get_ld_2exp(&e, *r, MPFR_RNDN);
  const Weit radius(rm, e);
  // dz/dc along the orbit, in the wide type: it grows as the view shrinks.
  Weit dr, di;
  for (size_t n = 0; n + 1 < bahn.Laenge(); ++n) {
    const long double zr = bahn.re[n], zi = bahn.im[n];
    // dz' = grad z^(grad - 1) dz + 1
    long double pr = grad, pi = 0;
    for (int k = 1; k < grad; ++k) {
      const long double t = pr * zr - pi * zi;
      pi = pr * zi + pi * zr;
      pr = t;
    }
    const Weit ar(pr), ai(pi);
    const Weit nr = ar * dr - ai * di + Weit(1.0L);
    di = ar * di + ai * dr;
    dr = nr;
    const long double wr = bahn.re[n + 1], wi = bahn.im[n + 1];
    const Weit z(std::hypot(wr, wi));
    if (Kleiner(z, Wurzel(dr * dr + di * di) * radius)) return int64_t(n + 1);
  }
  return 0;
}

bool Kern(Formel f, Mpfr& c_re, Mpfr& c_im, int64_t p, long bits, const Mpfr& genau,
          const Mpfr& weite, int schritte_hoechstens) {
  if (f == Formel::sinus || f == Formel::kosinus || p < 1) return false;
  const int grad = Grad(f);
  Mpfr cr(bits), ci(bits), zr(bits), zi(bits), dr(bits), di(bits), t(bits), u(bits);
  Mpfr pr(bits), pi(bits), nr(bits), ni(bits), q(bits);
  // (nr, ni) = (ar, ai) (br, bi)
  const auto mal = [&](const Mpfr& ar, const Mpfr& ai, const Mpfr& br, const Mpfr& bi) {
    mpfr_mul(*t, *ar, *br, MPFR_RNDN);
    mpfr_mul(*u, *ai, *bi, MPFR_RNDN);
    mpfr_sub(*nr, *t, *u, MPFR_RNDN);
    mpfr_mul(*t, *ar, *bi, MPFR_RNDN);
    mpfr_mul(*u, *ai, *br, MPFR_RNDN);
    mpfr_add(*ni, *t, *u, MPFR_RNDN);
  };
  mpfr_set(*cr, *c_re, MPFR_RNDN);
  mpfr_set(*ci, *c_im, MPFR_RNDN);
  // Near a nucleus the steps shrink quadratically; where from the second step on one is
  // not at most half the one before, the steps wander (a Misiurewicz point's
  // neighbourhood, no nucleus near): each costs p orbit steps, so it gives up there.
  Mpfr vorher(64);
  mpfr_set_inf(*vorher, 1);
  for (int schritt = 0; schritt < schritte_hoechstens; ++schritt) {
    mpfr_set_zero(*zr, 1);
    mpfr_set_zero(*zi, 1);
    mpfr_set_zero(*dr, 1);
    mpfr_set_zero(*di, 1);
    for (int64_t n = 0; n < p; ++n) {
      // p = z^(grad - 1)
      mpfr_set(*pr, *zr, MPFR_RNDN);
      mpfr_set(*pi, *zi, MPFR_RNDN);
      for (int k = 2; k < grad; ++k) {
        mal(pr, pi, zr, zi);
        mpfr_set(*pr, *nr, MPFR_RNDN);
        mpfr_set(*pi, *ni, MPFR_RNDN);
      }
      // dz' = grad p dz + 1
      mal(pr, pi, dr, di);
      mpfr_mul_ui(*dr, *nr, unsigned(grad), MPFR_RNDN);
      mpfr_add_ui(*dr, *dr, 1, MPFR_RNDN);
      mpfr_mul_ui(*di, *ni, unsigned(grad), MPFR_RNDN);
      // z' = p z + c
      mal(pr, pi, zr, zi);
      mpfr_add(*zr, *nr, *cr, MPFR_RNDN);
      mpfr_add(*zi, *ni, *ci, MPFR_RNDN);
      if (!mpfr_number_p(*zr) || !mpfr_number_p(*zi)) return false;
    }
    // c -= z / dz = z conj(dz) / |dz|^2
    mpfr_sqr(*t, *dr, MPFR_RNDN);
    mpfr_sqr(*u, *di, MPFR_RNDN);
    mpfr_add(*q, *t, *u, MPFR_RNDN);
    if (mpfr_zero_p(*q)) return false;
    mpfr_neg(*di, *di, MPFR_RNDN);
    mal(zr, zi, dr, di);
    mpfr_div(*nr, *nr, *q, MPFR_RNDN);
    mpfr_div(*ni, *ni, *q, MPFR_RNDN);
    mpfr_sub(*cr, *cr, *nr, MPFR_RNDN);
    mpfr_sub(*ci, *ci, *ni, MPFR_RNDN);
    if (!mpfr_number_p(*cr) || !mpfr_number_p(*ci)) return false;
    mpfr_sub(*t, *cr, *c_re, MPFR_RNDN);
    mpfr_sub(*u, *ci, *c_im, MPFR_RNDN);
    if (mpfr_cmpabs(*t, *weite) > 0 || mpfr_cmpabs(*u, *weite) > 0) return false;
    mpfr_abs(*nr, *nr, MPFR_RNDN);
    mpfr_abs(*ni, *ni, MPFR_RNDN);
    if (mpfr_lessequal_p(*nr, *genau) && mpfr_lessequal_p(*ni, *genau)) {
      mpfr_set(*c_re, *cr, MPFR_RNDN);
      mpfr_set(*c_im, *ci, MPFR_RNDN);
      return true;
    }
    mpfr_max(*t, *nr, *ni, MPFR_RNDN);
    mpfr_mul_2ui(*u, *t, 1, MPFR_RNDN);
    if (schritt >= 1 && mpfr_greater_p(*u, *vorher)) return false;
    mpfr_set(*vorher, *t, MPFR_RNDN);
  }
  return false;
}

}  // namespace rechnen::tief
