// The window past the walk's resolution: rectangles zoom on exactly, the pictures are
// spiralis-render's of the view the manual input shows, and the deep state ends where
// a view the walk draws comes back. Renders of deep views run off the window's thread;
// each step waits for its render to end.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../dateien.h"
#include "../qt_ausgabe.h"
#include "../tiefziel.h"
#include "bilddatei/bilddatei.h"
#include "bilddatei/parameter.h"
#include "grundzustand.h"
#include "hauptfenster/spiralis.h"
#include "plattform/dateidialog.h"
#include "plattform/zahltext.h"
#include "rechnen/tief/mpfr_zahl.h"
#include "rechnen/tief/zoom.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

namespace {

using rechnen::tief::Mpfr;

// A point in seahorse valley with more digits than any test goes deep.
const char* const kZielRe =
    "-0.74329189085243020293162432597251075717634855812077658183233045416092834725747859771865";
const char* const kZielIm =
    "0.13124055230879760477084590658147814307711415115858400673133394264412244858044638287048";

// Seahorse valley 2e-30 wide: a deep view at hand.
const rechnen::tief::Tiefgrenzen kSeepferdchen{
    "-0.74329189085243020293162432597251", "-0.74329189085243020293162432597051",
    "0.13124055230879760477084590658147", "0.13124055230879760477084590658297"};

class Tiefe : public Grundzustand {
 protected:
  void SetUp() override {
    Grundzustand::SetUp();
    Flaechengroesse(160, 120);
    spiralis->Timer->stop();
  }
  void TearDown() override {
    spiralis->HalteTief();
    Grundzustand::TearDown();
  }

  // The event loop runs as the program's does until the deep render has ended (a check
  // every millisecond: the hundreds of renders of a test wait no longer than they take).
  static void WarteAufBild() {
    QEventLoop schleife;
    QTimer nachsehen;
    QElapsedTimer uhr;
    uhr.start();
    QObject::connect(&nachsehen, &QTimer::timeout, [&] {
      if (!spiralis->Rechnet() || uhr.elapsed() > Wartefrist) schleife.quit();
    });
    nachsehen.start(1);
    if (spiralis->Rechnet()) schleife.exec();
    ASSERT_FALSE(spiralis->Rechnet()) << "the deep render did not end within " << Wartefrist << " ms";
  }

  // The pixel of the plane coordinate on an axis of the view in the render area.
  static int32_t Pixel(const char* koordinate, uint8_t achse) {
    return Zielpixel(spiralis->Tiefsicht(), koordinate, spiralis->RenderBreite(),
                     spiralis->RenderHoehe(), achse);
  }

  // A drag from the point's pixel to `d` pixels down and to the right of it, and the
  // render it starts, to its end.
  static void ZiehZumZiel(int32_t d, const char* re = kZielRe, const char* im = kZielIm) {
    const QPoint anker(Pixel(re, 0), Pixel(im, 1));
    QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, anker);
    QTest::mouseMove(spiralis->Flaeche, anker + QPoint(d, d));
    QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, anker + QPoint(d, d));
    WarteAufBild();
  }

  // The decimal logarithm of the view's width, from its exact bounds.
  static double Tiefe10() {
    const rechnen::tief::Tiefansicht t = spiralis->Tiefsicht();
    Mpfr a(8192), b(8192);
    rechnen::tief::LiesZahl(a, t.mag_min);
    rechnen::tief::LiesZahl(b, t.mag_max);
    mpfr_sub(*b, *b, *a, MPFR_RNDN);
    mpfr_log10(*b, *b, MPFR_RNDN);
    return mpfr_get_d(*b, MPFR_RNDN);
  }

  // The view the manual input window shows, as spiralis-render reads it.
  static rechnen::tief::Tiefansicht Eingabeansicht() {
    const auto text = [](const QLineEdit* feld) {
      return QString(feld->text()).replace(plattform::Dezimaltrenner(), QLatin1Char('.')).toStdString();
    };
    rechnen::tief::Tiefansicht t;
    t.mag_min = text(werte->mag_min);
    t.mag_max = text(werte->mag_max);
    t.imag_min = text(werte->imag_min);
    t.imag_max = text(werte->imag_max);
    t.iterationen = plattform::StrToInt(werte->iterationen->text());
    return t;
  }

  // "Bild speichern" as a user saves the view: the export window at breite x hoehe, the
  // file dialog picking `pfad` and then running `im_dialog`. Gives the dialogs opened.
  static int SpeichereUeberFenster(const QString& pfad, int32_t breite, int32_t hoehe,
                                   const std::function<void()>& im_dialog = {}) {
    int dialoge = 0;
    plattform::SetzeDateidialog([&](QWidget*, plattform::Speicherdialog& d) {
      ++dialoge;
      d.FileName = pfad;
      if (im_dialog) im_dialog();
      return true;
    });
    ImModalfenster im_fenster([breite, hoehe](QWidget* modal) {
      ASSERT_EQ(modal, groesse);
      groesse->breite->setText(QString::number(breite));
      groesse->hoehe->setText(QString::number(hoehe));
      plattform::Sicher([] { groesse->okClick(groesse->ok); });
    });
    spiralis->Bildspeichern1->trigger();
    plattform::SetzeDateidialog({});
    return dialoge;
  }

  // The file at `pfad` against the picture layer's file of the view at that size, as
  // spiralis-render writes it.
  static void ErwarteWieRender(const QString& pfad, bilddatei::Format format, int32_t breite,
                               int32_t hoehe) {
    const QString erwartet = pfad + QStringLiteral(".erwartet");
    bilddatei::SchreibeAnsicht(erwartet.toStdString(), format, Ansicht, spiralis->Tiefsicht(),
                               spiralis->Modus(), breite, hoehe, bilddatei::Weg::Selbst);
    QFile ist(pfad), soll(erwartet);
    ASSERT_TRUE(ist.open(QIODevice::ReadOnly) && soll.open(QIODevice::ReadOnly));
    EXPECT_EQ(ist.readAll(), soll.readAll());
  }

  // The render area's picture against spiralis-render's picture of the view, drawn
  // through the same picture layer with the road it picks.
  static testing::AssertionResult WieRender(const rechnen::tief::Tiefansicht& t) {
    const int32_t W = spiralis->RenderBreite(), H = spiralis->RenderHoehe();
    rechnen::Ansicht a = Ansicht;
    a.mag_min = rechnen::StrToFloat(t.mag_min);
    a.mag_max = rechnen::StrToFloat(t.mag_max);
    a.imag_min = rechnen::StrToFloat(t.imag_min);
    a.imag_max = rechnen::StrToFloat(t.imag_max);
    a.iterationen = t.iterationen;
    std::vector<uint32_t> erwartet(size_t(W) * H, 0xFFFFFFFFu);
    bilddatei::Ansichtszeichner(a, t, spiralis->Modus(), W, H, bilddatei::Weg::Selbst)(
        erwartet.data(), W, 0, H);
    if (puffer.Breite() != W || puffer.Hoehe() != H)
      return testing::AssertionFailure() << "the backing image is " << puffer.Breite() << " x "
                                         << puffer.Hoehe();
    int64_t anders = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if ((puffer.Bild().pixel(x, y) & 0xFFFFFFu) != (erwartet[size_t(y) * W + x] & 0xFFFFFFu))
          ++anders;
    if (anders > 0) return testing::AssertionFailure() << anders << " pixels differ";
    return testing::AssertionSuccess();
  }
};

// Rectangles dragged toward a point of seahorse valley go on past the walk's
// resolution: from there each view is taken exactly, and each picture is spiralis-render's
// of the view the manual input window shows, in one pass and in ten. The status bar reads
// the pointer's place with the digits the depth needs.
TEST_F(Tiefe, RectanglesZoomOnPastTheWallAndPicturesAreTheRenderers) {
  Ansicht.iterationen = 5000;
  spiralis->ManuelleEingabe1->trigger();
  spiralis->VorBerechnen();
  int schritte = 0, tief = 0;
  while (Tiefe10() > -32 && schritte < 60) {
    SCOPED_TRACE(schritte);
    if (schritte == 30) spiralis->Multipass1->trigger();
    QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
    ZiehZumZiel(10);
    ++schritte;
    ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
    if (!::Tiefe.an) continue;
    ++tief;
    ASSERT_EQ(passes.size(), spiralis->Multipass1->isChecked() ? 10 : 1);
    ASSERT_TRUE(WieRender(Eingabeansicht()));
  }
  // The last view shows structure, so that its comparison says something.
  std::set<QRgb> farben;
  for (int y = 0; y < puffer.Hoehe(); ++y)
    for (int x = 0; x < puffer.Breite(); ++x) farben.insert(puffer.Bild().pixel(x, y));
  EXPECT_GT(farben.size(), 20u);
  EXPECT_LT(Tiefe10(), -32);
  EXPECT_GE(tief, 10) << "too few views past the walk's resolution";
  // Every digit of the bounds in the manual input window.
  EXPECT_EQ(Eingabeansicht().mag_min, ::Tiefe.grenzen.mag_min);
  EXPECT_GT(werte->mag_min->text().size(), 30);
  // The pointer's place, one pixel from the next.
  QTest::mouseMove(spiralis->Flaeche, QPoint(40, 30));
  const QString links = spiralis->StatusBar->Panels[0]->text();
  QTest::mouseMove(spiralis->Flaeche, QPoint(41, 30));
  EXPECT_NE(spiralis->StatusBar->Panels[0]->text(), links);
  EXPECT_TRUE(links.startsWith(QStringLiteral("-0") + plattform::Dezimaltrenner() + "743291890852430202931624"))
      << links.toStdString();
  spiralis->Multipass1->trigger();
}

// The smallest rectangles, 2 x 2 pixels, from the start view toward c = i, down to
// 10^-1000: every picture on the way is the renderer's, the last one at a limit that
// shows the structure there.
TEST_F(Tiefe, RectanglesAloneReachTenToTheMinusThousand) {
  Flaechengroesse(80, 60);
  spiralis->Timer->stop();  // the resize's render: this test renders itself
  Ansicht.iterationen = 50;
  spiralis->ManuelleEingabe1->trigger();
  spiralis->VorBerechnen();
  int schritte = 0;
  while (Tiefe10() > -1000 && schritte < 2000) {
    ZiehZumZiel(1, "0", "1");
    ++schritte;
    ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
    if (schritte % 150 == 0) {
      SCOPED_TRACE(schritte);
      ASSERT_TRUE(::Tiefe.an);
      ASSERT_TRUE(WieRender(Eingabeansicht()));
    }
  }
  EXPECT_LT(Tiefe10(), -1000);
  // Each count its own colour: the Random scheme.
  werte->iterationen->setText("6000");
  plattform::Sicher([] { werte->okClick(werte->ok); });
  WarteAufBild();
  spiralis->Bunt1->trigger();
  WarteAufBild();
  ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
  EXPECT_TRUE(WieRender(Eingabeansicht()));
  std::set<QRgb> farben;
  for (int y = 0; y < puffer.Hoehe(); ++y)
    for (int x = 0; x < puffer.Breite(); ++x) farben.insert(puffer.Bild().pixel(x, y));
  EXPECT_GT(farben.size(), 20u) << "after " << schritte << " rectangles";
}

// The deep state ends where a view the walk draws comes back: Reset, Julia mode's
// restore of such a view, a manual input of one. Julia mode keeps a deep view's exact
// bounds aside and brings them back; the manual input reads bounds of any length and
// keeps the values it read before a bad one.
TEST_F(Tiefe, StateEndsWhereTheWalkDrawsAgain) {
  const std::string tiefes_min = "-0.7432918908524302029316243259725107";
  const std::string tiefes_max = "-0.7432918908524302029316243259725007";
  const auto tippe = [](const std::string& mm, const std::string& mM, const char* im, const char* iM) {
    const auto zahl = [](const std::string& t) {
      return QString::fromStdString(t).replace(QLatin1Char('.'), plattform::Dezimaltrenner());
    };
    werte->iterationen->setText("100");
    werte->mag_min->setText(zahl(mm));
    werte->mag_max->setText(zahl(mM));
    werte->imag_min->setText(zahl(im));
    werte->imag_max->setText(zahl(iM));
    plattform::Sicher([] { werte->okClick(werte->ok); });
    WarteAufBild();
  };
  // Typed deep: taken exactly as typed, its nearest numbers in the view.
  tippe(tiefes_min, tiefes_max, "0.1312405523087976047708459065814781", "0.1312405523087976047708459065814856");
  ASSERT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen.mag_min, tiefes_min);
  EXPECT_EQ(Ansicht.mag_min, rechnen::StrToFloat(tiefes_min));
  EXPECT_EQ(werte->mag_max->text().toStdString(),
            QString::fromStdString(tiefes_max).replace('.', plattform::Dezimaltrenner()).toStdString());
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));

  // Julia mode puts the deep view aside and starts from its own view, which the walk
  // draws; leaving it brings the deep view back, exactly.
  const rechnen::tief::Tiefgrenzen gesichert = ::Tiefe.grenzen;
  spiralis->Juliamenge1->trigger();
  WarteAufBild();
  EXPECT_FALSE(::Tiefe.an);
  EXPECT_EQ(Ansicht.mag_min, -2.0L);
  spiralis->Juliamenge1->trigger();
  WarteAufBild();
  EXPECT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen, gesichert);
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));

  // A bad value stops the apply: what was read before it stays, exactly.
  const std::string neues_min = "-0.74329189085243020293162432597251069999";
  werte->mag_min->setText(QString::fromStdString(neues_min).replace('.', plattform::Dezimaltrenner()));
  werte->imag_min->setText("ungültig");
  plattform::Sicher([] { werte->okClick(werte->ok); });
  ASSERT_EQ(fehler, std::vector<QString>{"'ungültig' is not a valid floating point value."});
  fehler.clear();
  EXPECT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen.mag_min, neues_min);
  EXPECT_EQ(::Tiefe.grenzen.imag_min, gesichert.imag_min);

  // A view the walk draws, typed: the 80-bit numbers alone again.
  tippe("-2", "1", "-1.5", "1.5");
  EXPECT_FALSE(::Tiefe.an);
  EXPECT_EQ(werte->mag_min->text(), "-2");

  // Reset, from deep.
  tippe(tiefes_min, tiefes_max, "0.1312405523087976047708459065814781", "0.1312405523087976047708459065814856");
  ASSERT_TRUE(::Tiefe.an);
  spiralis->Reset1->trigger();
  WarteAufBild();
  EXPECT_FALSE(::Tiefe.an);
  EXPECT_EQ(Ansicht.mag_max, 1.0L);
  EXPECT_TRUE(fehler.empty());
}

// A zoom, a turn of the wheel or a resize abandons the deep render in hand: what it
// had not yet shown never reaches the screen, and the picture is the new view's.
TEST_F(Tiefe, NewWorkAbandonsTheRenderInHand) {
  Ansicht.iterationen = 20000;
  spiralis->Multipass1->trigger();
  rechnen::tief::SetzeTief(::Tiefe, Ansicht,
                           {"-0.743291890852430202931624325972510757176348558120776581832330454",
                            "-0.743291890852430202931624325972510757176348558120776581832329454",
                            "0.1312405523087976047708459065814781430771141511585840067313339",
                            "0.1312405523087976047708459065814781430771141511585840067313346"});
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    spiralis->VorBerechnen();
    EXPECT_TRUE(spiralis->Rechnet());
  }
  // A turn of the wheel abandons too; the timer's render is the one that shows.
  QWheelEvent e(QPointF(5, 5), spiralis->Flaeche->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(spiralis->Flaeche, &e);
  EXPECT_FALSE(spiralis->Rechnet());
  EXPECT_EQ(Ansicht.iterationen, 19999);
  QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
  Tick();
  WarteAufBild();
  // Only the last render's ten passes.
  ASSERT_EQ(passes.size(), 10);
  EXPECT_EQ(passes.front()[0].toInt(), 16);
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  spiralis->Multipass1->trigger();
}

// While the reference orbits are computed the status bar shows how far they are; the
// text goes when the picture comes, or when the render is abandoned.
TEST_F(Tiefe, StatusBarShowsTheReferenceOrbitsProgress) {
  Ansicht.iterationen = 400000;
  const QString vorher = QStringLiteral("davor");
  spiralis->StatusBar->Panels[0]->setText(vorher);
  // Inside the main cardioid: the reference orbit never escapes and runs to the limit.
  rechnen::tief::SetzeTief(::Tiefe, Ansicht,
                           {"-0.10000000000000000000000000000001", "-0.09999999999999999999999999999999",
                            "0.09999999999999999999999999999999", "0.10000000000000000000000000000001"});
  for (const bool abbrechen : {true, false}) {
    SCOPED_TRACE(abbrechen ? "abandoned" : "to its end");
    ++Ansicht.iterationen;  // a view of its own, whose orbits are not made yet
    spiralis->VorBerechnen();
    ASSERT_TRUE(Erreicht([] { return spiralis->StatusBar->Panels[0]->text().startsWith("Referenzbahn "); },
                         "the progress"));
    EXPECT_TRUE(spiralis->StatusBar->Panels[0]->text().endsWith(" %"));
    if (abbrechen)
      spiralis->HalteTief();
    else
      WarteAufBild();
    EXPECT_EQ(spiralis->StatusBar->Panels[0]->text(), vorher);
  }
}

// In ten passes each coarse pixel shows the count of the whole picture's pixel nearest
// to it, and the last pass is the picture one pass draws.
TEST_F(Tiefe, CoarsePassesShowPixelsOfTheWholePicture) {
  Ansicht.iterationen = 3000;
  spiralis->Multipass1->trigger();
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, kSeepferdchen);
  std::vector<QImage> bilder;
  const auto verbindung = QObject::connect(spiralis, &TSpiralis::Durchgang, [&](int, int) {
    bilder.push_back(puffer.Bild().copy());
  });
  spiralis->VorBerechnen();
  WarteAufBild();
  QObject::disconnect(verbindung);
  spiralis->Multipass1->trigger();
  ASSERT_EQ(bilder.size(), 10u);
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  const QImage& ganz = bilder.back();
  const rechnen::tief::Tiefansicht t = spiralis->Tiefsicht();
  for (int n = 10; n >= 2; --n) {
    SCOPED_TRACE(n);
    const QImage& grob = bilder[size_t(10 - n)];
    ASSERT_EQ(grob.size(), QSize(160 / n, 120 / n));
    for (int z = 0; z < grob.height(); ++z)
      for (int s = 0; s < grob.width(); ++s) {
        const int gs = rechnen::tief::Umrechnen(t, s, grob.width(), grob.height(), 160, 120);
        const int gz = rechnen::tief::Umrechnen(t, z, grob.width(), grob.height(), 160, 120);
        ASSERT_EQ(grob.pixel(s, z), ganz.pixel(std::min(gs, 159), std::min(gz, 119))) << s << "," << z;
      }
  }
}

// The preview shows the view a deep zoom started from, with the rectangle marked, and
// the export writes the deep view as spiralis-render writes it: the same bitmap bytes,
// the same JPEG data.
TEST_F(Tiefe, PreviewAndExportOfADeepView) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  Ansicht.iterationen = 300;
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, kSeepferdchen);
  spiralis->VorBerechnen();
  WarteAufBild();
  spiralis->Rueckschau1->trigger();
  ASSERT_TRUE(rueckpuffer.Leer());
  const rechnen::tief::Tiefansicht vorher = spiralis->Tiefsicht();
  QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(80, 60));
  QTest::mouseMove(spiralis->Flaeche, QPoint(90, 70));
  QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(90, 70));
  ASSERT_TRUE(Erreicht([] { return !rueckpuffer.Leer(); }, "the preview"));
  EXPECT_EQ(rueckpuffer.Breite(), rueckschau->width());
  // The old view at the preview's size, its rectangle's outline inverted.
  const int32_t w = rueckpuffer.Breite(), h = rueckpuffer.Hoehe();
  std::vector<uint32_t> alt(size_t(w) * h);
  rechnen::Ansicht a = Ansicht;
  bilddatei::Ansichtszeichner(a, vorher, spiralis->Modus(), w, h, bilddatei::Weg::Tief)(alt.data(), w, 0, h);
  const int32_t ax = rechnen::tief::Umrechnen(vorher, 80, 160, 120, w, h);
  int64_t gleich = 0, invertiert = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t ist = plattform::ZuQRgb(rueckpuffer.Pixel(x, y)) & 0xFFFFFFu;
      const uint32_t soll = alt[size_t(y) * w + x] & 0xFFFFFFu;
      if (ist == soll) ++gleich;
      if (ist == (0xFFFFFFu - soll)) ++invertiert;
    }
  EXPECT_GT(invertiert, 0);
  EXPECT_EQ(gleich + invertiert, int64_t(w) * h) << "pixels neither the old view's nor inverted";
  // The outline runs through the rectangle's corner, not through its anchor.
  const int32_t ay = rechnen::tief::Umrechnen(vorher, 60, 160, 120, w, h);
  const int32_t hx = rechnen::tief::Umrechnen(vorher, Ansicht.halb_x, 160, 120, w, h);
  const int32_t hy = rechnen::tief::Umrechnen(vorher, Ansicht.halb_y, 160, 120, w, h);
  const auto invers = [&](int32_t x, int32_t y) {
    return (plattform::ZuQRgb(rueckpuffer.Pixel(x, y)) & 0xFFFFFFu) ==
           0xFFFFFFu - (alt[size_t(y) * w + x] & 0xFFFFFFu);
  };
  EXPECT_TRUE(invers(ax - hx, ay - hy));
  EXPECT_TRUE(invers(ax + hx, ay + hy - 1));
  EXPECT_FALSE(invers(ax, ay));
  WarteAufBild();
  spiralis->Rueckschau1->trigger();

  // The export, through the window and the file dialog, against the picture layer.
  for (const char* name : {"tief.bmp", "tief.jpg"}) {
    SCOPED_TRACE(name);
    const QString pfad = ordner.filePath(QString::fromUtf8(name));
    EXPECT_EQ(SpeichereUeberFenster(pfad, 97, 61), 1);
    const bool bitmap = std::strstr(name, "bmp") != nullptr;
    ErwarteWieRender(pfad, bitmap ? bilddatei::Format::Bitmap : bilddatei::Format::Jpeg, 97, 61);
  }
}

// While a deep view is written the export window waits: Enter and Escape start or end
// nothing, and the file is written once, whole.
TEST_F(Tiefe, KeysDuringADeepExportDoNothing) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  Ansicht.iterationen = 3000;
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, kSeepferdchen);
  const QString pfad = ordner.filePath("gross.bmp");
  // Keys for the window while the picture is being written.
  const int dialoge = SpeichereUeberFenster(pfad, 900, 700, [] {
    for (int ms : {1, 5, 20})
      QTimer::singleShot(ms, [] {
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(groesse, k);
        groesse->close();
      });
  });
  EXPECT_EQ(dialoge, 1);
  EXPECT_FALSE(groesse->isVisible());
  ErwarteWieRender(pfad, bilddatei::Format::Bitmap, 900, 700);
}

// A deep view in a render area small enough for the walk to give every column and row a
// place of its own is the walk's picture, as spiralis-render draws it at that size.
TEST_F(Tiefe, ASmallAreaDrawsADeepViewAsTheRendererDoes) {
  // Seahorse valley 3e-18 wide: at 160 x 120 the walk's step is below half the spacing
  // of the numbers there; at 8 x 6 it gives every column and row a place of its own, and
  // its picture differs from the deep road's in some pixels.
  const auto zahl = [](const char* t) { return QString(t).replace('.', plattform::Dezimaltrenner()); };
  werte->iterationen->setText("2000");
  werte->mag_min->setText(zahl("-0.743291890852430202"));
  werte->mag_max->setText(zahl("-0.743291890852430199"));
  werte->imag_min->setText(zahl("0.131240552308797604"));
  werte->imag_max->setText(zahl("0.13124055230879760625"));
  plattform::Sicher([] { werte->okClick(werte->ok); });
  WarteAufBild();
  ASSERT_TRUE(::Tiefe.an);
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  Flaechengroesse(8, 6);
  Tick();
  WarteAufBild();
  EXPECT_TRUE(::Tiefe.an) << "the exact bounds stay";
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
}

// A Julia constant beyond the numbers (a right click on a view far out picks one) has no
// text for the deep road: the picture, the preview and the export give the walk's
// message for it, as in a view the walk draws, and write nothing.
TEST_F(Tiefe, AJuliaConstantBeyondTheNumbersGivesTheWalksMessage) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const std::string pfad = ordner.filePath("julia.bmp").toStdString();
  spiralis->Juliamenge1->trigger();
  WarteAufBild();
  spiralis->Rueckschau1->trigger();
  Ansicht.iterationen = 50;
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, kSeepferdchen);
  for (const auto& [c, meldung] : {std::pair{INFINITY, "Floating point overflow."},
                                   std::pair{NAN, "Invalid floating point operation."}}) {
    SCOPED_TRACE(meldung);
    Ansicht.mag_j = c;
    plattform::Sicher([] { spiralis->VorBerechnen(); });
    plattform::Sicher([] { rueckschau->VorschauAktualisieren(); });
    plattform::Sicher([&] { spiralis->SpeichereTief(pfad, bilddatei::Format::Bitmap, 20, 10); });
    EXPECT_EQ(fehler, std::vector<QString>(3, QString(meldung)));
    EXPECT_FALSE(spiralis->Rechnet());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pfad)));
    fehler.clear();
  }
  spiralis->Rueckschau1->trigger();
  spiralis->Juliamenge1->trigger();
  WarteAufBild();
}

// A deep view typed without an extent (each bound equal to its pair) stays as it was
// typed, as a view the walk draws would: its render gives the walk's message, and the
// pointer's place and the Julia constant a right click picks are the axes' minima, as
// the walk's mapping puts every pixel there.
TEST_F(Tiefe, AViewWithoutAnExtentPutsEveryPixelOnTheMinima) {
  Ansicht.iterationen = 50;
  const std::string re = kSeepferdchen.mag_min, im = kSeepferdchen.imag_max;
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, {re, re, im, im});
  plattform::Sicher([] { spiralis->VorBerechnen(); });
  WarteAufBild();
  EXPECT_EQ(fehler, std::vector<QString>{"Floating point division by zero."});
  fehler.clear();
  const auto zahl = [](std::string t) { return QString::fromStdString(t).replace('.', plattform::Dezimaltrenner()); };
  for (const QPoint p : {QPoint(0, 0), QPoint(100, 70)}) {
    plattform::Sicher([&] { spiralis->FormMouseMove({}, p.x(), p.y()); });
    EXPECT_EQ(spiralis->StatusBar->Panels[0]->text(), zahl(re));
    EXPECT_EQ(spiralis->StatusBar->Panels[1]->text(), zahl("-" + im));
    plattform::Sicher([&] { spiralis->FormMouseDown(Qt::RightButton, {}, p.x(), p.y()); });
    EXPECT_EQ(Ansicht.mag_j, Ansicht.mag_min);
    EXPECT_EQ(Ansicht.imag_j, Ansicht.imag_min);
  }
  EXPECT_TRUE(fehler.empty()) << fehler.front().toStdString();
}

// From the first view whose walk drifts (its points share pixels and skip others) the
// window holds the view exactly: a view typed with every digit, and one that a larger
// render area makes drift. Their pictures are spiralis-render's, with no pixel of the
// picture before left in them, and the manual input window shows every digit, so that
// applying it again (the limit alone changed) keeps the view where it is. A deep view that
// the walk resolves by chance keeps its exact bounds too.
TEST_F(Tiefe, FromTheFirstDriftingViewTheWindowIsExact) {
  const auto zahl = [](const std::string& t) {
    return QString::fromStdString(t).replace(QLatin1Char('.'), plattform::Dezimaltrenner());
  };
  const auto tippe = [&](const rechnen::tief::Tiefgrenzen& g, const char* limit) {
    werte->iterationen->setText(limit);
    werte->mag_min->setText(zahl(g.mag_min));
    werte->mag_max->setText(zahl(g.mag_max));
    werte->imag_min->setText(zahl(g.imag_min));
    werte->imag_max->setText(zahl(g.imag_max));
    plattform::Sicher([] { werte->okClick(werte->ok); });
    WarteAufBild();
  };
  // A picture of another view first: the drifting walk would leave its pixels.
  spiralis->VorBerechnen();
  // Typed, 3e-16 wide with 40 digits: the 80-bit walk drifts there at 160 x 120.
  const rechnen::tief::Tiefgrenzen getippt{"-0.7432918908524302029316243259725107571763",
                                           "-0.7432918908524299029316243259725107571763",
                                           "0.1312405523087976047708459065814781430771",
                                           "0.1312405523087978297708459065814781430771"};
  tippe(getippt, "300");
  ASSERT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen, getippt);
  EXPECT_EQ(Eingabeansicht().imag_max, getippt.imag_max);
  EXPECT_TRUE(WieRender(Eingabeansicht()));
  // The pointer's place: every digit that tells a column from the next.
  QTest::mouseMove(spiralis->Flaeche, QPoint(40, 30));
  const QString links = spiralis->StatusBar->Panels[0]->text();
  QTest::mouseMove(spiralis->Flaeche, QPoint(41, 30));
  EXPECT_NE(spiralis->StatusBar->Panels[0]->text(), links);
  // Applied again with only the limit changed: the same view.
  werte->iterationen->setText("400");
  plattform::Sicher([] { werte->okClick(werte->ok); });
  WarteAufBild();
  EXPECT_EQ(::Tiefe.grenzen, getippt);
  EXPECT_TRUE(WieRender(Eingabeansicht()));

  // 5.2e-17 wide, where the walk's rounding happens to give every column and row its own
  // place at 160 x 120: in the deep state it stays exact, its bounds told apart.
  const rechnen::tief::Tiefgrenzen zufaellig{"-0.743291890852431000", "-0.743291890852431052",
                                             "0.1312405523087910000", "0.1312405523087910039"};
  rechnen::tief::SetzeTief(::Tiefe, Ansicht, zufaellig);
  spiralis->VorBerechnen();
  WarteAufBild();
  EXPECT_NE(werte->mag_min->text(), werte->mag_max->text());
  plattform::Sicher([] { werte->okClick(werte->ok); });
  WarteAufBild();
  EXPECT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen, zufaellig);

  // 1e-15 wide, typed from the start view: the walk resolves it at 160 x 120, and the
  // window draws it as it always did; at 320 x 240 it drifts, and the larger area takes
  // it exactly from its 80-bit bounds on.
  spiralis->Reset1->trigger();
  EXPECT_FALSE(::Tiefe.an);
  tippe({"-0.7432918908524310", "-0.7432918908524320", "0.13124055230879100", "0.13124055230879175"},
        "300");
  EXPECT_FALSE(::Tiefe.an);
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  const rechnen::tief::Tiefgrenzen walk = rechnen::tief::Grenzen(Ansicht);
  Flaechengroesse(320, 240);
  Tick();
  WarteAufBild();
  ASSERT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen, walk);
  EXPECT_EQ(Eingabeansicht().mag_max, walk.mag_max);
  EXPECT_TRUE(WieRender(Eingabeansicht()));
}

// spiralis FILE with a place the walk cannot draw: the window opens in the deep state
// at the file's exact bounds, and its picture is spiralis-render's.
TEST_F(Tiefe, OpensADeepPlace) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const QString pfad = ordner.filePath("tief.toml");
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("format = 1\niterations = \"500\"\n[view]\n"
          "mag_min = \"-0.7432918908524302029316243259725107\"\n"
          "mag_max = \"-0.7432918908524302029316243259724907\"\n"
          "imag_min = \"0.1312405523087976047708459065814781\"\n"
          "imag_max = \"0.1312405523087976047708459065814931\"\n");
  f.close();
  spiralis->OeffneOrt(pfad.toStdString());
  ASSERT_TRUE(::Tiefe.an);
  EXPECT_EQ(::Tiefe.grenzen.imag_max, "0.1312405523087976047708459065814931");
  EXPECT_EQ(Ansicht.iterationen, 500);
  spiralis->VorBerechnen();
  WarteAufBild();
  EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  // Reset leaves it.
  spiralis->Reset1->trigger();
  EXPECT_FALSE(::Tiefe.an);
}

}  // namespace

namespace {

// Places that carry a colouring beyond the six schemes: every picture of the window, its
// passes, the preview and the export are spiralis-render's pictures in that colouring,
// through zooms, the wheel, the manual input, Julia mode and formula changes, until a
// colour-scheme command ends it.
class Ortsfarben : public Tiefe {
 protected:
  // spiralis-render run with these arguments, to its successful end.
  static void Render(const QStringList& argumente) {
    QProcess render;
    render.start(QStringLiteral(SPIRALIS_RENDER), argumente);
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  }

  // The view as spiralis-render's --view reads it.
  static QString Sicht() {
    const rechnen::tief::Tiefansicht t = spiralis->Tiefsicht();
    return QString::fromStdString(t.mag_min + "," + t.mag_max + "," + t.imag_min + "," + t.imag_max);
  }

  // The w x h picture of the window's view in the colouring, as the picture layer draws it
  // on the road spiralis-render picks.
  static std::vector<uint32_t> Farbbild(const rechnen::Ansicht& a, const rechnen::tief::Tiefansicht& t,
                                        const rechnen::Farbgebung& g, int32_t w, int32_t h) {
    std::vector<uint32_t> bild(size_t(w) * size_t(h), 0xFFFFFFFFu);
    if (w > 0 && h > 0)
      bilddatei::Ansichtszeichner(a, t, spiralis->Modus(), w, h, bilddatei::Weg::Selbst, {}, {}, {},
                                  &g)(bild.data(), w, 0, h);
    return bild;
  }

  static testing::AssertionResult Gleich(const QImage& ist, const std::vector<uint32_t>& soll, int32_t w,
                                         int32_t h) {
    if (ist.width() != w || ist.height() != h)
      return testing::AssertionFailure() << "the picture is " << ist.width() << " x " << ist.height()
                                         << ", not " << w << " x " << h;
    int64_t anders = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        anders += (ist.pixel(x, y) & 0xFFFFFFu) != (soll[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu);
    if (anders > 0) return testing::AssertionFailure() << anders << " pixels differ";
    return testing::AssertionSuccess();
  }

  // The render area against the picture of the window's view in the colouring.
  static testing::AssertionResult FarbigWieRender(const rechnen::Farbgebung& g) {
    if (spiralis->Farbig() == nullptr || !(*spiralis->Farbig() == g))
      return testing::AssertionFailure() << "the window's colouring is not the place's";
    const int32_t W = spiralis->RenderBreite(), H = spiralis->RenderHoehe();
    return Gleich(puffer.Bild(), Farbbild(Ansicht, spiralis->Tiefsicht(), g, W, H), W, H);
  }

  static void Ziehe(QPoint von, QPoint bis) {
    QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, von);
    QTest::mouseMove(spiralis->Flaeche, bis);
    QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, bis);
    WarteAufBild();
  }

  QTemporaryDir ordner;
};

struct Farbortfall {
  const char* was;
  const char* sicht;
  const char* limit;
};

const Farbortfall farborte[] = {
    {"the 80-bit road", "-0.7512,-0.7432,0.1002,0.1062", "400"},
    {"the deep road",
     "-0.74329189085243020293162432597251,-0.74329189085243020293162432597051,"
     "0.13124055230879760477084590658147,0.13124055230879760477084590658297",
     "300"},
};

// A picture of spiralis-render in a gradient, opened, zoomed and saved: the saved JPEG's
// image data are spiralis-render's of the view in that colouring, and it opens again in
// the same colours.
TEST_F(Ortsfarben, APlaceOpensZoomsAndSavesInItsColours) {
  ASSERT_TRUE(ordner.isValid());
  for (const Farbortfall& f : farborte) {
    SCOPED_TRACE(f.was);
    const QString ort = ordner.filePath("ort.png");
    Render({"--view", f.sicht, "--iterations", f.limit, "--palette", "klassisch", "--cycle", "24",
            "--size", "160x120", ort});
    rechnen::Farbgebung g;
    g.verlauf = *rechnen::EingebauterVerlauf("klassisch");
    g.verlaufname = "klassisch";
    g.zyklus = 24;
    plattform::Sicher([&] { spiralis->OeffneOrt(ort.toStdString()); });
    spiralis->VorBerechnen();
    WarteAufBild();
    ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
    EXPECT_TRUE(FarbigWieRender(g));
    // The menus say what they always said: Feuer is checked, as the picture's scheme.
    EXPECT_TRUE(spiralis->Feuer1->isChecked() && spiralis->Feuer2->isChecked());

    Ziehe({70, 50}, {85, 62});
    EXPECT_EQ(::Tiefe.an, std::strstr(f.was, "deep") != nullptr);
    EXPECT_TRUE(FarbigWieRender(g));

    for (const char* name : {"farbe.jpg", "farbe.bmp"}) {
      SCOPED_TRACE(name);
      const QString pfad = ordner.filePath(name), erwartet = ordner.filePath(QString("soll-") + name);
      EXPECT_EQ(SpeichereUeberFenster(pfad, 97, 61), 1);
      Render({"--view", Sicht(), "--iterations", QString::number(Ansicht.iterationen), "--palette",
              "klassisch", "--cycle", "24", "--size", "97x61", erwartet});
      // The same image data; a JPEG's parameter text is the view's, not the file's name.
      EXPECT_EQ(OhneParametertext(Inhalt(pfad)), OhneParametertext(Inhalt(erwartet)));
    }
    const rechnen::tief::Tiefansicht gespeichert = spiralis->Tiefsicht();
    const int32_t limit = Ansicht.iterationen;

    // Opened again, from the start view in Eis: the same place in the same colours.
    spiralis->Eis1->trigger();
    spiralis->Reset1->trigger();
    WarteAufBild();
    EXPECT_EQ(spiralis->Farbig(), nullptr);
    plattform::Sicher([&] { spiralis->OeffneOrt(ordner.filePath("farbe.jpg").toStdString()); });
    ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
    spiralis->VorBerechnen();
    WarteAufBild();
    EXPECT_EQ(rechnen::tief::GrenzenVon(spiralis->Tiefsicht()), rechnen::tief::GrenzenVon(gespeichert));
    EXPECT_EQ(Ansicht.iterationen, limit);
    EXPECT_TRUE(FarbigWieRender(g));
  }
}

// The colouring stays through the ten passes, the wheel, the manual input, Julia mode and
// its return and a formula change, and shows in the preview; any of the six scheme
// commands ends it and draws its scheme.
TEST_F(Ortsfarben, TheColouringStaysUntilASchemeIsChosen) {
  ASSERT_TRUE(ordner.isValid());
  const QString ort = ordner.filePath("ort.toml");
  QFile datei(ort);
  ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
  datei.write("format = 1\niterations = \"300\"\n[view]\nmag_min = \"-0.7512\"\nmag_max = \"-0.7432\"\n"
              "imag_min = \"0.1002\"\nimag_max = \"0.1062\"\n[colouring]\npalette = \"glut\"\n"
              "cycle = \"40\"\nsupersample = \"2\"\n");
  datei.close();
  rechnen::Farbgebung g;
  g.verlauf = *rechnen::EingebauterVerlauf("glut");
  g.verlaufname = "glut";
  g.zyklus = 40;
  g.proben = 2;
  const auto oeffne = [&] {
    plattform::Sicher([&] { spiralis->OeffneOrt(ort.toStdString()); });
    spiralis->VorBerechnen();
    WarteAufBild();
    ASSERT_TRUE(fehler.empty()) << fehler.front().toStdString();
  };
  oeffne();
  EXPECT_TRUE(FarbigWieRender(g));

  // Ten passes, each spiralis-render's picture at its size.
  spiralis->Multipass1->trigger();
  std::vector<QImage> passes;
  const auto verbindung = QObject::connect(spiralis, &TSpiralis::Durchgang, [&](int, int) {
    passes.push_back(puffer.Bild().copy());
  });
  spiralis->VorBerechnen();
  WarteAufBild();
  QObject::disconnect(verbindung);
  spiralis->Multipass1->trigger();
  ASSERT_EQ(passes.size(), 10u);
  for (int n = 10; n >= 1; --n) {
    SCOPED_TRACE(n);
    const int32_t w = 160 / n, h = 120 / n;
    EXPECT_TRUE(Gleich(passes[size_t(10 - n)], Farbbild(Ansicht, spiralis->Tiefsicht(), g, w, h), w, h));
  }

  // The preview: the view zoomed from, in its colours, the rectangle inverted in it.
  spiralis->Rueckschau1->trigger();
  const rechnen::Ansicht vorher = Ansicht;
  const rechnen::tief::Tiefansicht vorher_tief = spiralis->Tiefsicht();
  Ziehe({80, 60}, {95, 72});
  ASSERT_TRUE(Erreicht([] { return !rueckpuffer.Leer(); }, "the preview"));
  const int32_t w = rueckpuffer.Breite(), h = rueckpuffer.Hoehe();
  const std::vector<uint32_t> alt = Farbbild(vorher, vorher_tief, g, w, h);
  int64_t gleich = 0, invertiert = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t ist = plattform::ZuQRgb(rueckpuffer.Pixel(x, y)) & 0xFFFFFFu;
      const uint32_t soll = alt[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu;
      gleich += ist == soll;
      invertiert += ist == 0xFFFFFFu - soll;
    }
  EXPECT_GT(invertiert, 0);
  EXPECT_EQ(gleich + invertiert, int64_t(w) * h) << "pixels neither the old view's nor inverted";
  spiralis->Rueckschau1->trigger();
  EXPECT_TRUE(FarbigWieRender(g));

  const std::pair<const char*, std::function<void()>> schritte[] = {
      {"the wheel",
       [] {
         QWheelEvent e(QPointF(5, 5), spiralis->Flaeche->mapToGlobal(QPointF(5, 5)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(spiralis->Flaeche, &e);
         Tick();
       }},
      {"the manual input",
       [] {
         werte->iterationen->setText("350");
         plattform::Sicher([] { werte->okClick(werte->ok); });
       }},
      {"Julia mode", [] { spiralis->Juliamenge1->trigger(); }},
      {"its return", [] { spiralis->Juliamenge1->trigger(); }},
      {"a formula", [] { spiralis->hoch31->trigger(); }},
  };
  for (const auto& [was, schritt] : schritte) {
    SCOPED_TRACE(was);
    schritt();
    WarteAufBild();
    EXPECT_TRUE(FarbigWieRender(g));
  }

  // Each scheme command ends it, its check mark as always.
  QAction* const schemata[] = {spiralis->Feuer1, spiralis->Eis2,  spiralis->Gruen1,
                               spiralis->Grau2,  spiralis->Bunt1, spiralis->Monochrom2};
  for (QAction* schema : schemata) {
    SCOPED_TRACE(schema->objectName().toStdString());
    oeffne();
    ASSERT_NE(spiralis->Farbig(), nullptr);
    schema->trigger();
    WarteAufBild();
    EXPECT_EQ(spiralis->Farbig(), nullptr);
    EXPECT_TRUE(schema->isChecked());
    EXPECT_TRUE(WieRender(spiralis->Tiefsicht()));
  }
  spiralis->hoch21->trigger();
}

}  // namespace
