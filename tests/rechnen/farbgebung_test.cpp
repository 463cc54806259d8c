// Gradient colourings: gradient files and text, the mapping onto a gradient, auto-ranging,
// distance shading, the smooth count and the average in linear light.
#include "rechnen/farbgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "rechnen/fehler.h"
#include "rechnen/nachlauf.h"
#include "rechnen/pixelwert.h"

namespace {

using namespace rechnen;

// Float limits for the smooth count and distance of a Pixelwert, which the tests fill with float
// values. Tests that need these limits as double build their own.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The sRGB curves straight from their definition, for comparing the tables against.
long double ReferenzLinear(long double s) {
  // Near black the curve is a straight line, above that a power. The limit 0.04045 here and
  // 0.0031308 in the inverse are the same point seen from both sides: 0.04045 / 12.92 is about
  // 0.0031308.
  return s <= 0.04045L ? s / 12.92L : std::pow((s + 0.055L) / 1.055L, 2.4L);
}
long double ReferenzSrgb(long double l) {
  return l <= 0.0031308L ? l * 12.92L : 1.055L * std::pow(l, 1 / 2.4L) - 0.055L;
}
// Adding 0.5 before the floor rounds to the nearest byte. Half the light gives 0.7354 on the
// curve, times 255 is 187.5 and a little more, so 188.
uint32_t ReferenzByte(long double l) {
  return static_cast<uint32_t>(std::floor(ReferenzSrgb(l) * 255 + 0.5L));
}

// Runs f and turns a thrown Fehler into its text, so that one string comparison covers both
// outcomes. Another type of exception passes through and fails the test instead of looking like a
// message.
std::string Meldung(const std::function<void()>& f) {
  try {
    f();
  } catch (const Fehler& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- Gradients ----

struct GuteDatei {
  const char* name;
  std::string text;
  std::vector<Farbe> farben;
};

TEST(Verlauf, ReadsGradientFiles) {
  // A '#' followed by a blank or the end of the line starts a comment, while a '#' directly before
  // the digits belongs to the colour. Hence "0000ff # blue" is one colour and "#\r\n" is none.
  const GuteDatei faelle[] = {
      {"both spellings, red first",
       "#123456\nabcdef\n",
       {RGB(0x12, 0x34, 0x56), RGB(0xAB, 0xCD, 0xEF)}},
      {"comments, blanks, mixed case, CRLF",
       "# my gradient\r\n\r\n  \tFF0000 \r\n#00Ff00\r\n#\r\n0000ff # blue\r\n#\tend",
       {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}},
      {"byte order mark, no final newline", "\xEF\xBB\xBF#000000\n#ffffff", {Schwarz, Weiss}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(LiesVerlauf(f.text, "g.txt").farben, f.farben);
  }
}

// The message is compared in full, so a change to its wording, line number or quoting must be made
// in the tables as well.
struct SchlechteDatei {
  const char* name;
  std::string text;
  std::string meldung;
};

TEST(Verlauf, RefusesBadGradientFilesNamingTheLine) {
  std::string viele;
  // Exactly as many colours as are allowed. The text passes as it is at the end of the test, and
  // one more colour makes it the "too many" case.
  for (int i = 0; i < 4096; ++i) viele += "#102030\n";
  const SchlechteDatei faelle[] = {
      {"not hex", "ff0000\n\nzz0000\n", "g.txt:3: 'zz0000' is not a colour (#RRGGBB)"},
      {"comment without a space", "#comment\nff0000\n00ff00\n",
       "g.txt:1: '#comment' is not a colour (#RRGGBB)"},
      {"short colour after CRLF lines", "ff0000\r\n\r\n\r\n#ff00\r\n",
       "g.txt:4: '#ff00' is not a colour (#RRGGBB)"},
      {"seven digits", "ff0000\n#ff00001\n", "g.txt:2: '#ff00001' is not a colour (#RRGGBB)"},
      {"C prefix", "0xff0000\n", "g.txt:1: '0xff0000' is not a colour (#RRGGBB)"},
      {"two colours on a line", "ff0000 00ff00\n",
       "g.txt:1: 'ff0000 00ff00' is not a colour (#RRGGBB) with an optional \"# comment\""},
      {"bytes outside ASCII", "ff0000\n\xC3\xA4\x01\n",
       "g.txt:2: '?"
       "?"
       "?' is not a colour (#RRGGBB)"},
      {"long line", "ff0000\n" + std::string(100, 'x'),
       "g.txt:2: '" + std::string(40, 'x') + "...' is not a colour (#RRGGBB)"},
      {"one colour", "# one\nff0000\n", "g.txt: a gradient needs at least 2 colours (found 1)"},
      {"empty", "", "g.txt: a gradient needs at least 2 colours (found 0)"},
      {"comments only", "# a\n#\n\n", "g.txt: a gradient needs at least 2 colours (found 0)"},
      {"too many", "# many\n" + viele + "ffffff\n",
       "g.txt:4098: a gradient has at most 4096 colours"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Meldung([&] { LiesVerlauf(f.text, "g.txt"); }), f.meldung);
  }
  // The upper limit itself is still accepted.
  EXPECT_EQ(LiesVerlauf(viele, "g.txt").farben.size(), HoechstFarben);
}

TEST(Verlauf, OneLineFormRoundTrip) {
  const Verlauf v{{RGB(0x12, 0x34, 0xAB), Weiss, Schwarz}};
  // The text is written in lower case but read in either case, so the round trip holds for the
  // colours and not for the spelling of the input.
  EXPECT_EQ(VerlaufText(v), "1234ab ffffff 000000");
  EXPECT_EQ(VerlaufAusText("1234AB FFFFFF 000000", "p.txt"), v);

  std::vector<Verlauf> verlaeufe;
  for (const char* name : {"klassisch", "glut", "regenbogen", "tinte", "grau"}) {
    verlaeufe.push_back(EingebauterVerlauf(name).value());
  }
  Verlauf gross;
  // The product wraps modulo 2^32 and scatters the bits. The shift by 8 leaves 24 of them, which
  // is needed because six hex digits have no room for a top byte and the round trip would lose it.
  for (uint32_t i = 0; i < HoechstFarben; ++i) gross.farben.push_back((i * 2654435761u) >> 8);
  verlaeufe.push_back(gross);
  for (const Verlauf& w : verlaeufe) {
    // Twenty characters are the first three colours with their spaces, enough to tell the
    // gradients apart without printing 4096 colours.
    SCOPED_TRACE(VerlaufText(w).substr(0, 20));
    EXPECT_EQ(VerlaufAusText(VerlaufText(w), "p.txt"), w);
  }
}

TEST(Verlauf, OneLineFormIsStrict) {
  std::string viele = "000000";
  // One colour is there already, so counting from 1 up to and including HoechstFarben gives 4097,
  // one too many.
  for (size_t i = 1; i <= HoechstFarben; ++i) viele += " 000000";
  // Unlike the file form, this one takes neither a '#' nor a tab, and no space at the ends. A tab
  // doesn't separate, so "ff0000\t00ff00" is reported as one bad colour with the tab shown as '?'.
  const SchlechteDatei faelle[] = {
      {"empty", "", "p.txt: a gradient needs at least 2 colours (found 0)"},
      {"one colour", "ff0000", "p.txt: a gradient needs at least 2 colours (found 1)"},
      {"two spaces", "ff0000  00ff00", "p.txt: colours are separated by single spaces"},
      {"leading space", " ff0000 00ff00", "p.txt: colours are separated by single spaces"},
      {"trailing space", "ff0000 00ff00 ", "p.txt: colours are separated by single spaces"},
      {"tab", "ff0000\t00ff00", "p.txt: 'ff0000?00ff00' is not a colour (rrggbb)"},
      {"hash", "ff0000 #00ff00", "p.txt: '#00ff00' is not a colour (rrggbb)"},
      {"five digits", "ff0000 0ff00", "p.txt: '0ff00' is not a colour (rrggbb)"},
      {"too many", viele, "p.txt: a gradient has at most 4096 colours"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Meldung([&] { VerlaufAusText(f.text, "p.txt"); }), f.meldung);
  }
}

TEST(Verlauf, BuiltInNames) {
  const std::string namen = Verlaufsnamen(", ");
  std::vector<std::string> einzeln;
  // Cuts the list at each ", ". For the last name ende is npos, and ende - pos is then so large
  // that substr takes the rest of the string.
  for (size_t pos = 0;;) {
    const size_t ende = namen.find(", ", pos);
    einzeln.push_back(namen.substr(pos, ende - pos));
    if (ende == std::string::npos) break;
    pos = ende + 2;
  }
  EXPECT_GE(einzeln.size(), 4u);
  std::vector<Verlauf> gesehen;
  for (const std::string& name : einzeln) {
    SCOPED_TRACE(name);
    const std::optional<Verlauf> v = EingebauterVerlauf(name);
    ASSERT_TRUE(v.has_value());
    EXPECT_GE(v->farben.size(), MindestFarben);
    EXPECT_LE(v->farben.size(), HoechstFarben);
    // A colour has nothing above its lower 24 bits, which the six digits of the text form rely on.
    EXPECT_TRUE(
        std::all_of(v->farben.begin(), v->farben.end(), [](Farbe f) { return f <= 0xFFFFFF; }));
    // Compares the colours with those of the names seen before, so two names for the same gradient
    // fail here.
    EXPECT_EQ(std::count(gesehen.begin(), gesehen.end(), *v), 0);
    gesehen.push_back(*v);
  }
  // With a null separator the names follow each other directly. The length must therefore shrink
  // by two characters for each gap: 4 names have 3 gaps, so 6 characters less.
  EXPECT_EQ(Verlaufsnamen(nullptr).size(), namen.size() - 2 * (einzeln.size() - 1));
  EXPECT_EQ(EingebauterVerlauf("klassisch")->farben.front(), RGB(0x00, 0x07, 0x64));
  // A name must match exactly, including its case and without blanks around it.
  for (const char* falsch : {"", "Klassisch", "klassisch ", "nix"}) {
    EXPECT_FALSE(EingebauterVerlauf(falsch).has_value()) << falsch;
  }
}

// Black, red 240 and green 240 at positions 0, 1/3 and 2/3 of the cycle.
const Verlauf kAmpel{{Schwarz, RGB(240, 0, 0), RGB(0, 240, 0)}};

struct Stelle {
  double t;
  Farbe farbe;
};

TEST(Verlauf, ColourBetweenNeighbours) {
  // The three colours divide the cycle into thirds, the last of which leads back to the first
  // colour. For 0.25, 0.25 * 3 = 0.75 of the way from black to red gives 240 * 0.75 = 180. For
  // 0.9, 2.7 is 0.7 of the way from green to black, so 240 * 0.3 = 72. A position below 0 counts
  // from the end, so -0.25 is 0.75. The fraction of -1e-300 rounds to a full 1.0 and must still
  // give the first colour, not an index behind the last.
  const Stelle faelle[] = {
      {0, Schwarz},
      {0.25, RGB(180, 0, 0)},
      {1.0 / 3, RGB(240, 0, 0)},
      {0.5, RGB(120, 120, 0)},
      {0.75, RGB(0, 180, 0)},
      {0.9, RGB(0, 72, 0)},  // blending back into the first colour
      {1, Schwarz},
      {-0.25, RGB(0, 180, 0)},
      {7.5, RGB(120, 120, 0)},
      {-1e-300, Schwarz},
      {1e300, Schwarz},
      {std::numeric_limits<double>::infinity(), Schwarz},
      {-std::numeric_limits<double>::infinity(), Schwarz},
      {std::numeric_limits<double>::quiet_NaN(), Schwarz},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "t " << f.t);
    EXPECT_EQ(Verlaufsfarbe(kAmpel, f.t), f.farbe);
  }
  // Positions without a fraction take the first colour, which here is not the black that
  // a broken conversion would give anyway.
  const Verlauf bunt{{RGB(10, 20, 30), RGB(200, 100, 50)}};
  for (const double t : {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -1e-300, 1e300}) {
    EXPECT_EQ(Verlaufsfarbe(bunt, t), RGB(10, 20, 30)) << t;
  }
  // Half way rounds up.
  EXPECT_EQ(Verlaufsfarbe(Verlauf{{Schwarz, RGB(1, 3, 255)}}, 0.25), RGB(1, 2, 128));
  // Gradients with fewer than two colours are refused when read, but the lookup itself copes with
  // them: a single colour is returned as it is, and an empty gradient gives black.
  EXPECT_EQ(Verlaufsfarbe(Verlauf{{RGB(9, 8, 7)}}, 0.3), RGB(9, 8, 7));
  EXPECT_EQ(Verlaufsfarbe(Verlauf{}, 0.3), Schwarz);
}

// ---- The colouring ----

Farbgebung Ampel() {
  // The base for the cases below. A cycle of 12 counts over three colours puts 4 counts between
  // neighbours, so each count moves a channel by 240 / 4 = 60 and the expected colours can be
  // worked out by hand. The smooth count is off so that the whole count decides.
  Farbgebung g;
  g.verlauf = kAmpel;
  g.zyklus = 12;
  g.glatt = false;
  return g;
}

struct Fall {
  const char* name;
  Pixelwert w;
  Farbgebung g;
  Farbe farbe;
};

// Applies the change to a fresh copy of Ampel(), so a table row shows just the fields that differ
// and no case affects another.
template <typename F>
Farbgebung Mit(F aendern) {
  Farbgebung g = Ampel();
  aendern(g);
  return g;
}

TEST(Farbgebung, NamesOfScalingAndRange) {
  const std::pair<Skalierung, const char*> skalierungen[] = {
      {Skalierung::linear, "linear"}, {Skalierung::wurzel, "sqrt"}, {Skalierung::log, "log"}};
  for (const auto& [s, name] : skalierungen) {
    EXPECT_STREQ(Skalierungsname(s), name);
    EXPECT_EQ(SkalierungAusName(name), s);
  }
  const std::pair<Bereich, const char*> bereiche[] = {
      {Bereich::fest, "fixed"}, {Bereich::spanne, "range"}, {Bereich::histogramm, "histogram"}};
  for (const auto& [b, name] : bereiche) {
    EXPECT_STREQ(Bereichsname(b), name);
    EXPECT_EQ(BereichAusName(name), b);
  }
  // The names of the enumerators, such as "wurzel" and "fest", are not the names that are read and
  // written. Case and blanks count too.
  for (const char* falsch : {"", "Linear", "wurzel", "fest", "range "}) {
    EXPECT_FALSE(SkalierungAusName(falsch).has_value()) << falsch;
    EXPECT_FALSE(BereichAusName(falsch).has_value()) << falsch;
  }
  // A value outside the enumeration gives an empty string and not a null pointer, which
  // EXPECT_STREQ would tell apart.
  EXPECT_STREQ(Skalierungsname(static_cast<Skalierung>(9)), "");
  EXPECT_STREQ(Bereichsname(static_cast<Bereich>(9)), "");
}

struct Pruefung {
  const char* name;
  Farbgebung g;
  const char* teil;  // part of the message, or nullptr where the colouring is fine
};

TEST(Farbgebung, ChecksEveryField) {
  // A colouring that carries a name must also carry the colours of that built-in gradient. Here
  // both agree, while the "grau" rows below set the name with other colours or with none.
  Farbgebung klassisch = Ampel();
  klassisch.verlauf = *EingebauterVerlauf("klassisch");
  klassisch.verlaufname = "klassisch";
  Verlauf zu_viele;
  zu_viele.farben.assign(HoechstFarben + 1, Weiss);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // No colours at all are allowed as long as no name is set, but a single colour is refused. The
  // row with 16 samples lies on the upper limit, and its offset of -1e9 shows that an offset has
  // to be finite but may have any sign and be large.
  const Pruefung faelle[] = {
      {"gradient from text", Ampel(), nullptr},
      {"built-in by name", klassisch, nullptr},
      {"most of everything", Mit([](Farbgebung& g) {
         g.proben = 16;
         g.abstand = 2.5;
         g.versatz = -1e9;
         g.zyklus = 1e-3;
       }),
       nullptr},
      {"no gradient: the fixed schemes", Mit([](Farbgebung& g) { g.verlauf = {}; }), nullptr},
      {"a name without its colours", Mit([](Farbgebung& g) {
         g.verlauf = {};
         g.verlaufname = "grau";
       }),
       "not those of the built-in 'grau'"},
      {"one colour", Mit([](Farbgebung& g) { g.verlauf.farben.resize(1); }), "at least 2"},
      {"too many colours", Mit([&](Farbgebung& g) { g.verlauf = zu_viele; }), "at most 4096"},
      {"unknown name", Mit([](Farbgebung& g) { g.verlaufname = "nix"; }), "unknown gradient 'nix'"},
      {"name with other colours", Mit([](Farbgebung& g) { g.verlaufname = "grau"; }),
       "not those of the built-in 'grau'"},
      {"cycle 0", Mit([](Farbgebung& g) { g.zyklus = 0; }), "cycle length"},
      {"cycle below 0", Mit([](Farbgebung& g) { g.zyklus = -5; }), "cycle length"},
      {"cycle NaN", Mit([&](Farbgebung& g) { g.zyklus = nan; }), "cycle length"},
      {"cycle infinite", Mit([&](Farbgebung& g) { g.zyklus = inf; }), "cycle length"},
      {"offset NaN", Mit([&](Farbgebung& g) { g.versatz = nan; }), "offset"},
      {"offset infinite", Mit([&](Farbgebung& g) { g.versatz = -inf; }), "offset"},
      {"scaling without a name",
       Mit([](Farbgebung& g) { g.skalierung = static_cast<Skalierung>(3); }), "unknown scaling"},
      {"range mode without a name", Mit([](Farbgebung& g) { g.bereich = static_cast<Bereich>(3); }),
       "unknown range mode"},
      {"shading below 0", Mit([](Farbgebung& g) { g.abstand = -1; }), "shading width"},
      {"shading NaN", Mit([&](Farbgebung& g) { g.abstand = nan; }), "shading width"},
      {"shading infinite", Mit([&](Farbgebung& g) { g.abstand = inf; }), "shading width"},
      {"no samples", Mit([](Farbgebung& g) { g.proben = 0; }), "1 to 16 (not 0)"},
      {"too many samples", Mit([](Farbgebung& g) { g.proben = 17; }), "1 to 16 (not 17)"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string m = Meldung([&] { PruefeFarbgebung(f.g); });
    // A null teil demands that nothing is thrown. Otherwise just a part of the message is looked
    // for, so the rest of the wording may change.
    if (f.teil == nullptr) {
      EXPECT_EQ(m, "(no error)");
    } else {
      EXPECT_NE(m.find(f.teil), std::string::npos) << m;
    }
  }
}

TEST(Farbgebung, FixedCycleByHand) {
  // Above all counts in the table, since a count that reaches the limit would be coloured as
  // interior.
  const int32_t limit = 1000;
  // The values in braces are the count, then the smooth count. The position is value / cycle plus
  // the offset: 999 is 83 cycles of 12 and 3 more, so 0.25 and red 180. A smooth count of -1.2
  // gives -0.1, which is 0.9 of a cycle. With sqrt, 4 of 16 is 2 / 4. With log both sides get 1
  // added, so 3 of 15 is ln 4 / ln 16 = 0.5. A value below 0 counts as 0 under the root.
  const Fall faelle[] = {
      {"count 0", {0}, Ampel(), Schwarz},
      {"count 1: a quarter of a third", {1}, Ampel(), RGB(60, 0, 0)},
      {"count 4: the second colour", {4}, Ampel(), RGB(240, 0, 0)},
      {"count 6: half a cycle", {6}, Ampel(), RGB(120, 120, 0)},
      {"count 9", {9}, Ampel(), RGB(0, 180, 0)},
      {"count 12: one whole cycle", {12}, Ampel(), Schwarz},
      {"count 13 as count 1", {13}, Ampel(), RGB(60, 0, 0)},
      {"far beyond many cycles", {999}, Ampel(), RGB(180, 0, 0)},
      {"offset a quarter", {0}, Mit([](Farbgebung& g) { g.versatz = 0.25; }), RGB(180, 0, 0)},
      {"offset below 0", {0}, Mit([](Farbgebung& g) { g.versatz = -0.25; }), RGB(0, 180, 0)},
      {"offset beyond a cycle", {0}, Mit([](Farbgebung& g) { g.versatz = 3.5; }), RGB(120, 120, 0)},
      {"smooth count used", {1, 2.0f}, Mit([](Farbgebung& g) { g.glatt = true; }), RGB(120, 0, 0)},
      {"smooth count off", {1, 2.0f}, Ampel(), RGB(60, 0, 0)},
      {"smooth count NaN falls back to the count",
       {1, kNaN},
       Mit([](Farbgebung& g) { g.glatt = true; }),
       RGB(60, 0, 0)},
      {"smooth count below 0",
       {0, -1.2f},
       Mit([](Farbgebung& g) { g.glatt = true; }),
       RGB(0, 72, 0)},
      {"sqrt: 4 of 16",
       {4},
       Mit([](Farbgebung& g) {
         g.skalierung = Skalierung::wurzel;
         g.zyklus = 16;
       }),
       RGB(120, 120, 0)},
      {"sqrt: 1 of 16",
       {1},
       Mit([](Farbgebung& g) {
         g.skalierung = Skalierung::wurzel;
         g.zyklus = 16;
       }),
       RGB(180, 0, 0)},
      {"sqrt of a value below 0",
       {0, -3.0f},
       Mit([](Farbgebung& g) {
         g.skalierung = Skalierung::wurzel;
         g.glatt = true;
       }),
       Schwarz},
      {"log: ln 4 of ln 16",
       {3},
       Mit([](Farbgebung& g) {
         g.skalierung = Skalierung::log;
         g.zyklus = 15;
       }),
       RGB(120, 120, 0)},
      {"log: ln 2 of ln 16",
       {1},
       Mit([](Farbgebung& g) {
         g.skalierung = Skalierung::log;
         g.zyklus = 15;
       }),
       RGB(180, 0, 0)},
  };
  // In the fixed mode the position comes from the cycle length alone, so the mapping may stay
  // empty.
  const Zuordnung leer;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Einfaerben(f.w, f.g, leer, limit), f.farbe);
  }
}

TEST(Farbgebung, InteriorAndUnreachedPixels) {
  // The shading is switched on to show that it leaves interior pixels alone: the one with distance
  // 0 keeps the inner colour and does not turn black.
  Farbgebung g = Ampel();
  g.innen = RGB(1, 2, 3);
  g.abstand = 5;
  const Zuordnung z;
  // A negative count gives white whatever the gradient is. From the limit upwards a pixel is
  // interior, which for a limit of 0 already includes count 0. The last case, 99, is just below
  // the limit: 99 is 8 cycles and 3 more, so a quarter cycle, and an infinite distance doesn't
  // darken it.
  EXPECT_EQ(Einfaerben({-1}, g, z, 100), Weiss);
  EXPECT_EQ(Einfaerben({std::numeric_limits<int32_t>::min()}, g, z, 100), Weiss);
  EXPECT_EQ(Einfaerben({100, 5.0f, 0.0f}, g, z, 100), RGB(1, 2, 3));
  EXPECT_EQ(Einfaerben({std::numeric_limits<int32_t>::max()}, g, z, 100), RGB(1, 2, 3));
  EXPECT_EQ(Einfaerben({0}, g, z, 0), RGB(1, 2, 3));
  EXPECT_EQ(Einfaerben({99, 0, kInf}, g, z, 100), RGB(180, 0, 0));
}

// Both ends are included, so 0 to 1999 gives 2000 values, each equal to its rank.
std::vector<Pixelwert> Zaehlungen(int32_t von, int32_t bis) {
  std::vector<Pixelwert> w;
  for (int32_t n = von; n <= bis; ++n) w.push_back({n});
  return w;
}

TEST(Farbgebung, RangeIgnoresAStrayPixel) {
  // The limit is above the stray count of 1,000,000, which would otherwise drop out as interior
  // and leave nothing to test.
  const int32_t limit = 2'000'000;
  Farbgebung g = Ampel();
  g.bereich = Bereich::spanne;
  std::vector<Pixelwert> werte = Zaehlungen(0, 1999);
  werte.push_back({1'000'000});
  // Interior and unreached pixels are no part of the range.
  for (int i = 0; i < 300; ++i) werte.push_back({i % 2 ? limit : -1});
  const Zuordnung z = Zuordne(g, werte.data(), werte.size(), limit);
  // Of 2001 values the 0.1 % and 99.9 % quantiles sit at ranks 2 and 1998.
  ASSERT_EQ(z.stuetzen, (std::vector<double>{2, 1998}));
  // The position is (n - 2) / 1996, held within 0 and 1. For 1499 that is 1497 / 1996 = 0.75. The
  // stray pixel lands on 1 and does not stretch the scale for the others.
  const struct {
    int32_t n;
    double lage;
  } faelle[] = {{1000, 0.5}, {1499, 0.75}, {2, 0}, {1998, 1}, {0, 0}, {1'000'000, 1}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "count " << f.n);
    EXPECT_DOUBLE_EQ(Lage({f.n}, g, z), f.lage);
  }
}

struct Lagefall {
  float v;
  double lage;
};

TEST(Farbgebung, RangeMapsOntoOneCycleClamped) {
  Farbgebung g = Ampel();
  g.bereich = Bereich::spanne;
  g.glatt = true;
  g.versatz = 0.25;
  std::vector<Pixelwert> werte;
  // The smooth counts run from 10 to 20 while the whole counts run from 0 to 100, so a range taken
  // from the wrong field would be noticed. Of the 4001 values, ranks 4 and 3996 hold 10.01 and
  // 19.99.
  for (int i = 0; i <= 4000; ++i) werte.push_back({i / 40, 10 + i / 400.0f});
  const Zuordnung z = Zuordne(g, werte.data(), werte.size(), 1000);
  ASSERT_EQ(z.stuetzen.size(), 2u);
  const double lo = z.stuetzen[0], hi = z.stuetzen[1];
  EXPECT_NEAR(lo, 10.01, 1e-6);
  EXPECT_NEAR(hi, 19.99, 1e-6);
  // The value is clamped first and the offset added after that, so the top end gives 1.25 and is
  // not reduced to 0.25 here. Taking the fraction is left to the colour lookup.
  const Lagefall faelle[] = {{5, 0.25},
                             {static_cast<float>(lo), 0.25},
                             {15, 0.75},
                             {static_cast<float>(hi), 1.25},
                             {500, 1.25}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "value " << f.v);
    EXPECT_NEAR(Lage({1, f.v}, g, z), f.lage, 1e-6);
  }
  // The ends take their colours instead of wrapping round: beyond the top is the top.
  EXPECT_EQ(Einfaerben({1, 500}, g, z, 1000), Einfaerben({1, 30}, g, z, 1000));
  EXPECT_EQ(Einfaerben({1, 15}, g, z, 1000), RGB(0, 180, 0));
}

TEST(Farbgebung, RangeOfNoWidth) {
  Farbgebung g = Ampel();
  g.bereich = Bereich::spanne;
  // All values are equal, so both ends of the range coincide and a division by its width would be
  // 0 / 0. The value itself takes the middle, and whatever lies below or above takes the ends.
  const std::vector<Pixelwert> werte(50, Pixelwert{7});
  const Zuordnung z = Zuordne(g, werte.data(), werte.size(), 100);
  EXPECT_EQ(Lage({6}, g, z), 0);
  EXPECT_EQ(Lage({7}, g, z), 0.5);
  EXPECT_EQ(Lage({8}, g, z), 1);
  EXPECT_EQ(Einfaerben({7}, g, z, 100), RGB(120, 120, 0));
}

TEST(Farbgebung, ZuordnungDependsOnlyOnTheValues) {
  std::vector<Pixelwert> gestreut;
  for (int i = 0; i < 3000; ++i) {
    // 7919 and 3001 have no common factor, so the 3000 values are all different and come in
    // scattered order, from -50 upwards. The count is held at 0 or more, because a negative one
    // would mark the pixel as unreached and remove it from the sample.
    const float v = static_cast<float>((i * 7919) % 3001) * 0.37f - 50;
    gestreut.push_back({static_cast<int32_t>(std::max(v, 0.0f)), v});
  }
  // 1025 values put every histogram knot on a rank of its own, many of them on a smooth
  // count of 0 that a road may give with either sign.
  std::vector<Pixelwert> nullen;
  for (int i = 0; i < 1025; ++i) nullen.push_back({0, i < 400 ? (i % 2 ? -0.0f : 0.0f) : i * 1.0f});
  for (const auto* werte : {&gestreut, &nullen}) {
    // The same values in two other orders, as they would arrive if the pixels were gone through
    // differently. The mapping must not change by a single bit.
    std::vector<Pixelwert> rueckwaerts(werte->rbegin(), werte->rend());
    std::vector<Pixelwert> gedreht = *werte;
    std::rotate(gedreht.begin(), gedreht.begin() + 123, gedreht.end());
    for (const Bereich b : {Bereich::spanne, Bereich::histogramm}) {
      for (const Skalierung s : {Skalierung::linear, Skalierung::wurzel, Skalierung::log}) {
        SCOPED_TRACE(testing::Message() << werte->size() << " values, " << Bereichsname(b) << " "
                                        << Skalierungsname(s));
        Farbgebung g = Ampel();
        g.bereich = b;
        g.skalierung = s;
        g.glatt = true;
        const Zuordnung z = Zuordne(g, werte->data(), werte->size(), 10000);
        ASSERT_FALSE(z.stuetzen.empty());
        EXPECT_TRUE(std::is_sorted(z.stuetzen.begin(), z.stuetzen.end()));
        // Compares bit patterns because == takes 0.0 and -0.0 as equal. A sort may leave the two
        // in any order among themselves, so the sign found at a rank could otherwise depend on the
        // input order without being noticed.
        const auto bits = [](const Zuordnung& a) {
          std::vector<uint64_t> r;
          for (const double d : a.stuetzen) r.push_back(std::bit_cast<uint64_t>(d));
          return r;
        };
        EXPECT_EQ(bits(Zuordne(g, rueckwaerts.data(), rueckwaerts.size(), 10000)), bits(z));
        EXPECT_EQ(bits(Zuordne(g, gedreht.data(), gedreht.size(), 10000)), bits(z));
      }
    }
  }
}

TEST(Farbgebung, HistogramSpreadsASkewedSampleEvenly) {
  Farbgebung g;
  g.verlauf = Verlauf{{Schwarz, RGB(240, 0, 0), RGB(0, 240, 0), RGB(0, 0, 240)}};
  g.bereich = Bereich::histogramm;
  // Cubes crowd the values at the low end; in a given order, shuffled.
  const int m = 4000;
  std::vector<float> roh(m + 1);
  for (int i = 0; i <= m; ++i) roh[i] = 1000.0f * std::pow(i / float(m), 3.0f);
  std::vector<Pixelwert> werte;
  for (int i = 0; i <= m; ++i) {
    // 2713 and 4001 have no common factor, so j visits each index once: the sample is complete,
    // merely out of order.
    const int j = (i * 2713) % (m + 1);
    werte.push_back({static_cast<int32_t>(roh[j]), roh[j]});
  }
  const Zuordnung z = Zuordne(g, werte.data(), werte.size(), 5000);
  // Four colours sit at 0, 1/4, 1/2 and 3/4 of the cycle, so a value at a quartile must hit one of
  // them exactly.
  const Farbe quartile[] = {RGB(240, 0, 0), RGB(0, 240, 0), RGB(0, 0, 240)};
  for (int q = 1; q <= 3; ++q) {
    SCOPED_TRACE(testing::Message() << "quartile " << q);
    // The count is 0 in each lookup and the smooth value alone differs. This relies on a default
    // Farbgebung having the smooth count switched on, as the test doesn't set it.
    const Pixelwert w{0, roh[q * m / 4]};
    EXPECT_DOUBLE_EQ(Lage(w, g, z), q / 4.0);
    EXPECT_EQ(Einfaerben(w, g, z, 5000), quartile[q - 1]);
  }
  // The ideal position of the i-th smallest value is its rank i / 4000. Between the knots the
  // mapping only comes close to this, hence the tolerance of a thousandth.
  double groesster_fehler = 0;
  for (int i = 0; i <= m; ++i) {
    groesster_fehler =
        std::max(groesster_fehler, std::fabs(Lage({0, roh[i]}, g, z) - i / double(m)));
  }
  EXPECT_LT(groesster_fehler, 1e-3);
  // Between ranks it stays smooth and in order.
  const double a = Lage({0, roh[1000]}, g, z), b = Lage({0, (roh[1000] + roh[1001]) / 2}, g, z),
               c = Lage({0, roh[1001]}, g, z);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // Values the sample did not reach take the ends; the offset shifts the whole.
  EXPECT_EQ(Lage({0, -5}, g, z), 0);
  EXPECT_EQ(Lage({0, 2000}, g, z), 1);
  g.versatz = 0.5;
  EXPECT_DOUBLE_EQ(Lage({0, roh[m / 4]}, g, z), 0.75);
}

TEST(Farbgebung, HistogramPutsEqualSharesInTheMiddleOfTheirShare) {
  Farbgebung g = Ampel();
  g.bereich = Bereich::histogramm;
  std::vector<Pixelwert> werte;
  // Each value makes up half of the sample. 10 covers the shares from 0 to 0.5 and takes their
  // middle, 0.25, and 20 likewise takes 0.75. A value between them, 15, falls half way.
  for (int i = 0; i < 1000; ++i) {
    werte.push_back({10});
    werte.push_back({20});
  }
  const Zuordnung z = Zuordne(g, werte.data(), werte.size(), 100);
  EXPECT_NEAR(Lage({10}, g, z), 0.25, 1e-3);
  EXPECT_NEAR(Lage({15}, g, z), 0.5, 1e-3);
  EXPECT_NEAR(Lage({20}, g, z), 0.75, 1e-3);
}

TEST(Farbgebung, WithoutAFittingZuordnungMapsAsFixed) {
  const int32_t limit = 100;
  for (const Bereich b : {Bereich::spanne, Bereich::histogramm}) {
    SCOPED_TRACE(Bereichsname(b));
    Farbgebung g = Ampel();
    g.bereich = b;
    // A count equal to the limit is interior, so the sample holds nothing to build a mapping from.
    // The result must be the same as for no pixels at all.
    const std::vector<Pixelwert> innen(10, Pixelwert{limit});
    const Zuordnung ohne = Zuordne(g, innen.data(), innen.size(), limit);
    EXPECT_TRUE(ohne.stuetzen.empty());
    EXPECT_EQ(Zuordne(g, nullptr, 0, limit), ohne);
    // With an empty mapping both automatic modes fall back to the cycle length, so count 1 is 1/12
    // of a cycle as in the fixed mode.
    EXPECT_EQ(Einfaerben({1}, g, ohne, limit), RGB(60, 0, 0));
    EXPECT_EQ(Einfaerben({1}, g, Zuordnung{}, limit), RGB(60, 0, 0));
    // A null pointer is accepted together with a length of 0, but refused when values are
    // announced.
    EXPECT_NE(Meldung([&] { Zuordne(g, nullptr, 5, limit); }), "(no error)");
  }
  Farbgebung fest = Ampel();
  const std::vector<Pixelwert> werte = Zaehlungen(0, 50);
  // In the fixed mode the values are not evaluated, and the mapping stays empty although there are
  // some.
  EXPECT_EQ(Zuordne(fest, werte.data(), werte.size(), limit), Zuordnung{});
}

struct Schatten {
  const char* name;
  float abstand;
  double breite;
  Farbe farbe;
};

TEST(Farbgebung, DistanceShading) {
  const Farbe c = RGB(200, 100, 40);
  // Halves the light and not the byte: decode, divide, encode again. 200 thus becomes 146 and not
  // 100.
  const auto halb = [](uint8_t b) { return ReferenzByte(ReferenzLinear(b / 255.0L) / 2); };
  const Farbe halbe = RGB(halb(200), halb(100), halb(40));
  const Schatten faelle[] = {
      {"on the boundary", 0, 4, Schwarz},
      {"NaN is on the boundary", kNaN, 4, Schwarz},
      // sqrt(1 / 4) halves the light.
      {"a quarter of the width", 1, 4, halbe},
      {"at the width", 4, 4, c},
      {"beyond the width", 10, 4, c},
      {"far away", kInf, 4, c},
      {"not estimated", -1, 4, c},
      {"shading off", 0, 0, c},
  };
  Farbgebung g = Ampel();
  // Two equal colours make the gradient constant, so the count plays no part and each difference
  // comes from the shading.
  g.verlauf = Verlauf{{c, c}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    g.abstand = f.breite;
    // The same expectation through the whole colouring and through the shading function on its
    // own, so the two can't drift apart.
    EXPECT_EQ(Einfaerben({3, 0, f.abstand}, g, Zuordnung{}, 100), f.farbe);
    EXPECT_EQ(Schattiere(c, f.abstand, f.breite), f.farbe);
  }
  // Fixed numbers beside the computed ones, so that an error in the reference curves doesn't go
  // unnoticed.
  EXPECT_EQ(halbe, RGB(146, 71, 26));
  // Darker the nearer, never brighter than the colour itself.
  g.abstand = 4;
  uint32_t vorher = 0;
  // Steps of an eighth are exact in binary, so d meets the width of 4 precisely and then goes on
  // beyond it.
  for (float d = 0; d <= 4.5f; d += 0.125f) {
    const Farbe f = Einfaerben({3, 0, d}, g, Zuordnung{}, 100);
    EXPECT_GE(f & 0xFF, vorher) << d;
    EXPECT_LE(f & 0xFF, 200u) << d;
    vorher = f & 0xFF;
  }
}

// ---- The smooth count ----

struct Glatt {
  // The fields are the count, ln|z| at that count, the degree and the expected smooth count.
  int32_t n;
  double betrag_log;
  double grad;
  float wert;
};

TEST(GlatterWert, ValuesAtPowersOfTwo) {
  const double ln2 = std::log(2.0);
  // The expected values follow n + 1 - log_grad(log2|z|). In the first row log2|z| is 16 and its
  // logarithm to base 2 is 4, so 10 + 1 - 4 = 7. The result may fall below 0, as in the last row:
  // 0 + 1 - 5 = -4.
  const Glatt faelle[] = {
      {10, 16 * ln2, 2, 7},  // |z| = 2^(2^4)
      {10, 1 * ln2, 2, 11},  // |z| = 2
      {10, 2 * ln2, 2, 10},  // |z| = 4
      {5, 9 * ln2, 3, 4},    // log2|z| = 3^2
      {7, 64 * ln2, 4, 5},   // log2|z| = 4^3
      {0, 32 * ln2, 2, -4},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.n << " " << f.betrag_log << " " << f.grad);
    EXPECT_NEAR(GlatterWert(f.n, f.betrag_log, f.grad), f.wert, 1e-5);
  }
}

TEST(GlatterWert, ContinuousAcrossBands) {
  for (const double grad : {2.0, 3.0, 4.0, 2.5, 1.3}) {
    // One more step raises |z| to the power of the degree, so its logarithm is multiplied by the
    // degree while the count grows by 1, and both must cancel out. With 700 * 4 the value e^2800
    // would not fit a double, which is why the logarithm is passed and not |z|.
    for (const double l : {11.1, 12.0, 20.0, 700.0}) {
      SCOPED_TRACE(testing::Message() << "degree " << grad << " ln|z| " << l);
      EXPECT_NEAR(GlatterWert(20, l, grad), GlatterWert(21, l * grad, grad), 1e-5);
    }
  }
}

TEST(GlatterWert, UnusableInputGivesTheCount) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A smooth count needs a finite degree above 1 and a finite ln|z| above 0; otherwise the plain
  // count comes back exactly. 1 + 1e-300 rounds to 1 in a double and so belongs to the unusable
  // degrees.
  const Glatt faelle[] = {
      {12, 20, 1, 12},   {12, 20, 0.5, 12},        {12, 20, -2, 12}, {12, 20, nan, 12},
      {12, 20, inf, 12}, {12, 0, 2, 12},           {12, -1, 2, 12},  {12, nan, 2, 12},
      {12, inf, 2, 12},  {12, 20, 1 + 1e-300, 12},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.betrag_log << " " << f.grad);
    EXPECT_EQ(GlatterWert(f.n, f.betrag_log, f.grad), f.wert);
  }
}

TEST(GlatterWert, SmoothAlongRealOrbits) {
  // c along the real axis beyond 1/4: the count falls in steps, the smooth value must not.
  float vorher = 0;
  int32_t erste_zahl = -1, letzte_zahl = -1;
  for (int k = 0; k <= 1500; ++k) {
    const std::complex<double> c(0.3 + k * 0.0002, 0);
    std::complex<double> z = 0;
    int32_t n = 0;
    // The plain count: steps until |z| exceeds 2.
    while (std::abs(z) <= 2) {
      z = z * z + c;
      ++n;
    }
    // Carries the orbit on towards the large radius, by at most NachlaufSchritte steps. The extra
    // steps go into gross, because the smooth formula needs the count that belongs to the z it is
    // given. The plain count n stays as it was for the comparison.
    int32_t gross = n;
    while (std::abs(z) < GrosserRadius && gross - n < NachlaufSchritte) {
      z = z * z + c;
      ++gross;
    }
    const float w = GlatterWert(gross, std::log(std::abs(z)), 2);
    SCOPED_TRACE(testing::Message() << "c " << c.real() << " count " << n);
    // The smooth value stays within 1 of the plain count, although it is computed from the longer
    // orbit.
    EXPECT_LT(std::fabs(w - n), 1);
    if (k > 0) {
      // Each step of c must lower the value, and by less than 0.05. A jump at a change of the
      // plain count would show up here.
      EXPECT_LT(w, vorher);
      EXPECT_LT(vorher - w, 0.05);
    }
    vorher = w;
    if (erste_zahl < 0) erste_zahl = n;
    letzte_zahl = n;
  }
  // Makes sure that the range of c crossed several whole counts, as the checks above would prove
  // little within a single band.
  EXPECT_GT(erste_zahl - letzte_zahl, 5);
}

// ---- Linear light ----

TEST(Linearlicht, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Going to linear light and back must not change a byte, and the table may differ from the
    // exact curve by at most one unit of LinearEins.
    EXPECT_EQ(AusLinear(ZuLinear(static_cast<uint8_t>(b))), b);
    EXPECT_NEAR(ZuLinear(static_cast<uint8_t>(b)), ReferenzLinear(b / 255.0L) * LinearEins, 1);
  }
  EXPECT_EQ(ZuLinear(255), LinearEins);
  // Input above LinearEins is held at 255 and doesn't wrap round.
  EXPECT_EQ(AusLinear(0xFFFFFFFF), 255);
}

TEST(Linearlicht, RoundsToTheNearestByte) {
  int geprueft = 0;
  // Samples the range in steps of 211, as checking each value would take long and add little.
  for (uint32_t l = 0; l <= LinearEins; l += 211) {
    const long double s = ReferenzSrgb(l / static_cast<long double>(LinearEins)) * 255;
    // Where the curve's value is a hair from a tie, a rounding of the curve itself decides.
    if (std::fabs(s - std::floor(s) - 0.5L) < 1e-6L) continue;
    ++geprueft;
    ASSERT_EQ(AusLinear(l), ReferenzByte(l / static_cast<long double>(LinearEins))) << l;
  }
  // Guards the test itself: if the tie rule skipped too much or the range shrank, the loop could
  // pass with hardly a comparison.
  EXPECT_GT(geprueft, 70000);
}

struct Mittelfall {
  const char* name;
  std::vector<Farbe> proben;
  Farbe farbe;
};

TEST(Linearlicht, MittelAveragesLight) {
  const auto byte = [](long double l) { return ReferenzByte(l); };
  // Black and white average to half the light, which is byte 188 and not the 128 that a mean of
  // the bytes would give. A single sample comes back unchanged, even with its top byte set. The
  // equal colours show that summing and dividing loses nothing; 256 of them are as many as 16 x 16
  // samples give.
  const Mittelfall faelle[] = {
      {"black and white", {Schwarz, Weiss}, RGB(188, 188, 188)},
      {"red and green", {RGB(255, 0, 0), RGB(0, 255, 0)}, RGB(188, 188, 0)},
      {"a quarter white",
       {Schwarz, Schwarz, Weiss, Schwarz},
       RGB(byte(0.25L), byte(0.25L), byte(0.25L))},
      {"one colour, bit for bit", {0xFF123456}, 0xFF123456},
      {"equal colours", std::vector<Farbe>(256, RGB(77, 1, 254)), RGB(77, 1, 254)},
      {"equal dark colours", std::vector<Farbe>(9, RGB(1, 2, 3)), RGB(1, 2, 3)},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Mittel(f.proben.data(), static_cast<int32_t>(f.proben.size())), f.farbe);
  }
  EXPECT_EQ(byte(0.25L), 137u);
  const Farbe eine = Weiss;
  // A count of 0 would leave nothing to divide by, so it is refused, as is a null pointer with a
  // count above 0.
  EXPECT_NE(Meldung([&] { Mittel(&eine, 0); }), "(no error)");
  EXPECT_NE(Meldung([&] { Mittel(nullptr, 2); }), "(no error)");
}

TEST(Linearlicht, MittleZeilenAveragesEachBlock) {
  for (const int32_t n : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << n << " x " << n);
    const int32_t breite = 5;
    // The stride is counted in colours, not bytes. The three spare ones at the end of each row
    // reveal code that takes the row width for the stride.
    const std::ptrdiff_t schritt = n * breite + 3;  // rows with room after them
    std::vector<Farbe> proben(static_cast<size_t>(schritt * n));
    for (size_t i = 0; i < proben.size(); ++i)
      proben[i] = (static_cast<uint32_t>(i) * 2654435761u) >> 8;
    // One element more than the row needs, filled with a marker that must still be there after the
    // call if nothing was written past the end.
    std::vector<Farbe> ziel(breite + 1, 0xDEADBEEF);
    MittleZeilen(proben.data(), schritt, breite, n, ziel.data());
    for (int32_t x = 0; x < breite; ++x) {
      std::vector<Farbe> block;
      for (int32_t y = 0; y < n; ++y) {
        // Sample row y starts at y * schritt, and pixel x owns the n samples from x * n on. For n
        // = 2 the pixel x = 1 gets columns 2 and 3 of both rows.
        for (int32_t i = 0; i < n; ++i) block.push_back(proben[y * schritt + x * n + i]);
      }
      EXPECT_EQ(ziel[x], Mittel(block.data(), n * n)) << x;
    }
    EXPECT_EQ(ziel[breite], 0xDEADBEEF);
  }
  Farbe f = 0;
  EXPECT_NE(Meldung([&] { MittleZeilen(&f, 1, 1, 0, &f); }), "(no error)");
  EXPECT_NE(Meldung([&] { MittleZeilen(&f, 1, -1, 1, &f); }), "(no error)");
  EXPECT_NE(Meldung([&] { MittleZeilen(nullptr, 1, 1, 1, &f); }), "(no error)");
  // A width of 0 leaves nothing to read or write, so null pointers are accepted here, whereas the
  // line above refuses them for a width of 1.
  EXPECT_EQ(Meldung([&] { MittleZeilen(nullptr, 0, 0, 2, nullptr); }), "(no error)");
}

}  // namespace
