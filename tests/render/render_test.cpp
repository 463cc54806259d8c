// spiralis-render end to end: the files it writes, its exit codes and its messages.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "plattform/bilddatei.h"
#include "rechnen/berechnen.h"
#include "rechnen/reset.h"

namespace {

using namespace rechnen;

struct Lauf {
  int status;
  QString aus, fehler;
};

Lauf Starte(const QStringList& argumente, const QString& ordner,
            const QProcessEnvironment& umgebung = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setWorkingDirectory(ordner);
  p.setProcessEnvironment(umgebung);
  p.start(QStringLiteral(SPIRALIS_RENDER), argumente);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray Inhalt(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll();
}

// What the program's export writes for a view: render, then the picture writers.
QByteArray Export(const Ansicht& a, const Modus& m, int32_t w, int32_t h, const QString& pfad) {
  plattform::Bitmap bild;
  Berechnen(a, m, w, h, bild);
  plattform::SpeichereBild(bild, pfad);
  return Inhalt(pfad);
}

Ansicht Start(const Modus& m) {
  Ansicht a;
  Zufallsgenerator z;  // the program's generator as it starts
  Reset(a, m, z);
  return a;
}

struct Fall {
  const char* name;
  QStringList argumente;  // the output file comes last
  Modus modus;
  void (*aendern)(Ansicht&);
  int32_t breite, hoehe;
  const char* datei;
};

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
      {"21 significant digits are kept",
       {"--view", "-0.743643887037158704752,-0.743643887037158704,0.131825904205311970493,"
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
  };
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht a = Start(f.modus);
    f.aendern(a);
    const QByteArray erwartet = Export(a, f.modus, f.breite, f.hoehe,
                                     ordner.filePath("export-" + QString::fromUtf8(f.datei)));
    const Lauf lauf = Starte(f.argumente + QStringList{QString::fromUtf8(f.datei)}, ordner.path());
    EXPECT_EQ(lauf.status, 0);
    EXPECT_EQ(lauf.fehler, QString());
    EXPECT_TRUE(Inhalt(ordner.filePath(QString::fromUtf8(f.datei))) == erwartet);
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
      {{"--formula", "z5", "x.bmp"}, "spiralis-render: --formula: 'z5'"},
      {{"--julia", "1", "x.bmp"}, "spiralis-render: --julia:"},
      {{"--julia", "1,x", "x.bmp"}, "spiralis-render: --julia: 'x' is not a valid floating point value"},
      {{"--julia", "1,5,2", "x.bmp"}, "spiralis-render: --julia:"},
      {{"--view", "1,2,3", "x.bmp"}, "spiralis-render: --view:"},
      {{"--view", "-2,1,-1.5,inf", "x.bmp"}, "spiralis-render: --view: 'inf'"},
      {{"--view", "-2,1,-1.5,1e99999", "x.bmp"}, "spiralis-render: --view: '1e99999'"},
      {{"--iterations", "abc", "x.bmp"}, "spiralis-render: --iterations: 'abc' is not a valid integer value"},
      {{"--iterations", "2147483648", "x.bmp"}, "spiralis-render: --iterations:"},
      {{"--scheme", "blau", "x.bmp"}, "spiralis-render: --scheme: 'blau'"},
      {{"--random-base", "0", "x.bmp"}, "spiralis-render: --random-base:"},
      {{"--random-base", "16777216", "x.bmp"}, "spiralis-render: --random-base:"},
      {{"--size", "500", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "0x10", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "10x-1", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "0x10x10", "x.bmp"}, "spiralis-render: --size:"},
      {{"--size", "x.bmp"}, "spiralis-render: --size:"},
      {{"x.bmp", "--size"}, "spiralis-render: --size: a value is missing"},
      {{"--bogus", "x.bmp"}, "spiralis-render: --bogus: unknown option"},
      {{"-v", "x.bmp"}, "spiralis-render: -v: unknown option"},
      {{}, "spiralis-render: OUTPUT:"},
      {{"x.bmp", "y.bmp"}, "spiralis-render: OUTPUT:"},
  };
  QTemporaryDir ordner;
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

TEST(SpiralisRender, FailuresKeepTheTargetAndExitWithOne) {
  QTemporaryDir ordner;
  {
    QFile alt(ordner.filePath("alt.jpg"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
  }
  Lauf lauf = Starte({"--size", "65501x1", "alt.jpg"}, ordner.path());
  EXPECT_EQ(lauf.status, 1);
  EXPECT_EQ(lauf.fehler, QStringLiteral("spiralis-render: JPEG error #41.\n"));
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
                             "--random-base", "--size", "--help", "--version", "OUTPUT"})
    EXPECT_TRUE(hilfe.aus.contains(QString::fromUtf8(option))) << option;
  const Lauf version = Starte({"--version"}, ordner.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.aus.startsWith("spiralis-render ")) << version.aus.toStdString();
}

}  // namespace
