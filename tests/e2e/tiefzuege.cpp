// Steers the deep end-to-end tests: arguments W H Hc N D RE IM [--jeder] (render area,
// whole client height, number of drags, the drags' half-height in pixels, the point to
// zoom toward). Prints for each of the N drags, from the standard z^2 view, the pixel
// "X Y" of the point in the view the window then shows, where the drag starts and D
// pixels down and to the right of which it ends; the window's zoom arithmetic carries the
// view from one drag to the next, exactly from the first view whose walk drifts. The last
// line is that view's bounds, MAGMIN,MAGMAX,IMAGMIN,IMAGMAX as the manual input window
// shows them. With --jeder each drag's line goes on with the view it leads to: the
// decimal logarithm of its width, "tief" or "walk" (whether the window holds it exactly or
// the walk resolves it) and its exact bounds in that form.
#include <mpfr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rechnen/abbildung.h"
#include "rechnen/reset.h"
#include "rechnen/tief/mpfr_zahl.h"
#include "rechnen/tief/tiefzustand.h"
#include "rechnen/tief/zoom.h"
#include "../tiefziel.h"

namespace {

std::string Text(const rechnen::tief::Tiefgrenzen& g) {
  return g.mag_min + "," + g.mag_max + "," + g.imag_min + "," + g.imag_max;
}

double Breite10(const rechnen::tief::Tiefgrenzen& g) {
  rechnen::tief::Mpfr a(8192), b(8192);
  rechnen::tief::LiesZahl(a, g.mag_min);
  rechnen::tief::LiesZahl(b, g.mag_max);
  mpfr_sub(*b, *b, *a, MPFR_RNDN);
  mpfr_abs(*b, *b, MPFR_RNDN);
  mpfr_log10(*b, *b, MPFR_RNDN);
  return mpfr_get_d(*b, MPFR_RNDN);
}

}  // namespace

int main(int argc, char** argv) {
  const bool jeder = argc == 9 && std::strcmp(argv[8], "--jeder") == 0;
  if (argc != 8 && !jeder) {
    std::fprintf(stderr, "usage: tiefzuege W H Hc N D RE IM [--jeder]\n");
    return 2;
  }
  const int32_t W = std::atoi(argv[1]), H = std::atoi(argv[2]), Hc = std::atoi(argv[3]);
  const int n = std::atoi(argv[4]);
  const int32_t d = std::atoi(argv[5]);
  rechnen::Ansicht a;
  rechnen::Zufallsgenerator z;
  rechnen::Reset(a, {}, z);
  rechnen::tief::Tiefzustand tief;
  // A drag from (x, y) to (x + d, y + d): the height decides, the width follows the
  // client area's proportions.
  const int32_t hy = d, hx = rechnen::ZuPixel(static_cast<long double>(W) / Hc * hy);
  for (int k = 0; k < n; ++k) {
    const rechnen::tief::Tiefansicht t = rechnen::tief::Tiefsicht(tief, a);
    const int32_t x = Zielpixel(t, argv[6], W, H, 0), y = Zielpixel(t, argv[7], W, H, 1);
    bool genau = tief.an;
    if (!genau) {
      rechnen::Ansicht neu = a;
      neu.mag_min = rechnen::ScreenToGauss(a, x - hx, W, H, 0);
      neu.mag_max = rechnen::ScreenToGauss(a, x + hx, W, H, 0);
      neu.imag_min = rechnen::ScreenToGauss(a, y - hy, W, H, 1);
      neu.imag_max = rechnen::ScreenToGauss(a, y + hy, W, H, 1);
      const auto u = rechnen::tief::Fensterurteil(neu, {}, W, H);
      if (u == rechnen::tief::Walkurteil::zeichnet || u == rechnen::tief::Walkurteil::fehler)
        a = neu;
      else
        genau = true;
    }
    if (genau) {
      const rechnen::tief::Tiefansicht v = rechnen::tief::Zoomansicht(t, x, y, hx, hy, W, H);
      rechnen::tief::SetzeTief(tief, a, rechnen::tief::GrenzenVon(v));
      if (rechnen::tief::VerlaesstDieTiefe(a, {}, W, H)) tief.an = false;
    }
    if (!jeder) {
      std::printf("%d %d\n", int(x), int(y));
      continue;
    }
    const rechnen::tief::Tiefgrenzen g = tief.an ? tief.grenzen : rechnen::tief::Grenzen(a);
    std::printf("%d %d %.3f %s %s\n", int(x), int(y), Breite10(g), tief.an ? "tief" : "walk",
                Text(g).c_str());
  }
  if (!tief.an) {
    std::fprintf(stderr, "tiefzuege: the drags end where the walk draws\n");
    return 1;
  }
  std::printf("%s\n", Text(tief.grenzen).c_str());
  return 0;
}
