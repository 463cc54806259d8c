// The rasteriser: counts of known points, the geometry of whole pictures, agreement
// with the plain written-out walk, and views it can do nothing sensible with.
#include "rechnen/berechnen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "grundlinie.h"
#include "rechnen/formeln.h"
#include "rechnen/gleitkomma.h"
#include "rechnen/reset.h"

namespace {

using namespace rechnen;

constexpr Farbe FeuerGrenze = RGB(255, 255, 254);

Ansicht Standard(Modus modus, int32_t limit = 50) {
  Ansicht a;
  Zufallsgenerator z;
  Reset(a, modus, z);
  a.iterationen = limit;
  return a;
}

Modus Mit(Formel f, bool julia = false, Farbschema s = Farbschema::Feuer) { return {f, julia, s}; }

// Grau at limit 50 gives the count i the grey g = Round(i / 50 * 255) = Round(5.1 i),
// each count its own, so counts can be read back: g lies within 0.5 of 5.1 i, so i is the
// whole number nearest to g / 5.1, which (10 g + 25) / 51 gives. -1 for a colour that is
// no grey or lies further from 5.1 i.
int32_t ZaehlungAusGrau(Farbe f) {
  const int32_t g = int32_t(f & 0xFF);
  if (f != Farbe(g) * 0x010101u) return -1;
  const int32_t i = (10 * g + 25) / 51;
  return std::abs(10 * g - 51 * i) <= 5 ? i : -1;
}

// The count of one point through the kernel the rasteriser picks for the mode.
int32_t Zaehlung(const Ansicht& a, const Modus& modus, long double x, long double y) {
  int32_t i = -1;
  MitFormel(modus, [&]<Formel F, bool Julia>() {
    i = Iteriere<F, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
  });
  return i;
}

TEST(Berechnen, CountsOfKnownPixelsInTheDefaultView) {
  // 384 x 384 gives the scale 128, so every step is exact.
  const Modus modus = Mit(Formel::hoch2, false, Farbschema::Grau);
  const Ansicht a = Standard(modus);
  Speicherbild bild;
  Berechnen(a, modus, 384, 384, bild);
  ASSERT_EQ(bild.Breite(), 384);
  ASSERT_EQ(bild.Hoehe(), 384);
  struct Fall {
    int32_t x, y, zaehlung;
  };
  const Fall faelle[] = {
      {0, 0, 0},      // -2 - 1.5i escapes at once
      {256, 192, 50}, // 0 stays
      {0, 192, 0},    // -2 lies on the circle: escaped
      {383, 192, 2},   // 0.9921875: z1 = 1.9766..., z2 = 4.899...
      {128, 192, 50}, // -1: the 2-cycle -1, 0
      {256, 64, 50},  // -i: the cycle -i, -1 - i, i ... stays inside
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "pixel " << f.x << "," << f.y);
    EXPECT_EQ(ZaehlungAusGrau(bild.Pixel(f.x, f.y)), f.zaehlung);
  }
}

// Limit 1: points inside the disc of radius 2 reach the limit, all others escape at
// once, whatever the formula. That shows where each pixel lies in the plane.
struct Geometrie {
  const char* name;
  int32_t breite, hoehe;
  long double mag_min, mag_max, imag_min, imag_max;
  long double massstab;  // pixels per plane unit
};

TEST(Berechnen, EveryPixelShowsItsPlanePoint) {
  const Geometrie faelle[] = {
      // Real parts -2 to 1, imaginary parts -1.5 to 1.5: 384 / 3 = 128.
      {"square", 384, 384, -2, 1, -1.5L, 1.5L, 128},
      // Equal extents: the height decides, 300 / 3 = 100, so the columns run on to the
      // real part -2 + 500 / 100 = 3 ...
      {"wide image, tie of extents", 500, 300, -2, 1, -1.5L, 1.5L, 100},
      // ... or, at 500 / 3 = 166.67, stop at -2 + 300 / (500 / 3) = -0.2.
      {"tall image, tie of extents", 300, 500, -2, 1, -1.5L, 1.5L, 166.666666666666666667L},
      // The wider real extent decides, 400 / 4 = 100; the rows run on down to
      // -0.5 + 400 / 100 = 3.5i.
      {"wider view than image", 400, 400, -2, 2, -0.5L, 0.5L, 100},
      // The view starts at the minimum fields, -2 and -2, and runs upward from there:
      // both extents 4, so 256 / 4 = 64.
      {"reversed bounds", 256, 256, -2, -6, -2, -6, 64},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a;
    a.iterationen = 1;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    const Modus modus = Mit(Formel::sinus);
    Speicherbild bild;
    Berechnen(a, modus, f.breite, f.hoehe, bild);
    ASSERT_EQ(bild.Breite(), f.breite);
    ASSERT_EQ(bild.Hoehe(), f.hoehe);
    const long double m = f.massstab;
    int falsch = 0;
    for (int32_t y = 0; y < f.hoehe; ++y) {
      for (int32_t x = 0; x < f.breite; ++x) {
        const long double re = f.mag_min + x / m, im = f.imag_min + y / m;
        const long double abstand = re * re + im * im - 4;
        if (std::fabs(abstand) < 1e-9L) continue;  // too close to the circle to tell
        const Farbe erwartet = abstand < 0 ? FeuerGrenze : Schwarz;
        if (bild.Pixel(x, y) != erwartet && ++falsch <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " (" << double(re) << ", "
                        << double(im) << ")";
      }
    }
    EXPECT_EQ(falsch, 0);
  }
}

TEST(Berechnen, JuliaSetOfZeroIsTheUnitDisc) {
  const Modus modus = Mit(Formel::hoch2, true, Farbschema::Grau);
  const Ansicht a = Standard(modus);  // [-2, 2] x [-2, 2], constant 0
  Speicherbild bild;
  Berechnen(a, modus, 512, 512, bild);
  int falsch = 0;
  for (int32_t y = 0; y < 512; ++y) {
    for (int32_t x = 0; x < 512; ++x) {
      const int32_t dx = x - 256, dy = y - 256;
      const bool innen = dx * dx + dy * dy <= 128 * 128;
      const bool grenze = bild.Pixel(x, y) == Weiss;
      if (innen != grenze && ++falsch <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(falsch, 0);
}

// Orbits whose arithmetic is exact, so the count is known for certain.
struct Orbit {
  const char* name;
  Formel formel;
  long double re, im;
  int32_t zaehlung;
};

TEST(Iteriere, ExactOrbits) {
  const Orbit faelle[] = {
      {"z^2 at i cycles", Formel::hoch2, 0, 1, 50},
      {"z^2 at 1 reaches 2", Formel::hoch2, 1, 0, 1},
      {"z^2 at -2 starts on the circle", Formel::hoch2, -2, 0, 0},
      {"z^2 at -1 + 0.5i", Formel::hoch2, -1, 0.5L, 4},
      {"z^3 at i: i^3 = -i", Formel::hoch3, 0, 1, 50},
      {"z^3 at 1 reaches 2", Formel::hoch3, 1, 0, 1},
      {"z^3 at -i: (-i)^3 = i", Formel::hoch3, 0, -1, 50},
      {"z^4 at i: i^4 = 1", Formel::hoch4, 0, 1, 2},
      {"z^4 at -1 cycles", Formel::hoch4, -1, 0, 50},
      {"z^4 at 1 + 0.5i", Formel::hoch4, 1, 0.5L, 1},
      {"sin at 0", Formel::sinus, 0, 0, 50},
      {"cos at 0 + 0i", Formel::kosinus, 0, 0, 50},
      {"outside the disc", Formel::kosinus, 1.5L, 1.5L, 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a;
    a.iterationen = 50;
    EXPECT_EQ(Zaehlung(a, Mit(f.formel), f.re, f.im), f.zaehlung);
    // Far beyond the first stretch without compares: the orbits that stay end on an
    // exact repeat with the limit, the others escape as before.
    a.iterationen = 100000;
    EXPECT_EQ(Zaehlung(a, Mit(f.formel), f.re, f.im), f.zaehlung == 50 ? 100000 : f.zaehlung);
  }
}

// Counts against the textbook complex functions, on a grid over each default view.
// The reference rounds differently in the last bits, so the grid and limit are kept
// where no orbit comes close enough to the circle for that to matter.
TEST(Iteriere, AgreesWithComplexArithmeticOnAGrid) {
  using K = std::complex<long double>;
  const struct {
    Formel formel;
    K (*f)(K);
  } formeln[] = {
      {Formel::hoch2, [](K z) { return z * z; }},
      {Formel::hoch3, [](K z) { return z * z * z; }},
      {Formel::hoch4, [](K z) { return z * z * z * z; }},
      {Formel::sinus, [](K z) { return std::sin(z); }},
      {Formel::kosinus, [](K z) { return std::cos(z); }},
  };
  const K julia_c(-0.4L, 0.6L);
  int falsch = 0;
  for (const auto& fo : formeln) {
    for (bool julia : {false, true}) {
      const Modus modus = Mit(fo.formel, julia);
      Ansicht a = Standard(modus, 12);
      a.mag_j = julia_c.real();
      a.imag_j = julia_c.imag();
      for (int gy = 0; gy < 20; ++gy) {
        for (int gx = 0; gx < 20; ++gx) {
          const long double re = a.mag_min + (a.mag_max - a.mag_min) * (gx + 0.5L) / 20;
          const long double im = a.imag_min + (a.imag_max - a.imag_min) * (gy + 0.5L) / 20;
          const K p(re, im), c = julia ? julia_c : p;
          K z = p;
          int32_t i = 0;
          while (std::norm(z) < 4 && i < a.iterationen) {
            z = fo.f(z) + c;
            ++i;
          }
          if (Zaehlung(a, modus, re, im) != i && ++falsch <= 10)
            ADD_FAILURE() << "formula " << int(fo.formel) << " julia " << julia << " at ("
                          << double(re) << ", " << double(im) << "): reference " << i;
        }
      }
    }
  }
  EXPECT_EQ(falsch, 0);
}

// z^2 + c counted by the plainest loop there is.
int32_t PlainZaehlung(long double x, long double y, long double cr, long double ci, int32_t limit) {
  long double zr = x, zi = y;
  int32_t i = 0;
  while (!(zr * zr + zi * zi >= 4) && i < limit) {
    const long double nr = zr * zr - zi * zi, ni = (zr * 2) * zi;
    zr = nr + cr;
    zi = ni + ci;
    ++i;
  }
  return i;
}

// Every loop that counts a z^2 point (the exact-repeat windows, the plain loop, the loop
// with the trap) stops where the plain loop stops: at limits on and beside the ends of
// the stretches, windows and trap tests, for points that escape after every count from 0
// to thousands, points inside either region, and values that are not finite.
TEST(Iteriere, EveryLoopOfZ2CountsAsThePlainLoop) {
  using K = std::complex<long double>;
  const int32_t limits[] = {-3,  0,   1,   2,   3,   4,   5,   11,  12,  13,  28,  29,  60,   61,
                            124, 125, 191, 192, 193, 255, 256, 257, 640, 641, 704, 705, 1000, 2999};
  struct Punkt {
    long double x, y, cr, ci;  // the start and the constant
  };
  std::vector<Punkt> punkte;
  // Right of the cusp the orbits escape ever later: about pi / sqrt(t) steps.
  for (long double t = 2; t > 1e-7L; t /= 1.7L) punkte.push_back({0.25L + t, 0, 0.25L + t, 0});
  const K innen[] = {{0, 0},     {-0.1L, 0.65L}, {-1.1L, 0.1L}, {-0.74L, 0.1L},
                     {-1, 0.2L}, {0.3L, 0.5L},   {-2, 0},       {0.26L, 0.001L}};
  for (const K& c : innen) punkte.push_back({c.real(), c.imag(), c.real(), c.imag()});
  // Julia mode: starts along a line through the filled Julia set of constants inside
  // each region.
  for (const K& c : {K(-0.2L, 0.5L), K(-1.1L, 0.1L), K(0.2L, 0.1L)})
    for (int k = 0; k <= 16; ++k)
      punkte.push_back({-1.6L + k * 0.2L, 0.1L - k * 0.01L, c.real(), c.imag()});
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  for (const auto& p :
       {Punkt{nan, 0, nan, 0}, Punkt{0, nan, 0, nan}, Punkt{inf, 0, inf, 0},
        Punkt{-inf, 1, -inf, 1}, Punkt{1e3000L, 0, 1e3000L, 0}, Punkt{0.5L, 0.5L, 1e2000L, 0}})
    punkte.push_back(p);

  int mit_falle = 0;
  for (const auto& p : punkte) {
    // The same value, NaN as NaN: the points with a NaN start are standard-mode points.
    const auto gleich = [](long double a, long double b) {
      return a == b || (std::isnan(a) && std::isnan(b));
    };
    const bool julia = !gleich(p.x, p.cr) || !gleich(p.y, p.ci);
    const Falle falle = FalleFuer(p.cr, p.ci);
    mit_falle += falle.aktiv;
    for (int32_t limit : limits) {
      SCOPED_TRACE(testing::Message()
                   << "z0 " << double(p.x) << " + " << double(p.y) << "i, c " << double(p.cr)
                   << " + " << double(p.ci) << "i, limit " << limit);
      const int32_t erwartet = PlainZaehlung(p.x, p.y, p.cr, p.ci, std::max(limit, 0));
      if (julia) {
        EXPECT_EQ((Iteriere<Formel::hoch2, true>(p.x, p.y, p.cr, p.ci, limit)), erwartet);
        EXPECT_EQ((IteriereSchlicht<Formel::hoch2, true>(p.x, p.y, p.cr, p.ci, limit)), erwartet);
        if (falle.aktiv) {
          EXPECT_EQ(IteriereMitFalle<true>(p.x, p.y, p.cr, p.ci, limit, falle), erwartet);
        }
      } else {
        EXPECT_EQ((Iteriere<Formel::hoch2, false>(p.x, p.y, 0, 0, limit)), erwartet);
        EXPECT_EQ((IteriereSchlicht<Formel::hoch2, false>(p.x, p.y, 0, 0, limit)), erwartet);
        if (falle.aktiv) {
          EXPECT_EQ(IteriereMitFalle<false>(p.x, p.y, 0, 0, limit, falle), erwartet);
        }
      }
    }
  }
  // The trap loop must have been reached in both modes and both regions: the three Julia
  // constants and at least 0, -1.1 + 0.1i and -1 + 0.2i lie inside.
  EXPECT_GE(mit_falle, 3 * 17 + 3);
}

// sinh and cosh of the imaginary part, from the exponentials: exactly 0 and 1 for
// |zi| <= 1e-16, so the sine and cosine formulas give sin(zr) * 1, cos(zr) * 0 and
// cos(zr) * 1, (-sin(zr)) * 0 there, the zeros signed as the products make them.
TEST(Formeln, HyperbolicFunctionsAreExactNearZero) {
  const auto sh = [](long double t) { return (std::exp(t) - std::exp(-t)) / 2; };
  const auto ch = [](long double t) { return (std::exp(t) + std::exp(-t)) / 2; };
  const struct {
    long double zr;
    bool sinus_negativ, kosinus_negativ;  // the sign of ni's zero in each formula
  } reale[] = {
      {0.7L, false, true},    // cos > 0, -sin < 0
      {2.0L, true, true},     // cos < 0, -sin < 0
      {-0.7L, false, false},  // cos > 0, -sin > 0
      {-2.0L, true, false},   // cos < 0, -sin > 0
  };
  for (const auto& r : reale) {
    const long double zr = r.zr;
    for (long double zi : {0.0L, -0.0L, 1e-17L, -1e-17L, 1e-16L, -1e-16L}) {
      SCOPED_TRACE(testing::Message() << "zr " << double(zr) << " zi " << double(zi));
      long double nr, ni;
      Schritt<Formel::sinus>(zr, zi, nr, ni);
      EXPECT_EQ(nr, std::sin(zr));
      EXPECT_EQ(ni, 0);
      EXPECT_EQ(std::signbit(ni), r.sinus_negativ);
      Schritt<Formel::kosinus>(zr, zi, nr, ni);
      EXPECT_EQ(nr, std::cos(zr));
      EXPECT_EQ(ni, 0);
      EXPECT_EQ(std::signbit(ni), r.kosinus_negativ);
    }
    // Just above the cut-off and well above it: the exponentials' values, bit for bit.
    const long double knapp = std::nextafter(1e-16L, 1.0L);
    for (long double zi : {knapp, -knapp, 2e-16L, -2e-16L, 0.5L, -1.25L}) {
      SCOPED_TRACE(testing::Message() << "zr " << double(zr) << " zi " << double(zi));
      long double nr, ni;
      Schritt<Formel::sinus>(zr, zi, nr, ni);
      EXPECT_EQ(nr, std::sin(zr) * ch(zi));
      EXPECT_EQ(ni, std::cos(zr) * sh(zi));
      EXPECT_NE(ni, 0);
      Schritt<Formel::kosinus>(zr, zi, nr, ni);
      EXPECT_EQ(nr, std::cos(zr) * ch(zi));
      EXPECT_EQ(ni, (-std::sin(zr)) * sh(zi));
      EXPECT_NE(ni, 0);
    }
  }
  // The exponentials against the library's sinh and cosh. Near 0 both exponentials are
  // rounded to 2^-64 of 1 and their difference of about 2 zi keeps that absolute error:
  // up to 5.5e-20 against sinh(1e-16) = 1e-16, a relative 5.5e-4. Further out the error
  // is a few units of the last place.
  for (long double zi : {std::nextafter(1e-16L, 1.0L), 2e-16L, -3e-16L, 1e-10L}) {
    SCOPED_TRACE(double(zi));
    EXPECT_LE(std::fabs(sh(zi) / std::sinh(zi) - 1), 1e-3L);
    EXPECT_LE(std::fabs(ch(zi) - 1), 1e-18L);
  }
  for (long double zi : {0.5L, -1.25L, 1.9L}) {
    SCOPED_TRACE(double(zi));
    EXPECT_LE(std::fabs(sh(zi) / std::sinh(zi) - 1), 1e-17L);
    EXPECT_LE(std::fabs(ch(zi) / std::cosh(zi) - 1), 1e-17L);
  }
  // The sine formula keeps a real orbit real.
  long double nr, ni;
  Schritt<Formel::sinus>(0.7L, 0, nr, ni);
  EXPECT_EQ(nr, std::sin(0.7L));
  EXPECT_EQ(ni, 0);
}

// The rasteriser must draw exactly what the plain written-out walk draws, pixel for
// pixel and bit for bit, including the drift of extreme zooms where pixels are
// written twice or skipped.
struct Vergleich {
  const char* name;
  Modus modus;
  int32_t breite, hoehe, limit;
  long double mag_min, mag_max, imag_min, imag_max, mag_j = 0, imag_j = 0;
};

TEST(Berechnen, MatchesThePlainWalkBitForBit) {
  // Escape counts hide last-bit differences except close to the boundary, so most
  // cases are deep zooms onto a boundary point, coloured with Random so that every
  // count shows.
  const auto tief = [](Formel f, bool julia, long double re, long double im, long double cr = 0,
                       long double ci = 0) {
    const long double h = 2e-14L;
    return Vergleich{"deep zoom", Mit(f, julia, Farbschema::Bunt), 40, 40, 1000, re - h, re + h,
                     im - h, im + h, cr, ci};
  };
  const Vergleich faelle[] = {
      {"z^2 default", Mit(Formel::hoch2), 120, 90, 50, -2, 1, -1.5L, 1.5L},
      {"seahorse valley", Mit(Formel::hoch2, false, Farbschema::Eis), 64, 64, 400, -0.75L,
       -0.74L, 0.095L, 0.105L},
      {"z^4", Mit(Formel::hoch4, false, Farbschema::Grau), 70, 50, 60, -1.5L, 1, -1.5L, 1.5L},
      {"sin", Mit(Formel::sinus, false, Farbschema::Bunt), 60, 60, 40, -1.5L, 1.5L, -1.5L,
       1.5L},
      {"cos Julia", Mit(Formel::kosinus, true, Farbschema::Monochrom), 60, 40, 40, -2, 2, -2,
       2, 0.1L, -0.2L},
      {"reversed bounds", Mit(Formel::hoch2, false, Farbschema::Gruen), 40, 40, 30, 1, -2, 1.5L,
       -1.5L},
      {"drifting extreme zoom", Mit(Formel::hoch2, false, Farbschema::Bunt), 200, 30, 30, -1.25L,
       -1.25L + 0x1p-55L, 0.02L, 0.02L + 0x1p-58L},
      tief(Formel::hoch2, false, -0.696725562168639274L, -0.263688098889424013L),
      tief(Formel::hoch3, false, 0.366699457921282613L, 0.641724051362244573L),
      tief(Formel::hoch4, false, -0.568604457773536374L, -0.409036408802221777L),
      tief(Formel::kosinus, false, -1.539450918869150807L, -0.154471726435382067L),
      tief(Formel::hoch3, true, -0.109272861938401101L, -0.669500255622443534L, 0.3L, 0.5L),
      // Every formula in both modes, every scheme, sizes of every shape.
      {"z^3", Mit(Formel::hoch3, false, Farbschema::Feuer), 71, 33, 80, -1.5L, 1.5L, -1.5L, 1.5L},
      {"z^3 Julia", Mit(Formel::hoch3, true, Farbschema::Eis), 33, 71, 80, -1.5L, 1.5L, -1.5L,
       1.5L, 0.4L, 0.1L},
      {"z^4 Julia", Mit(Formel::hoch4, true, Farbschema::Gruen), 50, 50, 70, -1.5L, 1, -1.5L,
       1.5L, -0.6L, 0.2L},
      {"sin Julia", Mit(Formel::sinus, true, Farbschema::Grau), 45, 30, 60, -1.5L, 1.5L, -1.5L,
       1.5L, 0.9L, 0.3L},
      {"cos", Mit(Formel::kosinus, false, Farbschema::Eis), 30, 45, 60, -2, 2, -2, 2},
      {"one column", Mit(Formel::hoch2, false, Farbschema::Feuer), 1, 57, 90, -0.1L, 0.2L,
       -0.9L, 0.9L},
      {"one row", Mit(Formel::hoch2, true, Farbschema::Grau), 233, 1, 90, -2, 2, 0.1L, 0.2L,
       -0.12L, 0.74L},
      // Limits that stop every point at once, and one iteration.
      {"limit 0", Mit(Formel::hoch2, false, Farbschema::Feuer), 20, 20, 0, -2, 1, -1.5L, 1.5L},
      {"limit 0 Monochrom", Mit(Formel::hoch3, false, Farbschema::Monochrom), 20, 20, 0, -2, 1,
       -1.5L, 1.5L},
      {"negative limit", Mit(Formel::sinus, true, Farbschema::Bunt), 20, 20, -7, -2, 1, -1.5L,
       1.5L, 0.2L, 0.2L},
      {"limit 1", Mit(Formel::hoch4, false, Farbschema::Gruen), 25, 20, 1, -2, 2, -2, 2},
      // High limits where the interior is cut short: the cardioid and the period-2
      // disc with their traps, the smaller bulbs through exact repeats.
      {"z^2 interior at a high limit", Mit(Formel::hoch2, false, Farbschema::Bunt), 90, 70, 6000,
       -2, 1, -1.5L, 1.5L},
      {"around the cusp", Mit(Formel::hoch2, false, Farbschema::Bunt), 40, 40, 4000, 0.2499L,
       0.2501L, -1e-4L, 1e-4L},
      {"neck of the period-2 disc", Mit(Formel::hoch2, false, Farbschema::Bunt), 40, 40, 3000,
       -0.7501L, -0.7499L, -1e-4L, 1e-4L},
      {"period-2 rim", Mit(Formel::hoch2, false, Farbschema::Bunt), 40, 40, 3000, -1.2502L,
       -1.2498L, -2e-4L, 2e-4L},
      {"period-3 bulb", Mit(Formel::hoch2, false, Farbschema::Bunt), 40, 40, 3000, -0.14L,
       -0.09L, 0.63L, 0.68L},
      {"Julia in the cardioid", Mit(Formel::hoch2, true, Farbschema::Bunt), 50, 50, 3000, -2, 2,
       -2, 2, -0.1L, 0.65L},
      {"Julia in the period-2 disc", Mit(Formel::hoch2, true, Farbschema::Bunt), 50, 50, 3000, -2,
       2, -2, 2, -1.1L, 0.1L},
      {"Julia at a parabolic point", Mit(Formel::hoch2, true, Farbschema::Bunt), 50, 50, 3000, -2,
       2, -2, 2, 0.25L, 0},
      {"sin interior", Mit(Formel::sinus, false, Farbschema::Bunt), 40, 40, 1500, -0.6L, 0.6L,
       -0.6L, 0.6L},
      // A limit beyond the colour table: colours computed one by one.
      {"limit above the colour table", Mit(Formel::hoch2, false, Farbschema::Feuer), 8, 8, 5000,
       -0.8L, -0.7L, 0.05L, 0.15L},
      // Zooms so deep that the step stops moving the point: the walk ends early.
      {"columns stall", Mit(Formel::hoch2, false, Farbschema::Bunt), 12, 9, 30, 1, 1 + 0x1p-62L,
       0, 0x1p-63L},
      {"rows stall", Mit(Formel::hoch2, false, Farbschema::Bunt), 12, 9, 30, 0, 0x1p-63L, 1,
       1 + 0x1p-62L},
      {"drift on both axes", Mit(Formel::hoch3, true, Farbschema::Grau), 90, 70, 40, 0.75L,
       0.75L + 0x1p-56L, -0.375L, -0.375L + 0x1p-57L, 0.1L, 0.1L},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.name << ", formula " << int(f.modus.formel)
                                    << (f.modus.julia ? ", Julia" : ""));
    Ansicht a;
    a.iterationen = f.limit;
    a.zufall = 0x9A3C71;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    a.mag_j = f.mag_j;
    a.imag_j = f.imag_j;
    // Skipped pixels keep what the image held: start both from the same pattern.
    Speicherbild bild(f.breite, f.hoehe), erwartet(f.breite, f.hoehe);
    for (int32_t y = 0; y < f.hoehe; ++y)
      for (int32_t x = 0; x < f.breite; ++x) {
        bild.SetzePixel(x, y, Farbe(0x10203 * (x + 7 * y)) & 0xFFFFFF);
        erwartet.SetzePixel(x, y, bild.Pixel(x, y));
      }
    Berechnen(a, f.modus, f.breite, f.hoehe, bild);
    grundlinie::Berechnen(a, f.modus, f.breite, f.hoehe, erwartet);
    EXPECT_EQ(bild.Pixeldaten(), erwartet.Pixeldaten());
  }
}

// Views and sizes the walk can do nothing sensible with must end quietly: nothing
// thrown, no endless loop, the image sized as asked and only reachable pixels drawn.
struct Entartet {
  const char* name;
  int32_t breite, hoehe;
  long double mag_min, mag_max, imag_min, imag_max;
  int32_t bild_breite, bild_hoehe;  // the image afterwards
  int32_t gezeichnet;               // how many pixels are no longer white
};

TEST(Berechnen, DegenerateViewsAndSizes) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const Entartet faelle[] = {
      {"width 0", 0, 10, -2, 1, -1.5L, 1.5L, 0, 10, 0},
      {"negative width", -5, 10, -2, 1, -1.5L, 1.5L, 0, 10, 0},
      {"height 0 on the deciding axis", 10, 0, -2, 1, -1.5L, 1.5L, 10, 0, 0},
      {"negative height", 10, -3, -2, 1, -1.5L, 1.5L, 10, 0, 0},
      // With the width deciding, a walk would step through two billion empty columns.
      {"no rows, widest image", 2147483647, 0, -2, 2, -1, 1, 2147483647, 0, 0},
      {"height 0, width deciding", 10, 0, -2, 2, -1, 1, 10, 0, 0},
      // Quiet NaNs pass the arithmetic without an error and round past the end.
      {"NaN bound", 10, 10, nan, 1, -1.5L, 1.5L, 10, 10, 0},
      {"NaN extent", 10, 10, -2, 1, nan, 1.5L, 10, 10, 0},
      // Without a pixel the scale is never worked out.
      {"both extents 0, no rows", 10, 0, 0.5L, 0.5L, 0.25L, 0.25L, 10, 0, 0},
      // The step is far below the spacing of numbers around 1 but not around 0: the
      // first column is drawn, then the walk cannot move on.
      {"step too small for the columns", 10, 10, 1, 1 + 0x1p-62L, 0, 0x1p-63L, 10, 10, 10},
      // Here the rows stall at once, right after the first pixel.
      {"step too small for the rows", 10, 10, 0, 0x1p-63L, 1, 1 + 0x1p-62L, 10, 10, 1},
      // Far out in the plane the squares overflow and count as escaped: all black.
      {"squares overflow", 16, 16, -1e3000L, 1e3000L, -1e3000L, 1e3000L, 16, 16, 256},
      {"bounds at the top of the range", 8, 8, std::numeric_limits<long double>::max() / 2,
       std::numeric_limits<long double>::max(), 0, 1, 8, 8, 64},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a;
    a.iterationen = 20;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    Speicherbild bild;
    EXPECT_NO_THROW(Berechnen(a, Mit(Formel::hoch2), f.breite, f.hoehe, bild));
    EXPECT_EQ(bild.Breite(), f.bild_breite);
    EXPECT_EQ(bild.Hoehe(), f.bild_hoehe);
    int gezeichnet = 0;
    for (Farbe p : bild.Pixeldaten()) gezeichnet += p != Weiss;
    EXPECT_EQ(gezeichnet, f.gezeichnet);
  }
}

// Where the mapping's arithmetic overflows, divides by zero or is invalid, the render
// fails with the floating-point unit's message of the first such operation, after the
// image is sized and before any pixel is drawn.
struct Gleitkomma {
  const char* name;
  long double mag_min, mag_max, imag_min, imag_max;
  const char* meldung;
};

TEST(Berechnen, FloatingPointErrorsOfTheMapping) {
  constexpr long double inf = std::numeric_limits<long double>::infinity();
  constexpr long double max = std::numeric_limits<long double>::max();
  const Gleitkomma faelle[] = {
      {"extent past the number range", -1E4932L, 1E4932L, 0, 1, "Floating point overflow"},
      // 1e-4940 is subnormal: the scale overflows to infinity.
      {"extent below the number range", 0, 1e-4940L, 0, 0, "Floating point overflow"},
      {"tiny imaginary extent", 0, 0, 0, 1e-4935L, "Floating point overflow"},
      {"both extents 0", 0.5L, 0.5L, 0.25L, 0.25L, "Floating point division by zero"},
      // The scale is 0, so the step 1 / scale divides by zero.
      {"infinite extent", -inf, 1, -1.5L, 1.5L, "Floating point division by zero"},
      {"infinity minus infinity", inf, inf, 0, 1, "Invalid floating point operation"},
      // A huge scale from the imaginary axis times a huge real minimum.
      {"offset overflows", 1e4000L, 1e4000L, 0, 1e-4000L, "Floating point overflow"},
      // The scale and offsets are fine; a later column's accumulated real part is not.
      {"accumulated column leaves the range", max * 0.9L, max, 0, max * 0.5L,
       "Floating point overflow"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a;
    a.iterationen = 20;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    Speicherbild bild(10, 10);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) bild.SetzePixel(x, y, Farbe(x + 10 * y));
    const std::vector<Farbe> vorher = bild.Pixeldaten();
    try {
      Berechnen(a, Mit(Formel::hoch2), 10, 10, bild);
      ADD_FAILURE() << "no error";
    } catch (const Gleitkommafehler& e) {
      EXPECT_STREQ(e.what(), f.meldung);
    }
    EXPECT_EQ(bild.Pixeldaten(), vorher);
  }
}

TEST(Berechnen, StalledColumnsKeepTheFirstColumnDrawn) {
  Ansicht a;
  a.iterationen = 20;
  a.mag_min = 1;
  a.mag_max = 1 + 0x1p-62L;
  a.imag_min = 0;
  a.imag_max = 0x1p-63L;
  Speicherbild bild;
  Berechnen(a, Mit(Formel::hoch2), 10, 10, bild);
  for (int32_t y = 0; y < 10; ++y) {
    EXPECT_NE(bild.Pixel(0, y), Weiss) << "row " << y;
    EXPECT_EQ(bild.Pixel(1, y), Weiss) << "row " << y;
  }
}

TEST(Berechnen, HugeJuliaConstantEscapesAfterOneStep) {
  const Modus modus = Mit(Formel::hoch2, true, Farbschema::Grau);
  Ansicht a = Standard(modus);
  a.mag_j = 1e4000L;
  Speicherbild bild;
  Berechnen(a, modus, 64, 64, bild);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t dx = x - 32, dy = y - 32;
      // Inside the disc one step lands at 1e4000, whose square overflows.
      const int32_t erwartet = dx * dx + dy * dy < 32 * 32 ? 1 : 0;
      if (dx * dx + dy * dy == 32 * 32) continue;
      ASSERT_EQ(ZaehlungAusGrau(bild.Pixel(x, y)), erwartet) << x << "," << y;
    }
}

TEST(Berechnen, LimitZeroOrBelowPaintsEverythingBlack) {
  for (int32_t limit : {0, -1, std::numeric_limits<int32_t>::min()}) {
    for (Farbschema s : {Farbschema::Feuer, Farbschema::Eis, Farbschema::Gruen, Farbschema::Grau,
                         Farbschema::Bunt, Farbschema::Monochrom}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " scheme " << int(s));
      const Modus modus = Mit(Formel::hoch2, false, s);
      Ansicht a = Standard(modus, limit);
      Speicherbild bild;
      Berechnen(a, modus, 30, 20, bild);
      for (Farbe p : bild.Pixeldaten()) ASSERT_EQ(p, Schwarz);
    }
  }
}

// An in-memory image that counts its resizes.
class Zaehlbild final : public Bild {
 public:
  int32_t Breite() const override { return innen.Breite(); }
  int32_t Hoehe() const override { return innen.Hoehe(); }
  void SetzeGroesse(int32_t b, int32_t h) override {
    ++groessen;
    innen.SetzeGroesse(b, h);
  }
  Farbe Pixel(int32_t x, int32_t y) const override { return innen.Pixel(x, y); }
  void SetzePixel(int32_t x, int32_t y, Farbe f) override { innen.SetzePixel(x, y, f); }
  std::optional<Zeilenziel> Zeilenspeicher() override { return innen.Zeilenspeicher(); }
  Speicherbild innen;
  int groessen = 0;
};

// One resize per render, width and height together, whatever the render then does:
// draw, draw nothing, or fail on the mapping's arithmetic.
TEST(Berechnen, ResizesTheImageItIsGiven) {
  const Modus modus = Mit(Formel::hoch2);
  const Ansicht a = Standard(modus);
  Ansicht punkt = a;  // both extents 0: the step divides by zero
  punkt.mag_max = punkt.mag_min;
  punkt.imag_max = punkt.imag_min;
  const struct {
    const char* name;
    const Ansicht& ansicht;
    int32_t breite, hoehe;
    int32_t bild_breite, bild_hoehe;
    bool wirft;
  } faelle[] = {
      {"larger", a, 40, 25, 40, 25, false},
      {"narrower and taller", a, 8, 60, 8, 60, false},
      {"no width", a, 0, 10, 0, 10, false},
      {"negative sizes", a, -5, -3, 0, 0, false},
      {"mapping fails", punkt, 12, 7, 12, 7, true},
  };
  Zaehlbild bild;
  bild.innen.SetzeGroesse(3, 3);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    bild.groessen = 0;
    if (f.wirft)
      EXPECT_THROW(Berechnen(f.ansicht, modus, f.breite, f.hoehe, bild), Gleitkommafehler);
    else
      Berechnen(f.ansicht, modus, f.breite, f.hoehe, bild);
    EXPECT_EQ(bild.groessen, 1);
    EXPECT_EQ(bild.Breite(), f.bild_breite);
    EXPECT_EQ(bild.Hoehe(), f.bild_hoehe);
  }
}

}  // namespace
