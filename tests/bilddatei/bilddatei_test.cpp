// The road from a picture to its file: the format a name selects, the sizes a format
// refuses, bands that give the bytes of the whole picture, and what a failure on the way
// leaves behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "../adresssanitizer.h"
#include "bilddatei/bilddatei.h"
#include "bilddatei/kodierer.h"
#include "rechnen/farbgebung.h"
#include "rechnen/tief/tiefansicht.h"
#include "hilfen.h"

namespace {

using namespace bilddatei_test;
using bilddatei::Bandzeichner;
using bilddatei::Format;
using bilddatei::FormatFuerName;
using bilddatei::SchreibeBild;
using bilddatei::SchreibeInBaendern;

TEST(FormatFuerName, LastThreeCharactersExactly) {
  const struct {
    const char* name;
    Format format;
  } faelle[] = {
      {"bild.bmp", Format::Bitmap}, {"/a/b/c.bmp", Format::Bitmap}, {"bmp", Format::Bitmap},
      {"xbmp", Format::Bitmap},     {"größe.bmp", Format::Bitmap},  {"bild.png", Format::Png},
      {"/a/b.c/d.png", Format::Png}, {"png", Format::Png},          {"xpng", Format::Png},
      {"größe.png", Format::Png},   {"x.PNG", Format::Jpeg},        {"x.Png", Format::Jpeg},
      {"bild.BMP", Format::Jpeg},   {"png.jpg", Format::Jpeg},      {"bmp.png.jpeg", Format::Jpeg},
      {"bild.png ", Format::Jpeg},  {"bild.jpg", Format::Jpeg},     {"bild", Format::Jpeg},
      {"mp", Format::Jpeg},         {"ng", Format::Jpeg},           {"", Format::Jpeg},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(FormatFuerName(f.name), f.format);
  }
}

// --- size limits ----------------------------------------------------------------------

TEST(PruefeGroesse, RefusesWhatTheFormatCannotHold) {
  const QString jpeg = QStringLiteral("JPEG error #41");
  const QString bmp = QStringLiteral("The picture is too large for a bitmap file (4 GB at most)");
  const struct {
    const char* name;
    int32_t breite, hoehe;
    QString meldung;  // empty: accepted
  } faelle[] = {
      {"a.jpg", 65500, 65500, {}},
      {"a.jpg", 65501, 1, jpeg},
      {"a.jpg", 1, 65501, jpeg},
      {"a.jpg", 1, 2147483647, jpeg},
      {"a.jpg", 2147483647, 1, jpeg},
      {"a.BMP", 65501, 2, jpeg},  // not a bitmap name
      {"a.bmp", 65501, 2, {}},
      {"a.bmp", 32768, 32767, {}},
      {"a.bmp", 32768, 32768, bmp},
      // 54 + 4 * 1073741810 is the last size below 2^32.
      {"a.bmp", 536870905, 2, {}},
      {"a.bmp", 357913937, 3, bmp},
      {"a.bmp", 2147483647, 1, bmp},
      {"a.bmp", 1, 2147483647, bmp},
      // PNG holds every side the program makes.
      {"a.png", 65501, 65501, {}},
      {"a.png", 2147483647, 2147483647, {}},
      // No pixels: an empty file, whatever the other side.
      {"a.jpg", 0, 2147483647, {}},
      {"a.jpg", 2147483647, 0, {}},
      {"a.bmp", -5, 2147483647, {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.name << " " << f.breite << "x" << f.hoehe);
    EXPECT_EQ(Meldung([&] { bilddatei::PruefeGroesse(FormatFuerName(f.name), f.breite, f.hoehe); }),
              f.meldung);
  }
}

TEST(Bandhoehe, FitsTheMemoryAndGivesEveryPictureSomeBands) {
  const int32_t maxima[] = {1, 7, 1000, 30000, 65500, 2147483647};
  for (int32_t breite : maxima)
    for (int32_t hoehe : maxima) {
      SCOPED_TRACE(testing::Message() << breite << "x" << hoehe);
      const int32_t b = bilddatei::Bandhoehe(breite, hoehe);
      EXPECT_GE(b, 1);
      EXPECT_LE(b, hoehe);
      // A band stays within some tens of MB unless one row is more than that.
      if (b > 1) {
        EXPECT_LE(4 * uint64_t(breite) * uint64_t(b), uint64_t(64) << 20);
      }
      if (hoehe >= 1000) {
        EXPECT_LE(b, hoehe / 10);
      }
    }
}

// --- pictures into files ----------------------------------------------------------------

class Bildschreiben : public Testordner {};

TEST_F(Bildschreiben, PicturesInEveryFormatAndTheirFailures) {
  const Bild gross(65501, 2);
  // Too wide for JPEG: the error, and an existing file keeps its content.
  Lege(Pfad("breit.jpg"), "alt");
  EXPECT_EQ(Meldung([&] {
              SchreibeBild(Name(Pfad("breit.jpg")), Format::Jpeg, gross.breite, gross.hoehe,
                           gross.Quelle());
            }),
            QStringLiteral("JPEG error #41"));
  EXPECT_EQ(Inhalt(Pfad("breit.jpg")), "alt");
  // The same picture as a bitmap is written.
  SchreibeBild(Name(Pfad("breit.bmp")), Format::Bitmap, gross.breite, gross.hoehe, gross.Quelle());
  EXPECT_EQ(QFileInfo(Pfad("breit.bmp")).size(), 54 + 4 * 65501 * 2);
  // Names choose the format.
  const struct {
    const char* name;
    QByteArray anfang;
  } namen[] = {
      {"klein.BMP", "\xFF\xD8"},
      {"klein.bmp", "BM"},
      {"klein.png", "\x89PNG\r\n\x1A\n"},
      {"klein.PNG", "\xFF\xD8"},
  };
  const Bild klein(2, 2);
  for (const auto& n : namen) {
    SCOPED_TRACE(n.name);
    SchreibeBild(Name(Pfad(n.name)), FormatFuerName(n.name), 2, 2, klein.Quelle());
    EXPECT_TRUE(Inhalt(Pfad(n.name)).startsWith(n.anfang));
  }
  // An empty picture is an empty file in every format.
  for (const char* name : {"leer.bmp", "leer.jpg", "leer.png"}) {
    SchreibeBild(Name(Pfad(name)), FormatFuerName(name), 0, 3, Bild(0, 3).Quelle());
    EXPECT_EQ(Inhalt(Pfad(name)), QByteArray()) << name;
  }
}

// A coloured view of a size without pixels (the window's export takes such sizes) is an
// empty file like any other, whatever its colouring reads off the picture.
TEST_F(Bildschreiben, AColouredViewWithoutPixelsIsAnEmptyFile) {
  rechnen::Ansicht ansicht;
  ansicht.iterationen = 50;
  ansicht.mag_min = -2;
  ansicht.mag_max = 1;
  ansicht.imag_min = -1.5;
  ansicht.imag_max = 1.5;
  rechnen::Farbgebung g;
  g.verlauf = *rechnen::EingebauterVerlauf("glut");
  g.verlaufname = "glut";
  for (const rechnen::Bereich bereich :
       {rechnen::Bereich::fest, rechnen::Bereich::spanne, rechnen::Bereich::histogramm})
    for (const auto& [breite, hoehe] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
      SCOPED_TRACE(testing::Message() << breite << "x" << hoehe << ", range " << int(bereich));
      g.bereich = bereich;
      g.proben = bereich == rechnen::Bereich::fest ? 2 : 1;
      Lege(Pfad("leer.png"), "alt");
      bilddatei::SchreibeAnsicht(Name(Pfad("leer.png")), Format::Png, ansicht,
                                 rechnen::tief::Tiefansicht{}, rechnen::Modus{}, breite, hoehe,
                                 bilddatei::Weg::Selbst, {}, {}, {}, 0, {}, {}, &g);
      EXPECT_EQ(Inhalt(Pfad("leer.png")), QByteArray());
    }
}

TEST_F(Bildschreiben, BandsGiveTheBytesOfTheWholePicture) {
  const struct {
    int32_t breite, hoehe, bandhoehe;
  } faelle[] = {
      {1, 1, 0},    {17, 9, 1},  {17, 9, 2},   {17, 9, 4},  {17, 9, 9},
      {17, 9, 100}, {65, 33, 7}, {3, 100, 16}, {40, 17, 0}, {300, 250, 0},
  };
  for (const auto& f : faelle) {
    for (Format format : {Format::Bitmap, Format::Jpeg, Format::Png}) {
      SCOPED_TRACE(testing::Message() << f.breite << "x" << f.hoehe << " in bands of "
                                      << f.bandhoehe << ", " << Formatname(format));
      const Bild bild = Muster(f.breite, f.hoehe);
      const QString ganz = Pfad("ganz");
      const QString baender = Pfad("baender");
      SchreibeBild(Name(ganz), format, f.breite, f.hoehe, bild.Quelle());
      // The encoders work on rows where they lie: never on the picture's own memory.
      EXPECT_TRUE(bild.pixel == Muster(f.breite, f.hoehe).pixel) << "the picture was changed";

      std::vector<std::pair<int32_t, int32_t>> gezeichnet;
      std::vector<int64_t> gemeldet;
      bool weiss = true;
      const Bandzeichner zeichnen = Zeichner(bild);
      SchreibeInBaendern(
          Name(baender), format, f.breite, f.hoehe,
          [&]() -> Bandzeichner {
            return [&](uint32_t* speicher, std::ptrdiff_t schritt, int32_t erste, int32_t anzahl) {
              gezeichnet.emplace_back(erste, anzahl);
              for (int32_t k = 0; k < anzahl; ++k)
                for (int32_t x = 0; x < f.breite; ++x) weiss &= speicher[k * schritt + x] == Weiss;
              // Pixels the picture leaves white are not drawn at all.
              zeichnen(speicher, schritt, erste, anzahl);
            };
          },
          [&](int64_t fertig) { gemeldet.push_back(fertig); }, f.bandhoehe);

      EXPECT_TRUE(weiss) << "a band did not arrive white";
      EXPECT_TRUE(Inhalt(baender) == Inhalt(ganz));
      // Every row once, bitmaps from the bottom, the others from the top, as the file
      // holds them.
      ASSERT_FALSE(gezeichnet.empty());
      const bool bitmap = format == Format::Bitmap;
      int32_t naechste = bitmap ? f.hoehe : 0;
      for (const auto& [erste, anzahl] : gezeichnet) {
        EXPECT_GE(anzahl, 1);
        if (f.bandhoehe > 0) {
          EXPECT_LE(anzahl, f.bandhoehe);
        }
        if (bitmap) {
          EXPECT_EQ(erste + anzahl, naechste);
          naechste = erste;
        } else {
          EXPECT_EQ(erste, naechste);
          naechste = erste + anzahl;
        }
      }
      EXPECT_EQ(naechste, bitmap ? 0 : f.hoehe);
      ASSERT_EQ(gemeldet.size(), gezeichnet.size());
      EXPECT_EQ(gemeldet.back(), f.hoehe);
      EXPECT_TRUE(std::is_sorted(gemeldet.begin(), gemeldet.end()));
    }
  }
}

TEST_F(Bildschreiben, BandFailuresLeaveTheTargetAsItWas) {
  int gezeichnet = 0;
  const Bandzeichner zaehler = [&](uint32_t*, std::ptrdiff_t, int32_t, int32_t) { ++gezeichnet; };
  const auto zaehlen = [&] { return zaehler; };
  Lege(Pfad("alt.jpg"), "alt");
  Lege(Pfad("alt.bmp"), "alt");
  Lege(Pfad("alt.png"), "alt");
  // Sizes the format cannot hold are refused before anything is drawn.
  EXPECT_EQ(Meldung([&] {
              SchreibeInBaendern(Name(Pfad("alt.jpg")), Format::Jpeg, 1, 2147483647, zaehlen);
            }),
            QStringLiteral("JPEG error #41"));
  EXPECT_EQ(Meldung([&] {
              SchreibeInBaendern(Name(Pfad("alt.bmp")), Format::Bitmap, 32768, 32768, zaehlen);
            }),
            QStringLiteral("The picture is too large for a bitmap file (4 GB at most)"));
  EXPECT_EQ(gezeichnet, 0);
  // An error while drawing keeps the old file and leaves no temporary file.
  for (const char* name : {"alt.jpg", "alt.bmp", "alt.png"}) {
    SCOPED_TRACE(name);
    gezeichnet = 0;
    EXPECT_EQ(Meldung([&] {
                SchreibeInBaendern(
                    Name(Pfad(name)), FormatFuerName(name), 50, 40,
                    [&]() -> Bandzeichner {
                      return [&](uint32_t*, std::ptrdiff_t, int32_t, int32_t) {
                        if (++gezeichnet == 3) throw rechnen::Fehler("Floating point overflow");
                      };
                    },
                    {}, 5);
              }),
              QStringLiteral("Floating point overflow"));
    EXPECT_EQ(gezeichnet, 3);
    EXPECT_EQ(Inhalt(Pfad(name)), "alt");
  }
  // The drawing is prepared before the file is touched; its errors leave no trace.
  const std::function<Bandzeichner()> scheitert = []() -> Bandzeichner {
    throw rechnen::Fehler("Floating point division by zero");
  };
  EXPECT_EQ(Meldung([&] {
              SchreibeInBaendern(Name(Pfad("alt.bmp")), Format::Bitmap, 50, 40, scheitert);
            }),
            QStringLiteral("Floating point division by zero"));
  EXPECT_EQ(Inhalt(Pfad("alt.bmp")), "alt");
  // A picture without pixels is an empty file, as the whole-picture writer makes it.
  SchreibeInBaendern(Name(Pfad("leer.bmp")), Format::Bitmap, 0, 5, zaehlen);
  EXPECT_EQ(Inhalt(Pfad("leer.bmp")), QByteArray());
  EXPECT_EQ(gezeichnet, 3);
  EXPECT_EQ(Dateien(ordner.path()), (QStringList{"alt.bmp", "alt.jpg", "alt.png", "leer.bmp"}));
}

TEST_F(Bildschreiben, ABandThatCannotBeHadIsRefusedBeforeAnyWork) {
  if (AdressSanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  Lege(Pfad("breit.bmp"), "alt");
  // One row of this bitmap is 2 GB: more than the child may have.
  const QString meldung = MitGrenze(RLIMIT_AS, rlim_t(1) << 30, [&] {
    SchreibeInBaendern(Name(Pfad("breit.bmp")), Format::Bitmap, 536870905, 2,
                       []() -> Bandzeichner { throw rechnen::Fehler("prepared"); });
  });
  EXPECT_EQ(meldung, QStringLiteral("Cannot allocate memory"));
  EXPECT_EQ(Inhalt(Pfad("breit.bmp")), "alt");
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"breit.bmp"});
}

// The disk fills up while a picture is written (see Testordner::PruefeAbbruchMittendrin;
// Schreiben.AWriteThatFailsMidwayKeepsTheOldFile does the same for bytes alone).
TEST_F(Bildschreiben, APictureWriteThatFailsMidwayKeepsTheOldFile) {
  // 300 KB as a bitmap, well above 16 KB as JPEG and PNG.
  const Bild bild = Muster(300, 250);
  const auto ganz = [&](Format format) {
    return [&bild, format](const std::string& z) {
      SchreibeBild(z, format, bild.breite, bild.hoehe, bild.Quelle());
    };
  };
  const auto baender = [&](Format format) {
    return [&bild, format](const std::string& z) {
      SchreibeInBaendern(z, format, bild.breite, bild.hoehe, [&] { return Zeichner(bild); }, {}, 10);
    };
  };
  PruefeAbbruchMittendrin({
      {"bitmap", "bild.bmp", ganz(Format::Bitmap)},
      {"JPEG", "bild.jpg", ganz(Format::Jpeg)},
      {"PNG", "bild.png", ganz(Format::Png)},
      {"bitmap in bands", "bild.bmp", baender(Format::Bitmap)},
      {"PNG in bands", "bild.png", baender(Format::Png)},
  });
}

}  // namespace
