// Pixel <-> plane mapping and the default views.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rechnen/abbildung.h"
#include "rechnen/reset.h"

namespace {

using namespace rechnen;

Ansicht Standardansicht() {
  Ansicht a;
  a.mag_min = -2;
  a.mag_max = 1;
  a.imag_min = -1.5L;
  a.imag_max = 1.5L;
  return a;
}

// The scale, pixels per plane unit, worked out by hand: the axis with the strictly
// larger plane extent is fitted to its pixel count, on a tie the height decides.
struct Skala {
  const char* name;
  long double mag_min, mag_max, imag_min, imag_max;
  long double breite, hoehe;
  long double massstab;
};

TEST(Massstab, LargerExtentDecidesAndTheHeightOnATie) {
  constexpr long double inf = std::numeric_limits<long double>::infinity();
  const Skala faelle[] = {
      // Extents 3 and 3: a tie, 300 / 3.
      {"default view, square", -2, 1, -1.5L, 1.5L, 300, 300, 100},
      // A tie: the height decides even where the width has more pixels, 300 / 3 ...
      {"default view, wide", -2, 1, -1.5L, 1.5L, 600, 300, 100},
      // ... and where it has fewer, 600 / 3.
      {"default view, tall", -2, 1, -1.5L, 1.5L, 300, 600, 200},
      // 6 / 3.
      {"default view, 6 x 6", -2, 1, -1.5L, 1.5L, 6, 6, 2},
      // Real extent 4 against 1: 400 / 4.
      {"wide view", -2, 2, -0.5L, 0.5L, 400, 400, 100},
      // Real extent 3 against 0.1: 640 / 3 = 213.33..., rounded to 64 bits.
      {"flat view", -2, 1, -1.5L, -1.4L, 640, 480, 213.333333333333333333333L},
      // Imaginary extent 4 against 1: 200 / 4, whatever the width.
      {"tall view", 0, 1, 0, 4, 1000, 200, 50},
      // Reversed bounds give the same extents 3 and 3: 300 / 3.
      {"reversed bounds", 1, -2, 1.5L, -1.5L, 300, 300, 100},
      // A tie with no rows: 0 / 3.
      {"no rows", -2, 1, -1.5L, 1.5L, 300, 0, 0},
      // No extent at all: 300 / 0.
      {"both extents 0", 0.25L, 0.25L, -0.5L, -0.5L, 300, 300, inf},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    EXPECT_EQ(Massstab(a, f.breite, f.hoehe), f.massstab);
  }
}

struct NachEbene {
  int32_t pixel, breite, hoehe;
  uint8_t achse;
  long double erwartet;
};

TEST(ScreenToGauss, DefaultViewSamples) {
  const NachEbene faelle[] = {
      {0, 300, 300, 0, -2},       {300, 300, 300, 0, 1},     {150, 300, 300, 1, 0},
      {0, 300, 300, 1, -1.5L},    {300, 300, 300, 1, 1.5L},
      // Equal extents: the height decides and the real axis runs on past mag_max ...
      {600, 600, 300, 0, 4},
      // ... or stops short of it.
      {300, 300, 600, 0, -0.5L},  {600, 300, 600, 1, 1.5L},
      // Axis values other than 1 select the real axis.
      {0, 300, 300, 2, -2},       {300, 300, 300, 255, 1},
      // No clamping outside the image.
      {-100, 300, 300, 0, -3},    {450, 300, 300, 1, 3},
  };
  const Ansicht a = Standardansicht();
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "pixel " << f.pixel << " in " << f.breite << "x"
                                    << f.hoehe << " axis " << int(f.achse));
    EXPECT_EQ(ScreenToGauss(a, f.pixel, f.breite, f.hoehe, f.achse), f.erwartet);
  }
}

struct NachPixel {
  long double wert, breite, hoehe;
  uint8_t achse;
  int32_t erwartet;
};

TEST(GaussToScreen, DefaultViewSamples) {
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  constexpr int32_t min = std::numeric_limits<int32_t>::min();
  const NachPixel faelle[] = {
      {-2, 300, 300, 0, 0},    {1, 300, 300, 0, 300},    {0, 300, 300, 1, 150},
      {-1.5L, 300, 300, 1, 0}, {4, 600, 300, 0, 600},    {-0.5L, 300, 600, 0, 300},
      // Ties go to the even pixel: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
      {-1.75L, 6, 6, 0, 0},    {-1.25L, 6, 6, 0, 2},     {-0.75L, 6, 6, 0, 2},
      {-1.25L, 6, 6, 1, 0},    {-0.75L, 6, 6, 1, 2},
      {1, 300, 300, 7, 300},
      // Far outside the image the coordinate saturates instead of wrapping around.
      {1e12L, 300, 300, 0, max},  {-1e12L, 300, 300, 0, min},
      {1e4000L, 300, 300, 1, max}, {-1e4000L, 300, 300, 1, min},
  };
  const Ansicht a = Standardansicht();
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "value " << double(f.wert) << " in " << double(f.breite)
                                    << "x" << double(f.hoehe) << " axis " << int(f.achse));
    EXPECT_EQ(GaussToScreen(a, f.wert, f.breite, f.hoehe, f.achse), f.erwartet);
  }
}

TEST(Mapping, ReversedBoundsStartAtTheMinimumFieldAndRunUpward) {
  Ansicht a;
  a.mag_min = 1;
  a.mag_max = -2;
  a.imag_min = 1.5L;
  a.imag_max = -1.5L;
  EXPECT_EQ(ScreenToGauss(a, 300, 300, 300, 0), 4);
  EXPECT_EQ(ScreenToGauss(a, 300, 300, 300, 1), 4.5L);
  EXPECT_EQ(GaussToScreen(a, 2, 300, 300, 0), 100);
}

TEST(Mapping, RoundTripGivesThePixelBack) {
  Ansicht seepferdchen;
  seepferdchen.mag_min = -0.75L;
  seepferdchen.mag_max = -0.74L;
  seepferdchen.imag_min = 0.095L;
  seepferdchen.imag_max = 0.105L;
  Ansicht schmal = Standardansicht();
  schmal.imag_max = -1.4L;  // the real extent decides
  for (const Ansicht& a : {Standardansicht(), seepferdchen, schmal}) {
    for (uint8_t achse : {0, 1}) {
      for (int32_t p = -700; p <= 1300; ++p) {
        const long double g = ScreenToGauss(a, p, 640, 480, achse);
        ASSERT_EQ(GaussToScreen(a, g, 640, 480, achse), p)
            << "axis " << int(achse) << " mag_min " << double(a.mag_min);
      }
    }
  }
}

TEST(Mapping, UnusableScaleCollapsesOntoTheTopLeftCorner) {
  struct Fall {
    const char* name;
    Ansicht ansicht;
    int32_t breite, hoehe;
  };
  Ansicht punkt;
  punkt.mag_min = punkt.mag_max = 0.25L;
  punkt.imag_min = punkt.imag_max = -0.5L;
  Ansicht riesig = Standardansicht();
  riesig.mag_min = -std::numeric_limits<long double>::max();
  riesig.mag_max = std::numeric_limits<long double>::max();
  const Fall faelle[] = {
      {"no rows on the deciding axis", Standardansicht(), 300, 0},
      {"no columns on the deciding axis", riesig, 0, 300},
      {"both extents 0", punkt, 300, 300},
      {"both extents 0 and no pixels", punkt, 0, 0},
      {"extent beyond the number range", riesig, 300, 300},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    for (uint8_t achse : {0, 1}) {
      const long double min = achse == 1 ? f.ansicht.imag_min : f.ansicht.mag_min;
      EXPECT_EQ(ScreenToGauss(f.ansicht, 150, f.breite, f.hoehe, achse), min);
      EXPECT_EQ(GaussToScreen(f.ansicht, 0.75L, f.breite, f.hoehe, achse), 0);
    }
  }
}

struct Standardsicht {
  Formel formel;
  bool julia;
  long double mag_min, mag_max, imag_min, imag_max;
};

TEST(Reset, DefaultViewOfEveryFormulaInBothModes) {
  const Standardsicht faelle[] = {
      {Formel::hoch2, false, -2, 1, -1.5L, 1.5L},
      {Formel::hoch3, false, -1.5L, 1.5L, -1.5L, 1.5L},
      {Formel::hoch4, false, -1.5L, 1, -1.5L, 1.5L},
      {Formel::sinus, false, -1.5L, 1.5L, -1.5L, 1.5L},
      {Formel::kosinus, false, -2, 2, -2, 2},
      {Formel::hoch2, true, -2, 2, -2, 2},
      {Formel::hoch3, true, -1.5L, 1.5L, -1.5L, 1.5L},
      {Formel::hoch4, true, -1.5L, 1, -1.5L, 1.5L},
      {Formel::sinus, true, -1.5L, 1.5L, -1.5L, 1.5L},
      {Formel::kosinus, true, -2, 2, -2, 2},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "formula " << int(f.formel) << " julia " << f.julia);
    Ansicht a;
    // Fields that Reset must leave alone.
    a.iterationen = 7;
    a.mag_j = 0.3L;
    a.imag_j = -0.4L;
    a.Sicherung = {123, 456, -1, 2, -3, 4};
    a.anker_x = 11;
    a.halb_y = 12;
    a.alt_halb_x = 13;
    a.neu_mag_max = 0.5L;
    a.ziehen = true;
    Zufallsgenerator z;
    Reset(a, {f.formel, f.julia, Farbschema::Feuer}, z);
    EXPECT_EQ(a.mag_min, f.mag_min);
    EXPECT_EQ(a.mag_max, f.mag_max);
    EXPECT_EQ(a.imag_min, f.imag_min);
    EXPECT_EQ(a.imag_max, f.imag_max);
    EXPECT_EQ(a.iterationen, 50);
    EXPECT_GE(a.zufall, 1);
    EXPECT_LE(a.zufall, 0xFFFFFF);
    EXPECT_EQ(a.mag_j, 0.3L);
    EXPECT_EQ(a.imag_j, -0.4L);
    EXPECT_EQ(a.Sicherung.iterationen, 123);
    EXPECT_EQ(a.Sicherung.zufall, 456);
    EXPECT_EQ(a.Sicherung.mag_min, -1);
    EXPECT_EQ(a.Sicherung.imag_max, 4);
    EXPECT_EQ(a.anker_x, 11);
    EXPECT_EQ(a.halb_y, 12);
    EXPECT_EQ(a.alt_halb_x, 13);
    EXPECT_EQ(a.neu_mag_max, 0.5L);
    EXPECT_TRUE(a.ziehen);
  }
}

// The generator is std::mt19937 from its fixed seed 5489, scaled by the library's
// uniform distribution (GCC 12): for 0 .. n - 1 the high 32 bits of draw * n, drawn
// again only when the low 32 bits fall below 2^32 mod n. The first outputs are
// 3499211612, 581869302, 3890346734, 3586334585 and 545404204 (the 10000th, as the C++
// standard gives it, is 4123659995), and n = 16777215 takes none of them twice, so the
// bases are floor(3499211612 * 16777215 / 2^32) + 1 = 13668794 + 1, and so on.
TEST(Zufall, ResetDrawsTheNextValueWithoutReseeding) {
  Zufallsgenerator z;
  Ansicht a;
  for (int32_t basis : {13668795, 2272927, 15196667, 14009119, 2130486}) {
    Reset(a, {}, z);
    EXPECT_EQ(a.zufall, basis);
  }
}

TEST(Zufall, DrawsStayInRangeAndReachBothEnds) {
  Zufallsgenerator z;
  bool null = false, eins = false;
  for (int k = 0; k < 1000; ++k) {
    const int32_t v = z.Random(2);
    ASSERT_TRUE(v == 0 || v == 1);
    (v == 0 ? null : eins) = true;
  }
  EXPECT_TRUE(null && eins);
  int32_t kleinste = ZufallMax, groesste = 1;
  for (int k = 0; k < 20000; ++k) {
    const int32_t v = NeuerZufall(z);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, ZufallMax);
    kleinste = std::min(kleinste, v);
    groesste = std::max(groesste, v);
  }
  // 20000 uniform draws span nearly the whole range.
  EXPECT_LT(kleinste, ZufallMax / 100);
  EXPECT_GT(groesste, ZufallMax - ZufallMax / 100);
}

TEST(Zufall, RandomizeStartsAnotherSequence) {
  Zufallsgenerator fest, neu;
  neu.Randomize();
  bool anders = false;
  for (int k = 0; k < 4; ++k) anders |= fest.Random(ZufallMax) != neu.Random(ZufallMax);
  EXPECT_TRUE(anders);
}

}  // namespace
