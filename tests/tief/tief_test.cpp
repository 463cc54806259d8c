// The deep road held to the plain MPFR walk on the table of deep views: the share of
// pixels with the walk's count, no glitch, and the same counts whatever the threads and
// bands. Its units: the wide-exponent float and the bilinear approximation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <string>
#include <tuple>
#include <mpfr.h>
#include <vector>

#include "rechnen/raster.h"
#include "rechnen/tief/bla.h"
#include "rechnen/tief/helfer.h"
#include "rechnen/tief/massstab.h"
#include "rechnen/tief/referenz.h"
#include "rechnen/tief/schritt.h"
#include "rechnen/tief/tiefraster.h"
#include "rechnen/tief/zaehlen.h"
#include "rechnen/tief/weit.h"
#include "rechnen/tief/tiefzustand.h"
#include "rechnen/tief/zoom.h"
#include "rechnen/tief/zahlarten.h"
#include "wahrheit.h"

namespace {

using rechnen::tief::Tiefraster;

std::vector<std::string> Tischansichten() {
  return wahrheit::Ansichtsdateien(SPIRALIS_TIEF_ANSICHTEN);
}

class TiefeStrasse : public testing::TestWithParam<std::string> {};

TEST_P(TiefeStrasse, HoldsToTheTruth) {
  const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(GetParam());
  if (t.nur_bench) GTEST_SKIP() << "its truth runs in bench/";
  const long p = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe);
  const std::vector<int32_t> wahr = wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, p);
  const std::vector<int32_t> wahr64 =
      wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, p + 64);
  for (const bool naeherung : {true, false}) {
    SCOPED_TRACE(naeherung ? "with the bilinear approximation" : "every step");
    const Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe,
                            rechnen::tief::Referenzmeldung{}, naeherung);
    const wahrheit::Urteil u =
        wahrheit::Vergleiche(raster.Zaehlungen(0, t.hoehe), wahr, wahr64, t.breite, t.hoehe);
    EXPECT_GE(u.anteil, 0.999) << u.bericht;
    EXPECT_FALSE(u.glitch) << u.bericht;
    EXPECT_GT(u.verglichen, int64_t(t.breite) * t.hoehe / 2) << "too chaotic to judge";
    RecordProperty(naeherung ? "anteil_bla" : "anteil", std::to_string(u.anteil));
  }
}

// The counts do not depend on the threads, on how the rows are cut into bands, on
// whether the pixels go through the vectors, or on which other pixels are counted with
// them.
TEST_P(TiefeStrasse, SameCountsWhateverTheThreadsAndBands) {
  const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(GetParam());
  if (t.nur_bench) GTEST_SKIP() << "its truth runs in bench/";
  const Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
  rechnen::SetzeKerne(1);
  const std::vector<int32_t> eins = raster.Zaehlungen(0, t.hoehe);
  EXPECT_EQ(eins, raster.Zaehlungen(0, t.hoehe, false)) << "with and without the vectors";
  rechnen::SetzeKerne(3);
  std::vector<int32_t> baender;
  for (int32_t z = 0; z < t.hoehe; z += 5) {
    const std::vector<int32_t> band = raster.Zaehlungen(z, std::min(5, t.hoehe - z));
    baender.insert(baender.end(), band.begin(), band.end());
  }
  rechnen::SetzeKerne(0);
  EXPECT_EQ(eins, baender);
  // Scattered pixels, each once, in an order of their own (the window's coarse passes
  // take every n-th pixel first).
  std::vector<int64_t> orte;
  for (int64_t k = 0; k < int64_t(eins.size()); k += 7) orte.push_back(int64_t(eins.size()) - 1 - k);
  for (const bool vektoren : {true, false}) {
    const std::vector<int32_t> verstreut = raster.Zaehlungen(orte, vektoren);
    ASSERT_EQ(verstreut.size(), orte.size());
    for (size_t i = 0; i < orte.size(); ++i)
      ASSERT_EQ(verstreut[i], eins[size_t(orte[i])]) << "pixel " << orte[i] << (vektoren ? "" : " alone");
  }
}

// The values the colourings read: the counts are Zaehlungen's, and the smooth counts and
// distances do not depend on the vectors, the threads or the bands either.
TEST_P(TiefeStrasse, ValuesKeepTheCountsWhateverTheVectors) {
  const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(GetParam());
  if (t.nur_bench) GTEST_SKIP() << "its truth runs in bench/";
  const Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
  const size_t pixel = size_t(t.breite) * size_t(t.hoehe);
  const auto werte = [&](bool vektoren, int32_t band) {
    std::vector<rechnen::Pixelwert> w(pixel);
    for (int32_t z = 0; z < t.hoehe; z += band)
      raster.Werte({w.data() + size_t(z) * size_t(t.breite), t.breite, z, std::min(band, t.hoehe - z)},
                   vektoren);
    return w;
  };
  const std::vector<rechnen::Pixelwert> mit = werte(true, t.hoehe);
  const std::vector<int32_t> zaehlung = raster.Zaehlungen(0, t.hoehe);
  rechnen::SetzeKerne(3);
  const std::vector<rechnen::Pixelwert> ohne = werte(false, 5);
  rechnen::SetzeKerne(0);
  for (size_t k = 0; k < pixel; ++k) {
    ASSERT_EQ(mit[k].n, zaehlung[k]) << k;
    ASSERT_EQ(ohne[k].n, zaehlung[k]) << k;
    if (zaehlung[k] >= t.ansicht.iterationen) continue;
    // The same bits: each pixel takes the same steps and roundings in a vector as alone.
    EXPECT_EQ(std::memcmp(&mit[k].glatt, &ohne[k].glatt, sizeof(double)), 0) << k;
    EXPECT_EQ(std::memcmp(&mit[k].abstand, &ohne[k].abstand, sizeof(float)), 0) << k;
    EXPECT_GT(mit[k].glatt, zaehlung[k] - 2.0f) << k;
    EXPECT_LT(mit[k].glatt, zaehlung[k] + 4.0f) << k;
    EXPECT_TRUE(mit[k].abstand >= 0) << k;
  }
}

// Where both roads can draw a view, the deep road's smooth counts and distances are the
// 80-bit road's for every pixel with the same count: the difference it iterates, the
// derivative along the skipped stretches, the rebases and the further references carry
// the same values as the plain orbit. Views of the double road (z^2, z^3), of 80-bit
// differences (sin, Julia mode) and with a minibrot whose pixels rebase.
TEST(TiefeStrasse, SmoothCountsAndDistancesAreThe80BitRoads) {
  const struct {
    const char* name;
    rechnen::Modus modus;
    long double mag_min, mag_max, imag_min, imag_max, mag_j = 0, imag_j = 0;
    int32_t limit;
  } faelle[] = {
      {"z^2 seahorse valley", {}, -0.7436447860L, -0.7436447850L, 0.1318252530L, 0.1318252538L, 0, 0, 3000},
      {"z^2 around the minibrot of period 3", {}, -1.76L, -1.74L, -0.008L, 0.008L, 0, 0, 2000},
      {"z^3", {rechnen::Formel::hoch3}, -0.5913L, -0.5903L, 0.4655L, 0.4663L, 0, 0, 1000},
      {"sin", {rechnen::Formel::sinus}, 1.04L, 1.06L, 0.29L, 0.305L, 0, 0, 200},
      {"z^2 Julia", {rechnen::Formel::hoch2, true}, 0.3L, 0.3001L, 0.2L, 0.2001L, -0.8L, 0.156L, 800},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    rechnen::Ansicht a;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    a.mag_j = f.mag_j;
    a.imag_j = f.imag_j;
    a.iterationen = f.limit;
    rechnen::tief::Tiefansicht t;
    // The 80-bit bounds exactly.
    const auto text = rechnen::tief::ExakterText;
    t.mag_min = text(f.mag_min);
    t.mag_max = text(f.mag_max);
    t.imag_min = text(f.imag_min);
    t.imag_max = text(f.imag_max);
    t.mag_j = text(f.mag_j);
    t.imag_j = text(f.imag_j);
    t.iterationen = f.limit;
    const int32_t b = 40, h = 32;
    const rechnen::Raster walk(a, f.modus, b, h);
    ASSERT_TRUE(walk.Aufgeloest());
    std::vector<rechnen::Pixelwert> w80(size_t(b) * h), tief(size_t(b) * h);
    walk.Werte({w80.data(), b, 0, h}, true);
    Tiefraster(t, f.modus, b, h).Werte({tief.data(), b, 0, h});
    int64_t gleich = 0, verglichen = 0;
    for (size_t k = 0; k < w80.size(); ++k) {
      if (w80[k].n != tief[k].n) continue;
      ++gleich;
      // The two grids differ in the last bits of each place, some 1e-16 pixels, which an
      // orbit multiplies by its derivative, 1 / distance: pixels closer to the boundary
      // than a thousandth of a pixel are chaos to both roads.
      if (w80[k].n >= f.limit || !(w80[k].abstand > 1e-3f)) continue;
      ++verglichen;
      EXPECT_NEAR(tief[k].glatt, w80[k].glatt, 1e-3) << k;
      EXPECT_NEAR(tief[k].abstand / w80[k].abstand, 1, 1e-3) << k << ": " << w80[k].abstand;
    }
    // The walk's grid and the deep road's differ in the last bits of each position.
    EXPECT_GT(gleich, int64_t(w80.size()) * 9 / 10);
    EXPECT_GT(verglichen, 100);
  }
}

// A view whose middle pixel escapes first: the pixels that outlive it go on with further
// references, which the raster counts, and the picture still holds to the truth (above).
TEST(TiefeStrasse, PixelsThatOutliveTheMainReferenceGoOnWithFurtherOnes) {
  const wahrheit::Tabellenansicht t =
      wahrheit::LiesAnsicht(std::string(SPIRALIS_TIEF_ANSICHTEN) + "/sin_mitte_entkommt_1e-30.txt");
  const Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
  EXPECT_EQ(raster.Nachreferenzen().pixel, 0);
  const std::vector<int32_t> z = raster.Zaehlungen(0, t.hoehe);
  const Tiefraster::Nachbericht b = raster.Nachreferenzen();
  // The pixels inside the set (on the left of the edge) run to the limit.
  const int64_t innen = std::count(z.begin(), z.end(), t.ansicht.iterationen);
  EXPECT_GT(innen, 0);
  EXPECT_GE(b.pixel, innen);
  EXPECT_LT(b.pixel, int64_t(z.size()));
  EXPECT_GE(b.referenzen, 1);
}

// Around a minibrot the main reference is its nucleus, whose orbit lives as long as the
// pixels inside: none of them needs a further reference, at the limit or before.
TEST(TiefeStrasse, MinibrotsNeedNoFurtherReference) {
  for (const char* name : {"z2_minibrot_p101.txt", "z2_minibrot_p2727.txt"}) {
    SCOPED_TRACE(name);
    const wahrheit::Tabellenansicht t =
        wahrheit::LiesAnsicht(std::string(SPIRALIS_TIEF_ANSICHTEN) + "/" + name);
    // With a limit too small for Newton's method the middle pixel is the reference: it
    // lies inside the minibrot too.
    for (const int32_t grenze : {t.ansicht.iterationen, 2000}) {
      SCOPED_TRACE(grenze);
      rechnen::tief::Tiefansicht a = t.ansicht;
      a.iterationen = grenze;
      const Tiefraster raster(a, t.modus, t.breite, t.hoehe);
      const std::vector<int32_t> z = raster.Zaehlungen(0, t.hoehe);
      EXPECT_GT(std::count(z.begin(), z.end(), grenze), 0) << "pixels inside run to the limit";
      EXPECT_EQ(raster.Nachreferenzen().pixel, 0);
    }
  }
}

// A pixel whose orbit comes back to 0 far closer than its difference from the reference:
// the minibrot of period 101 with its nucleus on pixel (3, 5), not in the middle, and a
// limit below twice the period, so that the middle pixel stays the reference. At step 101
// the sum Z + d on that pixel cancels almost every digit, and the double road hands the
// pixel to 80-bit differences; every pixel lies inside and runs to the limit.
TEST(TiefeStrasse, APixelWhoseSumCancelsIsCountedIn80Bits) {
  rechnen::tief::Tiefansicht a;
  a.mag_min = "-0.00000000000000000000000000000000000003160737347218637597164827779640764247352761614"
              "478698882129617853526691979247490898586212991880196573673251493846185373788293784666";
  a.mag_max = "-0.00000000000000000000000000000000000003160737347218637597164827779640764247192761614"
              "478698882129617853526691979247490898586212991880196573673251493846185373788293784666";
  a.imag_min = "0.99999999999999999999999999999999999998943575824254951351748317960151932207518260279"
               "32099902971571378354247056704483714786974207727";
  a.imag_max = "0.99999999999999999999999999999999999998943575824254951351748317960151932207638260279"
               "32099902971571378354247056704483714786974207727";
  a.iterationen = 150;
  const rechnen::Modus m;
  const long p = wahrheit::Wahrheitsbits(a, 16, 12);
  const std::vector<int32_t> wahr = wahrheit::Zaehlungen(a, m, 16, 12, p);
  ASSERT_EQ(std::count(wahr.begin(), wahr.end(), 150), 16 * 12);
  for (const bool naeherung : {true, false}) {
    const Tiefraster raster(a, m, 16, 12, rechnen::tief::Referenzmeldung{}, naeherung);
    EXPECT_EQ(raster.Zaehlungen(0, 12), wahr) << naeherung;
    EXPECT_EQ(raster.Zaehlungen(0, 12, false), wahr) << naeherung;
  }
}

// A picture no longer wanted gives way: with its stop flag set, counts and values throw
// Abgebrochen and leave the raster as it was, so that it counts again once the flag is
// down; reference orbits stop when their report throws.
TEST(TiefeStrasse, AStopFlagAbandonsTheWork) {
  for (const char* name : {"z2_misiurewicz_i_1e-60.txt", "sin_rand_1e-35.txt"}) {
    SCOPED_TRACE(name);
    const wahrheit::Tabellenansicht t =
        wahrheit::LiesAnsicht(std::string(SPIRALIS_TIEF_ANSICHTEN) + "/" + name);
    Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
    const std::vector<int32_t> erwartet = raster.Zaehlungen(0, t.hoehe);
    std::atomic<bool> halt{true};
    raster.SetzeHalt(&halt);
    EXPECT_THROW(raster.Zaehlungen(0, t.hoehe), rechnen::tief::Abgebrochen);
    std::vector<rechnen::Pixelwert> w(size_t(t.breite) * size_t(t.hoehe));
    EXPECT_THROW(raster.Werte({w.data(), t.breite, 0, t.hoehe}), rechnen::tief::Abgebrochen);
    halt = false;
    EXPECT_EQ(raster.Zaehlungen(0, t.hoehe), erwartet);
    EXPECT_THROW(Tiefraster(t.ansicht, t.modus, t.breite, t.hoehe,
                            [](int64_t, int64_t) { throw rechnen::tief::Abgebrochen{}; }),
                 rechnen::tief::Abgebrochen);
  }
}

// A zoom rectangle on a deep view lands where it is drawn: its bounds are the mapping
// pixel / M + min of the view, each to the last bit of the precision the new view needs,
// held to the same formulas at four times the bits. At 1e-20, 1e-100 and 1e-1000, on
// either axis deciding the scale, with rectangles inside, at the edge and beyond the
// picture.
TEST(GenauerZoom, RectanglesLandWhereTheyAreDrawn) {
  using rechnen::tief::Mpfr;
  struct Fall {
    const char* name;
    int exponent;
    int32_t breite, hoehe;
    bool breiter;  // the real extent decides the scale
    int32_t ax, ay, hx, hy;
  };
  const Fall faelle[] = {
      {"1e-20, real extent", 20, 640, 480, true, 320, 240, 100, 75},
      {"1e-20, imaginary extent", 20, 640, 480, false, 17, 460, 3, 2},
      {"1e-100, corner", 100, 1280, 960, true, 0, 0, 640, 480},
      {"1e-100, beyond the picture", 100, 800, 600, false, -50, 700, 200, 150},
      {"1e-1000, one pixel", 1000, 320, 240, true, 160, 120, 0, 0},
      {"1e-1000, wide", 1000, 1920, 1080, false, 1919, 1, 960, 540},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The point -0.75 + 0.1i plus a view of extent 1e-N, its bounds with all their digits.
    const long b0 = long(f.exponent * 3.33) + 128;
    Mpfr x(b0), d(b0);
    const auto text = [&](const char* basis, const char* versatz) {
      mpfr_set_str(*x, basis, 10, MPFR_RNDN);
      mpfr_set_str(*d, (std::string(versatz) + "e-" + std::to_string(f.exponent)).c_str(), 10, MPFR_RNDN);
      mpfr_add(*x, *x, *d, MPFR_RNDN);
      return rechnen::tief::GenauerText(x, b0);
    };
    rechnen::tief::Tiefansicht a;
    a.mag_min = text("-0.75", "0.3");
    a.mag_max = text("-0.75", f.breiter ? "1.7" : "1.2");
    a.imag_min = text("0.1", "0.1");
    a.imag_max = text("0.1", f.breiter ? "1.1" : "1.6");
    a.iterationen = 1000;
    const rechnen::tief::Tiefansicht z =
        rechnen::tief::Zoomansicht(a, f.ax, f.ay, f.hx, f.hy, f.breite, f.hoehe);
    const long bits = rechnen::tief::Zoomgenauigkeit(a, f.breite, f.hoehe);
    EXPECT_GT(bits, long(f.exponent * 3.32));
    // The same at four times the bits, by the formula's other form (pixel - t) / M with
    // t = (-min) M.
    const long hoch = 4 * bits;
    Mpfr e(hoch), m(hoch), t(hoch), min(hoch), wahr(hoch), gelesen(hoch), fehler(hoch), schritt(hoch);
    const auto lies = [&](Mpfr& ziel, const std::string& s) { rechnen::tief::LiesZahl(ziel, s); };
    lies(e, f.breiter ? a.mag_max : a.imag_max);
    lies(t, f.breiter ? a.mag_min : a.imag_min);
    mpfr_sub(*e, *e, *t, MPFR_RNDN);
    mpfr_ui_div(*m, uint32_t(f.breiter ? f.breite : f.hoehe), *e, MPFR_RNDN);
    mpfr_ui_div(*schritt, 1, *m, MPFR_RNDN);
    const auto pruefe = [&](const std::string& bound, int64_t pixel, const std::string& minimum) {
      lies(min, minimum);
      mpfr_neg(*t, *min, MPFR_RNDN);
      mpfr_mul(*t, *t, *m, MPFR_RNDN);
      mpfr_set_si(*wahr, long(pixel), MPFR_RNDN);
      mpfr_sub(*wahr, *wahr, *t, MPFR_RNDN);
      mpfr_div(*wahr, *wahr, *m, MPFR_RNDN);
      lies(gelesen, bound);
      mpfr_sub(*fehler, *gelesen, *wahr, MPFR_RNDN);
      mpfr_div(*fehler, *fehler, *schritt, MPFR_RNDN);
      // Within 2^-60 of a pixel of the old view: far below a pixel of any new one.
      EXPECT_LT(std::fabs(mpfr_get_d(*fehler, MPFR_RNDN)), 0x1p-60) << bound;
    };
    pruefe(z.mag_min, int64_t(f.ax) - f.hx, a.mag_min);
    pruefe(z.mag_max, int64_t(f.ax) + f.hx, a.mag_min);
    pruefe(z.imag_min, int64_t(f.ay) - f.hy, a.imag_min);
    pruefe(z.imag_max, int64_t(f.ay) + f.hy, a.imag_min);
    EXPECT_EQ(z.iterationen, a.iterationen);
  }
  // No extent on the deciding axis: the walk's message.
  rechnen::tief::Tiefansicht leer;
  leer.mag_min = leer.mag_max = leer.imag_min = leer.imag_max = "0.5";
  EXPECT_THROW(rechnen::tief::Zoomansicht(leer, 1, 1, 1, 1, 10, 10), rechnen::Fehler);
}

// The texts of the window's deep state: the exact value of a long double reads back to
// the same number at any precision, the nearest long double of a text is rounded once,
// fixed notation keeps every digit.
TEST(GenauerZoom, ExactTextsOfTheDeepState) {
  using rechnen::tief::Mpfr;
  for (const long double x : {0.0L, 1.0L, -0.75L, 0.1L, 3.0L / 7.0L, 0x1p-16440L, -0x1.fffffffffffffffep16383L,
                              123456789.123456789L}) {
    SCOPED_TRACE(double(x));
    const std::string t = rechnen::tief::ExakterText(x);
    for (const long bits : {64L, 200L, 20000L}) {
      Mpfr m(bits);
      rechnen::tief::LiesZahl(m, t);
      Mpfr genau(bits);
      mpfr_set_ld(*genau, x, MPFR_RNDN);
      EXPECT_TRUE(mpfr_equal_p(*m, *genau)) << t << " at " << bits << " bits";
    }
    EXPECT_EQ(rechnen::tief::NaechsteZahl(t), x);
  }
  EXPECT_EQ(rechnen::tief::ExakterText(-0.75L), "-0.75");
  EXPECT_EQ(rechnen::tief::ExakterText(-INFINITY), "-inf");
  EXPECT_EQ(rechnen::tief::ExakterText(NAN), "nan");
  EXPECT_EQ(rechnen::tief::ExakterText(0.1L), "0.1000000000000000000013552527156068805425093160010874271392822265625");
  // Rounded once: a hair above half an ulp of 1 goes up, half an ulp to even stays.
  EXPECT_EQ(rechnen::tief::NaechsteZahl("1.0000000000000000000542101086242752217003726400434970855712890626"),
            1.0L + 0x1p-63L);
  EXPECT_EQ(rechnen::tief::NaechsteZahl("1.0000000000000000000542101086242752217003726400434970855712890625"), 1.0L);
  EXPECT_EQ(rechnen::tief::NaechsteZahl("1e-99999"), 0.0L);
  // Below the normal numbers the significand shrinks: one rounding to the subnormal grid
  // (a quarter above a tie goes up, the tie to even), not two.
  const long double klein = 0x1p-16445L;  // the smallest subnormal number
  EXPECT_EQ(rechnen::tief::NaechsteZahl(rechnen::tief::ExakterText(klein * 2.5L)), klein * 2);
  EXPECT_EQ(rechnen::tief::NaechsteZahl(rechnen::tief::ExakterText(klein * 3.5L)), klein * 4);
  {
    rechnen::tief::Mpfr x(200);
    mpfr_set_ld(*x, klein, MPFR_RNDN);
    mpfr_mul_d(*x, *x, 2.5, MPFR_RNDN);
    mpfr_nextabove(*x);  // a hair above the tie at 2.5
    EXPECT_EQ(rechnen::tief::NaechsteZahl(rechnen::tief::GenauerText(x, 200)), klein * 3);
  }
  EXPECT_THROW(rechnen::tief::NaechsteZahl("inf"), rechnen::Fehler);
  EXPECT_THROW(rechnen::tief::NaechsteZahl("1.5x"), rechnen::Fehler);
  EXPECT_TRUE(std::isinf(rechnen::tief::NaechsteZahl("1e99999")));

  const struct {
    const char *text, *fest;
  } faelle[] = {
      {"-7.5e-01", "-0.75"},     {"1.25e+02", "125"},        {"1.5e0", "1.5"},
      {"3e-05", "0.00003"},      {"3e-06", "3e-06"},         {"1.2345e15", "1234500000000000"},
      {"1.2e16", "1.2e16"},      {"-0", "-0"},               {"42", "42"},
      {"0.5e1", "5"},            {"7.0e-1", "0.70"},         {"1e-1000", "1e-1000"},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(rechnen::tief::Festkomma(f.text), f.fest) << f.text;
    Mpfr a(256), b(256);
    rechnen::tief::LiesZahl(a, f.text);
    rechnen::tief::LiesZahl(b, rechnen::tief::Festkomma(f.text));
    EXPECT_TRUE(mpfr_equal_p(*a, *b)) << f.text;
  }
}

// A pixel coordinate carried to a picture of another size: by the deciding axis's pixel
// counts, to the nearest whole number, ties to even.
TEST(GenauerZoom, CoordinatesCarriedToAnotherSize) {
  rechnen::tief::Tiefansicht breit;  // the real extent decides
  breit.mag_min = "-0.7432918908524302029316243259725107";
  breit.mag_max = "-0.7432918908524302029316243259724107";
  breit.imag_min = "0.1312405523087976047708459065814781";
  breit.imag_max = "0.1312405523087976047708459065815281";
  rechnen::tief::Tiefansicht hoch = breit;  // the imaginary extent decides
  hoch.imag_max = "0.1312405523087976047708459065834781";
  const struct {
    const rechnen::tief::Tiefansicht* a;
    int32_t pixel, b, h, zb, zh, ergebnis;
  } faelle[] = {
      {&breit, 80, 160, 120, 120, 120, 60},  {&breit, 1, 160, 120, 80, 999, 0},  // 0.5: even
      {&breit, 3, 160, 120, 80, 999, 2},     {&breit, -3, 160, 120, 80, 999, -2},
      {&hoch, 60, 160, 120, 999, 40, 20},    {&hoch, 7, 160, 120, 999, 40, 2},
      {&hoch, 5, 160, 0, 999, 40, 0},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(rechnen::tief::Umrechnen(*f.a, f.pixel, f.b, f.h, f.zb, f.zh), f.ergebnis)
        << f.pixel << " of " << f.b << " x " << f.h << " to " << f.zb << " x " << f.zh;
}

// Which views the window takes into the deep state: where the walk stands, or where the
// 80-bit bounds lose the extent the exact ones have; the walk's other answers stay.
TEST(GenauerZoom, WhichViewsGoDeep) {
  using rechnen::tief::Walkurteil;
  const struct {
    const char* was;
    const char *mag_min, *mag_max, *imag_min, *imag_max;
    Walkurteil urteil;
    bool tief;
  } faelle[] = {
      {"the start view", "-2", "1", "-1.5", "1.5", Walkurteil::zeichnet, false},
      {"a drifting view", "0.3", "0.30000000000000001", "0.1", "0.10000000000000001", Walkurteil::zeichnet, false},
      {"a standing view", "0.3", "0.300000000000000001", "0.1", "0.100000000000000001", Walkurteil::steht, true},
      {"no 80-bit extent", "-0.75", "-0.75000000000000000000000001", "0.1", "0.10000000000000000000000001",
       Walkurteil::ohne_ausdehnung, true},
      {"no extent at all", "-2", "-2", "0.5", "0.5", Walkurteil::ohne_ausdehnung, false},
      {"overflow", "-1e4932", "1e4932", "-1.5", "1.5", Walkurteil::fehler, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    rechnen::Ansicht a;
    a.iterationen = 50;
    a.mag_min = rechnen::tief::NaechsteZahl(f.mag_min);
    a.mag_max = rechnen::tief::NaechsteZahl(f.mag_max);
    a.imag_min = rechnen::tief::NaechsteZahl(f.imag_min);
    a.imag_max = rechnen::tief::NaechsteZahl(f.imag_max);
    const Walkurteil u = rechnen::tief::Beurteile(a, {}, 160, 120);
    EXPECT_EQ(u, f.urteil);
    EXPECT_EQ(rechnen::tief::GehoertInDieTiefe(u, {f.mag_min, f.mag_max, f.imag_min, f.imag_max}, 160, 120),
              f.tief);
  }
}

INSTANTIATE_TEST_SUITE_P(Tabelle, TiefeStrasse, testing::ValuesIn(Tischansichten()),
                         [](const testing::TestParamInfo<std::string>& i) {
                           std::string name = std::filesystem::path(i.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The wide float against long double arithmetic where both hold the values.
TEST(Weit, ArithmeticAsLongDoubleWhereBothHold) {
  using rechnen::tief::Weit;
  const long double werte[] = {1.5L, -3.25L, 1e-300L, -7e200L, 0.1L, 0};
  for (const long double a : werte)
    for (const long double b : werte) {
      SCOPED_TRACE(testing::Message() << double(a) << ", " << double(b));
      const long double summe = (Weit(a) + Weit(b)).Lang();
      const long double produkt = (Weit(a) * Weit(b)).Lang();
      EXPECT_NEAR(double(summe), double(a + b), std::fabs(double(a + b)) * 1e-15 + 1e-310);
      EXPECT_NEAR(double(produkt / (a * b == 0 ? 1 : a * b)), a * b == 0 ? 0.0 : 1.0, 1e-15);
      EXPECT_EQ(Kleiner(Weit(a), Weit(b)), std::fabs(a) < std::fabs(b));
    }
  // Far beyond the 80-bit exponent: 2^-100000 squared is 2^-200000, plus itself twice.
  const Weit klein(0.5, -99999);
  EXPECT_EQ((klein * klein).Exponent(), -199999);
  EXPECT_EQ((klein + klein).Exponent(), -99998);
  EXPECT_EQ((klein + Weit(1.0L)).Lang(), 1.0L);
  EXPECT_EQ(klein.Lang(), 0.0L);
  // The significand keeps 64 bits, as the 80-bit differences do: 1 + 2^-63 is not 1.
  const Weit eins(1.0L), winzig(0x1p-63L);
  EXPECT_EQ(((eins + winzig) - eins).Lang(), 0x1p-63L);
  EXPECT_EQ(Wurzel(Weit(0.5L, -200001)).Exponent(), -100000);
  EXPECT_EQ(Wurzel(Weit(0.5L, -200001)).Mantisse(), 0.5L);
  EXPECT_NEAR(double(Wurzel(Weit(2.0L)).Lang()), std::sqrt(2.0), 1e-15);
  EXPECT_TRUE(Weit(-3.0L) < Weit(0.5L, -99999));
  EXPECT_FALSE(Weit(0.5L, -99999) < Weit(-3.0L));
}

// The period of the nucleus a disc holds, and Newton's method to it, on nuclei known in
// closed form or to many digits.
TEST(Kern, FindsThePeriodAndTheNucleus) {
  using namespace rechnen::tief;
  struct Fall {
    const char* name;
    rechnen::Formel formel;
    const char *re, *im, *radius;
    int64_t periode;                     // what Periode finds, 0 for none
    const char *kern_re, *kern_im;       // the nucleus, to 30 digits
  };
  const Fall faelle[] = {
      // z^2 + c: c = -1 (period 2), the real period-3 nucleus, the period-4 nucleus of
      // the period-doubling cascade.
      {"z2 Periode 2", rechnen::Formel::hoch2, "-1.01", "0.003", "0.05", 2, "-1", "0"},
      {"z2 Periode 3", rechnen::Formel::hoch2, "-1.75", "0.001", "0.01", 3,
       "-1.75487766624669276004950889635852", "0"},
      {"z2 Periode 4", rechnen::Formel::hoch2, "-1.3105", "0", "0.002", 4,
       "-1.31070264133683288356357079741", "0"},
      // z^3 + c: c^3 + c = 0 at c = i.
      {"z3 Periode 2", rechnen::Formel::hoch3, "0.01", "1.02", "0.05", 2, "0", "1"},
      // z^4 + c: c = 0 is the nucleus of period 1.
      {"z4 Periode 1", rechnen::Formel::hoch4, "0.05", "-0.03", "0.2", 1, "0", "0"},
      // Outside the set, no disc of this size holds a nucleus before the orbit escapes.
      {"z2 ausserhalb", rechnen::Formel::hoch2, "1", "1", "0.01", 0, nullptr, nullptr},
  };
  const long bits = 200;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Mpfr c_re(bits, f.re), c_im(bits, f.im), r(bits, f.radius), null_re(bits), null_im(bits);
    mpfr_set_zero(*null_re, 1);
    mpfr_set_zero(*null_im, 1);
    const Bahn bahn = BerechneBahn(f.formel, null_re, null_im, c_re, c_im, 100, bits);
    EXPECT_EQ(Periode(f.formel, bahn, r), f.periode);
    if (!f.kern_re) continue;
    Mpfr genau(bits, "1e-40"), weite(bits, "1");
    ASSERT_TRUE(Kern(f.formel, c_re, c_im, f.periode, bits, genau, weite, 40));
    EXPECT_NEAR(mpfr_get_d(*c_re, MPFR_RNDN), std::stod(f.kern_re), 1e-15);
    EXPECT_NEAR(mpfr_get_d(*c_im, MPFR_RNDN), std::stod(f.kern_im), 1e-15);
    // To all the digits given: the difference is below 1e-29.
    Mpfr soll(bits, f.kern_re), d(bits);
    mpfr_sub(*d, *c_re, *soll, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(*d, MPFR_RNDN)), 1e-29);
  }
  // A step that leaves the allowed distance gives up and leaves c as it was.
  Mpfr c_re(bits, "-1.75"), c_im(bits, "0.001"), genau(bits, "1e-40"), weite(bits, "1e-9");
  EXPECT_FALSE(Kern(rechnen::Formel::hoch2, c_re, c_im, 3, bits, genau, weite, 40));
  EXPECT_EQ(mpfr_cmp_d(*c_re, -1.75), 0);
}

// Which of two differences is the smaller, at every depth of the 80-bit numbers: below
// about 2^-8200 their squares are no longer normal numbers, and far below they are 0.
TEST(BetragKleiner, HoldsWhereTheSquaresUnderflow) {
  using rechnen::tief::BetragKleiner;
  for (const int e : {0, -100, -8000, -8200, -9000, -16000}) {
    SCOPED_TRACE(e);
    const long double a = std::ldexp(1.0L, e), b = std::ldexp(1.5L, e);
    EXPECT_TRUE(BetragKleiner(a, a, b, b));
    EXPECT_FALSE(BetragKleiner(b, b, a, a));
    EXPECT_TRUE(BetragKleiner(0.0L, a, -b, 0.0L));
    EXPECT_FALSE(BetragKleiner(a, 0.0L, a, 0.0L));
    // The wide type agrees.
    using rechnen::tief::Weit;
    EXPECT_TRUE(BetragKleiner(Weit(a), Weit(a), Weit(b), Weit(b)));
    EXPECT_FALSE(BetragKleiner(Weit(b), Weit(-b), Weit(a), Weit(a)));
  }
}

// A stretch skipped in one step lands where its steps one by one land, to the
// approximation's accuracy, for a difference inside its radius.
TEST(Blatafel, AStretchLandsWhereItsStepsLand) {
  using namespace rechnen::tief;
  Bahn bahn;
  // The orbit of c = -0.2 + 0.3i under z^2 + c: inside the main cardioid, bounded.
  long double zr = 0, zi = 0;
  const long double cr = -0.2L, ci = 0.3L;
  for (int n = 0; n < 300; ++n) {
    bahn.re.push_back(zr);
    bahn.im.push_back(zi);
    const long double t = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = t;
  }
  const long double dc = 1e-30L;
  const Blatafel<long double> tafel(bahn, 2, dc * std::sqrt(2.0L), 0x1p-60L);
  long double dr = 3e-31L, di = -2e-31L;
  int64_t schritte = 0;
  const Bla<long double>* x = tafel.Suche(1, std::fabs(dr) + std::fabs(di), 256, schritte);
  ASSERT_NE(x, nullptr);
  EXPECT_GE(schritte, 16);
  const long double br = (x->ar * dr - x->ai * di) + x->br * dc - x->bi * dc;
  const long double bi = (x->ar * di + x->ai * dr) + x->br * dc + x->bi * dc;
  for (int64_t n = 1; n < 1 + schritte; ++n) {
    const long double ar = 2 * bahn.re[size_t(n)] + dr, ai = 2 * bahn.im[size_t(n)] + di;
    const long double nr = ar * dr - ai * di + dc, ni = ar * di + ai * dr + dc;
    dr = nr;
    di = ni;
  }
  EXPECT_NEAR(double(br / dr), 1.0, 1e-12);
  EXPECT_NEAR(double(bi / di), 1.0, 1e-12);
  // Outside every radius nothing is skipped.
  EXPECT_EQ(tafel.Suche(1, 1e-3L, 256, schritte), nullptr);
}

// No stretch passes over or lands on a value near the circle: a pixel that escapes there,
// however small its difference, must be tested there on its exact difference. The orbit of c = 1 - 5e-16 runs 0, c,
// 2 - 1.5e-15, then escapes; a pixel 1e-15 to its right escapes a step before it, at 2.
TEST(Blatafel, NoStretchPassesOverTheCircle) {
  using namespace rechnen::tief;
  const struct {
    const char* was;
    double cr;
    bool entkommt_bei_2;  // whether the pixel 1e-15 to the right escapes at index 2
  } faelle[] = {{"c = 0.249, bounded", 0.249, false},
                {"c = 0.4999, escapes late", 0.4999, false},
                {"c = 1 - 5e-16: z_2 = 2 - 1.5e-15", 1 - 5e-16, true}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    Bahn bahn;
    long double zr = 0;
    for (int n = 0; n < 64; ++n) {
      bahn.re.push_back(zr);
      bahn.im.push_back(0);
      if (zr * zr >= 4) break;
      zr = zr * zr + f.cr;
    }
    const double d1 = 1e-15;
    const long double z2 = bahn.re[2] + 2 * bahn.re[1] * d1 + d1;  // d_2 = 2 Z_1 d_1 + dc
    ASSERT_EQ(z2 >= 2, f.entkommt_bei_2);
    const Blatafel<double> tafel(bahn, 2, 0.0, 0x1p-48);
    int64_t schritte = 0;
    const Bla<double>* x = tafel.Suche(1, d1, 256, schritte);
    if (f.entkommt_bei_2) {
      // Not even the single step, which would land on z_2 with an approximate difference.
      EXPECT_EQ(x, nullptr) << schritte << " steps from 1";
    } else {
      ASSERT_NE(x, nullptr);
      EXPECT_GE(schritte, 2);
    }
  }
}

// One step of a difference, d' = f(Z + d) - f(Z) + dc, for every formula on the 80-bit and
// the wide road, against the same step in MPFR from the orbit's own value Z: at the
// depths of each road, to the last bits of d'.
TEST(Schritt, EachFormulaIsTheDifferenceOfItsSteps) {
  using namespace rechnen::tief;
  using rechnen::Formel;
  const long bits = 50000;  // holds Z + d at every depth below
  for (const Formel f : {Formel::hoch2, Formel::hoch3, Formel::hoch4, Formel::sinus, Formel::kosinus}) {
    // An orbit of some steps from z0 = c = 0.3 + 0.4i (z^2 and so on) or 0.2 + 0.1i (sin, cos).
    const bool trig = f == Formel::sinus || f == Formel::kosinus;
    Mpfr c_re(bits, trig ? "0.2" : "0.3"), c_im(bits, trig ? "0.1" : "0.4");
    const Bahn o = BerechneBahn(f, c_re, c_im, c_re, c_im, 4, bits);
    ASSERT_GE(o.Laenge(), 3u);
    for (const int e : {-30, -1000, -12000, -40000}) {
      SCOPED_TRACE(std::to_string(int(f)) + " at 2^" + std::to_string(e));
      const long double dr_m = 0.61L, di_m = -0.37L, cr_m = 0.23L, ci_m = 0.71L;
      // The step in MPFR: Z + d and Z, f of each, their difference plus dc.
      const auto genau = [&](Mpfr& aus_re, Mpfr& aus_im) {
        Mpfr zr(bits), zi(bits), wr(bits), wi(bits), t(bits);
        mpfr_set_ld(*zr, o.re[1], MPFR_RNDN);
        mpfr_set_ld(*zi, o.im[1], MPFR_RNDN);
        mpfr_set_ld(*wr, dr_m, MPFR_RNDN);
        mpfr_mul_2si(*wr, *wr, e, MPFR_RNDN);
        mpfr_add(*wr, *wr, *zr, MPFR_RNDN);
        mpfr_set_ld(*wi, di_m, MPFR_RNDN);
        mpfr_mul_2si(*wi, *wi, e, MPFR_RNDN);
        mpfr_add(*wi, *wi, *zi, MPFR_RNDN);
        const auto fvon = [&](const Mpfr& x, const Mpfr& y, Mpfr& r, Mpfr& i) {
          Mpfr a(bits), b(bits), u(bits), v(bits);
          if (trig) {
            Mpfr s(bits), k(bits), sh(bits), ch(bits);
            mpfr_sin_cos(*s, *k, *x, MPFR_RNDN);
            mpfr_sinh_cosh(*sh, *ch, *y, MPFR_RNDN);
            if (f == Formel::sinus) {
              mpfr_mul(*r, *s, *ch, MPFR_RNDN);
              mpfr_mul(*i, *k, *sh, MPFR_RNDN);
            } else {
              mpfr_mul(*r, *k, *ch, MPFR_RNDN);
              mpfr_mul(*i, *s, *sh, MPFR_RNDN);
              mpfr_neg(*i, *i, MPFR_RNDN);
            }
            return;
          }
          const int grad = f == Formel::hoch2 ? 2 : f == Formel::hoch3 ? 3 : 4;
          mpfr_set(*a, *x, MPFR_RNDN);
          mpfr_set(*b, *y, MPFR_RNDN);
          for (int k = 1; k < grad; ++k) {
            mpfr_mul(*u, *a, *x, MPFR_RNDN);
            mpfr_mul(*v, *b, *y, MPFR_RNDN);
            mpfr_sub(*u, *u, *v, MPFR_RNDN);
            mpfr_mul(*v, *a, *y, MPFR_RNDN);
            mpfr_fma(*b, *b, *x, *v, MPFR_RNDN);
            mpfr_set(*a, *u, MPFR_RNDN);
          }
          mpfr_set(*r, *a, MPFR_RNDN);
          mpfr_set(*i, *b, MPFR_RNDN);
        };
        Mpfr fr(bits), fi(bits), gr(bits), gi(bits);
        fvon(wr, wi, fr, fi);
        fvon(zr, zi, gr, gi);
        mpfr_sub(*aus_re, *fr, *gr, MPFR_RNDN);
        mpfr_sub(*aus_im, *fi, *gi, MPFR_RNDN);
        mpfr_set_ld(*t, cr_m, MPFR_RNDN);
        mpfr_mul_2si(*t, *t, e, MPFR_RNDN);
        mpfr_add(*aus_re, *aus_re, *t, MPFR_RNDN);
        mpfr_set_ld(*t, ci_m, MPFR_RNDN);
        mpfr_mul_2si(*t, *t, e, MPFR_RNDN);
        mpfr_add(*aus_im, *aus_im, *t, MPFR_RNDN);
      };
      Mpfr soll_re(bits), soll_im(bits);
      genau(soll_re, soll_im);
      // |computed - exact| / |exact| on each part, from the wide result's significand and
      // exponent.
      const auto abweichung = [&](const Weit& ist, const Mpfr& soll) {
        Mpfr x(bits), y(bits);
        mpfr_set_ld(*x, ist.Mantisse(), MPFR_RNDN);
        if (!ist.IstNull()) mpfr_mul_2si(*x, *x, long(ist.Exponent()), MPFR_RNDN);
        mpfr_sub(*y, *x, *soll, MPFR_RNDN);
        mpfr_div(*y, *y, *soll, MPFR_RNDN);
        return std::fabs(mpfr_get_d(*y, MPFR_RNDN));
      };
      MitFormel(f, [&]<Formel F>() {
        Weit dr(dr_m, e), di(di_m, e);
        Schritt<F, Weit>(o, 1, dr, di, Weit(cr_m, e), Weit(ci_m, e));
        EXPECT_LT(abweichung(dr, soll_re), 1e-15) << "wide, real part";
        EXPECT_LT(abweichung(di, soll_im), 1e-15) << "wide, imaginary part";
        if (e < -16000) return;  // beyond the 80-bit numbers
        long double lr = std::ldexp(dr_m, e), li = std::ldexp(di_m, e);
        Schritt<F, long double>(o, 1, lr, li, std::ldexp(cr_m, e), std::ldexp(ci_m, e));
        EXPECT_LT(abweichung(Weit(lr), soll_re), 1e-15) << "80-bit, real part";
        EXPECT_LT(abweichung(Weit(li), soll_im), 1e-15) << "80-bit, imaginary part";
        if constexpr (Polynom(F)) {
          if (e < -900) return;  // beyond the doubles
          double r = double(std::ldexp(dr_m, e)), i = double(std::ldexp(di_m, e));
          SchrittDoppel<F, double>(o.re_d[1], o.im_d[1], r, i, double(std::ldexp(cr_m, e)),
                                   double(std::ldexp(ci_m, e)));
          EXPECT_LT(abweichung(Weit(r), soll_re), 1e-12) << "double, real part";
          EXPECT_LT(abweichung(Weit(i), soll_im), 1e-12) << "double, imaginary part";
        }
      });
    }
  }
}

// |z|^2 - 4 of the orbit at the tip, far below the 80-bit range, keeps its value in the
// wide type.
TEST(Bahn, RestsBelowThe80BitRange) {
  using namespace rechnen::tief;
  const long bits = 17000;
  Mpfr c_re(bits, "-1.9999999999999999999999999999e0"), c_im(bits, "0"), t(bits, "1e-5000");
  mpfr_sub(*c_re, *c_re, *c_re, MPFR_RNDN);
  mpfr_set_si(*c_re, -2, MPFR_RNDN);
  mpfr_add(*c_re, *c_re, *t, MPFR_RNDN);  // c = -2 + 1e-5000
  Mpfr null_re(bits), null_im(bits);
  mpfr_set_zero(*null_re, 1);
  mpfr_set_zero(*null_im, 1);
  const Bahn b = BerechneBahn(rechnen::Formel::hoch2, null_re, null_im, c_re, c_im, 10, bits);
  ASSERT_GE(b.Laenge(), 3u);
  // z_1 = c: |c|^2 - 4 = -4e-5000 (to the first order).
  const Weit r = b.RestWeit(1);
  ASSERT_FALSE(r.IstNull());
  EXPECT_LT(r.Mantisse(), 0);
  // 4e-5000 = 2^e m with m in [0.5, 1): e = floor(log2(4e-5000)) + 1.
  EXPECT_EQ(r.Exponent(), int64_t(std::floor(std::log2(4.0) - 5000 * std::log2(10.0))) + 1);
  EXPECT_EQ(b.rest[1], 0.0L);
  // Values inside the range are the 80-bit ones.
  EXPECT_EQ(b.RestWeit(0).Lang(), b.rest[0]);
}

// The fields of two orbits that differ in any bit, by name: "" where none does.
std::string Unterschiede(const rechnen::tief::Bahn& a, const rechnen::tief::Bahn& b) {
  std::string u;
  const auto lang = [&](const char* name, const std::vector<long double>& x,
                        const std::vector<long double>& y) {
    bool gleich = x.size() == y.size();
    for (size_t i = 0; gleich && i < x.size(); ++i)
      gleich = std::memcmp(&x[i], &y[i], 10) == 0;  // the 80 bits, sign and zero's sign too
    if (!gleich) u += std::string(u.empty() ? "" : " ") + name;
  };
  const auto doppel = [&](const char* name, const std::vector<double>& x,
                          const std::vector<double>& y) {
    if (x.size() != y.size() || (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * 8) != 0))
      u += std::string(u.empty() ? "" : " ") + name;
  };
  lang("re", a.re, b.re);
  lang("im", a.im, b.im);
  lang("rest", a.rest, b.rest);
  doppel("re_d", a.re_d, b.re_d);
  doppel("im_d", a.im_d, b.im_d);
  lang("sin_re", a.sin_re, b.sin_re);
  lang("sin_im", a.sin_im, b.sin_im);
  lang("cos_re", a.cos_re, b.cos_re);
  lang("cos_im", a.cos_im, b.cos_im);
  for (int k = 0; k < 2; ++k) {
    lang(k ? "ab_re[1]" : "ab_re[0]", a.ab_re[k], b.ab_re[k]);
    lang(k ? "ab_im[1]" : "ab_im[0]", a.ab_im[k], b.ab_im[k]);
  }
  bool klein = a.rest_klein.size() == b.rest_klein.size();
  for (size_t i = 0; klein && i < a.rest_klein.size(); ++i)
    klein = a.rest_klein[i].first == b.rest_klein[i].first &&
            a.rest_klein[i].second.Mantisse() == b.rest_klein[i].second.Mantisse() &&
            a.rest_klein[i].second.Exponent() == b.rest_klein[i].second.Exponent();
  if (!klein) u += std::string(u.empty() ? "" : " ") + "rest_klein";
  if (a.entkommen != b.entkommen) u += std::string(u.empty() ? "" : " ") + "entkommen";
  return u;
}

// The orbits on several cores (the products of each step shared, x y in exact halves)
// and on one: the same MPFR operations on the same values, so every value the same.
class GeteilteBahn : public testing::Test {
 protected:
  void SetUp() override { rechnen::tief::helfer::nie_selbst = true; }
  void TearDown() override {
    rechnen::SetzeKerne(0);
    rechnen::tief::helfer::nie_selbst = false;
  }
  static uint64_t Helferaufgaben() {
    return rechnen::tief::helfer::erledigte_aufgaben.load();
  }
  // Runs `lauf` until one of its runs gave a product to another core, at most 50 times:
  // on a busy machine the z^2 road's caller goes on alone where its helpers do not run in
  // time, and a run can pass without one.
  template <class L>
  static void BisGeteilt(const L& lauf) {
    for (int versuch = 0; versuch < 50; ++versuch) {
      const uint64_t vorher = Helferaufgaben();
      lauf();
      if (Helferaufgaben() > vorher) return;
    }
    ADD_FAILURE() << "no product went to another core in 50 runs";
  }
  // Above the precision from which f's products are shared, and for z^3 and z^4 the one
  // from which x y is halved.
  static long Bits(rechnen::Formel f) {
    using namespace rechnen::tief;
    const bool halb = f == rechnen::Formel::hoch3 || f == rechnen::Formel::hoch4;
    return std::max(GemeinsamAbBits(f), halb ? GeteiltAbBits : 0) + 1000;
  }
};

TEST_F(GeteilteBahn, EveryValueAsOnOneCore) {
  using namespace rechnen::tief;
  using rechnen::Formel;
  struct Fall {
    const char* name;
    Formel formel;
    std::string z_re, z_im, c_re, c_im;  // z_0 ("kreis": e^i) and c
    int64_t laenge;
    long bits = 0;  // 0: Bits(formel)
    int kerne = 4;
  };
  // A difference in the last bit of one product reaches the stored 64 bits only where the
  // orbit multiplies it by 2^(bits - 64): chaotic orbits that stay for thousands of steps.
  // On the unit circle z^d + c with c = 0 (or nearly, for z^2) multiplies the angle by d
  // each step, and the modulus leaves 1 from the rounding on; z^2 near the real axis under
  // c = -1.9: its real part is chaotic, and the imaginary part grows for some 9000 steps.
  const std::string winzig = "1e-" + std::to_string(int(double(Bits(Formel::hoch2)) * 0.30103) + 60);
  // The tip: |z|^2 - 4 below the 80 bits for the first hundred steps.
  const std::string spitze = "-1." + std::string(5000, '9');  // -2 + 1e-5000
  const Fall faelle[] = {
      {"z2 Einheitskreis", Formel::hoch2, "kreis", "", winzig, winzig, 20000},
      {"z2 chaotisch", Formel::hoch2, "0", "0", "-1.9", winzig, 20000},
      // On two cores z^2 goes in rounds of its three products.
      {"z2 Einheitskreis, zwei Kerne", Formel::hoch2, "kreis", "", winzig, winzig, 20000, 0, 2},
      {"z3 Einheitskreis", Formel::hoch3, "kreis", "", "0", "0", 20000},
      {"z4 Einheitskreis", Formel::hoch4, "kreis", "", "0", "0", 20000},
      // Attracting fixed points of multiplier 0.97 e^i: the orbits stay for every step.
      {"z2 anziehend", Formel::hoch2, "0", "0", "0.3599348", "0.1942239", 600},
      {"sin", Formel::sinus, "1.1679579", "-0.7993594", "-0.0618949", "-0.4515300", 300},
      {"cos", Formel::kosinus, "-0.4028384", "-0.7993594", "-1.6326912", "-0.4515300", 300},
      {"z2 Julia, c reell", Formel::hoch2, "0.01", "0.02", "-1.3", "0", 300},
      {"z2 Spitze", Formel::hoch2, "0", "0", spitze, "1e-5000", 300, 17000},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Fall f = fall;
    if (!f.bits) f.bits = Bits(f.formel);
    Mpfr z_re(f.bits), z_im(f.bits), c_re(f.bits, f.c_re), c_im(f.bits, f.c_im);
    if (f.z_re == "kreis") {
      const Mpfr eins(f.bits, "1");
      mpfr_sin_cos(*z_im, *z_re, *eins, MPFR_RNDN);
    } else {
      LiesZahl(z_re, f.z_re);
      LiesZahl(z_im, f.z_im);
    }
    rechnen::SetzeKerne(f.kerne);
    Bahn geteilt;
    BisGeteilt([&] { geteilt = BerechneBahn(f.formel, z_re, z_im, c_re, c_im, f.laenge, f.bits); });
    rechnen::SetzeKerne(1);
    const Bahn allein = BerechneBahn(f.formel, z_re, z_im, c_re, c_im, f.laenge, f.bits);
    EXPECT_EQ(Unterschiede(geteilt, allein), "");
    EXPECT_GT(allein.Laenge(), 100u);
    // The chaotic ones for thousands of steps, until they escape (or, on the circle, fall
    // to 0).
    if (f.laenge == 20000) {
      EXPECT_GT(allein.Laenge(), 3000u);
    }
    if (std::string(f.name) == "z2 Spitze") {
      EXPECT_FALSE(allein.rest_klein.empty());
    }
  }
}

TEST_F(GeteilteBahn, NewtonsStepsAsOnOneCore) {
  using namespace rechnen::tief;
  using rechnen::Formel;
  struct Fall {
    Formel formel;
    const char *re, *im;
    int64_t periode;
  };
  // The nuclei of period 3 of z^2 (real), 2 of z^3 (c = i) and 5 of z^4 near the start.
  const Fall faelle[] = {{Formel::hoch2, "-1.75", "0.001", 3},
                         {Formel::hoch3, "0.01", "1.02", 2},
                         {Formel::hoch4, "-0.3", "1.0", 5}};
  const long Bits = KernGemeinsamAbBits + 1000;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(int(f.formel));
    Mpfr genau(Bits), weite(Bits, "0.5");
    mpfr_set_ui_2exp(*genau, 1, -(Bits - 64), MPFR_RNDN);
    Mpfr g_re(Bits), g_im(Bits), a_re(Bits, f.re), a_im(Bits, f.im);
    rechnen::SetzeKerne(4);
    bool geteilt = false;
    BisGeteilt([&] {
      LiesZahl(g_re, f.re);
      LiesZahl(g_im, f.im);
      geteilt = Kern(f.formel, g_re, g_im, f.periode, Bits, genau, weite, 200);
    });
    rechnen::SetzeKerne(1);
    const bool allein = Kern(f.formel, a_re, a_im, f.periode, Bits, genau, weite, 200);
    EXPECT_EQ(geteilt, allein);
    EXPECT_TRUE(mpfr_equal_p(*g_re, *a_re) && mpfr_equal_p(*g_im, *a_im));
  }
}

// An exception from within the orbit (the memory for its values, or a stop asked for
// through its report) ends it with every helper joined: no thread stays, and the cores
// it held are free for the next orbit.
TEST_F(GeteilteBahn, AnExceptionLeavesNoThread) {
  using namespace rechnen::tief;
  const auto faeden = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
  };
  rechnen::SetzeKerne(4);
  const auto vorher = faeden();
  // z^2 and z^3 in rounds.
  for (const auto& [f, c_re, c_im] : {std::tuple{rechnen::Formel::hoch2, "0.3599348", "0.1942239"},
                                      std::tuple{rechnen::Formel::hoch3, "0.4860092", "0.0892183"}}) {
    SCOPED_TRACE(int(f));
    const long bits = Bits(f);
    const Mpfr cr(bits, c_re), ci(bits, c_im), null_re(bits, "0"), null_im(bits, "0");
    EXPECT_THROW(BerechneBahn(f, null_re, null_im, cr, ci, 10000, bits,
                              [](int64_t) { throw std::bad_alloc(); }),
                 std::bad_alloc);
    EXPECT_EQ(faeden(), vorher);
    BisGeteilt([&] {
      const Bahn b = BerechneBahn(f, null_re, null_im, cr, ci, 300, bits);
      EXPECT_EQ(b.Laenge(), 300u);
    });
    EXPECT_EQ(faeden(), vorher);
  }
}

// An orbit whose values come back exactly (c = i: 0, i, -1 + i, -i, -1 + i, ...; one that
// rounding has caught on a cycle) is repeated from where it does: the same values as
// step by step.
// An orbit computed in two parts, the second from the first's last value, is the orbit
// computed in one go: on one core and on the shared road, for the chaotic orbits above and
// for the tip, whose small rests the second part must number on.
TEST_F(GeteilteBahn, AnOrbitInTwoPartsIsTheOrbitInOneGo) {
  using namespace rechnen::tief;
  using rechnen::Formel;
  const std::string spitze = "-1." + std::string(5000, '9');  // -2 + 1e-5000
  const struct {
    const char* name;
    Formel formel;
    std::string c_re, c_im;
    int64_t laenge, teil;
    long bits;
    int kerne;
  } faelle[] = {
      {"z2 chaotisch, shared", Formel::hoch2, "-1.9", "1e-1600", 6000, 1501, Bits(Formel::hoch2), 4},
      {"z2 chaotisch, one core", Formel::hoch2, "-1.9", "1e-1600", 6000, 1501, Bits(Formel::hoch2), 1},
      {"z3", Formel::hoch3, "0.4860092", "0.0892183", 3000, 751, 2000, 4},
      {"z4", Formel::hoch4, "0.3", "0.5", 3000, 7, 2000, 1},
      {"z2 Spitze", Formel::hoch2, spitze, "0", 300, 40, 17000, 1},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    rechnen::SetzeKerne(f.kerne);
    const Mpfr c_re(f.bits, f.c_re), c_im(f.bits, f.c_im), null_re(f.bits, "0"),
        null_im(f.bits, "0");
    Mpfr ende_re(f.bits), ende_im(f.bits);
    bool ende = false;
    Bahn zwei = BerechneBahn(f.formel, null_re, null_im, c_re, c_im, f.teil, f.bits, {},
                             &ende_re, &ende_im, &ende);
    ASSERT_TRUE(ende);
    ASSERT_EQ(zwei.Laenge(), size_t(f.teil));
    Verlaengere(zwei, BerechneBahn(f.formel, ende_re, ende_im, c_re, c_im,
                                   f.laenge - f.teil + 1, f.bits));
    const Bahn eins = BerechneBahn(f.formel, null_re, null_im, c_re, c_im, f.laenge, f.bits);
    EXPECT_EQ(Unterschiede(zwei, eins), "");
    EXPECT_EQ(zwei.entkommen, eins.entkommen);
    EXPECT_GT(eins.Laenge(), size_t(f.teil));
    if (std::string(f.name) == "z2 Spitze") {
      EXPECT_FALSE(eins.rest_klein.empty());
    }
  }
}

TEST(Bahn, AnOrbitThatComesBackRepeatsItsValues) {
  using namespace rechnen::tief;
  using rechnen::Formel;
  {
    const long bits = 20000;
    Mpfr null_re(bits, "0"), null_im(bits, "0"), c_re(bits, "0"), c_im(bits, "1");
    const int64_t laenge = 100000;
    const Bahn b = BerechneBahn(Formel::hoch2, null_re, null_im, c_re, c_im, laenge, bits);
    ASSERT_EQ(b.Laenge(), size_t(laenge));
    EXPECT_FALSE(b.entkommen);
    for (size_t n = 0; n < b.Laenge(); ++n) {
      const long double re = n < 2 ? 0 : n % 2 ? 0 : -1, im = n == 0 ? 0 : n == 1 || n % 2 == 0 ? 1 : -1;
      const long double rest = re * re + im * im - 4;
      ASSERT_TRUE(b.re[n] == re && b.im[n] == im && b.rest[n] == rest && b.re_d[n] == double(re) &&
                  b.im_d[n] == double(im))
          << n;
    }
  }
  // Attracting fixed points at 64 bits: the rounded orbit settles on a cycle of its own
  // within some hundred steps. Step by step in MPFR against it.
  struct Fall {
    Formel formel;
    const char *z_re, *z_im, *c_re, *c_im;
  };
  const Fall faelle[] = {{Formel::hoch2, "0", "0", "-0.1", "0.1"},
                         {Formel::sinus, "1.1679579", "-0.7993594", "-0.0618949", "-0.4515300"}};
  const long bits = 64;
  const int64_t laenge = 3000;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(int(f.formel));
    Mpfr x(bits, f.z_re), y(bits, f.z_im), c_re(bits, f.c_re), c_im(bits, f.c_im);
    const Bahn b = BerechneBahn(f.formel, x, y, c_re, c_im, laenge, bits);
    ASSERT_EQ(b.Laenge(), size_t(laenge));
    Mpfr s(bits), k(bits), sh(bits), ch(bits), t(bits), u(bits), pi2(bits);
    mpfr_const_pi(*pi2, MPFR_RNDN);
    mpfr_div_2ui(*pi2, *pi2, 1, MPFR_RNDN);
    for (size_t n = 0; n < size_t(laenge); ++n) {
      ASSERT_TRUE(b.re[n] == x.Lang() && b.im[n] == y.Lang()) << n;
      mpfr_sqr(*s, *x, MPFR_RNDN);
      mpfr_sqr(*k, *y, MPFR_RNDN);
      mpfr_add(*t, *s, *k, MPFR_RNDN);
      mpfr_sub_ui(*t, *t, 4, MPFR_RNDN);
      ASSERT_EQ(b.rest[n], t.Lang()) << n;
      if (f.formel == Formel::hoch2) {
        ASSERT_TRUE(b.re_d[n] == double(x.Lang()) && b.im_d[n] == double(y.Lang())) << n;
        mpfr_sub(*t, *s, *k, MPFR_RNDN);
        mpfr_mul(*u, *x, *y, MPFR_RNDN);
        mpfr_mul_2ui(*u, *u, 1, MPFR_RNDN);
      } else {
        for (int j = 0; j < 2; ++j) {
          mpfr_set(*t, *x, MPFR_RNDN);
          if (j == 0) mpfr_add(*t, *t, *pi2, MPFR_RNDN); else mpfr_sub(*t, *t, *pi2, MPFR_RNDN);
          ASSERT_TRUE(b.ab_re[j][n] == t.Lang() && b.ab_im[j][n] == y.Lang()) << n;
        }
        mpfr_sin_cos(*s, *k, *x, MPFR_RNDN);
        mpfr_sinh_cosh(*sh, *ch, *y, MPFR_RNDN);
        mpfr_mul(*t, *s, *ch, MPFR_RNDN);
        mpfr_mul(*u, *k, *sh, MPFR_RNDN);
        ASSERT_TRUE(b.sin_re[n] == t.Lang() && b.sin_im[n] == u.Lang()) << n;
        Mpfr v(bits), w(bits);
        mpfr_mul(*v, *k, *ch, MPFR_RNDN);
        mpfr_mul(*w, *s, *sh, MPFR_RNDN);
        mpfr_neg(*w, *w, MPFR_RNDN);
        ASSERT_TRUE(b.cos_re[n] == v.Lang() && b.cos_im[n] == w.Lang()) << n;
      }
      mpfr_add(*x, *t, *c_re, MPFR_RNDN);
      mpfr_add(*y, *u, *c_im, MPFR_RNDN);
    }
  }
}

}  // namespace

// Which axis decides the scale: the larger extent of the bounds' decimal values, the
// height where they tie (binary roundings of "2e-30" would break that tie either way,
// depending on the bits). The deep road, the exact zoom and the truth decide alike.
TEST(Massstab, TheDecidingAxisOnTheDecimalValues) {
  const struct {
    const char *mag_min, *mag_max, *imag_min, *imag_max;
    bool reell;
  } faelle[] = {
      {"1.04624549297853099590215950410903403774097006963302720979285",
       "1.04624549297853099590215950411103403774097006963302720979285",
       "0.107707582163088499317026584017339006290161678272171201632142",
       "0.107707582163088499317026584019339006290161678272171201632142", false},
      {"1.04624549297853099590215950410903403774097006963302720979285",
       "1.04624549297853099590215950411103403774097006963302720979286",
       "0.107707582163088499317026584017339006290161678272171201632142",
       "0.107707582163088499317026584019339006290161678272171201632142", true},
      {"-1e-5000", "1.0e-5000", "-0.1e-4999", "0.10e-4999", false},
      {"-1e-5000", "1.0000000000000000000000000000000000000001e-5000", "-1e-5000", "1e-5000", true},
      {"2", "-1", "1.5", "-1.5", false},
      {"+3", "-1", "1.5", "-1.5", true},
      {"0", "0", "0", "0", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.mag_min) + " " + f.mag_max + " " + f.imag_min + " " + f.imag_max);
    rechnen::tief::Tiefansicht a;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    EXPECT_EQ(rechnen::tief::ReellEntscheidet(a), f.reell);
    // The truth's scale: a view of 40 x 24 pixels is 40 / extent or 24 / extent.
    if (std::string(f.mag_max) != "0") {
      const wahrheit::Raster r(a, 40, 24, 20000);
      mpfr_t e, x;
      mpfr_inits2(20000, e, x, static_cast<mpfr_ptr>(nullptr));
      mpfr_set_str(e, f.reell ? f.mag_max : f.imag_max, 10, MPFR_RNDN);
      mpfr_set_str(x, f.reell ? f.mag_min : f.imag_min, 10, MPFR_RNDN);
      mpfr_sub(e, e, x, MPFR_RNDN);
      mpfr_abs(e, e, MPFR_RNDN);
      mpfr_ui_div(e, f.reell ? 40 : 24, e, MPFR_RNDN);
      mpfr_div(x, r.Massstab(), e, MPFR_RNDN);
      EXPECT_NEAR(mpfr_get_d(x, MPFR_RNDN), 1.0, 1e-12);
      mpfr_clears(e, x, static_cast<mpfr_ptr>(nullptr));
    }
  }
}

// A pixel on a point that binary numbers hold is that point: the middle pixel of views
// centred on the Misiurewicz point i (whose orbit never escapes) reaches the limit while
// its neighbours escape, whatever the depth and number type.
TEST(TiefeStrasse, APixelOnAPointBinaryNumbersHoldIsThatPoint) {
  for (const int tiefe : {40, 400, 1000, 6000}) {
    SCOPED_TRACE(tiefe);
    const std::string eins = "1e-" + std::to_string(tiefe);
    rechnen::tief::Tiefansicht a;
    a.mag_min = "-" + eins;
    a.mag_max = eins;
    a.imag_min = "0." + std::string(size_t(tiefe), '9');
    a.imag_max = "1." + std::string(size_t(tiefe - 1), '0') + "1";
    a.iterationen = tiefe * 3 + 200;
    for (const int32_t seite : {16, 10}) {
      const Tiefraster raster(a, {}, seite, seite);
      const std::vector<int32_t> n = raster.Zaehlungen(0, seite);
      const size_t mitte = size_t(seite / 2) * size_t(seite) + size_t(seite / 2);
      EXPECT_EQ(n[mitte], a.iterationen) << seite << " pixels";
      EXPECT_LT(n[mitte + 1], a.iterationen) << seite << " pixels";
      EXPECT_LT(n[mitte - size_t(seite)], a.iterationen) << seite << " pixels";
    }
  }
}

// Views far out in the plane, whose coordinates or extents no double holds: the deep road
// takes wider numbers for them, and every count is the MPFR walk's.
TEST(TiefeStrasseFernab, CoordinatesBeyondTheDoublesRange) {
  const struct {
    const char *was, *mag_min, *mag_max, *imag_min, *imag_max;
  } faelle[] = {
      {"1e4000, the walk stands", "1e4000", "1.000000000000000001e4000", "-1e4000", "-0.999999999999999999e4000"},
      {"extent 1e400", "-1e400", "1e400", "-3", "3"},
      {"the escape circle from 1e300 off", "1e300", "1.0000000000000000000000001e300", "0", "1e275"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    rechnen::tief::Tiefansicht a;
    a.mag_min = f.mag_min;
    a.mag_max = f.mag_max;
    a.imag_min = f.imag_min;
    a.imag_max = f.imag_max;
    a.iterationen = 50;
    const Tiefraster raster(a, {}, 12, 9);
    const long p = wahrheit::Wahrheitsbits(a, 12, 9);
    EXPECT_EQ(raster.Zaehlungen(0, 9), wahrheit::Zaehlungen(a, {}, 12, 9, p));
  }
}
