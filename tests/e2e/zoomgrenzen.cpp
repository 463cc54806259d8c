// Prints the view a drag in the default z^2 view must zoom into, for the end-to-end
// test: arguments W H Hc ANKER_X ANKER_Y X Y (render area, whole client height, press
// point, last pointer position); output MAGMIN,MAGMAX,IMAGMIN,IMAGMAX with enough
// digits to give back every bit of the 80-bit values.
#include <cstdio>
#include <cstdlib>

#include "rechnen/abbildung.h"
#include "rechnen/reset.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: zoomgrenzen W H Hc ANKER_X ANKER_Y X Y\n");
    return 2;
  }
  int v[7];
  for (int i = 0; i < 7; ++i) v[i] = std::atoi(argv[i + 1]);
  const int W = v[0], H = v[1], Hc = v[2], ax = v[3], ay = v[4];
  const int dx = std::abs(ax - v[5]), dy = std::abs(ay - v[6]);
  int hx, hy;
  if (dy < dx) {
    hx = dx;
    hy = int(rechnen::Runde(static_cast<long double>(Hc) / W * hx));
  } else {
    hy = dy;
    hx = int(rechnen::Runde(static_cast<long double>(W) / Hc * hy));
  }
  rechnen::Ansicht a;
  rechnen::Zufallsgenerator z;
  rechnen::Reset(a, {}, z);
  std::printf("%.20Le,%.20Le,%.20Le,%.20Le\n", rechnen::ScreenToGauss(a, ax - hx, W, H, 0),
              rechnen::ScreenToGauss(a, ax + hx, W, H, 0), rechnen::ScreenToGauss(a, ay - hy, W, H, 1),
              rechnen::ScreenToGauss(a, ay + hy, W, H, 1));
  return 0;
}
