// The deep road's yardstick held to what can be known without it: counts worked out by
// hand, the pixel grid read back exactly, the judge on planted faults, the view reader
// on bad files, and the table of deep views run at two precisions.
#include "wahrheit.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "rechnen/fehler.h"

namespace {

using rechnen::Fehler;
using rechnen::Formel;
using rechnen::Modus;
using rechnen::tief::Tiefansicht;

// A 1 x 1 picture: its one pixel is the view's corner (mag_min, imag_min).
Tiefansicht EinPunkt(const std::string& re, const std::string& im, int32_t grenze) {
  Tiefansicht a;
  a.mag_min = re;
  a.imag_min = im;
  a.mag_max = "10";
  a.imag_max = "10";
  a.iterationen = grenze;
  return a;
}

// The decimal text of an MPFR value to `stellen` significant digits: 0.ddd...e<exp>.
std::string Text(mpfr_srcptr x, size_t stellen = 0) {
  mpfr_exp_t e = 0;
  char* z = mpfr_get_str(nullptr, &e, 10, stellen, x, MPFR_RNDN);
  std::string ziffern = z;
  mpfr_free_str(z);
  std::string vorzeichen;
  if (ziffern[0] == '-') {
    vorzeichen = "-";
    ziffern.erase(0, 1);
  }
  return vorzeichen + "0." + ziffern + "e" + std::to_string(e);
}

struct Zahl {
  explicit Zahl(long bits) { mpfr_init2(x, bits); }
  ~Zahl() { mpfr_clear(x); }
  mpfr_t x;
};

// Known orbits: z0 = c (standard) or the point with c the Julia constant; every orbit
// here stays clear of |z|^2 = 4 by more than 0.1, so rounding cannot move a count.
struct Bekannt {
  const char* name;
  Formel formel;
  bool julia;
  const char *re, *im, *j_re, *j_im;
  int32_t zaehlung;  // with a limit of 1000
};

constexpr Bekannt kBekannt[] = {
    // 0 is fixed under every polynomial formula, and cos 0 = 1 leads to the attracting
    // fixed point of cos.
    {"z2 c=0 bleibt", Formel::hoch2, false, "0", "0", "0", "0", 1000},
    {"z3 c=0 bleibt", Formel::hoch3, false, "0", "0", "0", "0", 1000},
    {"z4 c=0 bleibt", Formel::hoch4, false, "0", "0", "0", "0", 1000},
    {"sin c=0 bleibt", Formel::sinus, false, "0", "0", "0", "0", 1000},
    {"cos c=0 bleibt", Formel::kosinus, false, "0", "0", "0", "0", 1000},
    // 1 -> 2: one step.
    {"z2 c=1", Formel::hoch2, false, "1", "0", "0", "0", 1},
    {"z3 c=1", Formel::hoch3, false, "1", "0", "0", "0", 1},
    {"z4 c=1", Formel::hoch4, false, "1", "0", "0", "0", 1},
    // On the circle of radius 2: no step at all.
    {"z2 c=2", Formel::hoch2, false, "2", "0", "0", "0", 0},
    {"z2 c=-2i", Formel::hoch2, false, "0", "-2", "0", "0", 0},
    {"sin c=-2", Formel::sinus, false, "-2", "0", "0", "0", 0},
    {"cos c=2i", Formel::kosinus, false, "0", "2", "0", "0", 0},
    {"z3 c=-2", Formel::hoch3, false, "-2", "0", "0", "0", 0},
    {"z4 c=1.5-1.5i", Formel::hoch4, false, "1.5", "-1.5", "0", "0", 0},
    // i -> -1+i -> -i -> -1+i: exact in binary, bounded forever.
    {"z2 c=i Misiurewicz", Formel::hoch2, false, "0", "1", "0", "0", 1000},
    // i -> 0 -> i under z^3 + i.
    {"z3 c=i Zyklus", Formel::hoch3, false, "0", "1", "0", "0", 1000},
    // 0.5 -> 0.75 -> 1.0625 -> 1.62890625 -> 3.15...
    {"z2 c=0.5", Formel::hoch2, false, "0.5", "0", "0", "0", 4},
    {"z2 c=-0.75+0.25i", Formel::hoch2, false, "-0.75", "0.25", "0", "0", 12},
    {"z3 c=0.5", Formel::hoch3, false, "0.5", "0", "0", "0", 5},
    {"z3 c=-0.625+0.25i", Formel::hoch3, false, "-0.625", "0.25", "0", "0", 8},
    {"z3 c=-0.625+0.625i", Formel::hoch3, false, "-0.625", "0.625", "0", "0", 7},
    // i -> 1+i -> -4+i
    {"z4 c=i", Formel::hoch4, false, "0", "1", "0", "0", 2},
    {"z4 c=0.6", Formel::hoch4, false, "0.6", "0", "0", "0", 4},
    // On the imaginary axis sin(iy) = i sinh y: 0.5i -> 1.02i -> 1.72i -> 3.19i.
    {"sin c=0.5i", Formel::sinus, false, "0", "0.5", "0", "0", 3},
    {"sin c=i", Formel::sinus, false, "0", "1", "0", "0", 1},
    {"sin c=1 Fixpunkt", Formel::sinus, false, "1", "0", "0", "0", 1000},
    // cos(1.5i) = cosh 1.5 = 2.35: out after one step.
    {"cos c=1.5i", Formel::kosinus, false, "0", "1.5", "0", "0", 1},
    {"cos c=0.3+0.9i bleibt", Formel::kosinus, false, "0.3", "0.9", "0", "0", 1000},
    // The sign of the imaginary parts decides these: with -i cos x sinh y in sin, or
    // +i sin x sinh y in cos, they stay or escape later.
    {"sin c=-1+0.5i", Formel::sinus, false, "-1", "0.5", "0", "0", 1},
    {"sin c=-0.875+0.375i", Formel::sinus, false, "-0.875", "0.375", "0", "0", 2},
    {"cos c=-1.5+0.375i", Formel::kosinus, false, "-1.5", "0.375", "0", "0", 3},
    {"cos c=-1.5+0.5i", Formel::kosinus, false, "-1.5", "0.5", "0", "0", 2},
    // Julia mode: z0 the point, c the constant.
    {"Julia z0=0.5 c=0.25+0.5i", Formel::hoch2, true, "0.5", "0", "0.25", "0.5", 11},
    {"Julia z0=0.25+0.5i c=0.5", Formel::hoch2, true, "0.25", "0.5", "0.5", "0", 6},
    {"Julia z0=2 c=0", Formel::hoch2, true, "2", "0", "0", "0", 0},
    {"Julia z0=0.5 c=0", Formel::hoch3, true, "0.5", "0", "0", "0", 1000},
};

TEST(Wahrheit, ZaehltBekannteBahnen) {
  for (const Bekannt& b : kBekannt) {
    SCOPED_TRACE(b.name);
    Tiefansicht a = EinPunkt(b.re, b.im, 1000);
    a.mag_j = b.j_re;
    a.imag_j = b.j_im;
    Modus m;
    m.formel = b.formel;
    m.julia = b.julia;
    // The same count at a low and a high precision: these orbits are not chaotic.
    for (long bits : {80L, 400L}) {
      const std::vector<int32_t> z = wahrheit::Zaehlungen(a, m, 1, 1, bits);
      ASSERT_EQ(z.size(), 1u);
      EXPECT_EQ(z[0], b.zaehlung) << bits << " Bits";
    }
  }
}

TEST(Wahrheit, GrenzeBegrenztDieZaehlung) {
  // c = 0 never escapes: the count is the limit, whatever it is.
  for (int32_t grenze : {1, 7, 2500}) {
    const Tiefansicht a = EinPunkt("0", "0", grenze);
    EXPECT_EQ(wahrheit::Zaehlungen(a, Modus{}, 1, 1, 100)[0], grenze);
  }
  // c = 0.5 escapes after 4 steps: a limit of 3 cuts it, 4 and more do not.
  for (auto [grenze, erwartet] : {std::pair{3, 3}, {4, 4}, {5, 4}}) {
    const Tiefansicht a = EinPunkt("0.5", "0", grenze);
    EXPECT_EQ(wahrheit::Zaehlungen(a, Modus{}, 1, 1, 100)[0], erwartet) << grenze;
  }
}

TEST(Wahrheit, GrenzeNullOderKleinerGibtNullen) {
  // The start view holds inside and outside points; all of them give 0.
  for (int32_t grenze : {0, -1, -1000000}) {
    for (Formel f : {Formel::hoch2, Formel::sinus}) {
      Tiefansicht a;
      a.iterationen = grenze;
      Modus m;
      m.formel = f;
      const std::vector<int32_t> z = wahrheit::Zaehlungen(a, m, 6, 4, 100);
      EXPECT_EQ(z, std::vector<int32_t>(24, 0)) << grenze;
    }
  }
}

TEST(Wahrheit, ZeilenweiseAnordnung) {
  // [-2, 2] x [-2, 0] at 4 x 2 pixels: M = 1, pixel (s, z) is -2 + s + (-2 + z)i, row 0
  // at imag_min. Row 0 and -2 - i lie on or outside the circle (0 steps);
  // -1 - i -> -1 + i -> -1 - 3i (2); -i -> -1 - i -> i -> -1 - i ... (bounded);
  // 1 - i -> 1 - 3i (1).
  Tiefansicht a;
  a.mag_min = "-2";
  a.mag_max = "2";
  a.imag_min = "-2";
  a.imag_max = "0";
  a.iterationen = 100;
  EXPECT_EQ(wahrheit::Zaehlungen(a, Modus{}, 4, 2, 100),
            (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 100, 1}));
}

struct Punktfall {
  const char* name;
  const char *mag_min, *mag_max, *imag_min, *imag_max;
  int32_t breite, hoehe, s, z;
  const char *re, *im;
};

constexpr Punktfall kPunkte[] = {
    // The real extent (2) is the larger: M = 4 / 2.
    {"reell entscheidet", "-1", "1", "-0.5", "0.5", 4, 2, 3, 1, "0.5", "0"},
    // The imaginary extent (2) is the larger: M = 4 / 2, not 8 / 1; the last columns lie
    // past mag_max.
    {"imaginaer entscheidet", "0", "1", "0", "2", 8, 4, 7, 3, "3.5", "1.5"},
    // Equal extents: the height decides, M = 4.
    {"Gleichstand", "0", "1", "0", "1", 8, 4, 5, 2, "1.25", "0.5"},
    // Bounds given the wrong way round: the extent counts, the steps go up from min.
    {"verkehrt", "1", "-1", "0", "1", 4, 2, 3, 1, "2.5", "0.5"},
    // Exponents, and a bound (0.1) that binary cannot hold: M = 4 / 2^-10 = 2^12, the
    // steps 2^-12 exact, so the point is 0.1 as read plus 2^-12.
    {"Exponenten", "-7.5e-1", "-7.490234375E-1", "1e-1", "0.1001", 4, 2, 2, 1, "-0.74951171875",
     "0.100244140625"},
};

TEST(Raster, PunktDesPixels) {
  for (const Punktfall& f : kPunkte) {
    SCOPED_TRACE(f.name);
    const Tiefansicht a{f.mag_min, f.mag_max, f.imag_min, f.imag_max};
    const wahrheit::Raster r(a, f.breite, f.hoehe, 300);
    Zahl x(300), y(300), erwartet(300);
    r.Punkt(f.s, f.z, x.x, y.x);
    mpfr_set_str(erwartet.x, f.re, 10, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(x.x, erwartet.x)) << Text(x.x);
    mpfr_set_str(erwartet.x, f.im, 10, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(y.x, erwartet.x)) << Text(y.x);
  }
}

TEST(Raster, TausendStellenExaktZurueck) {
  // Bounds that are dyadic rationals with 1000 binary places have exactly 1000 decimal
  // places; with the truth's bits they are read without rounding, and the point of a
  // pixel is A + s * 2^-994 to the last digit.
  constexpr long kGenau = 1200;
  Zahl a(kGenau), b(kGenau), t(kGenau), erwartet(kGenau);
  // q cut after 1000 binary places, the last of them made 1.
  const auto dyadisch = [&](mpfr_ptr x, long zaehler, unsigned long nenner) {
    mpfr_set_si(t.x, zaehler, MPFR_RNDN);
    mpfr_div_ui(x, t.x, nenner, MPFR_RNDN);
    mpfr_mul_2ui(x, x, 1000, MPFR_RNDN);
    mpfr_trunc(x, x);
    mpfr_div_2ui(t.x, x, 1, MPFR_RNDN);
    if (mpfr_integer_p(t.x)) mpfr_add_ui(x, x, 1, MPFR_RNDN);
    mpfr_div_2ui(x, x, 1000, MPFR_RNDN);
  };
  dyadisch(a.x, 1, 3);
  dyadisch(b.x, -1, 7);

  Tiefansicht v;
  v.mag_min = Text(a.x, 1010);
  v.imag_min = Text(b.x, 1010);
  mpfr_set_ui_2exp(t.x, 1, -990, MPFR_RNDN);
  mpfr_add(t.x, a.x, t.x, MPFR_RNDN);
  v.mag_max = Text(t.x, 1010);
  mpfr_set_ui_2exp(t.x, 1, -991, MPFR_RNDN);
  mpfr_add(t.x, b.x, t.x, MPFR_RNDN);
  v.imag_max = Text(t.x, 1010);
  ASSERT_GE(v.mag_min.size(), 1000u);
  ASSERT_GE(v.imag_max.size(), 1000u);

  // 16 pixels over 2^-990: M = 2^994; the largest coordinate counts as 2.
  const long bits = wahrheit::Wahrheitsbits(v, 16, 8);
  EXPECT_EQ(bits, 995 + 64);
  const wahrheit::Raster r(v, 16, 8, bits);
  EXPECT_EQ(mpfr_cmp_ui_2exp(r.Massstab(), 1, 994), 0);
  Zahl x(bits), y(bits);
  r.Punkt(5, 3, x.x, y.x);
  mpfr_set_ui_2exp(erwartet.x, 5, -994, MPFR_RNDN);
  mpfr_add(erwartet.x, erwartet.x, a.x, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(x.x, erwartet.x)) << Text(x.x);
  mpfr_set_ui_2exp(erwartet.x, 3, -994, MPFR_RNDN);
  mpfr_add(erwartet.x, erwartet.x, b.x, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(y.x, erwartet.x)) << Text(y.x);
}

TEST(Wahrheitsbits, AusAbstandUndGroessterKoordinate) {
  struct Fall {
    const char *mag_min, *mag_max, *imag_min, *imag_max;
    int32_t breite, hoehe;
    long bits;
  } faelle[] = {
      // M = 1, coordinates taken as at least 2: log2(2) = 1.
      {"-2", "1", "-1.5", "1.5", 3, 3, 1 + 64},
      // 1024 pixels over 2^-30: M = 2^40, coordinates taken as 2: 2^41.
      {"0", "0.000000000931322574615478515625", "0", "0.0000000001", 1024, 10, 41 + 64},
      // Far from 0: 1000 ± 0.5e-10 at 10 pixels: log2(1000 * 1e11) = 46.5.
      {"999.99999999995", "1000.00000000005", "0", "0", 10, 1, 47 + 64},
      // The unfitted axis reaches past its bound: rows up to 2^30 at M = 1.
      {"0", "1", "0", "0.5", 1, 1073741824, 30 + 64},
      // 1e-1000 over 16 pixels near 1: log2(2 * 1.6e1001) = 3326.9.
      {"-0.5e-1000", "0.5e-1000", "0.9999999", "0.9999999", 16, 16, 3327 + 64},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.mag_min);
    const Tiefansicht a{f.mag_min, f.mag_max, f.imag_min, f.imag_max};
    EXPECT_EQ(wahrheit::Wahrheitsbits(a, f.breite, f.hoehe), f.bits);
  }
}

TEST(Wahrheit, SchlechteEingabeGibtKlarenFehler) {
  const auto meldung = [](auto aufruf) -> std::string {
    try {
      aufruf();
    } catch (const Fehler& e) {
      return e.what();
    }
    return "(kein Fehler)";
  };
  Tiefansicht gut;
  Tiefansicht schlecht = gut;
  schlecht.imag_max = "1,5";
  EXPECT_NE(meldung([&] { wahrheit::Zaehlungen(schlecht, Modus{}, 4, 4, 100); }).find("imag_max"),
            std::string::npos);
  schlecht = gut;
  schlecht.mag_j = "nan";
  EXPECT_NE(meldung([&] { wahrheit::Zaehlungen(schlecht, Modus{}, 4, 4, 100); }).find("mag_j"),
            std::string::npos);
  schlecht = gut;
  schlecht.mag_min = "1e999999999999";
  EXPECT_NE(meldung([&] { wahrheit::Wahrheitsbits(schlecht, 4, 4); }).find("Exponent"),
            std::string::npos);
  // Both extents zero: no scale.
  schlecht = gut;
  schlecht.mag_max = schlecht.mag_min;
  schlecht.imag_max = schlecht.imag_min;
  EXPECT_NE(
      meldung([&] { wahrheit::Zaehlungen(schlecht, Modus{}, 4, 4, 100); }).find("keine Ausdehnung"),
      std::string::npos);
  // An extent below the working precision is no extent either.
  schlecht = gut;
  schlecht.mag_min = "1";
  schlecht.mag_max = "1.000000000000000000000000000000000000000001";
  schlecht.imag_min = schlecht.imag_max = "0";
  EXPECT_NE(
      meldung([&] { wahrheit::Zaehlungen(schlecht, Modus{}, 4, 4, 64); }).find("keine Ausdehnung"),
      std::string::npos);
  EXPECT_NE(meldung([&] { wahrheit::Zaehlungen(gut, Modus{}, -1, 4, 100); }).find("negativ"),
            std::string::npos);
  EXPECT_NE(meldung([&] { wahrheit::Zaehlungen(gut, Modus{}, 4, 4, 0); }).find("Bits"),
            std::string::npos);
  EXPECT_NE(meldung([&] { wahrheit::Wahrheitsbits(gut, 0, 4); }), "(kein Fehler)");
  EXPECT_TRUE(wahrheit::Zaehlungen(gut, Modus{}, 0, 4, 100).empty());
}

// The judge: a truth with varied counts, a deep picture built from it.
struct Bilder {
  int32_t breite = 10, hoehe = 8;
  std::vector<int32_t> wahr, wahr64, tief;
  Bilder() {
    for (int32_t k = 0; k < breite * hoehe; ++k) wahr.push_back(100 + (k * 7) % 13);
    wahr64 = wahr;
    tief = wahr;
  }
  int32_t& Tief(int32_t s, int32_t z) { return tief[z * breite + s]; }
  wahrheit::Urteil Urteil() const {
    return wahrheit::Vergleiche(tief, wahr, wahr64, breite, hoehe);
  }
};

TEST(Vergleiche, GleichesBildIstGanzGleich) {
  const Bilder b;
  const wahrheit::Urteil u = b.Urteil();
  EXPECT_EQ(u.verglichen, 80);
  EXPECT_EQ(u.gleich, 80);
  EXPECT_EQ(u.chaotisch, 0);
  EXPECT_DOUBLE_EQ(u.anteil, 1.0);
  EXPECT_FALSE(u.glitch);
}

TEST(Vergleiche, FindetGepflanztenGlitch) {
  Bilder b;
  // A block of one wrong count, as a glitch in the deep road leaves it.
  for (int32_t z = 4; z < 7; ++z)
    for (int32_t s = 6; s < 9; ++s) b.Tief(s, z) = 5000;
  const wahrheit::Urteil u = b.Urteil();
  EXPECT_TRUE(u.glitch);
  EXPECT_EQ(u.gleich, 71);
  EXPECT_DOUBLE_EQ(u.anteil, 71.0 / 80.0);
  EXPECT_NE(u.bericht.find("Glitch: 3 x 3 Pixel ab (6, 4)"), std::string::npos) << u.bericht;
  EXPECT_NE(u.bericht.find("5000 statt"), std::string::npos) << u.bericht;
}

TEST(Vergleiche, VerstreuteFehlerSindKeinGlitch) {
  Bilder b;
  // Nine wrong pixels, never three by three: a 3 x 3 ring with its centre right, and
  // a line.
  for (int32_t z = 1; z < 4; ++z)
    for (int32_t s = 1; s < 4; ++s)
      if (s != 2 || z != 2) b.Tief(s, z) += 1;
  for (int32_t s = 0; s < 10; ++s) b.Tief(s, 6) -= 1;
  const wahrheit::Urteil u = b.Urteil();
  EXPECT_FALSE(u.glitch) << u.bericht;
  EXPECT_EQ(u.gleich, 80 - 8 - 10);
}

TEST(Vergleiche, LaesstChaotischePixelAus) {
  Bilder b;
  // Pixels whose truth moves with the precision do not count, whatever the deep road
  // gives there: a whole wrong block with one chaotic pixel is not a glitch.
  for (int32_t z = 0; z < 3; ++z)
    for (int32_t s = 0; s < 3; ++s) b.Tief(s, z) = 1;
  b.wahr64[1 * b.breite + 1] += 3;
  b.wahr64[7 * b.breite + 9] += 1;  // chaotic, and the deep road agrees with P
  const wahrheit::Urteil u = b.Urteil();
  EXPECT_EQ(u.chaotisch, 2);
  EXPECT_EQ(u.verglichen, 78);
  EXPECT_EQ(u.gleich, 78 - 8);
  EXPECT_FALSE(u.glitch) << u.bericht;
  // All chaotic: nothing to compare, and a share that passes no bound.
  b.wahr64 = b.wahr;
  for (int32_t& w : b.wahr64) w += 1;
  const wahrheit::Urteil leer = b.Urteil();
  EXPECT_EQ(leer.verglichen, 0);
  EXPECT_EQ(leer.anteil, 0.0);
  EXPECT_NE(leer.bericht.find("kein Pixel"), std::string::npos);
}

TEST(Vergleiche, FalscheGroesseIstFehler) {
  Bilder b;
  b.tief.pop_back();
  EXPECT_THROW(b.Urteil(), Fehler);
  EXPECT_THROW(wahrheit::Vergleiche(b.wahr, b.wahr, b.wahr, 10, -8), Fehler);
}

// A file in a folder of this test process's own.
class Datei {
 public:
  explicit Datei(const std::string& inhalt) {
    ordner_ =
        std::filesystem::temp_directory_path() / ("wahrheit_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(ordner_);
    pfad_ = (ordner_ / ("ansicht" + std::to_string(zaehler_++) + ".txt")).string();
    std::ofstream(pfad_) << inhalt;
  }
  ~Datei() { std::filesystem::remove_all(ordner_); }
  const std::string& Pfad() const { return pfad_; }

 private:
  static inline int zaehler_ = 0;
  std::filesystem::path ordner_;
  std::string pfad_;
};

constexpr const char* kGuteDatei =
    "# a comment\n"
    "formel = cos\n"
    "julia = true\n"
    "\n"
    "mag_min = -0.5e-40\n"
    "mag_max = 0.5e-40\n"
    "imag_min = 1\n"
    "  imag_max=1.00000000000000000000000000000000000000001  \n"
    "mag_j = -0.8\n"
    "imag_j = 0.156\n"
    "iterationen = 1000000\n"
    "breite = 32\n"
    "hoehe = 20\n"
    "# a second comment\n";

TEST(LiesAnsicht, LiestAlleSchluessel) {
  const Datei d(kGuteDatei);
  const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(d.Pfad());
  EXPECT_EQ(t.modus.formel, Formel::kosinus);
  EXPECT_TRUE(t.modus.julia);
  EXPECT_EQ(t.ansicht.mag_min, "-0.5e-40");
  EXPECT_EQ(t.ansicht.mag_max, "0.5e-40");
  EXPECT_EQ(t.ansicht.imag_min, "1");
  EXPECT_EQ(t.ansicht.imag_max, "1.00000000000000000000000000000000000000001");
  EXPECT_EQ(t.ansicht.mag_j, "-0.8");
  EXPECT_EQ(t.ansicht.imag_j, "0.156");
  EXPECT_EQ(t.ansicht.iterationen, 1000000);
  EXPECT_EQ(t.breite, 32);
  EXPECT_EQ(t.hoehe, 20);
  EXPECT_FALSE(t.nur_bench);
  EXPECT_EQ(t.beschreibung, "a comment a second comment");
  const Datei bench(std::string(kGuteDatei) + "nur_bench = true\n");
  EXPECT_TRUE(wahrheit::LiesAnsicht(bench.Pfad()).nur_bench);
}

TEST(LiesAnsicht, SchlechteDateiNenntZeileUndSchluessel) {
  struct Fall {
    const char* alt;  // a line of the good file, replaced by neu ("" drops it)
    const char* neu;
    const char* meldung;
  } faelle[] = {
      {"formel = cos\n", "formel = tan\n", "Zeile 2: formel = 'tan'"},
      {"julia = true\n", "julia = ja\n", "julia = 'ja'"},
      {"mag_min = -0.5e-40\n", "mag_min = -0.5e\n", "mag_min = '-0.5e'"},
      {"mag_j = -0.8\n", "mag_j = -0,8\n", "mag_j"},
      {"iterationen = 1000000\n", "iterationen = 1e6\n", "iterationen = '1e6'"},
      {"iterationen = 1000000\n", "iterationen = 99999999999\n", "iterationen"},
      {"breite = 32\n", "breite = 0\n", "breite = '0'"},
      {"hoehe = 20\n", "hoehe = -20\n", "hoehe"},
      {"hoehe = 20\n", "", "'hoehe' fehlt"},
      {"breite = 32\n", "breite = 32\nbreite = 16\n", "zum zweiten Mal"},
      {"breite = 32\n", "farbe = rot\n", "unbekannter Schlüssel 'farbe'"},
      {"breite = 32\n", "breite 32\n", "Zeile 12"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.neu);
    std::string text = kGuteDatei;
    const size_t ort = text.find(f.alt);
    ASSERT_NE(ort, std::string::npos);
    text.replace(ort, std::string(f.alt).size(), f.neu);
    const Datei d(text);
    try {
      wahrheit::LiesAnsicht(d.Pfad());
      ADD_FAILURE() << "no error";
    } catch (const Fehler& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(d.Pfad()), std::string::npos) << m;
      EXPECT_NE(m.find(f.meldung), std::string::npos) << m;
    }
  }
  EXPECT_THROW(wahrheit::LiesAnsicht("/nicht/da/ansicht.txt"), Fehler);
}

// The deep views of the table: each file reads, its truth runs at P and P + 64 bits and
// agrees with itself on at least 99 % of the pixels (else the view is too chaotic to
// judge the deep road by), and the picture shows more than one count.
std::vector<std::string> Tabelle() { return wahrheit::Ansichtsdateien(SPIRALIS_TIEF_ANSICHTEN); }

class Tabellenansicht : public testing::TestWithParam<std::string> {};

TEST_P(Tabellenansicht, WahrheitStehtBeiPUndPPlus64) {
  const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(GetParam());
  EXPECT_FALSE(t.beschreibung.empty()) << "every view says what it shows";
  if (t.nur_bench) GTEST_SKIP() << "its truth runs in bench/ (tief_bench)";
  EXPECT_LE(int64_t{t.breite} * t.hoehe, 48 * 48);
  const long p = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe);
  const std::vector<int32_t> a = wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, p);
  const std::vector<int32_t> b =
      wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, p + 64);
  const wahrheit::Urteil u = wahrheit::Vergleiche(a, a, b, t.breite, t.hoehe);
  EXPECT_GE(double(u.verglichen) / double(a.size()), 0.99) << u.bericht;
  EXPECT_GT(std::set<int32_t>(a.begin(), a.end()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tief, Tabellenansicht, testing::ValuesIn(Tabelle()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = std::filesystem::path(info.param).stem();
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(Tabelle, DecktFormelnModiGroessenUndGrenzen) {
  std::set<Formel> formeln;
  bool julia = false, nicht_quadratisch = false, tiefer_als_1e1000 = false;
  int32_t kleinste = INT32_MAX, groesste = 0;
  for (const std::string& pfad : Tabelle()) {
    const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(pfad);
    formeln.insert(t.modus.formel);
    julia |= t.modus.julia;
    nicht_quadratisch |= t.breite != t.hoehe;
    tiefer_als_1e1000 |= wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe) > 3300;
    kleinste = std::min(kleinste, t.ansicht.iterationen);
    groesste = std::max(groesste, t.ansicht.iterationen);
  }
  EXPECT_EQ(formeln.size(), 5u);
  EXPECT_TRUE(julia);
  EXPECT_TRUE(nicht_quadratisch);
  EXPECT_TRUE(tiefer_als_1e1000);
  EXPECT_LE(kleinste, 1000);
  EXPECT_GE(groesste, 1000000);
}

}  // namespace
