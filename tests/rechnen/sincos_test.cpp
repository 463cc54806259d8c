// The compiler turns the sine and cosine of the same argument into one sincosl call,
// in the rasteriser and in the plain walk alike. That is only safe where the library
// gives bit for bit what sinl and cosl give; checked here on millions of arguments over
// the whole range an orbit can reach (|zr| < 2), and a little beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Called through volatile pointers so the compiler cannot fuse them itself.
long double (*volatile sinus)(long double) = sinl;
long double (*volatile kosinus)(long double) = cosl;
void (*volatile beide)(long double, long double*, long double*) = sincosl;

bool Gleich(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(SinCos, SincoslGivesExactlySinlAndCosl) {
  std::mt19937_64 zufall(20261216);
  std::uniform_real_distribution<long double> gleich(-2.5L, 2.5L);
  int falsch = 0;
  long double besondere[] = {0.0L, -0.0L, 1e-4930L, 0x1p-64L, 0.7853981633974483096L,
                             1.5707963267948966192L, 2, -2, 2.5L};
  const auto pruefe = [&](long double x) {
    long double s, c;
    beide(x, &s, &c);
    if ((!Gleich(s, sinus(x)) || !Gleich(c, kosinus(x))) && ++falsch <= 5)
      ADD_FAILURE() << "argument " << double(x);
  };
  for (long double x : besondere) pruefe(x);
  // Random arguments, and every argument in runs of neighbouring numbers around the
  // library's own range boundaries (pi/4 and the like) where a shared kernel could
  // take a different branch.
  for (int i = 0; i < 2000000; ++i) pruefe(gleich(zufall));
  for (long double mitte : {0.7853981633974483096L, 1.5707963267948966192L, 0.5L, 1.0L, 0.25L}) {
    long double x = mitte;
    for (int i = 0; i < 10000; ++i) x = std::nextafter(x, 0.0L);
    for (int i = 0; i < 20000; ++i, x = std::nextafter(x, 4.0L)) {
      pruefe(x);
      pruefe(-x);
    }
  }
  EXPECT_EQ(falsch, 0);
}

}  // namespace
