// Mapping between pixel coordinates of an image and plane coordinates of the view.
#include "abbildung.h"

namespace rechnen {

long double ScreenToGauss(const Ansicht& a, int32_t pixel, int32_t width, int32_t height,
                          uint8_t Achse) {
  const long double min = AchsenMinimum(a, Achse);
  const long double m = Massstab(a, width, height);
  if (!MassstabBrauchbar(m)) return min;
  const long double t = (-min) * m;
  return (static_cast<long double>(pixel) - t) / m;
}

int32_t GaussToScreen(const Ansicht& a, long double value, long double width,
                      long double height, uint8_t Achse) {
  const long double min = AchsenMinimum(a, Achse);
  const long double m = Massstab(a, width, height);
  if (!MassstabBrauchbar(m)) return 0;
  // Both products are rounded on their own before the sum, so the view's minimum
  // maps to exactly 0.
  const long double p = value * m;
  const long double q = (-min) * m;
  return ZuPixel(p + q);
}

}  // namespace rechnen
