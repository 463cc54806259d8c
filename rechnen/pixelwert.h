// A pixel's result beyond its count: the smooth count and the distance estimate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rechnen {

// What a pixel's orbit gives. The count is the walk's and never changes with the rest.
struct Pixelwert {
  int32_t n = 0;      // iterations until the orbit left the disc of radius 2; >= limit:
                      // it never did; < 0: the pixel was not reached (it stays white)
  double glatt = 0;   // the smooth count, continuous across the bands of n (n < limit);
                      // a double, so that the fraction survives counts in the millions
  float abstand = 0;  // the distance to the set's boundary in pixel spacings; +inf where
                      // not asked for, 0 or NaN on the boundary
};

// Where a picture's values go: rows [erste_zeile, erste_zeile + anzahl_zeilen), row
// erste_zeile + k at speicher + k * schritt.
struct Wertziel {
  Pixelwert* speicher = nullptr;
  std::ptrdiff_t schritt = 0;
  int32_t erste_zeile = 0;
  int32_t anzahl_zeilen = 0;
};

}  // namespace rechnen
