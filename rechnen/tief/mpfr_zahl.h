// An MPFR number that frees itself, for the deep road's exact arithmetic.
#pragma once

#include <mpfr.h>

#include <string>

#include "rechnen/fehler.h"
#include "rechnen/zahltext.h"

namespace rechnen::tief {

class Mpfr {
 public:
  explicit Mpfr(mpfr_prec_t bits) { mpfr_init2(x_, bits); }
  Mpfr(mpfr_prec_t bits, const std::string& dezimal) : Mpfr(bits) {
    mpfr_set_str(x_, dezimal.c_str(), 10, MPFR_RNDN);
  }
  ~Mpfr() { mpfr_clear(x_); }
  Mpfr(const Mpfr& a) : Mpfr(mpfr_get_prec(a.x_)) { mpfr_set(x_, a.x_, MPFR_RNDN); }
  Mpfr& operator=(const Mpfr& a) {
    mpfr_set_prec(x_, mpfr_get_prec(a.x_));
    mpfr_set(x_, a.x_, MPFR_RNDN);
    return *this;
  }

  mpfr_ptr operator*() { return x_; }
  mpfr_srcptr operator*() const { return x_; }
  long double Lang() const { return mpfr_get_ld(x_, MPFR_RNDN); }

 private:
  mpfr_t x_;
};

// Reads decimal text into x, rounded to its precision; Fehler "'text' is not a valid
// floating point value" for text MPFR does not take as a finite number.
inline void LiesZahl(Mpfr& x, const std::string& text) {
  if (mpfr_set_str(*x, text.c_str(), 10, MPFR_RNDN) != 0 || !mpfr_number_p(*x))
    throw Fehler(KeineGleitkommazahl(text));
}

}  // namespace rechnen::tief
