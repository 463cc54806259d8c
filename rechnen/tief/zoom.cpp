// The zoom of a deep view, exactly.
#include "zoom.h"

#include <mpfr.h>

#include <algorithm>

#include "rechnen/fehler.h"
#include "tiefraster.h"

namespace rechnen::tief {

long Zoomgenauigkeit(const Tiefansicht& a, int32_t breite, int32_t hoehe) {
  return Genauigkeit(a, std::max(breite, 1), std::max(hoehe, 1)) + 32;
}

std::string GenauerText(const Mpfr& x, long bits) {
  if (mpfr_zero_p(*x)) return "0";
  char* s = nullptr;
  mpfr_asprintf(&s, "%.*Re", int(double(bits) * 0.30103) + 2, *x);
  std::string text = s;
  mpfr_free_str(s);
  return text;
}

void ScreenToGaussGenau(Mpfr& ergebnis, const Tiefansicht& a, int32_t pixel, int32_t breite,
                        int32_t hoehe, uint8_t achse) {
  // The extents and the pixel's offset at a precision that keeps both exact enough for
  // the one rounding of the sum: the result's bits and the bits of the bounds' text.
  const long bits = long(mpfr_get_prec(*ergebnis)) + 64;
  Mpfr x(bits), y(bits), e_re(bits), e_im(bits), q(bits);
  LiesZahl(x, a.mag_max);
  LiesZahl(y, a.mag_min);
  mpfr_sub(*e_re, *x, *y, MPFR_RNDN);
  mpfr_abs(*e_re, *e_re, MPFR_RNDN);
  LiesZahl(x, a.imag_max);
  LiesZahl(y, a.imag_min);
  mpfr_sub(*e_im, *x, *y, MPFR_RNDN);
  mpfr_abs(*e_im, *e_im, MPFR_RNDN);
  // pixel / M = pixel * E / N on the deciding axis.
  const bool reell = mpfr_greater_p(*e_re, *e_im);
  const int32_t n = reell ? breite : hoehe;
  const Mpfr& e = reell ? e_re : e_im;
  if (n <= 0 || mpfr_zero_p(*e)) throw Fehler("Floating point division by zero");
  mpfr_mul_si(*q, *e, pixel, MPFR_RNDN);
  mpfr_div_si(*q, *q, n, MPFR_RNDN);
  LiesZahl(x, achse == 1 ? a.imag_min : a.mag_min);
  mpfr_add(*ergebnis, *q, *x, MPFR_RNDN);
}

Tiefansicht Zoomansicht(const Tiefansicht& a, int32_t anker_x, int32_t anker_y, int32_t halb_x,
                        int32_t halb_y, int32_t breite, int32_t hoehe) {
  const long bits = Zoomgenauigkeit(a, breite, hoehe);
  Mpfr wert(bits);
  const auto text = [&](int64_t pixel, uint8_t achse) {
    ScreenToGaussGenau(wert, a, int32_t(std::clamp<int64_t>(pixel, INT32_MIN, INT32_MAX)), breite,
                       hoehe, achse);
    return GenauerText(wert, bits);
  };
  Tiefansicht v = a;
  v.mag_min = text(int64_t(anker_x) - halb_x, 0);
  v.mag_max = text(int64_t(anker_x) + halb_x, 0);
  v.imag_min = text(int64_t(anker_y) - halb_y, 1);
  v.imag_max = text(int64_t(anker_y) + halb_y, 1);
  return v;
}

}  // namespace rechnen::tief
