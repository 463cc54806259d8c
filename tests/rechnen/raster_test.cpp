// The fast rasteriser's own interface: row bands, both pixel formats, images without
// row memory and the number of threads all give the plain walk's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "grundlinie.h"
#include "rechnen/berechnen.h"
#include "rechnen/pixelfarbe.h"
#include "rechnen/raster.h"

namespace {

using namespace rechnen;

struct Sicht {
  const char* name;
  Modus modus;
  int32_t breite, hoehe, limit;
  long double mag_min, mag_max, imag_min, imag_max, mag_j = 0, imag_j = 0;
};

Ansicht AnsichtVon(const Sicht& f) {
  Ansicht a;
  a.iterationen = f.limit;
  a.zufall = 0x5B17E3;
  a.mag_min = f.mag_min;
  a.mag_max = f.mag_max;
  a.imag_min = f.imag_min;
  a.imag_max = f.imag_max;
  a.mag_j = f.mag_j;
  a.imag_j = f.imag_j;
  return a;
}

const Sicht Sichten[] = {
    {"z^2 with cardioid and disc", {Formel::hoch2, false, Farbschema::Bunt}, 61, 47, 500, -2, 1,
     -1.5L, 1.5L},
    {"sin Julia", {Formel::sinus, true, Farbschema::Feuer}, 37, 52, 40, -1.5L, 1.5L, -1.5L, 1.5L,
     0.9L, 0.3L},
    // Collisions and skipped pixels: untouched pixels must stay as they were.
    {"drift", {Formel::hoch2, false, Farbschema::Grau}, 80, 60, 60, -1.25L, -1.25L + 0x1p-55L,
     0.02L, 0.02L + 0x1p-58L},
};

// A pattern that differs from every colour the rasteriser writes in the high byte.
uint32_t Muster(int32_t x, int32_t y) { return 0xAB000000u | (uint32_t(x * 131 + y * 7) & 0xFFFFFF); }

uint32_t AlsXRGB(Farbe f) {
  return 0xFF000000u | ((f & 0xFF) << 16) | (f & 0xFF00) | ((f >> 16) & 0xFF);
}

TEST(Raster, AnySplitIntoRowBandsGivesTheWholePicture) {
  for (const auto& f : Sichten) {
    SCOPED_TRACE(f.name);
    const Ansicht a = AnsichtVon(f);
    Speicherbild erwartet(f.breite, f.hoehe);
    for (int32_t y = 0; y < f.hoehe; ++y)
      for (int32_t x = 0; x < f.breite; ++x) erwartet.SetzePixel(x, y, Muster(x, y));
    grundlinie::Berechnen(a, f.modus, f.breite, f.hoehe, erwartet);

    const Raster raster(a, f.modus, f.breite, f.hoehe);
    // Bands of 1, 2, 3, ... rows, each into memory of its own with a padded stride;
    // the padding must stay untouched.
    const std::ptrdiff_t schritt = f.breite + 3;
    for (Pixelformat format : {Pixelformat::BBGGRR, Pixelformat::XRGB}) {
      SCOPED_TRACE(format == Pixelformat::XRGB ? "XRGB" : "BBGGRR");
      int32_t erste = 0;
      for (int32_t band = 1; erste < f.hoehe; ++band) {
        const int32_t anzahl = std::min(band, f.hoehe - erste);
        std::vector<uint32_t> speicher(size_t(schritt) * size_t(anzahl));
        for (int32_t y = 0; y < anzahl; ++y)
          for (int32_t x = 0; x < schritt; ++x)
            speicher[size_t(y * schritt + x)] = Muster(x, erste + y);
        raster.Zeichne({speicher.data(), schritt, erste, anzahl, format});
        for (int32_t y = 0; y < anzahl; ++y)
          for (int32_t x = 0; x < schritt; ++x) {
            const uint32_t ist = speicher[size_t(y * schritt + x)];
            uint32_t soll = Muster(x, erste + y);
            if (x < f.breite && erwartet.Pixel(x, erste + y) != Muster(x, erste + y))
              soll = format == Pixelformat::XRGB ? AlsXRGB(erwartet.Pixel(x, erste + y))
                                                 : erwartet.Pixel(x, erste + y);
            ASSERT_EQ(ist, soll) << "pixel " << x << "," << erste + y;
          }
        erste += anzahl;
      }
    }
  }
}

TEST(Raster, BandsOutsideThePictureDrawNothing) {
  const Sicht& f = Sichten[0];
  const Raster raster(AnsichtVon(f), f.modus, f.breite, f.hoehe);
  std::vector<uint32_t> speicher(size_t(f.breite) * 4, 0xAB000000u);
  const std::vector<uint32_t> vorher = speicher;
  for (int32_t erste : {-4, f.hoehe, f.hoehe + 100, -2147483647 - 1, 2147483647 - 3}) {
    raster.Zeichne({speicher.data(), f.breite, erste, 4, Pixelformat::BBGGRR});
    EXPECT_EQ(speicher, vorher) << "band from row " << erste;
  }
  raster.Zeichne({speicher.data(), f.breite, 0, 0, Pixelformat::BBGGRR});
  EXPECT_EQ(speicher, vorher);
}

// An image that offers no row memory gets every pixel through its per-pixel write.
class NurPixel final : public Bild {
 public:
  int32_t Breite() const override { return innen.Breite(); }
  int32_t Hoehe() const override { return innen.Hoehe(); }
  void SetzeGroesse(int32_t b, int32_t h) override { innen.SetzeGroesse(b, h); }
  Farbe Pixel(int32_t x, int32_t y) const override { return innen.Pixel(x, y); }
  void SetzePixel(int32_t x, int32_t y, Farbe f) override {
    innen.SetzePixel(x, y, f);
    ++schreibungen;
  }
  Speicherbild innen;
  int64_t schreibungen = 0;
};

TEST(Raster, ImagesWithoutRowMemoryGetThePlainWalksPixels) {
  for (const auto& f : Sichten) {
    SCOPED_TRACE(f.name);
    const Ansicht a = AnsichtVon(f);
    NurPixel bild;
    Speicherbild erwartet(f.breite, f.hoehe);
    bild.innen.SetzeGroesse(f.breite, f.hoehe);
    for (int32_t y = 0; y < f.hoehe; ++y)
      for (int32_t x = 0; x < f.breite; ++x) {
        erwartet.SetzePixel(x, y, Muster(x, y) & 0xFFFFFF);
        bild.innen.SetzePixel(x, y, Muster(x, y) & 0xFFFFFF);
      }
    Berechnen(a, f.modus, f.breite, f.hoehe, bild);
    grundlinie::Berechnen(a, f.modus, f.breite, f.hoehe, erwartet);
    EXPECT_EQ(bild.innen.Pixeldaten(), erwartet.Pixeldaten());
    // Each reached pixel once: the collisions are resolved before the writes.
    const Raster raster(a, f.modus, f.breite, f.hoehe);
    EXPECT_EQ(bild.schreibungen,
              int64_t(raster.Spalten().Anzahl()) * int64_t(raster.Zeilen().Anzahl()));
  }
}

TEST(Raster, OneThreadOrAllDrawTheSame) {
  // Large enough to be spread over the threads.
  const Sicht f{"z^2", {Formel::hoch2, false, Farbschema::Bunt}, 130, 100, 300, -2, 1, -1.5L,
                1.5L};
  const Ansicht a = AnsichtVon(f);
  Speicherbild eins, alle;
  SetzeKerne(1);
  Berechnen(a, f.modus, f.breite, f.hoehe, eins);
  SetzeKerne(3);
  Speicherbild drei;
  Berechnen(a, f.modus, f.breite, f.hoehe, drei);
  SetzeKerne(0);
  Berechnen(a, f.modus, f.breite, f.hoehe, alle);
  EXPECT_EQ(eins.Pixeldaten(), alle.Pixeldaten());
  EXPECT_EQ(drei.Pixeldaten(), alle.Pixeldaten());
}

// The positions are the walk's accumulated values: each pixel once, ascending, the
// last position that rounds to a pixel kept.
TEST(Raster, PositionsKeepTheLastValueOfEachPixel) {
  Ansicht a;
  a.iterationen = 10;
  a.mag_min = -1.25L;
  a.mag_max = -1.25L + 0x1p-55L;
  a.imag_min = 0.02L;
  a.imag_max = 0.02L + 0x1p-58L;
  const int32_t breite = 200, hoehe = 30;
  const Raster raster(a, {}, breite, hoehe);
  // The real extent 2^-55 is the larger one: the scale is 200 / 2^-55 = 200 * 2^55, the
  // offset 1.25 * 200 * 2^55 = 250 * 2^55, both exact.
  const long double m = 200 * 0x1p55L;
  const long double versatz = 250 * 0x1p55L;
  std::vector<long double> letzte(breite, std::nanl(""));
  size_t schritte = 0;
  for (long double x = a.mag_min;; x = x + 1 / m) {
    const long double p = std::nearbyint(x * m + versatz);
    if (!(p < breite)) break;
    letzte[size_t(p)] = x;
    ++schritte;
  }
  const auto& s = raster.Spalten();
  ASSERT_GT(schritte, s.Anzahl()) << "the view must make positions collide";
  size_t k = 0;
  for (int32_t p = 0; p < breite; ++p) {
    if (std::isnan(letzte[size_t(p)])) continue;
    ASSERT_LT(k, s.Anzahl());
    EXPECT_EQ(s.pixel[k], p);
    EXPECT_EQ(s.wert[k], letzte[size_t(p)]) << "pixel " << p;
    ++k;
  }
  EXPECT_EQ(k, s.Anzahl());
  EXPECT_LT(k, size_t(breite)) << "the view must skip pixels";
}

TEST(Raster, ColumnPositionsBeyondMemoryFailBeforeDrawing) {
  // A one-row picture two billion pixels wide: its column positions alone need tens of
  // gigabytes, more than a test machine offers.
  Ansicht a;
  a.iterationen = 10;
  a.mag_min = -2;
  a.mag_max = 1;
  a.imag_min = 0;
  a.imag_max = 0;
  EXPECT_THROW(Raster(a, {}, 2147483647, 1), std::bad_alloc);
}

}  // namespace

namespace {

// Where the walk gives every column and row a position of its own, one step beyond the
// one before, it resolves the picture; where positions collide or the step stalls, the
// picture belongs to the deep road.
TEST(Aufgeloest, EveryPixelItsOwnPosition) {
  const struct {
    Sicht sicht;
    bool aufgeloest;
  } faelle[] = {
      {{"the start view", {}, 500, 500, 10, -2, 1, -1.5L, 1.5L}, true},
      {{"seahorse valley, non-square", {}, 97, 61, 10, -0.75L, -0.74L, 0.095L, 0.105L}, true},
      {{"1e-15 wide at 0.74: steps of many units in the last place", {}, 64, 64, 10,
        -0.743643887037158L, -0.743643887037157L, 0.131825904205311L, 0.131825904205312L},
       true},
      {{"7.5e-19 wide at 0.74: below the spacing of the numbers", {}, 40, 40, 10,
        -0.743643887037158704752L, -0.743643887037158704L, 0.131825904205311970493L,
        0.131825904205312L},
       false},
      {{"a step that stalls at 1", {}, 100, 100, 10, 1, 1.000000000000000001L, 0, 1e-18L}, false},
      {{"steps of two units in the last place at 1", {}, 4096, 2, 10, 1, 1 + 0x1p-50L, 0,
        0x1p-62L},
       true},
      {{"steps of one and a half units: positions collide", {}, 64, 2, 10, 1, 1 + 0x3p-58L, 0,
        0x1p-70L},
       false},
      {{"no extent", {}, 10, 10, 10, 0.5L, 0.5L, 0.25L, 0.25L}, false},
      {{"no pixels", {}, 0, 10, 10, -2, 1, -1.5L, 1.5L}, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.sicht.name);
    bool aufgeloest = false;
    try {
      aufgeloest = Raster(AnsichtVon(f.sicht), {}, f.sicht.breite, f.sicht.hoehe).Aufgeloest();
    } catch (const Gleitkommafehler&) {
    }
    EXPECT_EQ(aufgeloest, f.aufgeloest);
  }
}

}  // namespace

// Whether the walk stands: it cannot reach the next column or row, which is not the same
// as not resolving the picture (a drifting view walks on, its pixels shared or skipped).
TEST(Raster, TheWalkStandsOnlyWhereItsStepNoLongerMoves) {
  const struct {
    Sicht sicht;
    bool steht, aufgeloest;
  } faelle[] = {
      {Sichten[0], false, true},
      {Sichten[2], false, false},  // drifting
      // Between 1/4 and 1/2 the numbers lie 2^-65 apart: a view one spacing wide steps
      // by a sixtieth of it.
      {{"rows stand at 0.3", {}, 80, 60, 50, 0.3L, 0.3L + 0x1p-65L, 0.3L, 0.3L + 0x1p-65L}, true, false},
      {{"columns stand at 0.3, rows walk near 0", {}, 80, 60, 50, 0.3L, 0.3L + 0x1p-65L, 0, 0x1p-65L},
       true, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.sicht.name);
    const Raster raster(AnsichtVon(f.sicht), f.sicht.modus, f.sicht.breite, f.sicht.hoehe);
    EXPECT_EQ(raster.Steht(), f.steht);
    EXPECT_EQ(raster.Aufgeloest(), f.aufgeloest);
  }
}

// The values the colourings read: each pixel's count is the plain walk's (a random scheme
// base this large gives every count its own colour), the smooth count lies near it and
// grows with it, and the pixels the walk does not reach are left alone.
TEST(Rasterwerte, CountsAreTheWalksAndTheSmoothCountLiesNearThem) {
  const Sicht faelle[] = {
      Sichten[0],
      Sichten[1],
      Sichten[2],
      {"z^3", {Formel::hoch3, false, Farbschema::Bunt}, 40, 30, 200, -1.5L, 1.5L, -1.2L, 1.2L},
      {"z^4 Julia", {Formel::hoch4, true, Farbschema::Bunt}, 40, 30, 200, -1.5L, 1.5L, -1.2L,
       1.2L, 0.5L, 0.2L},
      {"cos", {Formel::kosinus, false, Farbschema::Bunt}, 40, 30, 100, -4, 4, -2, 2},
      {"z^2 Julia with its trap", {Formel::hoch2, true, Farbschema::Bunt}, 40, 30, 300, -1.5L,
       1.5L, -1.2L, 1.2L, -0.1L, 0.2L},
  };
  for (const Sicht& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a = AnsichtVon(f);
    Modus m = f.modus;
    m.schema = Farbschema::Bunt;
    Speicherbild walk;
    grundlinie::Berechnen(a, m, f.breite, f.hoehe, walk);
    const Raster raster(a, m, f.breite, f.hoehe);
    for (const bool ableitung : {false, true}) {
      std::vector<Pixelwert> w(size_t(f.breite) * size_t(f.hoehe), Pixelwert{-7, 0, 0});
      raster.Werte({w.data(), f.breite, 0, f.hoehe}, ableitung);
      for (int32_t y = 0; y < f.hoehe; ++y)
        for (int32_t x = 0; x < f.breite; ++x) {
          const Pixelwert& p = w[size_t(y) * size_t(f.breite) + size_t(x)];
          if (p.n == -7) {
            EXPECT_EQ(walk.Pixel(x, y), Weiss) << x << "," << y;
            continue;
          }
          ASSERT_EQ(Pixelfarbe(p.n, a.iterationen, a.zufall, Farbschema::Bunt), walk.Pixel(x, y))
              << x << "," << y;
          if (p.n < a.iterationen) {
            // Up to some four above it where c itself is far outside (|c| > 2).
            EXPECT_GT(p.glatt, p.n - 2.0f) << x << "," << y;
            EXPECT_LT(p.glatt, p.n + 4.0f) << x << "," << y;
            if (ableitung)
              EXPECT_TRUE(p.abstand >= 0) << x << "," << y;
            else
              EXPECT_EQ(p.abstand, INFINITY);
          }
        }
    }
  }
}

// The distance estimate against a distance known exactly: on the real axis left of -2,
// the set's nearest point is its tip -2, and near the set the estimate |z| ln|z| / |dz/dc|
// lies within a factor of two of the true distance (the Koebe bounds of the potential;
// at the tip of a line it meets the upper one, hence a little room above 2).
TEST(Rasterwerte, TheDistanceEstimateKnowsTheCusp) {
  const int32_t breite = 200;
  Ansicht a;
  a.iterationen = 100000;
  a.mag_min = -2.05L;
  a.mag_max = -2.0001L;
  a.imag_min = 0;
  a.imag_max = 0.01L;  // the real extent decides the scale
  const Raster raster(a, {}, breite, 1);
  ASSERT_EQ(raster.Zeilen().Anzahl(), 1u);
  std::vector<Pixelwert> w(breite);
  raster.Werte({w.data(), breite, 0, 1}, true);
  const long double schritt = (a.mag_max - a.mag_min) / breite;
  int geprueft = 0;
  for (size_t s = 0; s < raster.Spalten().Anzahl(); ++s) {
    const long double c = raster.Spalten().wert[s];
    ASSERT_EQ(raster.Zeilen().wert[0], 0);
    const Pixelwert& p = w[size_t(raster.Spalten().pixel[s])];
    ASSERT_LT(p.n, a.iterationen);
    const double abstand = double(p.abstand) * double(schritt), wahr = double(-2 - c);
    EXPECT_GT(abstand, wahr / 2) << double(c);
    EXPECT_LT(abstand, wahr * 2.1) << double(c);
    ++geprueft;
  }
  EXPECT_EQ(geprueft, breite);
}
