// The rasteriser written out as plainly as it reads.
#include "grundlinie.h"

#include <cmath>

#include "rechnen/abbildung.h"
#include "rechnen/pixelfarbe.h"

namespace grundlinie {

using namespace rechnen;

namespace {

long double PlainCosh(long double zi) {
  if (std::fabs(zi) <= 1e-16L) return 1;
  return (std::exp(zi) + std::exp(-zi)) / 2;
}

long double PlainSinh(long double zi) {
  if (std::fabs(zi) <= 1e-16L) return 0;
  return (std::exp(zi) - std::exp(-zi)) / 2;
}

int32_t Punkt(const Ansicht& a, const Modus& modus, long double x, long double y) {
  long double zr = x, zi = y, nr = 0, ni = 0;
  int32_t i = 0;
  for (;;) {
    if (zr * zr + zi * zi >= 4) break;
    if (i >= a.iterationen) break;
    switch (modus.formel) {
      case Formel::hoch2:
        nr = zr * zr - zi * zi;
        ni = (zr * 2) * zi;
        break;
      case Formel::sinus:
        nr = std::sin(zr) * PlainCosh(zi);
        ni = std::cos(zr) * PlainSinh(zi);
        break;
      case Formel::kosinus:
        nr = std::cos(zr) * PlainCosh(zi);
        ni = (-std::sin(zr)) * PlainSinh(zi);
        break;
      case Formel::hoch3:
        nr = (zr * zr - (zi * 3) * zi) * zr;
        ni = ((zr * 3) * zr - zi * zi) * zi;
        break;
      case Formel::hoch4:
        nr = zr * zr * zr * zr - zr * 6 * zr * zi * zi + zi * zi * zi * zi;
        ni = ((zr * 4) * (zr * zr - zi * zi)) * zi;
        break;
    }
    if (modus.julia) {
      nr = nr + a.mag_j;
      ni = ni + a.imag_j;
    } else {
      nr = nr + x;
      ni = ni + y;
    }
    zr = nr;
    zi = ni;
    i = i + 1;
  }
  return i;
}

}  // namespace

int64_t Berechnen(const Ansicht& a, const Modus& modus, int32_t width, int32_t height,
                  Bild& bild) {
  bild.SetzeGroesse(width, height);
  const long double m = Massstab(a, width, height);
  if (!(m > 0) || !std::isfinite(m)) return 0;
  int64_t summe = 0;
  long double x = a.mag_min;
  while (GaussToScreen(a, x, width, height, 0) < width) {
    long double y = a.imag_min;
    while (GaussToScreen(a, y, width, height, 1) < height) {
      const int32_t i = Punkt(a, modus, x, y);
      summe += i;
      bild.SetzePixel(GaussToScreen(a, x, width, height, 0), GaussToScreen(a, y, width, height, 1),
                      Pixelfarbe(i, a.iterationen, a.zufall, modus.schema));
      if (y + 1 / m == y) return summe;
      y = y + 1 / m;
    }
    if (x + 1 / m == x) return summe;
    x = x + 1 / m;
  }
  return summe;
}

}  // namespace grundlinie
