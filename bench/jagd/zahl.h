// The truth hunt's numbers: MPFR reals and complex numbers and GMP integers that free
// themselves.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <string>

namespace jagd {

// An mpfr_t that frees itself; it starts at zero.
class Zahl {
 public:
  explicit Zahl(long bits = 64) {
    mpfr_init2(x_, bits);
    mpfr_set_zero(x_, 1);
  }
  Zahl(long bits, double v) : Zahl(bits) { mpfr_set_d(x_, v, MPFR_RNDN); }
  Zahl(const Zahl& a) : Zahl(mpfr_get_prec(a.x_)) { mpfr_set(x_, a.x_, MPFR_RNDN); }
  Zahl& operator=(const Zahl& a) {
    if (this != &a) {
      mpfr_set_prec(x_, mpfr_get_prec(a.x_));
      mpfr_set(x_, a.x_, MPFR_RNDN);
    }
    return *this;
  }
  ~Zahl() { mpfr_clear(x_); }

  mpfr_ptr operator*() { return x_; }
  mpfr_srcptr operator*() const { return x_; }
  long Bits() const { return long(mpfr_get_prec(x_)); }
  // The same value at another precision, rounded.
  void Genauigkeit(long bits) { mpfr_prec_round(x_, bits, MPFR_RNDN); }
  double D() const { return mpfr_get_d(x_, MPFR_RNDN); }

 private:
  mpfr_t x_;
};

struct Komplex {
  Zahl re, im;
  explicit Komplex(long bits = 64) : re(bits), im(bits) {}
  Komplex(long bits, double r, double i) : re(bits, r), im(bits, i) {}
  void Genauigkeit(long bits) {
    re.Genauigkeit(bits);
    im.Genauigkeit(bits);
  }
  long Bits() const { return re.Bits(); }
};

// log2 of |x| without leaving the double range, -inf for zero.
inline double Log2(mpfr_srcptr x) {
  if (mpfr_zero_p(x)) return -INFINITY;
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
  return std::log2(std::fabs(m)) + double(e);
}

// log2 |z| the same way.
inline double Log2Betrag(const Komplex& z) {
  const double a = Log2(*z.re), b = Log2(*z.im);
  if (std::isinf(a) && std::isinf(b)) return -INFINITY;
  const double g = std::max(a, b), k = std::min(a, b);
  return g + 0.5 * std::log2(1 + std::exp2(2 * (k - g)));
}

// An mpz_t that frees itself.
class Ganz {
 public:
  Ganz() { mpz_init(x_); }
  explicit Ganz(long v) { mpz_init_set_si(x_, v); }
  Ganz(const Ganz& a) { mpz_init_set(x_, a.x_); }
  Ganz& operator=(const Ganz& a) {
    mpz_set(x_, a.x_);
    return *this;
  }
  ~Ganz() { mpz_clear(x_); }
  mpz_ptr operator*() { return x_; }
  mpz_srcptr operator*() const { return x_; }

 private:
  mpz_t x_;
};

}  // namespace jagd
