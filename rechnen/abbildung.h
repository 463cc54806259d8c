// Mapping between pixel coordinates of an image and plane coordinates of the view.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "ansicht.h"

namespace rechnen {

// Rounds to the nearest whole number, ties to even (2.5 -> 2, 3.5 -> 4).
inline long double Runde(long double v) { return std::nearbyintl(v); }

// Rounds to a 32-bit pixel coordinate. Values beyond the 32-bit range saturate so a
// far-off point can never wrap around into the image; NaN counts as far off past the
// end, which stops every "position < size" loop.
inline int32_t ZuPixel(long double v) {
  const long double r = Runde(v);
  if (!(r < 2147483648.0L)) return std::numeric_limits<int32_t>::max();
  if (r < -2147483648.0L) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Pixels per plane unit for an image of width x height. The axis with the strictly
// larger plane extent is fitted to its pixel count; on a tie the height decides.
inline long double Massstab(const Ansicht& a, long double width, long double height) {
  const long double e_re = std::fabs(a.mag_max - a.mag_min);
  const long double e_im = std::fabs(a.imag_max - a.imag_min);
  if (e_re > e_im) return width / e_re;
  return height / e_im;
}

// A scale of 0 (no pixels on the deciding axis), infinity or NaN (no extent) maps
// nothing; the mappings then collapse onto the view's top-left corner.
inline bool MassstabBrauchbar(long double m) { return m != 0 && std::isfinite(m); }

// Achse 1 is the imaginary axis (rows); every other value the real axis (columns).
inline long double AchsenMinimum(const Ansicht& a, uint8_t Achse) {
  return Achse == 1 ? a.imag_min : a.mag_min;
}

// The plane coordinate of a pixel column (real axis) or row (imaginary axis).
long double ScreenToGauss(const Ansicht& a, int32_t pixel, int32_t width, int32_t height,
                          uint8_t Achse);

// The pixel column or row of a plane coordinate; not clamped to the image.
int32_t GaussToScreen(const Ansicht& a, long double value, long double width,
                      long double height, uint8_t Achse);

}  // namespace rechnen
