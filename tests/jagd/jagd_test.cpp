// The truth hunt's own pieces: the decimal grid and its crops, the mathematics that finds
// nuclei, sizes, Misiurewicz points and level curves, the replay of a seed and the
// shrinking of a failing view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "jagd/bahn.h"
#include "jagd/gitter.h"
#include "jagd/klassen.h"
#include "jagd/pruefung.h"
#include "rechnen/fehler.h"
#include "wahrheit.h"

namespace {

using namespace jagd;
using rechnen::Formel;

Ganz G(long v) { return Ganz(v); }

TEST(Jagdgitter, DecimalTextKeepsEveryDigit) {
  EXPECT_EQ(Dezimaltext(G(12345), 3), "12.345");
  EXPECT_EQ(Dezimaltext(G(-5), 3), "-0.005");
  EXPECT_EQ(Dezimaltext(G(1000), 3), "1");
  EXPECT_EQ(Dezimaltext(G(-1200), 3), "-1.2");
  EXPECT_EQ(Dezimaltext(G(0), 5), "0");
  EXPECT_EQ(Dezimaltext(G(-7), 0), "-7");
  EXPECT_EQ(Dezimaltext(G(7), -2), "700");
  Ganz gross;
  mpz_ui_pow_ui(*gross, 10, 400);
  mpz_add_ui(*gross, *gross, 3);
  const std::string t = Dezimaltext(gross, 401);
  EXPECT_EQ(t.substr(0, 3), "0.1");
  EXPECT_EQ(t.size(), 403u);
  EXPECT_EQ(t.back(), '3');
}

// The view's middle pixel lies on the point it was placed at, the scale is one spacing a
// pixel whichever axis decides, and a crop keeps every pixel's point: read back by the
// truth's own grid.
TEST(Jagdgitter, PlacedViewsAndCropsKeepTheirPoints) {
  for (const auto& [breite, hoehe] : {std::pair{6, 4}, std::pair{3, 9}, std::pair{1, 7}, std::pair{5, 1}}) {
    SCOPED_TRACE(std::to_string(breite) + " x " + std::to_string(hoehe));
    const Abstand a = AbstandZu(-700.3);
    EXPECT_EQ(a.mantisse, 5012);
    EXPECT_EQ(a.exponent, 704);
    Komplex p(4000);
    mpfr_set_str(*p.re, "-0.75", 10, MPFR_RNDN);
    mpfr_set_str(*p.im, "0.125", 10, MPFR_RNDN);
    const Gitter g = Platziere(Formel::hoch3, false, "0", "0", p, 0, 0, a, breite, hoehe, 100, 6);
    const wahrheit::Tabellenansicht t = Tabelle(g);
    const long bits = wahrheit::Wahrheitsbits(t.ansicht, breite, hoehe);
    EXPECT_GT(bits, 2300);
    const wahrheit::Raster raster(t.ansicht, breite, hoehe, bits);
    // M = 1 / (5012e-704), to the 64 bits the truth keeps below a pixel.
    Zahl m(bits), h(bits), x(bits), y(bits), d(bits);
    mpfr_set_str(*h, "5012e-704", 10, MPFR_RNDN);
    mpfr_mul(*m, raster.Massstab(), *h, MPFR_RNDN);
    mpfr_sub_ui(*m, *m, 1, MPFR_RNDN);
    EXPECT_LT(Log2(*m), -60);
    raster.Punkt(breite / 2, hoehe / 2, *x, *y);
    mpfr_sub(*d, *x, *p.re, MPFR_RNDN);
    EXPECT_LT(Log2(*d) - Log2(*h), -60) << "the middle pixel is the point";
    mpfr_sub(*d, *y, *p.im, MPFR_RNDN);
    EXPECT_LT(Log2(*d) - Log2(*h), -60);

    // Every crop's pixel (s, z) is the view's (s0 + s, z0 + z), to the truth's rounding.
    const Gitter k = Ausschnitt(g, breite / 3, hoehe / 2, breite - breite / 3, hoehe - hoehe / 2);
    const wahrheit::Tabellenansicht tk = Tabelle(k);
    const wahrheit::Raster rk(tk.ansicht, k.breite, k.hoehe, bits);
    Zahl u(bits), v(bits);
    for (int32_t zz = 0; zz < k.hoehe; ++zz)
      for (int32_t s = 0; s < k.breite; ++s) {
        rk.Punkt(s, zz, *x, *y);
        raster.Punkt(breite / 3 + s, hoehe / 2 + zz, *u, *v);
        mpfr_sub(*d, *x, *u, MPFR_RNDN);
        EXPECT_TRUE(mpfr_zero_p(*d) || Log2(*d) - Log2(*h) < -60) << s << ", " << zz;
        mpfr_sub(*d, *y, *v, MPFR_RNDN);
        EXPECT_TRUE(mpfr_zero_p(*d) || Log2(*d) - Log2(*h) < -60) << s << ", " << zz;
      }
    EXPECT_THROW(Ausschnitt(g, breite, 0, 1, 1), rechnen::Fehler);
    // The file's text reads back as the same view.
    const std::string datei = testing::TempDir() + "jagd_gitter.txt";
    {
      FILE* f = std::fopen(datei.c_str(), "w");
      ASSERT_NE(f, nullptr);
      const std::string text = Dateitext(k, {"a comment"});
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    const wahrheit::Tabellenansicht zurueck = wahrheit::LiesAnsicht(datei);
    EXPECT_EQ(zurueck.ansicht.mag_min, tk.ansicht.mag_min);
    EXPECT_EQ(zurueck.ansicht.mag_max, tk.ansicht.mag_max);
    EXPECT_EQ(zurueck.ansicht.imag_min, tk.ansicht.imag_min);
    EXPECT_EQ(zurueck.ansicht.imag_max, tk.ansicht.imag_max);
    EXPECT_EQ(zurueck.breite, k.breite);
    EXPECT_EQ(zurueck.hoehe, k.hoehe);
    EXPECT_EQ(zurueck.modus.formel, Formel::hoch3);
    EXPECT_EQ(zurueck.beschreibung, "a comment");
  }
}

// The hunt's walk counts as the truth does.
TEST(Jagdbahn, CountsAsTheTruth) {
  for (const Formel f : {Formel::hoch2, Formel::hoch3, Formel::hoch4, Formel::sinus, Formel::kosinus}) {
    for (const bool julia : {false, true}) {
      rechnen::tief::Tiefansicht a;
      a.mag_min = "-0.6";
      a.mag_max = "0.6";
      a.imag_min = "-0.45";
      a.imag_max = "0.75";
      a.mag_j = "-0.4";
      a.imag_j = "0.6";
      a.iterationen = 300;
      rechnen::Modus m;
      m.formel = f;
      m.julia = julia;
      const std::vector<int32_t> wahr = wahrheit::Zaehlungen(a, m, 12, 12, 128);
      const wahrheit::Raster raster(a, 12, 12, 128);
      Dynamik d;
      d.formel = f;
      d.julia = julia;
      d.j_re = "-0.4";
      d.j_im = "0.6";
      int verschieden = 0;
      for (int32_t k = 0; k < 144; ++k) {
        Komplex p(128);
        raster.Punkt(k % 12, k / 12, *p.re, *p.im);
        verschieden += Zaehlung(d, p, 300, 128) != wahr[size_t(k)];
      }
      EXPECT_EQ(verschieden, 0) << int(f) << " " << julia;
    }
  }
}

// The period-3 minibrot of z^2: the ball method finds its period, Newton's method its
// nucleus -1.7548776662466927..., and the size estimate 1 / (b L^2) = 0.01904.
TEST(Jagdbahn, NucleusPeriodAndSizeOfTheAirship) {
  Komplex c(128, -1.76, 0.001);
  EXPECT_EQ(Ballperiode(Formel::hoch2, c, std::log2(0.02), 1000), 3);
  ASSERT_TRUE(Kern(Formel::hoch2, c, 3, 256, -2, 50));
  EXPECT_NEAR(c.re.D(), -1.7548776662466927, 1e-15);
  EXPECT_NEAR(c.im.D(), 0, 1e-60);
  EXPECT_EQ(WahrePeriode(Formel::hoch2, c, 3), 3);
  EXPECT_EQ(WahrePeriode(Formel::hoch2, c, 6), 3) << "a nucleus of period 3 found as 6";
  const Groesse g = Minibrotgroesse(Formel::hoch2, c, 3);
  EXPECT_NEAR(g.wert.re.D(), 0.019035, 2e-5);
  EXPECT_NEAR(std::log10(0.019035), g.log10, 1e-3);
  // The main cardioid is a minibrot of period 1 and size 1.
  Komplex null(128, 0.01, 0.01);
  ASSERT_TRUE(Kern(Formel::hoch2, null, 1, 128, 0, 20));
  EXPECT_NEAR(Minibrotgroesse(Formel::hoch2, null, 1).wert.re.D(), 1, 1e-15);
  // Far from any root Newton's method gives up instead of wandering off.
  Komplex weg(128, 1.5, 1.5);
  EXPECT_FALSE(Kern(Formel::hoch2, weg, 7, 128, -20, 5));
}

// z^3: the nucleus of period 2 at c = i (0 -> i -> -i + i = 0): l_1 = 3 c^2, b = 1 + 1 / l_1,
// and the size 1 / (b l_1^(3/2)), of modulus 1 / ((2/3) 3^1.5).
TEST(Jagdbahn, SizeOfACubicMinibrot) {
  Komplex c(200, 0.1, 1.1);
  ASSERT_TRUE(Kern(Formel::hoch3, c, 2, 200, -1, 60));
  EXPECT_NEAR(c.re.D(), 0, 1e-50);
  EXPECT_NEAR(c.im.D(), 1, 1e-50);
  EXPECT_EQ(WahrePeriode(Formel::hoch3, c, 2), 2);
  const Groesse g = Minibrotgroesse(Formel::hoch3, c, 2);
  EXPECT_NEAR(std::hypot(g.wert.re.D(), g.wert.im.D()), 1.5 / std::pow(3.0, 1.5), 1e-12);
}

// c = i: 0 -> i -> -1 + i -> -i -> -1 + i, preperiod 2 and period 2, multiplier
// 2 (-1 + i) 2 (-i) of modulus 4 sqrt 2.
TEST(Jagdbahn, TheMisiurewiczPointI) {
  Komplex c(128, 0.05, 1.05);
  ASSERT_TRUE(MisiurewiczNewton(Formel::hoch2, c, 2, 2, 128, 50));
  EXPECT_NEAR(c.re.D(), 0, 1e-30);
  EXPECT_NEAR(c.im.D(), 1, 1e-30);
  const std::optional<Vorperiodisch> m = BestimmeMisiurewicz(Formel::hoch2, c, 4, 2);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vor, 2);
  EXPECT_EQ(m->periode, 2);
  EXPECT_NEAR(m->log2_multiplikator, 2.5, 1e-12);
  // At 1e-60 the table's pixels escape after about 160 steps.
  const int64_t n = Fluchtschaetzung(Formel::hoch2, c, *m, -60 * std::log2(10.0), 100000);
  EXPECT_GT(n, 150);
  EXPECT_LT(n, 175);
  // A nucleus solves z_{k+p} = z_k as well: it is no Misiurewicz point.
  Komplex kern(128, -1, 0);
  ASSERT_TRUE(Kern(Formel::hoch2, kern, 2, 128, -2, 20));
  EXPECT_FALSE(BestimmeMisiurewicz(Formel::hoch2, kern, 3, 2));
}

// Bisection and Newton's method land on the level curve between two counts, to the
// precision asked for, in both modes.
TEST(Jagdbahn, OntoALevelCurve) {
  for (const bool julia : {false, true}) {
    Dynamik d;
    d.formel = Formel::hoch2;
    d.julia = julia;
    d.j_re = "-0.12";  // the rabbit: its filled Julia set holds 0
    d.j_im = "0.75";
    Komplex a(96, 0.5, 0.5), b(96, julia ? 0 : -0.1, julia ? 0 : 0.1);
    ASSERT_LT(Zaehlung(d, a, 40, 96), 40);
    ASSERT_EQ(Zaehlung(d, b, 40, 96), 40);
    ASSERT_TRUE(Halbiere(d, a, b, 40, -90));
    const int32_t i = Zaehlung(d, a, 40, 200);
    EXPECT_LT(i, 40);
    EXPECT_GE(Zaehlung(d, b, 40, 200), 40);
    const long bits = 3500;
    Komplex u(bits), x(bits);
    mpfr_sub(*u.re, *b.re, *a.re, MPFR_RNDN);
    mpfr_sub(*u.im, *b.im, *a.im, MPFR_RNDN);
    Zahl n(bits);
    mpfr_hypot(*n, *u.re, *u.im, MPFR_RNDN);
    mpfr_div(*u.re, *u.re, *n, MPFR_RNDN);
    mpfr_div(*u.im, *u.im, *n, MPFR_RNDN);
    x = a;
    x.Genauigkeit(bits);
    ASSERT_TRUE(Niveaupunkt(d, x, u, i, bits, -80));
    // 1e-1000 either side of x along u: the counts i and i + 1.
    const Komplex g = Gradient(d, x, i, 128);
    const double gb = std::hypot(g.re.D(), g.im.D());
    for (const int seite : {1, -1}) {
      Komplex y = x;
      Zahl e(bits);
      mpfr_set_str(*e, "1e-1000", 10, MPFR_RNDN);
      mpfr_mul_d(*e, *e, seite * g.re.D() / gb, MPFR_RNDN);
      mpfr_add(*y.re, *y.re, *e, MPFR_RNDN);
      mpfr_set_str(*e, "1e-1000", 10, MPFR_RNDN);
      mpfr_mul_d(*e, *e, seite * g.im.D() / gb, MPFR_RNDN);
      mpfr_add(*y.im, *y.im, *e, MPFR_RNDN);
      EXPECT_EQ(Zaehlung(d, y, 1000, bits), seite > 0 ? i : i + 1) << julia;
    }
  }
}

// A seed draws the same view again, and another seed another view.
TEST(Jagdklassen, ASeedDrawsTheSameViewAgain) {
  for (const Klasse k : {Klasse::niveau, Klasse::rand2, Klasse::misiurewicz, Klasse::julia}) {
    SCOPED_TRACE(Klassenname(k));
    std::string warum;
    Zufall z1(17, uint64_t(k)), z2(17, uint64_t(k)), z3(18, uint64_t(k));
    const std::optional<Zug> a = Ziehe(k, z1, warum), b = Ziehe(k, z2, warum), c = Ziehe(k, z3, warum);
    ASSERT_TRUE(a && b && c) << warum;
    EXPECT_EQ(Dateitext(a->gitter, {a->beschreibung}), Dateitext(b->gitter, {b->beschreibung}));
    EXPECT_NE(Dateitext(a->gitter, {}), Dateitext(c->gitter, {}));
    EXPECT_GE(int64_t(a->gitter.breite) * a->gitter.hoehe, 3);
    EXPECT_LE(a->gitter.breite, 32);
    EXPECT_LE(a->gitter.hoehe, 32);
  }
  EXPECT_EQ(KlasseNamens("typwechsel"), Klasse::typwechsel);
  EXPECT_FALSE(KlasseNamens("Minibrot"));
}

// The shrinking, with a judge that fails every view of two pixels or more holding one grid
// point (truth 250, the deep road 260): it ends on a crop of two pixels that holds it, on
// the same grid, at the least limit that leaves both counts as they are. In views of up to
// three pixels the judge also finds the middle pixel wrong with other counts, a fault of
// its own that the shrinking must not follow to the single pixel.
TEST(Jagdschrumpfen, CropsToTheWrongPixel) {
  Komplex p(600, -0.7, 0.3);
  const Abstand a = AbstandZu(-150.2);
  const Gitter g = Platziere(Formel::hoch2, false, "0", "0", p, 3.3, -2.1, a, 23, 17, 500, 6);
  // The wrong pixel: (19, 4) of the first view.
  const Komplex ziel = Pixelpunkt(g, 19, 4, 700);
  int gerufen = 0;
  const Richter richter = [&](const wahrheit::Tabellenansicht& t) {
    ++gerufen;
    Befund b;
    b.breite = t.breite;
    b.hoehe = t.hoehe;
    const int32_t grenze = t.ansicht.iterationen;
    const size_t n = size_t(t.breite) * size_t(t.hoehe);
    b.wahr.assign(n, std::min(7, grenze));
    b.wahr64 = b.wahr;
    b.mit.zaehlungen = b.wahr;
    b.ohne.zaehlungen = b.wahr;
    const wahrheit::Raster raster(t.ansicht, t.breite, t.hoehe, 700);
    if (n <= 3) {
      const size_t m = size_t(t.hoehe / 2) * size_t(t.breite) + size_t(t.breite / 2);
      b.wahr[m] = b.wahr64[m] = std::min(999, grenze);
      b.mit.zaehlungen[m] = std::min(998, grenze);
    }
    for (int32_t z = 0; z < t.hoehe; ++z)
      for (int32_t s = 0; s < t.breite; ++s) {
        Komplex q(700);
        raster.Punkt(s, z, *q.re, *q.im);
        Zahl d(700);
        mpfr_sub(*d, *q.re, *ziel.re, MPFR_RNDN);
        const bool re = mpfr_zero_p(*d) || Log2(*d) < a.Log2() - 40;
        mpfr_sub(*d, *q.im, *ziel.im, MPFR_RNDN);
        const bool im = mpfr_zero_p(*d) || Log2(*d) < a.Log2() - 40;
        if (re && im && n >= 2) {
          const size_t k = size_t(z) * size_t(t.breite) + size_t(s);
          b.wahr[k] = b.wahr64[k] = b.mit.zaehlungen[k] = std::min(250, grenze);
          b.ohne.zaehlungen[k] = std::min(260, grenze);
        }
      }
    for (Befund::Lauf* l : {&b.mit, &b.ohne}) {
      l->urteil = wahrheit::Vergleiche(l->zaehlungen, b.wahr, b.wahr64, t.breite, t.hoehe);
      l->faellt = l->urteil.anteil < 0.999 || l->urteil.glitch;
    }
    b.gescheitert = b.mit.faellt || b.ohne.faellt;
    return b;
  };
  Befund b = richter(Tabelle(g));
  ASSERT_TRUE(b.gescheitert);
  ASSERT_EQ(b.Falsche(), std::vector<int64_t>{4 * 23 + 19});
  const Gitter k = Schrumpfe(g, b, 60, richter);
  EXPECT_TRUE(b.gescheitert);
  EXPECT_EQ(int64_t(k.breite) * k.hoehe, 2);
  EXPECT_EQ(k.iterationen, 261);
  EXPECT_LE(gerufen, 62);
  // The wrong pixel with the truth's 250 is still the first view's (19, 4).
  bool gefunden = false;
  for (const int64_t f : b.Falsche()) {
    if (b.wahr[size_t(f)] != 250) continue;
    const Komplex q = Pixelpunkt(k, int32_t(f % k.breite), int32_t(f / k.breite), 700);
    Zahl d(700), e(700);
    mpfr_sub(*d, *q.re, *ziel.re, MPFR_RNDN);
    mpfr_sub(*e, *q.im, *ziel.im, MPFR_RNDN);
    gefunden = gefunden || (mpfr_zero_p(*d) && mpfr_zero_p(*e));
  }
  EXPECT_TRUE(gefunden);
}

}  // namespace
