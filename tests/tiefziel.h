// For the tests that steer rectangles toward a point of a deep view: the pixel of a plane
// coordinate in a W x H picture of the view.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "rechnen/tief/mpfr_zahl.h"
#include "rechnen/tief/tiefansicht.h"
#include "rechnen/tief/zoom.h"

// (p - min) N / E on the axis (0 real, 1 imaginary), with N and E the pixel count and the
// extent of the axis that decides the scale; rounded to the nearest pixel.
inline int32_t Zielpixel(const rechnen::tief::Tiefansicht& t, const std::string& koordinate,
                         int32_t breite, int32_t hoehe, uint8_t achse) {
  using rechnen::tief::LiesZahl;
  using rechnen::tief::Mpfr;
  // Enough bits for every digit of the texts.
  const long bits =
      long(std::max({t.mag_min.size(), t.imag_min.size(), koordinate.size()})) * 4 + 256;
  const bool reell = rechnen::tief::ReellEntscheidet(t);
  Mpfr p(bits), min(bits), e(bits), x(bits);
  LiesZahl(p, koordinate);
  LiesZahl(min, achse == 1 ? t.imag_min : t.mag_min);
  LiesZahl(e, reell ? t.mag_max : t.imag_max);
  LiesZahl(x, reell ? t.mag_min : t.imag_min);
  mpfr_sub(*e, *e, *x, MPFR_RNDN);
  mpfr_abs(*e, *e, MPFR_RNDN);
  mpfr_sub(*p, *p, *min, MPFR_RNDN);
  mpfr_mul_si(*p, *p, reell ? breite : hoehe, MPFR_RNDN);
  mpfr_div(*p, *p, *e, MPFR_RNDN);
  return int32_t(mpfr_get_si(*p, MPFR_RNDN));
}
