// spiralis-render end to end: the files it writes, its exit codes and its messages.
#include <gtest/gtest.h>

#include "../dateien.h"
#include "../qt_ausgabe.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bilddatei/bilddatei.h"
#include "plattform/bildspeichern.h"
#include "rechnen/berechnen.h"
#include "rechnen/reset.h"

#include "../adresssanitizer.h"

namespace {

using namespace rechnen;

// What a run wrote: its exit status, standard output, and standard error without the
// lines each picture ends with on the share of pixels at the limit (`grenze` has them).
struct Lauf {
  int status;
  QString aus, fehler;
  QStringList grenze;
};

// Standard error without the lines on the share at the limit, which go to `grenze`.
QString OhneGrenze(const QString& fehler, QStringList* grenze = nullptr) {
  const QRegularExpression zeile(QStringLiteral(
      "^spiralis-render: (frame \\d+: )?[0-9.]+ % of the (pixels|samples) reached the limit of -?\\d+$"));
  QString rest;
  for (const QString& z : fehler.split(QLatin1Char('\n'))) {
    if (zeile.match(z).hasMatch()) {
      if (grenze) *grenze << z;
    } else {
      rest += z + QLatin1Char('\n');
    }
  }
  rest.chop(1);  // the split's last piece had no line end
  return rest;
}

Lauf Starte(const QStringList& argumente, const QString& ordner,
            const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment(),
            const QString& programm = QStringLiteral(SPIRALIS_RENDER)) {
  QProcess p;
  p.setWorkingDirectory(ordner);
  p.setProcessEnvironment(umgebung);
  p.start(programm, argumente);
  p.waitForFinished(60000);
  Lauf lauf{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString(), {}};
  lauf.fehler = OhneGrenze(QString::fromLocal8Bit(p.readAllStandardError()), &lauf.grenze);
  return lauf;
}

uint32_t Lies32(const std::vector<uint8_t>& d, size_t o) {
  return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 |
         uint32_t(d[o + 3]) << 24;
}

// What the program's export writes for a view: render the whole picture, then hand it
// to the picture layer (for every name but a PNG one the export's rule and the command
// line's agree).
QByteArray Export(const Ansicht& a, const Modus& m, int32_t w, int32_t h, const QString& pfad) {
  plattform::Bitmap bild;
  Berechnen(a, m, w, h, bild);
  plattform::SpeichereBild(bild, pfad, bilddatei::FormatFuerName(plattform::Dateiname(pfad)));
  return Inhalt(pfad);
}

Ansicht Start(const Modus& m) { return Startansicht(m); }


struct Fall {
  const char* name;
  QStringList argumente;  // the output file comes last
  Modus modus;
  void (*aendern)(Ansicht&);
  int32_t breite, hoehe;
  const char* datei;
};

// Runs each case and expects the file the export writes for its view.
template <size_t N>
void ErwarteExport(const Fall (&faelle)[N]) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.name << ", " << f.datei);
    Ansicht a = Start(f.modus);
    f.aendern(a);
    const QByteArray erwartet = Export(a, f.modus, f.breite, f.hoehe,
                                       ordner.filePath("export-" + QString::fromUtf8(f.datei)));
    const Lauf lauf = Starte(f.argumente + QStringList{QString::fromUtf8(f.datei)}, ordner.path());
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.fehler, QString());
    const QByteArray datei = Inhalt(ordner.filePath(QString::fromUtf8(f.datei)));
    EXPECT_TRUE(OhneParametertext(datei) == erwartet);
    // A JPEG file carries the settings that make it again; a bitmap carries none.
    EXPECT_EQ(datei.contains("# spiralis-render parameters"), !QString::fromUtf8(f.datei).endsWith("bmp"));
  }
}

TEST(SpiralisRender, WritesThePictureTheExportWrites) {
  const Fall faelle[] = {
      {"defaults", {}, {}, [](Ansicht&) {}, 500, 500, "bild.jpg"},
      {"formula and scheme",
       {"--formula", "z3", "--scheme", "eis", "--size", "64x48"},
       {Formel::hoch3, false, Farbschema::Eis}, [](Ansicht&) {}, 64, 48, "bild.bmp"},
      {"Julia with limit and random base",
       {"--julia", "-0.8,0.156", "--iterations", "200", "--scheme", "random", "--random-base",
        "1193046", "--size", "80x60"},
       {Formel::hoch2, true, Farbschema::Bunt},
       [](Ansicht& a) {
         a.mag_j = -0.8L;
         a.imag_j = 0.156L;
         a.iterationen = 200;
         a.zufall = 1193046;
       },
       80, 60, "julia.bmp"},
      {"view with = and grey",
       {"--view=-0.75,-0.74,0.095,0.105", "--iterations=300", "--scheme=grau", "--size=50x50"},
       {Formel::hoch2, false, Farbschema::Grau},
       [](Ansicht& a) {
         a.mag_min = -0.75L;
         a.mag_max = -0.74L;
         a.imag_min = 0.095L;
         a.imag_max = 0.105L;
         a.iterationen = 300;
       },
       50, 50, "tal.jpg"},
      {"21 significant digits are kept, on the walk below its resolution",
       {"--walk", "--view", "-0.743643887037158704752,-0.743643887037158704,0.131825904205311970493,"
                  "0.131825904205312",
        "--iterations", "500", "--scheme", "random", "--size", "40x40"},
       {Formel::hoch2, false, Farbschema::Bunt},
       [](Ansicht& a) {
         a.mag_min = -0.743643887037158704752L;
         a.mag_max = -0.743643887037158704L;
         a.imag_min = 0.131825904205311970493L;
         a.imag_max = 0.131825904205312L;
         a.iterationen = 500;
       },
       40, 40, "tief.bmp"},
      {"cos, monochrom, JPEG under another name",
       {"--formula=cos", "--scheme", "monochrom", "--size", "30x20"},
       {Formel::kosinus, false, Farbschema::Monochrom}, [](Ansicht&) {}, 30, 20, "bild.BMP"},
      {"sin Julia, green", {"--formula", "sin", "--julia", "1,0.1", "--scheme", "gruen", "--size", "33x17"},
       {Formel::sinus, true, Farbschema::Gruen},
       [](Ansicht& a) {
         a.mag_j = 1;
         a.imag_j = 0.1L;
       },
       33, 17, "sin.bmp"},
      {"name after --", {"--formula", "z4", "--size", "20x20", "--"},
       {Formel::hoch4, false, Farbschema::Feuer}, [](Ansicht&) {}, 20, 20, "-bild.bmp"},
      {"one core", {"--threads", "1", "--size", "70x45"}, {}, [](Ansicht&) {}, 70, 45, "kern.jpg"},
  };
  ErwarteExport(faelle);
}

// Files whose every byte follows from the bitmap format and the colour rule alone, not
// from the program's own writers. At the limit 1 a point inside the disc of radius 2
// reaches the limit (Monochrom: black; Random: the base as 0x00BBGGRR) and a point on
// or outside the circle escapes at once (white; Random: black).
TEST(SpiralisRender, SmallBitmapsByteForByte) {
  const struct {
    const char* name;
    QStringList argumente;
    std::vector<uint8_t> datei;
  } faelle[] = {
      // The default view [-2, 1] x [-1.5, 1.5]: equal extents, so 4 / 3 pixels a unit;
      // columns at -2, -1.25, -0.5, 0.25, rows at -1.5, -0.75, 0, 0.75. Column 0 lies on
      // or outside the circle (4 + y * y >= 4); the rest inside (at most 3.8125).
      {"default view, monochrom, 4 x 4",
       {"--iterations", "1", "--scheme", "monochrom", "--size", "4x4"},
       {
           'B', 'M', 0x76, 0, 0, 0,  // signature, file size 54 + 4 * 4 * 4 = 118
           0, 0, 0, 0,               // reserved
           0x36, 0, 0, 0,            // pixels from byte 54
           0x28, 0, 0, 0,            // information header of 40 bytes
           4, 0, 0, 0, 4, 0, 0, 0,   // width 4, height 4: rows bottom-up
           1, 0, 0x20, 0,            // one plane, 32 bits a pixel
           0, 0, 0, 0,               // no compression
           0x40, 0, 0, 0,            // 64 bytes of pixels
           0, 0, 0, 0, 0, 0, 0, 0,   // no resolution given
           0, 0, 0, 0, 0, 0, 0, 0,   // no colour table
           // Four equal rows: white, then three black; blue, green, red, unused.
           0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
           0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
           0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
           0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
       }},
      // [-1, 3] x [1, 3]: the real extent is the larger, so 4 / 4 = 1 pixel a unit;
      // columns at -1, 0, 1, 2, rows at 1 (top) and 2. The top row's first three points
      // lie inside; 2 + 1i and the whole row at 2i lie outside, 0 + 2i exactly on the
      // circle. The bottom row comes first in the file.
      {"rows bottom-up, monochrom, 4 x 2",
       {"--view=-1,3,1,3", "--iterations", "1", "--scheme", "monochrom", "--size", "4x2"},
       {
           'B', 'M', 0x56, 0, 0, 0,  // file size 54 + 4 * 4 * 2 = 86
           0, 0, 0, 0,               //
           0x36, 0, 0, 0,            //
           0x28, 0, 0, 0,            //
           4, 0, 0, 0, 2, 0, 0, 0,   // width 4, height 2
           1, 0, 0x20, 0,            //
           0, 0, 0, 0,               //
           0x20, 0, 0, 0,            // 32 bytes of pixels
           0, 0, 0, 0, 0, 0, 0, 0,   //
           0, 0, 0, 0, 0, 0, 0, 0,   //
           // row 1 (imaginary part 2): all white
           0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0,
           // row 0 (imaginary part 1): black, black, black, white
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,
       }},
      // The same view in the Random scheme with the base 0x123456: red 0x56, green 0x34,
      // blue 0x12 where the limit is reached, so the file's channel order shows.
      {"channel order, random, 4 x 2",
       {"--view=-1,3,1,3", "--iterations", "1", "--scheme", "random", "--random-base",
        "1193046", "--size", "4x2"},
       {
           'B', 'M', 0x56, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  // file header
           0x28, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0, 0,
           0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // row 1
           0x12, 0x34, 0x56, 0, 0x12, 0x34, 0x56, 0, 0x12, 0x34, 0x56, 0, 0, 0, 0, 0,  // row 0
       }},
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(f.datei.size(), size_t(Lies32(f.datei, 2)));
    const Lauf lauf = Starte(f.argumente + QStringList{"klein.bmp"}, ordner.path());
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.fehler, QString());
    const QByteArray gelesen = Inhalt(ordner.filePath("klein.bmp"));
    EXPECT_EQ(gelesen, QByteArray(reinterpret_cast<const char*>(f.datei.data()),
                                  qsizetype(f.datei.size())));
  }
}

// A JPEG file of one colour, read back by Qt's own decoder: its size exactly, its colour
// within what the compression changes, and the JFIF frame of start marker, JFIF segment
// (version 1.01, no density unit, density 1 x 1, no thumbnail) and end marker.
TEST(SpiralisRender, OneColourJpegDecodesToItsSizeAndColour) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  // Every point of this view lies well inside the disc and reaches the limit 1, so every
  // pixel has the Random base 0x123456: red 0x56, green 0x34, blue 0x12.
  const Lauf lauf = Starte({"--view=-0.5,0.5,-0.5,0.5", "--iterations", "1", "--scheme", "random",
                            "--random-base", "1193046", "--size", "16x8", "farbe.jpg"},
                           ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  const QByteArray datei = Inhalt(ordner.filePath("farbe.jpg"));
  ASSERT_GT(datei.size(), 22);
  const QByteArray anfang("\xFF\xD8"                  // start of image
                          "\xFF\xE0\x00\x10JFIF\x00"  // JFIF segment of 16 bytes
                          "\x01\x01"                  // version 1.01
                          "\x00\x00\x01\x00\x01"      // no unit, density 1 x 1
                          "\x00\x00",                 // no thumbnail
                          20);
  EXPECT_EQ(datei.left(20), anfang);
  EXPECT_EQ(datei.right(2), QByteArray("\xFF\xD9", 2));  // end of image

  QImage bild;
  ASSERT_TRUE(bild.loadFromData(datei, "JPEG"));
  EXPECT_EQ(bild.width(), 16);
  EXPECT_EQ(bild.height(), 8);
  int abweichung = 0;
  for (int y = 0; y < bild.height(); ++y)
    for (int x = 0; x < bild.width(); ++x) {
      const QRgb c = bild.pixel(x, y);
      abweichung = std::max({abweichung, std::abs(qRed(c) - 0x56), std::abs(qGreen(c) - 0x34),
                             std::abs(qBlue(c) - 0x12)});
    }
  EXPECT_LE(abweichung, 3);
}

// The help lists exactly the formula and scheme names the parser takes, in its order, and
// each name gives the picture of its own formula or scheme.
TEST(SpiralisRender, EveryNameTheHelpListsPicksItsFormulaOrScheme) {
  const struct {
    const char* option;
    std::vector<std::pair<const char*, Modus>> namen;
  } listen[] = {
      {"--formula",
       {{"z2", {Formel::hoch2, false, Farbschema::Feuer}},
        {"z3", {Formel::hoch3, false, Farbschema::Feuer}},
        {"z4", {Formel::hoch4, false, Farbschema::Feuer}},
        {"sin", {Formel::sinus, false, Farbschema::Feuer}},
        {"cos", {Formel::kosinus, false, Farbschema::Feuer}}}},
      {"--scheme",
       {{"feuer", {Formel::hoch2, false, Farbschema::Feuer}},
        {"eis", {Formel::hoch2, false, Farbschema::Eis}},
        {"gruen", {Formel::hoch2, false, Farbschema::Gruen}},
        {"grau", {Formel::hoch2, false, Farbschema::Grau}},
        {"random", {Formel::hoch2, false, Farbschema::Bunt}},
        {"monochrom", {Formel::hoch2, false, Farbschema::Monochrom}}}},
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const Lauf hilfe = Starte({"--help"}, ordner.path());
  ASSERT_EQ(hilfe.status, 0);
  EXPECT_TRUE(hilfe.aus.contains("iteration formula (default z2)\n"));
  EXPECT_TRUE(hilfe.aus.contains("colour scheme (default feuer)\n"));
  for (const auto& liste : listen) {
    SCOPED_TRACE(liste.option);
    // The help's line for the option: "  --option name|name|...".
    const auto zeile =
        QRegularExpression(QStringLiteral("\n  %1 (\\S+)").arg(QLatin1String(liste.option)))
            .match(hilfe.aus);
    QStringList erwartet;
    for (const auto& [name, modus] : liste.namen) erwartet << QString::fromUtf8(name);
    EXPECT_EQ(zeile.captured(1).split(QLatin1Char('|')), erwartet);
    for (const auto& [name, modus] : liste.namen) {
      SCOPED_TRACE(name);
      const Lauf lauf = Starte({liste.option, name, "--size", "9x7", "name.bmp"}, ordner.path());
      EXPECT_EQ(lauf.status, 0);
      EXPECT_EQ(lauf.fehler, QString());
      EXPECT_TRUE(Inhalt(ordner.filePath("name.bmp")) ==
                  Export(Start(modus), modus, 9, 7, ordner.filePath("export.bmp")));
    }
  }
}

TEST(SpiralisRender, NumbersIgnoreTheLocale) {
  QTemporaryDir ordner;
  auto umgebung = QProcessEnvironment::systemEnvironment();
  umgebung.insert("LC_ALL", "de_DE.UTF-8");
  umgebung.insert("LANG", "de_DE.UTF-8");
  const QStringList argumente{"--view", "-1.5,0.5,-1,1", "--size", "20x20"};
  EXPECT_EQ(Starte(argumente + QStringList{"de.bmp"}, ordner.path(), umgebung).status, 0);
  EXPECT_EQ(Starte(argumente + QStringList{"c.bmp"}, ordner.path()).status, 0);
  EXPECT_EQ(Inhalt(ordner.filePath("de.bmp")), Inhalt(ordner.filePath("c.bmp")));
}

TEST(SpiralisRender, BadArgumentsNameTheOptionAndWriteNothing) {
  const struct {
    QStringList argumente;
    const char* anfang;  // the message starts with this
  } faelle[] = {
      {{"--formula", "z5", "x.bmp"},
       "spiralis-render: --formula: 'z5' is none of z2, z3, z4, sin, cos\n"},
      {{"--formula", "Z2", "x.bmp"}, "spiralis-render: --formula: 'Z2' is none of "},
      {{"--julia", "1", "x.bmp"}, "spiralis-render: --julia:"},
      {{"--julia", "1,x", "x.bmp"}, "spiralis-render: --julia: 'x' is not a valid floating point value"},
      {{"--julia", "1,5,2", "x.bmp"}, "spiralis-render: --julia:"},
      {{"--view", "1,2,3", "x.bmp"}, "spiralis-render: --view:"},
      {{"--view", "-2,1,-1.5,inf", "x.bmp"}, "spiralis-render: --view: 'inf'"},
      {{"--view", "-2,1,-1.5,1e99999", "x.bmp"}, "spiralis-render: --view: '1e99999'"},
      {{"--iterations", "abc", "x.bmp"}, "spiralis-render: --iterations: 'abc' is not a valid integer value"},
      {{"--iterations", "2147483648", "x.bmp"}, "spiralis-render: --iterations:"},
      {{"--scheme", "blau", "x.bmp"},
       "spiralis-render: --scheme: 'blau' is none of feuer, eis, gruen, grau, random, monochrom\n"},
      {{"--scheme=", "x.bmp"}, "spiralis-render: --scheme: '' is none of "},
      {{"--random-base", "0", "x.bmp"}, "spiralis-render: --random-base:"},
      {{"--random-base", "16777216", "x.bmp"}, "spiralis-render: --random-base:"},
      {{"--size", "500", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "0x10", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "10x-1", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "0x10x10", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "x.bmp"}, "spiralis-render: --size:"},
      {{"--threads", "0", "x.bmp"}, "spiralis-render: --threads: 0 lies outside 1 to 1024"},
      {{"--threads", "-2", "x.bmp"}, "spiralis-render: --threads:"},
      {{"--threads", "1025", "x.bmp"}, "spiralis-render: --threads:"},
      {{"--threads", "zwei", "x.bmp"},
       "spiralis-render: --threads: 'zwei' is not a valid integer value"},
      {{"x.bmp", "--size"}, "spiralis-render: --size: a value is missing"},
      {{"--bogus", "x.bmp"}, "spiralis-render: --bogus: unknown option"},
      {{"-v", "x.bmp"}, "spiralis-render: -v: unknown option"},
      {{}, "spiralis-render: OUTPUT:"},
      {{"x.bmp", "y.bmp"}, "spiralis-render: OUTPUT:"},
      {{"--iterations", "4294967295", "x.bmp"},
       "spiralis-render: --iterations: 4294967295 lies outside 1 to 2147483647\n"},
      // The colourings: each setting checked as it is read, a gradient's settings only
      // with a gradient.
      {{"--cycle", "10", "x.bmp"},
       "spiralis-render: --cycle: needs a gradient (--palette or --gradient)\n"},
      {{"--smooth", "off", "x.bmp"}, "spiralis-render: --smooth: needs a gradient"},
      {{"--palette", "bunt", "x.bmp"},
       "spiralis-render: --palette: 'bunt' is none of klassisch, glut, regenbogen, tinte, grau\n"},
      {{"--palette", "grau", "--cycle", "0", "x.bmp"}, "spiralis-render: --cycle: 0 is no cycle"},
      {{"--palette", "grau", "--cycle", "1e99999", "x.bmp"}, "spiralis-render: --cycle: '1e99999'"},
      {{"--palette", "grau", "--offset", "x", "x.bmp"}, "spiralis-render: --offset: 'x' is not a valid"},
      {{"--palette", "grau", "--scaling", "quadrat", "x.bmp"},
       "spiralis-render: --scaling: 'quadrat' is none of linear, sqrt, log\n"},
      {{"--palette", "grau", "--smooth", "ja", "x.bmp"},
       "spiralis-render: --smooth: 'ja' is none of on, off\n"},
      {{"--palette", "grau", "--auto-range", "auto", "x.bmp"},
       "spiralis-render: --auto-range: 'auto' is none of fixed, range, histogram\n"},
      {{"--distance", "-1", "x.bmp"}, "spiralis-render: --distance: -1 is no width"},
      {{"--supersample", "17", "x.bmp"}, "spiralis-render: --supersample: 17 lies outside 1 to 16\n"},
      {{"--supersample", "0", "x.bmp"}, "spiralis-render: --supersample: 0 lies outside 1 to 16\n"},
      {{"--size", "200000000x2", "--supersample", "16", "x.bmp"},
       "spiralis-render: --supersample: 16 x 16 samples a pixel make a side of more than "
       "2147483647 samples\n"},
      {{"--gradient", "fehlt.txt", "x.bmp"}, "spiralis-render: --gradient: cannot read \"fehlt.txt\""},
      {{"--gradient", "/dev/zero", "x.bmp"},
       "spiralis-render: --gradient: \"/dev/zero\" is not a regular file\n"},
      {{"--gradient", "kaputt.txt", "x.bmp"},
       "spiralis-render: --gradient: kaputt.txt:3: 'zz0000' is not a colour (#RRGGBB)\n"},
      {{"--gradient", "einfarbig.txt", "x.bmp"}, "spiralis-render: --gradient: einfarbig.txt:"},
  };
  QTemporaryDir ordner;
  const auto schreibe = [&](const char* name, const QByteArray& inhalt) {
    QFile f(ordner.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  };
  schreibe("kaputt.txt", "# a gradient\n#000000\nzz0000\n");
  schreibe("einfarbig.txt", "ff0000\n");
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.argumente.join(' ').toStdString());
    const Lauf lauf = Starte(f.argumente, ordner.path());
    EXPECT_EQ(lauf.status, 2);
    EXPECT_TRUE(lauf.fehler.startsWith(QString::fromUtf8(f.anfang))) << lauf.fehler.toStdString();
    EXPECT_EQ(lauf.fehler.count(QLatin1Char('\n')), 1) << lauf.fehler.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ordner.filePath("x.bmp")));
    EXPECT_FALSE(QFileInfo::exists(ordner.filePath("y.bmp")));
  }
}

// The picture is drawn and written in bands; whatever the band height, the file is the
// export's. The sizes are chosen so that the last band is a short one.
TEST(SpiralisRender, BandsGiveTheExportsFile) {
  const Fall faelle[] = {
      {"default view", {"--size", "300x250"}, {}, [](Ansicht&) {}, 300, 250, "standard.bmp"},
      {"default view", {"--size", "300x250"}, {}, [](Ansicht&) {}, 300, 250, "standard.jpg"},
      {"seahorse valley, tall",
       {"--view=-0.75,-0.74,0.095,0.105", "--iterations", "400", "--size", "97x1003"},
       {}, [](Ansicht& a) {
         a.mag_min = -0.75L;
         a.mag_max = -0.74L;
         a.imag_min = 0.095L;
         a.imag_max = 0.105L;
         a.iterationen = 400;
       },
       97, 1003, "tal.jpg"},
      {"the walk where positions collide",
       {"--walk", "--view", "-0.7436438870371587047,-0.74364388703715870469,0.1318259042053119704,"
                  "0.13182590420531197041",
        "--iterations", "300", "--scheme", "random", "--size", "61x83"},
       {Formel::hoch2, false, Farbschema::Bunt},
       [](Ansicht& a) {
         a.mag_min = -0.7436438870371587047L;
         a.mag_max = -0.74364388703715870469L;
         a.imag_min = 0.1318259042053119704L;
         a.imag_max = 0.13182590420531197041L;
         a.iterationen = 300;
       },
       61, 83, "tief.bmp"},
      {"Julia, cos",
       {"--formula", "cos", "--julia", "0.3,-0.2", "--scheme", "eis", "--size", "129x77"},
       {Formel::kosinus, true, Farbschema::Eis},
       [](Ansicht& a) {
         a.mag_j = 0.3L;
         a.imag_j = -0.2L;
       },
       129, 77, "julia.bmp"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.name << ", " << f.datei);
    const int32_t band = bilddatei::Bandhoehe(f.breite, f.hoehe);
    ASSERT_LT(band, f.hoehe);
    ASSERT_NE(f.hoehe % band, 0);
  }
  ErwarteExport(faelle);
}

// Past the resolution of the 80-bit numbers the deep road draws the picture by itself;
// where the walk resolves every pixel, the picture is the walk's whatever --deep would
// draw.
TEST(SpiralisRender, TheDeepRoadTakesOverWhereTheWalkEnds) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const struct {
    const char* name;
    QStringList ansicht;
    const char* wie_ohne;  // the forced road that gives the same file as none
    bool verschieden;      // and the other road a picture of its own
  } faelle[] = {
      {"21 digits, below the walk's resolution",
       {"--view", "-0.743643887037158704752,-0.743643887037158704,0.131825904205311970493,"
                  "0.131825904205312"},
       "--deep", false},
      {"a Misiurewicz point at 1e-60",
       {"--view", "-1e-60,1e-60,0.9999999999999999999999999999999999999999999999999999999999993,"
                  "1.0000000000000000000000000000000000000000000000000000000000007"},
       "--deep", true},
      {"seahorse valley", {"--view=-0.75,-0.74,0.095,0.105"}, "--walk", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const QStringList rest{"--iterations", "500", "--scheme", "random", "--size", "24x18"};
    for (const char* weg : {"", "--deep", "--walk"}) {
      QStringList argumente = f.ansicht + rest;
      if (*weg) argumente << weg;
      const Lauf lauf = Starte(argumente + QStringList{QStringLiteral("bild%1.png").arg(weg)},
                               ordner.path());
      EXPECT_EQ(lauf.status, 0) << weg;
      EXPECT_EQ(lauf.fehler, QString()) << weg;
    }
    const QByteArray ohne = Inhalt(ordner.filePath("bild.png"));
    const QString gleich = QStringLiteral("bild%1.png").arg(f.wie_ohne);
    const QString anders =
        QStringLiteral("bild%1.png").arg(QString::fromUtf8(f.wie_ohne) == "--deep" ? "--walk" : "--deep");
    EXPECT_TRUE(ohne == Inhalt(ordner.filePath(gleich)));
    if (f.verschieden) {
      EXPECT_FALSE(ohne == Inhalt(ordner.filePath(anders)));
    }
  }
}

// A deep view whose middle pixel escapes before the others: the pixels that outlive it go
// on with further references, and the run says for how many.
TEST(SpiralisRender, ReportsTheShareOfPixelsOnFurtherReferences) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const Lauf lauf = Starte({"--formula", "cos", "--iterations", "1000", "--size", "40x24",
                            "--view=0.42398375970618594358452213560763069095310839472408315220519625654560513794422149658203125,"
                            "0.423983759706185943584522135769189404342371612472405162375110876382677815854549407958984375,"
                            "0.9531989683458276384864060796893197899152478115548069170781531056491076014935970306396484375,"
                            "0.9531989683458276384864060797862550179488057422038001231801018775513512082397937774658203125",
                            "bild.png"},
                           ordner.path());
  EXPECT_EQ(lauf.status, 0);
  const QRegularExpression zeile(
      "^spiralis-render: deep road: ([0-9]+\\.[0-9]{2}) % of the pixels on ([0-9]+) further references\n$");
  const QRegularExpressionMatch treffer = zeile.match(lauf.fehler);
  ASSERT_TRUE(treffer.hasMatch()) << lauf.fehler.toStdString();
  EXPECT_GT(treffer.captured(1).toDouble(), 10.0);
  EXPECT_LT(treffer.captured(1).toDouble(), 100.0);
  EXPECT_GE(treffer.captured(2).toInt(), 1);
}

// A zoom movie from the start view to 1e-22 at the seahorse valley: its first frames on
// the walk, its last ones on the deep road.
const QStringList Film{"--view",
                       "-0.7436438870371587047500,-0.7436438870371587047499,"
                       "0.1318259042053119704500,0.13182590420531197045005625",
                       "--iterations", "2000", "--size", "48x27", "--frames", "8"};

QStringList Bilder(const QString& ordner) {
  QStringList namen = QDir(ordner).entryList({"film-*.png"}, QDir::Files, QDir::Name);
  return namen;
}

// Each frame is the same file made in the sequence, alone, or by a run that resumes.
TEST(SpiralisRender, MovieFramesAreTheSameAloneOrInTheSequence) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString folge = ordner.filePath("folge"), einzeln = ordner.filePath("einzeln");
  ASSERT_TRUE(QDir().mkpath(folge) && QDir().mkpath(einzeln));
  Lauf lauf = Starte(Film + QStringList{"film.png"}, folge);
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  const QStringList namen = Bilder(folge);
  ASSERT_EQ(namen.size(), 8);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    lauf = Starte(Film + QStringList{"--frame-range", QStringLiteral("%1:%1").arg(k), "film.png"},
                  einzeln);
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(Bilder(einzeln).size(), k + 1);
    EXPECT_TRUE(Inhalt(einzeln + "/" + namen[k]) == Inhalt(folge + "/" + namen[k]));
  }
  // The frames differ from each other, and the first is no deep picture.
  EXPECT_FALSE(Inhalt(folge + "/" + namen[0]) == Inhalt(folge + "/" + namen[7]));

  // A run started again writes only the frames that are missing.
  const QDateTime vorher = QFileInfo(folge + "/" + namen[1]).lastModified();
  const QByteArray sechs = Inhalt(folge + "/" + namen[6]);
  ASSERT_TRUE(QFile::remove(folge + "/" + namen[6]));
  lauf = Starte(Film + QStringList{"film.png"}, folge);
  EXPECT_EQ(lauf.status, 0);
  EXPECT_EQ(Bilder(folge), namen);
  EXPECT_TRUE(Inhalt(folge + "/" + namen[6]) == sechs);
  EXPECT_EQ(QFileInfo(folge + "/" + namen[1]).lastModified(), vorher);
}

// A run that resumes a movie made with other settings stops before rendering, naming the
// first frame that differs, and leaves every frame as it was; --redo-mismatched renders
// those frames again with the run's settings.
TEST(SpiralisRender, AResumedMovieWithOtherSettingsStopsOrRedoesItsFrames) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QStringList eis{"--view=-0.75,-0.74,0.095,0.105", "--size", "24x16", "--frames", "4",
                        "--iterations", "300", "--scheme", "eis"};
  QStringList feuer = eis;
  feuer[feuer.indexOf("300")] = "1500";
  feuer[feuer.indexOf("eis")] = "feuer";
  Lauf lauf = Starte(eis + QStringList{"film.png"}, ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  const QStringList namen = Bilder(ordner.path());
  ASSERT_EQ(namen.size(), 4);
  ASSERT_TRUE(QFile::remove(ordner.filePath(namen[2])));
  const QByteArray erstes = Inhalt(ordner.filePath(namen[0]));

  lauf = Starte(feuer + QStringList{"film.png"}, ordner.path());
  EXPECT_EQ(lauf.status, 2);
  EXPECT_EQ(lauf.fehler.toStdString(),
            "spiralis-render: film-00000.png: made with other settings than this run's; delete "
            "the movie's frames, or give --redo-mismatched to render such frames again.\n");
  EXPECT_EQ(Bilder(ordner.path()).size(), 3) << "nothing rendered";
  EXPECT_TRUE(Inhalt(ordner.filePath(namen[0])) == erstes);

  // The same settings resume.
  lauf = Starte(eis + QStringList{"film.png"}, ordner.path());
  EXPECT_EQ(lauf.status, 0);
  EXPECT_EQ(Bilder(ordner.path()), namen);
  EXPECT_TRUE(Inhalt(ordner.filePath(namen[0])) == erstes);

  // Redone: every frame now the other run's, as a fresh run makes them.
  lauf = Starte(feuer + QStringList{"--redo-mismatched", "film.png"}, ordner.path());
  EXPECT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  QTemporaryDir frisch;
  ASSERT_EQ(Starte(feuer + QStringList{"film.png"}, frisch.path()).status, 0);
  for (const QString& name : namen) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(Inhalt(ordner.filePath(name)) == Inhalt(frisch.filePath(name)));
  }
}

// GNU parallel spreads the frames over three jobs and gets the files of one run.
TEST(SpiralisRender, GnuParallelWritesTheFramesOfOneRun) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString eins = ordner.filePath("eins"), parallel = ordner.filePath("parallel");
  ASSERT_TRUE(QDir().mkpath(eins) && QDir().mkpath(parallel));
  ASSERT_EQ(Starte(Film + QStringList{"film.png"}, eins).status, 0);
  QProcess p;
  p.setWorkingDirectory(parallel);
  p.start("parallel", QStringList{"--will-cite", "--halt", "now,fail=1", "-j3",
                                  QStringLiteral(SPIRALIS_RENDER)} +
                          Film + QStringList{"--frame-range", "{}:{}", "film.png", ":::"} +
                          QStringList{"0", "1", "2", "3", "4", "5", "6", "7"});
  ASSERT_TRUE(p.waitForFinished(120000)) << "GNU parallel (Debian's package parallel)";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList namen = Bilder(eins);
  ASSERT_EQ(namen.size(), 8);
  EXPECT_EQ(Bilder(parallel), namen);
  for (const QString& n : namen) EXPECT_TRUE(Inhalt(eins + "/" + n) == Inhalt(parallel + "/" + n)) << n.toStdString();
}

// What a program prints on standard output, or "" when it cannot run or fails.
QByteArray Ausgabe(const QString& programm, const QStringList& argumente, const QString& ordner) {
  QProcess p;
  p.setWorkingDirectory(ordner);
  p.start(programm, argumente);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return {};
  return p.readAllStandardOutput();
}

// The mean difference of two RGB pictures of the same size, per colour value.
double Abstand(const QByteArray& a, const QByteArray& b) {
  double summe = 0;
  for (qsizetype k = 0; k < a.size(); ++k) summe += std::abs(int(uchar(a[k])) - int(uchar(b[k])));
  return summe / double(a.size());
}

// The movie piped into ffmpeg: ffprobe counts its frames at the size and rate asked
// for, and each decoded frame is, up to the video's losses, the PNG frame of its number. A frame range makes a video of those frames; the name is a path and
// nothing else.
TEST(SpiralisRender, TheVideoHoldsEveryFrameInItsPlace) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QStringList film = Film + QStringList{"--size", "48x28"};
  ASSERT_EQ(Starte(film + QStringList{"film.png"}, ordner.path()).status, 0);
  const QStringList namen = Bilder(ordner.path());
  ASSERT_EQ(namen.size(), 8);
  std::vector<QByteArray> bilder;
  for (const QString& n : namen) {
    const QImage bild(ordner.filePath(n));
    ASSERT_EQ(bild.size(), QSize(48, 28));
    const QImage rgb = bild.convertToFormat(QImage::Format_RGB888);
    QByteArray zeilen;
    for (int y = 0; y < rgb.height(); ++y)
      zeilen.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), 48 * 3);
    bilder.push_back(zeilen);
  }

  const struct {
    QStringList argumente;
    const char* datei;
    const char* rate;
    int erstes, anzahl;
  } faelle[] = {
      {{"--frame-rate", "30000/1001"}, "film.mp4", "30000/1001", 0, 8},
      {{"--frame-range", "2:5"}, "-teil ;$(false)|.mp4", "25/1", 2, 4},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.datei);
    const Lauf lauf = Starte(film + f.argumente + QStringList{"--video=" + QString::fromUtf8(f.datei)},
                             ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    EXPECT_EQ(lauf.fehler, QString());
    const QString video = ordner.filePath(QString::fromUtf8(f.datei));
    EXPECT_EQ(QString::fromUtf8(Ausgabe("ffprobe",
                                        {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries",
                                         "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                                         "-of", "csv=p=0", "file:" + video},
                                        ordner.path()))
                  .trimmed(),
              QStringLiteral("h264,48,28,%1,%2").arg(QString::fromUtf8(f.rate)).arg(f.anzahl))
        << "ffprobe (Debian's package ffmpeg)";
    const QByteArray roh = Ausgabe(
        "ffmpeg", {"-v", "error", "-i", "file:" + video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
        ordner.path());
    ASSERT_EQ(roh.size(), qsizetype(f.anzahl) * 48 * 28 * 3);
    for (int k = 0; k < f.anzahl; ++k) {
      const QByteArray gezeigt = roh.mid(qsizetype(k) * 48 * 28 * 3, 48 * 28 * 3);
      // Frames that differ here differ by 29 to 245 on average; the losses stay below 6.
      EXPECT_LT(Abstand(gezeigt, bilder[size_t(f.erstes + k)]), 12.0) << "frame " << f.erstes + k;
    }
  }
  QStringList da = Dateien(ordner.path()), erwartet = QStringList(namen) << "-teil ;$(false)|.mp4" << "film.mp4";
  da.sort();
  erwartet.sort();
  EXPECT_EQ(da, erwartet);
}

// ffmpeg missing, failing, stopping early or killed: exit 1 with what it said, the old
// file as it was, and no temporary file. The stand-ins are scripts on the path.
TEST(SpiralisRender, AVideoThatFailsLeavesTheOldFile) {
  QTemporaryDir ordner, bin;
  ASSERT_TRUE(ordner.isValid() && bin.isValid());
  const struct {
    const char* skript;  // none: no ffmpeg on the path
    const char* meldung;
    bool chld_ignoriert = false;  // started by a parent that leaves SIGCHLD ignored
  } faelle[] = {
      {nullptr,
       "spiralis-render: Cannot start ffmpeg: No such file or directory (Debian's package "
       "ffmpeg provides it)\n"},
      {"echo \"Unknown encoder 'libx264'\" >&2; exit 1",
       "spiralis-render: ffmpeg failed (exit status 1): Unknown encoder 'libx264'\n"},
      {"echo \"Unknown encoder 'libx264'\" >&2; exit 1",
       "spiralis-render: ffmpeg failed (exit status 1): Unknown encoder 'libx264'\n", true},
      {"/usr/bin/head -c 1000 >/dev/null; printf 'Error while decoding\\nkaputt\\n' >&2; exit 3",
       "spiralis-render: ffmpeg failed (exit status 3): Error while decoding; kaputt.\n"},
      {"kill -9 $$", "spiralis-render: ffmpeg failed (signal 9)\n"},
  };
  const QString ffmpeg = bin.filePath("ffmpeg");
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    QFile::remove(ffmpeg);
    if (f.skript) {
      QFile skript(ffmpeg);
      ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
      skript.write(QByteArray("#!/bin/sh\n") + f.skript + "\n");
      skript.close();
      ASSERT_TRUE(skript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    {
      QFile alt(ordner.filePath("film.mp4"));
      ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
      alt.write("alt");
    }
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert("PATH", bin.path());
    const QStringList argumente = Film + QStringList{"--size", "48x28", "--video", "film.mp4"};
    const Lauf lauf =
        f.chld_ignoriert
            ? Starte(QStringList{"-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV", SPIRALIS_RENDER} + argumente,
                     ordner.path(), umgebung, "/usr/bin/perl")
            : Starte(argumente, ordner.path(), umgebung);
    EXPECT_EQ(lauf.status, 1);
    EXPECT_EQ(lauf.fehler, QString::fromUtf8(f.meldung));
    EXPECT_EQ(Inhalt(ordner.filePath("film.mp4")), "alt");
    EXPECT_EQ(Dateien(ordner.path()), QStringList{"film.mp4"});
  }
  // The real one, into a folder that is not there.
  const Lauf lauf = Starte(Film + QStringList{"--size", "48x28", "--video", "fehlt/film.mp4"},
                           ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_EQ(lauf.fehler,
            QStringLiteral("spiralis-render: Cannot create file \"%1\". No such file or directory.\n")
                .arg(ordner.filePath("fehlt/film.mp4")));
}

// Waits at most `ms` milliseconds for the end of a process that is not our child; true
// once it has ended (or is gone).
bool Endet(pid_t pid, int ms) {
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd ende{fd, POLLIN, 0};
  const bool geendet = ::poll(&ende, 1, ms) > 0;
  ::close(fd);
  return geendet;
}

// A video stopped while it is made leaves nothing behind: no file, and no ffmpeg that
// takes the end of its input for the end of the movie and goes on encoding. The
// stand-in ffmpeg tells its process number and then only waits.
TEST(SpiralisRender, AStoppedVideoLeavesNoFileAndNoFfmpeg) {
  QTemporaryDir ordner, bin;
  ASSERT_TRUE(ordner.isValid() && bin.isValid());
  const QString nummer = bin.filePath("ffmpeg.pid");
  {
    QFile skript(bin.filePath("ffmpeg"));
    ASSERT_TRUE(skript.open(QIODevice::WriteOnly));
    skript.write(("#!/bin/sh\necho $$ > '" + nummer + ".neu' && /usr/bin/mv '" + nummer + ".neu' '" +
                  nummer + "'\nexec /usr/bin/sleep 600\n")
                     .toUtf8());
    skript.close();
    ASSERT_TRUE(skript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
  umgebung.insert("PATH", bin.path());
  QProcess p;
  p.setWorkingDirectory(ordner.path());
  p.setProcessEnvironment(umgebung);
  p.start(QStringLiteral(SPIRALIS_RENDER),
          Film + QStringList{"--frames", "2000", "--size", "48x28", "--video", "lang.mp4"});
  ASSERT_TRUE(p.waitForStarted());
  QElapsedTimer uhr;
  uhr.start();
  while (!QFileInfo::exists(nummer) && uhr.elapsed() < 30000) p.waitForFinished(10);
  const pid_t ffmpeg = pid_t(Inhalt(nummer).trimmed().toInt());
  ASSERT_GT(ffmpeg, 0) << "the stand-in ffmpeg did not start";
  ASSERT_EQ(p.state(), QProcess::Running);
  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(Dateien(ordner.path()), QStringList{});
  if (!Endet(ffmpeg, 10000)) {
    ADD_FAILURE() << "ffmpeg outlived the program";
    ::kill(ffmpeg, SIGKILL);
  }
}

// A frame that cannot be written ends the run with 1; the frames before it stay.
TEST(SpiralisRender, AFrameThatCannotBeWrittenKeepsTheOthers) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  ASSERT_TRUE(QDir().mkpath(ordner.filePath("film-00003.png")));
  const Lauf lauf = Starte(Film + QStringList{"film.png"}, ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_TRUE(lauf.fehler.startsWith(QStringLiteral("spiralis-render: Cannot create file \"%1\"")
                                         .arg(ordner.filePath("film-00003.png"))))
      << lauf.fehler.toStdString();
  // The folder in frame 3's place is no frame.
  EXPECT_EQ(Bilder(ordner.path()), (QStringList{"film-00000.png", "film-00001.png", "film-00002.png"}));
  const Lauf fehlt = Starte(Film + QStringList{"nichtda/film.png"}, ordner.path());
  EXPECT_EQ(fehlt.status, 1);
  EXPECT_TRUE(fehlt.fehler.contains("No such file or directory")) << fehlt.fehler.toStdString();
}

// The settings written by one run give the same picture in another.
TEST(SpiralisRender, WrittenParametersRenderTheSamePicture) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  Lauf lauf = Starte({"--formula", "z3", "--julia", "0.2,0.5", "--iterations", "300", "--scheme",
                      "random", "--size", "40x30", "--view=-1.5,1.25,-1,1.0000000000000000000001",
                      "--write-params", "ort.toml", "erst.bmp"},
                     ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  lauf = Starte({"--params", "ort.toml", "wieder.bmp"}, ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  EXPECT_TRUE(Inhalt(ordner.filePath("erst.bmp")) == Inhalt(ordner.filePath("wieder.bmp")));
  // A PNG or JPEG picture carries the same settings and makes itself again; a deep view
  // too, with every digit.
  for (const char* name : {"bild.png", "bild.jpg"}) {
    SCOPED_TRACE(name);
    const QString wieder = QStringLiteral("wieder-%1").arg(name);
    lauf = Starte({"--view", "-1e-40,1e-40,0.99999999999999999999999999999999999999999,1", "--iterations",
                   "400", "--size", "24x16", "--scheme", "gruen", name},
                  ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    lauf = Starte({"--params", name, wieder}, ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    EXPECT_TRUE(Inhalt(ordner.filePath(name)) == Inhalt(ordner.filePath(wieder)));
    ASSERT_TRUE(QFile::remove(ordner.filePath(name)) && QFile::remove(ordner.filePath(wieder)));
  }
  lauf = Starte({"--params", "erst.bmp", "x.png"}, ordner.path());
  EXPECT_EQ(lauf.status, 2) << "a bitmap carries no settings";

  // Only the file: no picture asked for, none written.
  lauf = Starte({"--params", "ort.toml", "--iterations", "5", "--write-params", "neu.toml"},
                ordner.path());
  EXPECT_EQ(lauf.status, 0);
  EXPECT_TRUE(Inhalt(ordner.filePath("neu.toml")).contains("iterations = \"5\""));
  EXPECT_EQ(Dateien(ordner.path()).size(), 4);
  // A bad file: the key named, exit 2, nothing written.
  QFile kaputt(ordner.filePath("kaputt.toml"));
  ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
  kaputt.write("format = 1\nfarbe = \"rot\"\n");
  kaputt.close();
  lauf = Starte({"--params", "kaputt.toml", "nie.bmp"}, ordner.path());
  EXPECT_EQ(lauf.status, 2);
  EXPECT_EQ(lauf.fehler, QStringLiteral("spiralis-render: kaputt.toml: farbe: unknown key\n"));
  EXPECT_FALSE(QFileInfo::exists(ordner.filePath("nie.bmp")));
}

// The colourings, each setting in turn: every one gives a picture of its own, and the
// picture's own text renders it again byte for byte (the gradient of a file travels in
// it, so the file is no longer needed). On the 80-bit road and on the deep road.
TEST(SpiralisRender, EveryColouringRendersAgainFromItsPicture) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  {
    QFile f(ordner.filePath("verlauf.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# dawn\r\n#200040\r\n\r\nC04020  # ember\r\n#ffe0a0\r\n");
  }
  const QStringList seepferdchen{"--view=-0.75,-0.74,0.095,0.1025", "--iterations", "1000",
                                 "--size", "48x36"};
  const QStringList tief{"--view=-1e-40,1.5e-40,0.99999999999999999999999999999999999999990,1",
                         "--iterations", "2000", "--size", "40x30"};
  const struct {
    const char* name;
    QStringList ansicht, argumente;
  } faelle[] = {
      {"the scheme", seepferdchen, {}},
      {"palette", seepferdchen, {"--palette", "klassisch"}},
      {"another palette", seepferdchen, {"--palette", "glut"}},
      {"gradient file", seepferdchen, {"--gradient", "verlauf.txt"}},
      {"cycle", seepferdchen, {"--palette", "klassisch", "--cycle", "17.5"}},
      {"offset", seepferdchen, {"--palette", "klassisch", "--offset", "0.25"}},
      {"sqrt", seepferdchen, {"--palette", "klassisch", "--scaling", "sqrt", "--cycle", "3"}},
      {"log", seepferdchen, {"--palette", "klassisch", "--scaling", "log", "--cycle", "2"}},
      {"whole counts", seepferdchen, {"--palette", "klassisch", "--smooth", "off"}},
      {"range", seepferdchen, {"--palette", "klassisch", "--auto-range", "range"}},
      {"histogram", seepferdchen, {"--palette", "klassisch", "--auto-range", "histogram"}},
      {"distance", seepferdchen, {"--palette", "klassisch", "--distance", "2"}},
      {"supersampled", seepferdchen, {"--palette", "klassisch", "--supersample", "3"}},
      {"the scheme shaded", seepferdchen, {"--distance", "2"}},
      {"the scheme supersampled", seepferdchen, {"--supersample", "2"}},
      {"deep, the scheme", tief, {}},
      {"deep palette", tief, {"--palette", "regenbogen", "--cycle", "40"}},
      {"deep histogram and distance", tief, {"--palette", "tinte", "--auto-range", "histogram", "--distance", "1"}},
      {"deep supersampled", tief, {"--palette", "regenbogen", "--cycle", "40", "--supersample", "2"}},
  };
  std::vector<QImage> bilder;
  for (size_t k = 0; k < std::size(faelle); ++k) {
    const auto& f = faelle[k];
    SCOPED_TRACE(f.name);
    const QString name = QStringLiteral("bild%1.png").arg(k), wieder = QStringLiteral("wieder%1.png").arg(k);
    Lauf lauf = Starte(f.ansicht + f.argumente + QStringList{name}, ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    EXPECT_TRUE(lauf.fehler.isEmpty() || lauf.fehler.startsWith("spiralis-render: deep road: "))
        << lauf.fehler.toStdString();
    EXPECT_EQ(lauf.grenze.size(), 1);
    lauf = Starte({"--params", name, wieder}, ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    EXPECT_TRUE(Inhalt(ordner.filePath(name)) == Inhalt(ordner.filePath(wieder)));
    const QImage bild(ordner.filePath(name));
    ASSERT_FALSE(bild.isNull());
    for (size_t j = 0; j < bilder.size(); ++j)
      EXPECT_NE(bild, bilder[j]) << "the same picture as " << faelle[j].name;
    bilder.push_back(bild);
  }
  // A gradient's settings are in the picture's text; the scheme's pictures keep theirs.
  const QByteArray text = Inhalt(ordner.filePath("bild3.png"));
  EXPECT_TRUE(text.contains("gradient = \"200040 c04020 ffe0a0\"")) << text.left(600).toStdString();
  EXPECT_FALSE(Inhalt(ordner.filePath("bild0.png")).contains("[colouring]"));
}

// The README's deep picture, made by the command beside it, is a deep place in thousands
// of colours, and the text it carries makes it again byte for byte.
TEST(SpiralisRender, TheReadmesDeepPictureRendersAgain) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString bild = QStringLiteral(SPIRALIS_DOC "/tief-i-1e-300.png");
  const QImage gelesen(bild);
  ASSERT_EQ(gelesen.size(), QSize(480, 360));
  std::vector<QRgb> farben;
  for (int y = 0; y < gelesen.height(); ++y)
    for (int x = 0; x < gelesen.width(); ++x) farben.push_back(gelesen.pixel(x, y));
  std::sort(farben.begin(), farben.end());
  EXPECT_GE(std::unique(farben.begin(), farben.end()) - farben.begin(), 1000);
  const Lauf lauf = Starte({"--params", bild, "wieder.png"}, ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  EXPECT_TRUE(Inhalt(bild) == Inhalt(ordner.filePath("wieder.png")));
}

// N x N samples a pixel: the pixel is the average in linear light of the picture N times
// as large, whose every sample the walk counts exactly.
TEST(SpiralisRender, SamplesAverageInLinearLight) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QStringList ansicht{"--view=-0.75,-0.74,0.095,0.1025", "--iterations", "500",
                            "--palette", "glut", "--cycle", "30"};
  ASSERT_EQ(Starte(ansicht + QStringList{"--size", "30x22", "--supersample", "2", "klein.png"}, ordner.path()).status, 0);
  ASSERT_EQ(Starte(ansicht + QStringList{"--size", "60x44", "gross.png"}, ordner.path()).status, 0);
  const QImage klein(ordner.filePath("klein.png")), gross(ordner.filePath("gross.png"));
  ASSERT_EQ(klein.size(), QSize(30, 22));
  ASSERT_EQ(gross.size(), QSize(60, 44));
  const auto linear = [](int b) {
    const double c = b / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto srgb = [](double l) {
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255));
  };
  int abweichend = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 30; ++x) {
      const QRgb p = klein.pixel(x, y);
      const QRgb q[4] = {gross.pixel(2 * x, 2 * y), gross.pixel(2 * x + 1, 2 * y),
                         gross.pixel(2 * x, 2 * y + 1), gross.pixel(2 * x + 1, 2 * y + 1)};
      for (const int verschiebung : {16, 8, 0}) {
        const auto kanal = [&](QRgb farbe) { return int(farbe >> verschiebung) & 0xFF; };
        double summe = 0;
        for (const QRgb s : q) summe += linear(kanal(s));
        const int erwartet = srgb(summe / 4);
        EXPECT_LE(std::abs(kanal(p) - erwartet), 1) << x << "," << y;
        abweichend += kanal(p) != erwartet;
      }
    }
  // Rounding may part the two by one in a few channels, no more.
  EXPECT_LT(abweichend, 30 * 22 * 3 / 20);
}

// The share of the pixels at the limit closes every picture and every frame on standard
// error; --iterations auto chooses the limit from the view, says so, and keeps it in the
// picture's settings, so that --params renders the same picture.
TEST(SpiralisRender, TheLimitIsReportedAndCanBeChosen) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  // All inside the main cardioid; all outside the disc of radius 2.
  Lauf lauf = Starte({"--view=-0.2,0.2,-0.2,0.2", "--iterations", "64", "--size", "20x20", "innen.png"},
                     ordner.path());
  ASSERT_EQ(lauf.status, 0);
  EXPECT_EQ(lauf.grenze, QStringList{"spiralis-render: 100.00 % of the pixels reached the limit of 64"});
  lauf = Starte({"--view=3,4,3,4", "--size", "20x20", "--supersample", "2", "aussen.png"}, ordner.path());
  ASSERT_EQ(lauf.status, 0);
  EXPECT_EQ(lauf.grenze, QStringList{"spiralis-render: 0.00 % of the samples reached the limit of 50"});
  lauf = Starte({"--view=-0.2,0.2,-0.2,0.2", "--iterations", "64", "--size", "20x20", "--frames",
                 "3", "film.png"},
                ordner.path());
  ASSERT_EQ(lauf.status, 0);
  ASSERT_EQ(lauf.grenze.size(), 3);
  EXPECT_TRUE(lauf.grenze[2].startsWith("spiralis-render: frame 2: 100.00 % of the pixels")) << lauf.grenze[2].toStdString();

  // Seahorse valley around a Misiurewicz point: its counts lie in the thousands.
  const QStringList tal{"--view=-0.743644786,-0.743644785,0.131825253,0.131825254", "--size", "60x40",
                        "--iterations", "auto"};
  lauf = Starte(tal + QStringList{"--write-params", "tal.toml", "tal.png"}, ordner.path());
  ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
  const QRegularExpressionMatch treffer =
      QRegularExpression(QStringLiteral("^spiralis-render: --iterations auto: the limit is (\\d+) \\(twice the "
                                        "highest escaped count, (\\d+), of a 48 x 32 pass at limit (\\d+)\\)\\n$"))
          .match(lauf.fehler);
  ASSERT_TRUE(treffer.hasMatch()) << lauf.fehler.toStdString();
  const int grenze = treffer.captured(1).toInt(), hoechste = treffer.captured(2).toInt();
  // The first pass, at 1024, has nearly all of the pixels at its limit.
  EXPECT_GT(hoechste, 700);
  EXPECT_EQ(grenze, 2 * hoechste);
  EXPECT_GT(treffer.captured(3).toInt(), hoechste * 2);
  EXPECT_TRUE(Inhalt(ordner.filePath("tal.toml")).contains(QStringLiteral("iterations = \"%1\"").arg(grenze).toUtf8()));
  lauf = Starte({"--params", "tal.png", "wieder.png"}, ordner.path());
  ASSERT_EQ(lauf.status, 0);
  EXPECT_TRUE(Inhalt(ordner.filePath("tal.png")) == Inhalt(ordner.filePath("wieder.png")));
  // Nothing escapes inside the cardioid: the smallest limit, said so.
  lauf = Starte({"--view=-0.2,0.2,-0.2,0.2", "--size", "20x20", "--iterations", "auto", "nichts.png"},
                ordner.path());
  ASSERT_EQ(lauf.status, 0);
  EXPECT_TRUE(lauf.fehler.startsWith("spiralis-render: --iterations auto: the limit is 1000 (nothing escaped"))
      << lauf.fehler.toStdString();
}

// A name ending in "png" gives a PNG file whose pixels are exactly the bitmap's of the
// same view, in bands as in one piece.
TEST(SpiralisRender, PngHoldsThePixelsOfTheBitmap) {
  const struct {
    const char* name;
    QStringList argumente;
  } faelle[] = {
      {"default view in bands", {"--size", "300x250"}},
      {"Julia, random scheme",
       {"--julia", "-0.8,0.156", "--scheme", "random", "--iterations", "200", "--size", "81x60"}},
      {"one row", {"--size", "1000x1"}},
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(Starte(f.argumente + QStringList{"bild.png"}, ordner.path()).status, 0);
    ASSERT_EQ(Starte(f.argumente + QStringList{"bild.bmp"}, ordner.path()).status, 0);
    const QByteArray png = Inhalt(ordner.filePath("bild.png"));
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    QImage aus_png, aus_bitmap;
    ASSERT_TRUE(aus_png.loadFromData(png, "PNG"));
    ASSERT_TRUE(aus_bitmap.loadFromData(Inhalt(ordner.filePath("bild.bmp")), "BMP"));
    EXPECT_EQ(aus_png.format(), QImage::Format_RGB32);  // 8-bit RGB, no alpha
    EXPECT_EQ(aus_png.size(), aus_bitmap.size());
    EXPECT_TRUE(aus_png.convertToFormat(QImage::Format_RGB32) ==
                aus_bitmap.convertToFormat(QImage::Format_RGB32));
  }
}

// Views and sizes at the edges of what the numbers and the formats hold: each renders
// the export's picture or ends at once with its message and leaves the old file alone.
TEST(SpiralisRender, ExtremesRenderOrGiveTheirMessage) {
  const QString ueberlauf = QStringLiteral("spiralis-render: Floating point overflow.\n");
  const QString zuGross = QStringLiteral(
      "spiralis-render: The picture is too large for a bitmap file (4 GB at most)\n");
  const auto jpeg = [](const char* groesse) {
    return QStringLiteral("spiralis-render: --size: %1: a JPEG side holds at most 65500 pixels\n")
        .arg(QString::fromUtf8(groesse));
  };
  const auto grenze = [](const char* wert) {
    return QStringLiteral("spiralis-render: --iterations: %1 lies outside 1 to 2147483647\n")
        .arg(QString::fromUtf8(wert));
  };
  const struct {
    const char* name;
    QStringList argumente;
    int32_t breite, hoehe;
    void (*aendern)(Ansicht&);  // for a written picture
    const char* datei;
    QString fehler;  // empty: written
    int status = 1;  // where not written
  } faelle[] = {
      {"step below the precision at 1, on the walk",
       {"--walk", "--view", "1,1.000000000000000001,0,0.000000000000000001", "--size", "100x100"}, 100, 100,
       [](Ansicht& a) {
         a.mag_min = 1;
         a.mag_max = 1.000000000000000001L;
         a.imag_min = 0;
         a.imag_max = 0.000000000000000001L;
       },
       "genau.bmp", {}},
      {"bounds of +-1E4932 on the walk",
       {"--walk", "--view=-1E4932,1E4932,-1E4932,1E4932", "--size", "10x10"}, 10, 10, nullptr,
       "alt.bmp", ueberlauf},
      {"extents so small the walk's scale overflows",
       {"--walk", "--view", "0,1e-4931,0,1e-4931", "--size", "100x100"}, 100, 100, nullptr,
       "alt.jpg", ueberlauf},
      {"both extents 0, a bad argument", {"--view", "0.5,0.5,0.25,0.25", "--size", "10x10"}, 10, 10,
       nullptr, "alt.bmp",
       QStringLiteral("spiralis-render: --view: the view has no extent: MAGMIN equals MAGMAX and "
                      "IMAGMIN equals IMAGMAX\n"),
       2},
      {"equal real bounds", {"--view", "0.5,0.5,-1,1", "--size", "20x30"}, 20, 30,
       [](Ansicht& a) {
         a.mag_min = a.mag_max = 0.5L;
         a.imag_min = -1;
         a.imag_max = 1;
       },
       "gleich.jpg", {}},
      {"Julia constant at the top of the range",
       {"--julia", "1E4932,-1E4932", "--size", "16x16"}, 16, 16,
       [](Ansicht& a) {
         a.mag_j = 1E4932L;
         a.imag_j = -1E4932L;
       },
       "riesenc.bmp", {}},
      {"limit 0, a bad argument", {"--iterations", "0", "--size", "5x5"}, 5, 5, nullptr, "null.bmp",
       grenze("0"), 2},
      {"limit -5, a bad argument", {"--iterations", "-5", "--size", "5x5"}, 5, 5, nullptr,
       "minus.jpg", grenze("-5"), 2},
      {"limit 1", {"--iterations", "1", "--size", "5x5"}, 5, 5,
       [](Ansicht& a) { a.iterationen = 1; }, "eins.jpg", {}},
      {"limit 2147483647", {"--iterations", "2147483647", "--size", "2x2"}, 2, 2,
       [](Ansicht& a) { a.iterationen = 2147483647; }, "hoch.bmp", {}},
      {"one column", {"--size", "1x100000"}, 1, 100000, [](Ansicht&) {}, "spalte.bmp", {}},
      {"one row", {"--size", "100000x1"}, 100000, 1, [](Ansicht&) {}, "zeile.bmp", {}},
      {"one row as JPEG", {"--size", "65500x1"}, 65500, 1, [](Ansicht&) {}, "zeile.jpg", {}},
      {"JPEG wider than 65500", {"--size", "65501x1"}, 65501, 1, nullptr, "alt.jpg",
       jpeg("65501 x 1"), 2},
      {"JPEG taller than 65500", {"--size", "1x100000"}, 1, 100000, nullptr, "alt.jpg",
       jpeg("1 x 100000"), 2},
      {"the tallest picture as JPEG", {"--size", "1x2147483647", "--iterations", "1"}, 1,
       2147483647, nullptr, "alt.jpg", jpeg("1 x 2147483647"), 2},
      {"the widest picture as JPEG", {"--size", "2147483647x1"}, 2147483647, 1, nullptr, "alt.jpg",
       jpeg("2147483647 x 1"), 2},
      {"the widest picture as bitmap", {"--size", "2147483647x1"}, 2147483647, 1, nullptr,
       "alt.bmp", zuGross},
      {"the tallest picture as bitmap", {"--size", "1x2147483647"}, 1, 2147483647, nullptr,
       "alt.bmp", zuGross},
      {"a bitmap just over 4 GB", {"--size", "32768x32769"}, 32768, 32769, nullptr, "alt.bmp",
       zuGross},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    QTemporaryDir ordner;
    ASSERT_TRUE(ordner.isValid());
    const QString ziel = ordner.filePath(QString::fromUtf8(f.datei));
    {
      QFile alt(ziel);
      ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
      alt.write("alt");
    }
    const Lauf lauf = Starte(f.argumente + QStringList{QString::fromUtf8(f.datei)}, ordner.path());
    if (f.fehler.isEmpty()) {
      EXPECT_EQ(lauf.status, 0);
      EXPECT_EQ(lauf.fehler, QString());
      const Modus m{Formel::hoch2, f.argumente.contains("--julia"), Farbschema::Feuer};
      Ansicht a = Start(m);
      f.aendern(a);
      const QString export_pfad = ordner.filePath("export-" + QString::fromUtf8(f.datei));
      EXPECT_TRUE(OhneParametertext(Inhalt(ziel)) == Export(a, m, f.breite, f.hoehe, export_pfad));
    } else {
      EXPECT_EQ(lauf.status, f.status);
      EXPECT_EQ(lauf.fehler, f.fehler);
      EXPECT_EQ(Inhalt(ziel), "alt");
      EXPECT_EQ(Dateien(ordner.path()), QStringList{QString::fromUtf8(f.datei)});
    }
  }
}

// A row wider than the memory the process may have is refused before the render's
// positions are worked out.
TEST(SpiralisRender, ARowThatCannotBeHadIsRefused) {
  if (AdressSanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  {
    QFile alt(ordner.filePath("breit.bmp"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
  }
  QProcess p;
  p.setWorkingDirectory(ordner.path());
  // One row of this bitmap is 2 GB, the process may have 1 GB.
  p.start("sh", {"-c", "ulimit -v 1000000 && exec \"$0\" \"$@\"", SPIRALIS_RENDER, "--size",
                 "536870905x2", "breit.bmp"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_EQ(p.readAllStandardError(), QByteArray("spiralis-render: Cannot allocate memory.\n"));
  EXPECT_EQ(Inhalt(ordner.filePath("breit.bmp")), "alt");
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"breit.bmp"});
}

// Standard output that is a pipe is written as a stream, band by band, never replaced.
TEST(SpiralisRender, StreamsIntoAPipe) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const char* endung : {"bmp", "jpg"}) {
    SCOPED_TRACE(endung);
    QProcess p;
    p.setWorkingDirectory(ordner.path());
    // /dev/stdout names no bitmap; a link whose name ends in bmp leads to it.
    const QString name = QStringLiteral("strom.%1").arg(endung);
    ASSERT_TRUE(QFile::link("/dev/stdout", ordner.filePath(name)));
    p.start(QStringLiteral(SPIRALIS_RENDER), {"--size", "123x45", name});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(OhneGrenze(QString::fromLocal8Bit(p.readAllStandardError())), QString());
    const QByteArray gelesen = p.readAllStandardOutput();
    const QString export_pfad = ordner.filePath("export." + QString::fromLatin1(endung));
    EXPECT_TRUE(OhneParametertext(gelesen) == Export(Start({}), {}, 123, 45, export_pfad));
    EXPECT_TRUE(QFileInfo(ordner.filePath(name)).isSymLink());
  }
}

// A file someone else's folder holds, writable for us: written in place, keeping its
// mode. The render runs as the unprivileged user "nobody" when the test runs as root,
// otherwise the folder is made read-only for the test's own user.
TEST(SpiralisRender, WritesInPlaceWhereTheFolderTakesNoNewFile) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(ordner.path()).constData(), 0755), 0);
  const QString fremd = ordner.filePath("fremd");
  ASSERT_TRUE(QDir().mkdir(fremd));
  const QString ziel = fremd + "/bild.jpg";
  {
    QFile alt(ziel);
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write(QByteArray(100000, 'a'));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(ziel).constData(), 0666), 0);
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(QFile::encodeName(fremd).constData(), root ? 0755 : 0555), 0);

  QStringList befehl{"--size", "40x30", ziel};
  QString programm = QStringLiteral(SPIRALIS_RENDER);
  if (root) {
    programm = QStringLiteral("setpriv");
    befehl =
        QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", SPIRALIS_RENDER} + befehl;
  }
  QProcess p;
  p.start(programm, befehl);
  const bool gelaufen = p.waitForFinished(60000);
  ::chmod(QFile::encodeName(fremd).constData(), 0755);
  if (root && p.error() == QProcess::FailedToStart) GTEST_SKIP() << "setpriv is missing";
  ASSERT_TRUE(gelaufen);
  const QString fehler = OhneGrenze(QString::fromLocal8Bit(p.readAllStandardError()));
  if (root && fehler.startsWith("setpriv:")) GTEST_SKIP() << fehler.toStdString();
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(fehler, QString());
  EXPECT_TRUE(OhneParametertext(Inhalt(ziel)) == Export(Start({}), {}, 40, 30, ordner.filePath("export.jpg")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(ziel).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(0666));
  EXPECT_EQ(Dateien(fremd), QStringList{"bild.jpg"});
}

// A render that takes long: a point of the Siegel disc of z^2 + c, whose orbit circles
// without ever repeating exactly, at a high limit.
const QStringList Langsam{"--julia=-0.390540870218399,-0.586787907346969", "--view=0,1,0,1",
                          "--size", "1x1", "--threads", "1"};

// Starts spiralis-render with its standard error on a terminal; returns the child.
pid_t StarteAmTerminal(const QStringList& argumente, const QString& ordner, int& terminal) {
  std::vector<QByteArray> texte{QByteArray(SPIRALIS_RENDER)};
  for (const QString& a : argumente) texte.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& t : texte) argv.push_back(t.data());
  argv.push_back(nullptr);
  const QByteArray pfad = QFile::encodeName(ordner);
  const pid_t kind = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (kind == 0) {
    if (::chdir(pfad.constData()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return kind;
}

// Reads what the terminal shows until `fertig` says enough, the child has ended, or
// the time is up.
QByteArray LiesTerminal(int terminal, int millisekunden,
                        const std::function<bool(const QByteArray&)>& fertig) {
  QByteArray text;
  QElapsedTimer uhr;
  uhr.start();
  while (uhr.elapsed() < millisekunden && !fertig(text)) {
    pollfd p{terminal, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char puffer[4096];
    const ssize_t n = ::read(terminal, puffer, sizeof puffer);
    if (n <= 0) break;  // the child has closed the terminal
    text.append(puffer, n);
  }
  return text;
}

TEST(SpiralisRender, ProgressOnATerminalOnly) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString ziel = ordner.filePath("lang.bmp");
  {
    QFile alt(ziel);
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
  }
  const QStringList argumente = Langsam + QStringList{"--iterations", "2147483647", "lang.bmp"};

  // Standard error on a terminal: after a second the line shows the rows and the time;
  // an interrupt then takes the temporary file away and keeps the old picture.
  int terminal = -1;
  const pid_t kind = StarteAmTerminal(argumente, ordner.path(), terminal);
  ASSERT_GT(kind, 0);
  const QByteArray gezeigt =
      LiesTerminal(terminal, 20000, [](const QByteArray& t) { return t.contains(" so far"); });
  EXPECT_EQ(Dateien(ordner.path()).size(), 2) << "the temporary file beside the target";
  ::kill(kind, SIGINT);
  int status = 0;
  ::waitpid(kind, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(QString::fromLatin1(gezeigt).contains(
      QRegularExpression(QStringLiteral("^\\rspiralis-render: 0 of 1 rows, [0-9]+ s so far"))))
      << gezeigt.toStdString();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(Inhalt(ziel), "alt");
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"lang.bmp"});

  // Anywhere else nothing is shown, however long it takes; a kill cleans up as well.
  QProcess p;
  p.setWorkingDirectory(ordner.path());
  p.start(QStringLiteral(SPIRALIS_RENDER), argumente);
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_FALSE(p.waitForFinished(1500));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(p.readAllStandardError(), QByteArray());
  EXPECT_EQ(Inhalt(ziel), "alt");
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"lang.bmp"});
}

// A deep view inside the set: its reference orbits run to the limit. On a terminal the
// line counts their steps; Ctrl-C stops them at once and leaves no file behind.
TEST(SpiralisRender, DeepReferenceOrbitsShowProgressAndStopAtOnce) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString tief = "1" + QString(1000, QLatin1Char('0'));
  const QStringList argumente{"--view",
                              "-0.1" + tief.mid(1) + "1,-0.09" + QString(1000, QLatin1Char('9')) +
                                  "9,0.1,0.1" + tief.mid(1) + "2",
                              "--iterations", "20000000", "--size", "8x8", "innen.png"};
  int terminal = -1;
  const pid_t kind = StarteAmTerminal(argumente, ordner.path(), terminal);
  ASSERT_GT(kind, 0);
  const QByteArray gezeigt = LiesTerminal(terminal, 30000, [](const QByteArray& t) {
    return t.contains(" steps of the reference orbits, about ");
  });
  QElapsedTimer uhr;
  uhr.start();
  ::kill(kind, SIGINT);
  int status = 0;
  ::waitpid(kind, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(QString::fromLatin1(gezeigt).contains(QRegularExpression(
      QStringLiteral("\\rspiralis-render: [0-9]+ of [0-9]+ steps of the reference orbits, about"))))
      << gezeigt.toStdString();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_LT(uhr.elapsed(), 5000) << "the orbits stop at once";
  EXPECT_EQ(Dateien(ordner.path()), QStringList{});
}

// A deep view whose orbits the memory cannot hold is refused before any work.
TEST(SpiralisRender, DeepOrbitsBeyondTheMemoryAreRefused) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString eins = "1." + QString(999, QLatin1Char('0')) + "1";
  QElapsedTimer uhr;
  uhr.start();
  const Lauf lauf = Starte({"--view", "-1e-1000,1e-1000,1," + eins, "--iterations", "2147483647",
                            "--size", "16x16", "gross.png"},
                           ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_TRUE(lauf.fehler.startsWith("spiralis-render: The view needs ")) << lauf.fehler.toStdString();
  EXPECT_TRUE(lauf.fehler.contains(" MB available.\n")) << lauf.fehler.toStdString();
  EXPECT_EQ(Dateien(ordner.path()), QStringList{});
}

TEST(SpiralisRender, ProgressLineIsClearedAtTheEnd) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  int terminal = -1;
  // Some three seconds here; whatever it takes elsewhere, what shows must be consistent.
  const pid_t kind = StarteAmTerminal(
      Langsam + QStringList{"--iterations", "300000000", "fertig.jpg"}, ordner.path(), terminal);
  ASSERT_GT(kind, 0);
  const QByteArray gezeigt = LiesTerminal(terminal, 60000, [](const QByteArray&) { return false; });
  int status = 0;
  ::waitpid(kind, &status, 0);
  ::close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(QFileInfo::exists(ordner.filePath("fertig.jpg")));
  // The picture's last word, on the share at the limit, comes once the line is cleared.
  const QByteArray schluss = "spiralis-render: 100.00 % of the pixels reached the limit of 300000000\r\n";
  ASSERT_TRUE(gezeigt.endsWith(schluss)) << gezeigt.toStdString();
  if (gezeigt.size() == schluss.size()) GTEST_SKIP() << "the render took less than a second here";
  // Each line overwrites the one before; blanks over the longest one end it.
  const QList<QByteArray> zeilen = gezeigt.left(gezeigt.size() - schluss.size()).split('\r');
  ASSERT_GE(zeilen.size(), 3);
  EXPECT_TRUE(zeilen.front().isEmpty());
  // The one row is not done until the end; a report that races the end may already
  // count it, never anything beyond it, and the count never goes back.
  bool fertig = false;
  for (qsizetype k = 1; k + 2 < zeilen.size(); ++k) {
    const QByteArray zeile = zeilen[k].trimmed();
    if (zeile.startsWith("spiralis-render: 1 of 1 rows, ")) fertig = true;
    else
      EXPECT_TRUE(!fertig && zeile.startsWith("spiralis-render: 0 of 1 rows, "))
          << zeile.toStdString();
  }
  EXPECT_EQ(zeilen[zeilen.size() - 2].trimmed(), QByteArray());
  EXPECT_GE(zeilen[zeilen.size() - 2].size(), zeilen[1].trimmed().size());
  EXPECT_TRUE(zeilen.back().isEmpty());
}

TEST(SpiralisRender, FailuresKeepTheTargetAndExitWithOne) {
  QTemporaryDir ordner;
  {
    QFile alt(ordner.filePath("alt.jpg"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
  }
  Lauf lauf = Starte({"--walk", "--view=-1E4932,1E4932,-1E4932,1E4932", "--size", "10x10", "alt.jpg"},
                     ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_EQ(lauf.fehler, QStringLiteral("spiralis-render: Floating point overflow.\n"));
  EXPECT_EQ(Inhalt(ordner.filePath("alt.jpg")), "alt");

  lauf = Starte({"--size", "10x10", "fehlt/bild.bmp"}, ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_EQ(lauf.fehler,
            QStringLiteral("spiralis-render: Cannot create file \"%1\". No such file or directory.\n")
                .arg(ordner.filePath("fehlt/bild.bmp")));

  lauf = Starte({"--size", "2147483647x2147483647", "riesig.bmp"}, ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_TRUE(lauf.fehler.startsWith("spiralis-render: ")) << lauf.fehler.toStdString();
  EXPECT_FALSE(QFileInfo::exists(ordner.filePath("riesig.bmp")));
}

TEST(SpiralisRender, HelpAndVersion) {
  QTemporaryDir ordner;
  const Lauf hilfe = Starte({"--help"}, ordner.path());
  EXPECT_EQ(hilfe.status, 0);
  for (const char* option : {"--formula", "--julia", "--view", "--iterations", "--scheme",
                             "--random-base", "--size", "--threads", "--help", "--version",
                             "OUTPUT"})
    EXPECT_TRUE(hilfe.aus.contains(QString::fromUtf8(option))) << option;
  const Lauf version = Starte({"--version"}, ordner.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.aus.startsWith("spiralis-render ")) << version.aus.toStdString();
}

}  // namespace

namespace {

// Answers that say what is wrong: each bad run ends with status 2 and one line naming
// the option or the file and key at fault, before any rendering, and leaves the folder as
// it was, the old target too.
TEST(SpiralisRender, BadRunsSayWhatIsWrongAndTouchNothing) {
  const QString keines = QStringLiteral(
      "neither a picture of this program, nor a parameter file, nor a location file");
  const struct {
    const char* name;
    QStringList argumente;
    QString fehler;  // without "spiralis-render: " and the line end
  } faelle[] = {
      {"a limit of 0", {"--iterations", "0", "alt.png"},
       "--iterations: 0 lies outside 1 to 2147483647"},
      {"a limit below 0", {"--iterations", "-5", "alt.png"},
       "--iterations: -5 lies outside 1 to 2147483647"},
      {"a limit of 0 in a parameter file", {"--params", "null.toml", "alt.png"},
       "null.toml: iterations: 0 lies outside 1 to 2147483647"},
      {"a limit below 0 in a location file", {"--params", "minus.kfr", "alt.png"},
       "minus.kfr: Iterations: -3 lies outside 1 to 2147483647"},
      {"a JPEG side above 65500 pixels", {"--size", "70000x10", "alt.jpg"},
       "--size: 70000 x 10: a JPEG side holds at most 65500 pixels"},
      {"a JPEG side above 65500 pixels from a parameter file", {"--params", "breit.toml", "alt.jpg"},
       "breit.toml: width, height: 70000 x 10: a JPEG side holds at most 65500 pixels"},
      {"bytes that are no text, named as a picture", {"--params", "daten.png", "alt.png"},
       "daten.png: " + keines},
      {"a GIF picture", {"--params", "bild.gif", "alt.png"}, "bild.gif: " + keines},
      {"a range that ends before it starts", {"--frames", "10", "--frame-range", "5:3", "alt.png"},
       "--frame-range: the first frame 5 comes after the last 3"},
      {"a movie zooming out", {"--frames", "10", "--view=-3,3,-3,3", "alt.png"},
       "--view: the view is not narrower than the start view of formula and mode, where the "
       "movie starts (--start-view sets another)"},
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const auto schreibe = [&](const char* name, const QByteArray& inhalt) {
    QFile f(ordner.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  };
  schreibe("null.toml", "format = 1\niterations = \"0\"\n");
  schreibe("minus.kfr", "Re: -0.75\r\nIm: 0.1\r\nZoom: 4\r\nIterations: -3\r\n");
  schreibe("breit.toml", "format = 1\nwidth = \"70000\"\nheight = \"10\"\n");
  QByteArray daten;
  for (int k = 0; k < 3000; ++k) daten += char(k * 7919 % 251);
  schreibe("daten.png", daten);
  schreibe("bild.gif", QByteArray("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13) + daten.left(100));
  schreibe("alt.png", "alt");
  schreibe("alt.jpg", "alt");
  const QStringList vorher = Dateien(ordner.path());
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const Lauf lauf = Starte(f.argumente, ordner.path());
    EXPECT_EQ(lauf.status, 2);
    EXPECT_EQ(lauf.fehler, "spiralis-render: " + f.fehler + "\n");
    EXPECT_EQ(Dateien(ordner.path()), vorher);
    EXPECT_EQ(Inhalt(ordner.filePath("alt.png")), "alt");
    EXPECT_EQ(Inhalt(ordner.filePath("alt.jpg")), "alt");
  }
}

// A JPEG side is limited in the written picture's pixels, not in its samples.
TEST(SpiralisRender, AJpegOfSamplesBeyondTheLimitIsWritten) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const Lauf lauf = Starte({"--size", "40000x1", "--supersample", "2", "--iterations", "1", "breit.jpg"},
                           ordner.path());
  EXPECT_EQ(lauf.status, 0);
  EXPECT_EQ(lauf.fehler, QString());
  QImage bild;
  ASSERT_TRUE(bild.loadFromData(Inhalt(ordner.filePath("breit.jpg")), "JPEG"));
  EXPECT_EQ(bild.size(), QSize(40000, 1));
}

}  // namespace

namespace {

// The bound 10^-stellen beyond a decimal number, away from 0: ("-0.25", 5) gives "-0.25001".
QString Weiter(const QString& zahl, int stellen) {
  const int nach = int(zahl.size() - zahl.indexOf(QLatin1Char('.')) - 1);
  return zahl + QString(stellen - nach - 1, QLatin1Char('0')) + QLatin1Char('1');
}

// The --view 10^-stellen wide and high with the point (re, im) as its corner nearest 0.
QString Ecke(const QString& re, const QString& im, int stellen) {
  const QString r = Weiter(re, stellen), i = Weiter(im, stellen);
  return "--view=" + (re.startsWith(QLatin1Char('-')) ? r + "," + re : re + "," + r) + "," +
         (im.startsWith(QLatin1Char('-')) ? i + "," + im : im + "," + i);
}

// --iterations auto where passes show no escape. A view inside the set gets 1000 from its
// first pass at any depth (c = 0 at 1e-5000 took minutes and hundreds of MB, climbing to
// 2^22); views whose pixels all escape only at high limits (beside a deep minibrot, past
// a cusp, the seahorse valley) or around a Misiurewicz point keep the limits their passes
// found before; a deep view whose orbits neither escape nor settle ends at the budget of
// its reference orbits instead of at 2^22. Off a terminal nothing but the answer is told.
TEST(SpiralisRenderAuto, InsideTheSetAtOnceLateEscapesAsBeforeDeepPassesBounded) {
  const QString gefangen =
      "nothing escaped of a 48 x 48 pass at limit 1024, and no point of the view ever "
      "escapes: every orbit is caught in a disc it returns to every ";
  const struct {
    const char* name;
    QStringList argumente;
    QString grund;  // of "spiralis-render: --iterations auto: the limit is ..."
  } faelle[] = {
      {"c = 0, 1e-5000 wide",
       {"--view=-5e-5001,5e-5001,-5e-5001,5e-5001"},
       "1000 (" + gefangen + "step)"},
      {"inside the period-3 component, 1e-300 wide",
       {Ecke("-0.12256116687665361237", "0.74486176661974423659", 300)},
       "1000 (" + gefangen + "3 steps)"},
      {"inside the basilica's Fatou component",
       {"--julia=-1,0", "--view=0.0095,0.0105,0.0195,0.0205"},
       "1000 (" + gefangen + "2 steps)"},
      {"four times as wide as a minibrot of period 2727",
       {"--view="
        "-3.160737347218637597164827779640764247025856997966539957014345596233450468683729622562651138055133648e-38,"
        "-3.160737347218637597164827779640764247025852997966539957014345596233450468683729622562651138055133648e-38,"
        "0.9999999999999999999999999999999999999894357582425495135174831796015193220752995137841351081225599069,"
        "0.9999999999999999999999999999999999999894357582425495135174831796015193220752995537841351081225599069"},
       "1004478 (twice the highest escaped count, 502239, of a 48 x 48 pass at limit 1048576)"},
      {"past the cusp c = 1/4",
       {"--view=0.25000001,0.250000010001,-5e-13,5e-13"},
       "62826 (twice the highest escaped count, 31413, of a 48 x 48 pass at limit 65536)"},
      {"past the cusp c = 1/4, 1e-40 wide",
       {Ecke("0.25000001", "0.0", 40)},
       "62826 (twice the highest escaped count, 31413, of a 48 x 48 pass at limit 65536)"},
      {"seahorse valley, 1e-40 wide",
       {Ecke("-0.75", "0.00001", 40)},
       "628318 (twice the highest escaped count, 314159, of a 48 x 48 pass at limit 1048576)"},
      {"the Misiurewicz point c = i, 1e-1000 wide",
       {Ecke("0.0", "1.0", 1000)},
       "5416 (twice the highest escaped count, 2708, of a 48 x 48 pass at limit 16384)"},
      {"inside the cardioid, its orbits settling over millions of steps, 1e-1300 wide",
       {Ecke("-0.39054045782112046", "-0.5867870715165502", 1300)},
       "1000 (nothing escaped of a 48 x 48 pass at limit 262144, the last whose 4455-bit "
       "reference orbit stays within 2^32 steps x bits)"},
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const Lauf lauf = Starte(f.argumente + QStringList{"--size", "40x40", "--iterations", "auto", "x.png"},
                             ordner.path());
    ASSERT_EQ(lauf.status, 0) << lauf.fehler.toStdString();
    EXPECT_EQ(lauf.fehler.section(QLatin1Char('\n'), 0, 0),
              "spiralis-render: --iterations auto: the limit is " + f.grund);
    EXPECT_FALSE(lauf.fehler.contains(QLatin1Char('\r'))) << lauf.fehler.toStdString();
  }
}

// On a terminal the passes show as the picture's rows do, each line over the one before,
// cleared before the answer; anywhere else nothing is shown.
TEST(SpiralisRenderAuto, PassesShowOnATerminalOnly) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  // Inside a Siegel disc no orbit escapes and none settles: the passes climb to 2^22 on
  // the walk (about a minute on one core).
  const QStringList siegel{"--julia=-0.390540870218399,-0.586787907346969",
                           "--view=-0.38,-0.36,-0.35,-0.33", "--size", "8x8", "--threads", "1",
                           "--iterations", "auto", "siegel.png"};
  int terminal = -1;
  pid_t kind = StarteAmTerminal(siegel, ordner.path(), terminal);
  ASSERT_GT(kind, 0);
  QByteArray gezeigt = LiesTerminal(terminal, 30000, [](const QByteArray& t) {
    return QRegularExpression(QStringLiteral("pass at limit \\d+, \\d+ s so far")).match(QString::fromLatin1(t)).hasMatch();
  });
  ::kill(kind, SIGINT);
  int status = 0;
  ::waitpid(kind, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(QString::fromLatin1(gezeigt).contains(QRegularExpression(QStringLiteral(
      "^\\rspiralis-render: --iterations auto: pass at limit [0-9]+, [0-9]+ s so far"))))
      << gezeigt.toStdString();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(Dateien(ordner.path()), QStringList{});

  QProcess p;
  p.setWorkingDirectory(ordner.path());
  p.start(QStringLiteral(SPIRALIS_RENDER), siegel);
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_FALSE(p.waitForFinished(1500));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.readAllStandardError(), QByteArray());

  // A deep view to the end: its passes' reference orbits count their steps, the limits
  // only grow, and the line is gone before the answer (some seconds here).
  kind = StarteAmTerminal({Ecke("-0.39054045782112046", "-0.5867870715165502", 5000), "--size",
                           "40x40", "--iterations", "auto", "tief.png"},
                          ordner.path(), terminal);
  ASSERT_GT(kind, 0);
  gezeigt = LiesTerminal(terminal, 100000, [](const QByteArray&) { return false; });
  ::waitpid(kind, &status, 0);
  ::close(terminal);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << gezeigt.toStdString();
  const QByteArray antwort =
      "spiralis-render: --iterations auto: the limit is 1000 (nothing escaped of a 48 x 48 pass "
      "at limit 65536, the last whose 16746-bit reference orbit stays within 2^32 steps x "
      "bits)\r\n";
  const qsizetype ab = gezeigt.indexOf(antwort);
  ASSERT_GE(ab, 0) << gezeigt.toStdString();
  if (ab == 0) GTEST_SKIP() << "the passes took less than a second here";
  const QList<QByteArray> zeilen = gezeigt.left(ab).split('\r');
  ASSERT_GE(zeilen.size(), 3);
  EXPECT_TRUE(zeilen.front().isEmpty());
  const QRegularExpression zeile(QStringLiteral(
      "^spiralis-render: --iterations auto: pass at limit ([0-9]+), ([0-9]+ of [0-9]+ steps of "
      "the reference orbits, about [0-9]+ s left|[0-9]+ s so far) *$"));
  int vorher = 0;
  for (qsizetype k = 1; k + 2 < zeilen.size(); ++k) {
    const QRegularExpressionMatch treffer = zeile.match(QString::fromLatin1(zeilen[k]));
    ASSERT_TRUE(treffer.hasMatch()) << zeilen[k].toStdString();
    EXPECT_GE(treffer.captured(1).toInt(), vorher);
    vorher = treffer.captured(1).toInt();
  }
  EXPECT_EQ(zeilen[zeilen.size() - 2].trimmed(), QByteArray());
  EXPECT_TRUE(zeilen.back().isEmpty());
}

}  // namespace
