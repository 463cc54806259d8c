// The windows at the ends of the number range: views at the precision limit, bounds of
// ±1E4932, equal bounds, extents of 0, iteration limits of 0, -5 and 2147483647, and
// export sizes no picture format or memory can hold. Each renders or gives its message;
// none hangs, crashes or touches a file that was there before.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include "../dateien.h"
#include "../qt_ausgabe.h"
#include "grundzustand.h"
#include "hauptfenster/spiralis.h"
#include "plattform/dateidialog.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/tief/mpfr_zahl.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"

namespace {

QString Zahl(const char* text) {
  return QString::fromUtf8(text).replace('.', plattform::Dezimaltrenner());
}

class Extremwerte : public Gerendert {
 public:
  const std::vector<QString>& Fehler() const { return fehler; }

  void SetUp() override {
    Gerendert::SetUp();
    ASSERT_TRUE(ordner.isValid());
  }

  // Types the values into the manual input window and applies them with Enter in an
  // edit, as a user would.
  static void Uebernimm(const char* it, const char* mm, const char* mM, const char* im,
                        const char* iM) {
    if (!werte->isVisible()) spiralis->ManuelleEingabe1->trigger();
    Aktiviere(werte);
    werte->iterationen->setText(Zahl(it));
    werte->mag_min->setText(Zahl(mm));
    werte->mag_max->setText(Zahl(mM));
    werte->imag_min->setText(Zahl(im));
    werte->imag_max->setText(Zahl(iM));
    werte->mag_min->setFocus();
    QTest::keyClick(werte->mag_min, Qt::Key_Return);
  }

  // What the render since `passes` started gave: the picture at the render area's size
  // and no message, or the message alone and no finished pass. A view past the walk's
  // resolution renders off the window's thread: its render ends first.
  void ErwarteBildOderMeldung(const QSignalSpy& passes, const QString& meldung) {
    ASSERT_TRUE(Erreicht([] { return !spiralis->Rechnet(); }, "the deep render"));
    const QSize flaeche(spiralis->RenderBreite(), spiralis->RenderHoehe());
    if (meldung.isEmpty()) {
      EXPECT_TRUE(fehler.empty()) << fehler.front().toStdString();
      ASSERT_GE(passes.size(), 1);
      EXPECT_EQ(QSize(passes.back()[0].toInt(), passes.back()[1].toInt()), flaeche);
      EXPECT_EQ(QSize(puffer.Breite(), puffer.Hoehe()), flaeche);
    } else {
      EXPECT_EQ(fehler, std::vector<QString>{meldung});
      // In multi-pass mode the passes before the failing one may have shown.
      for (const QList<QVariant>& p : passes)
        EXPECT_NE(QSize(p[0].toInt(), p[1].toInt()), flaeche);
    }
    fehler.clear();
  }

  static void Rad(int delta) {
    QWheelEvent e(QPointF(5, 5), spiralis->Flaeche->mapToGlobal(QPointF(5, 5)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spiralis->Flaeche, &e);
  }

  // Saves through "Bild speichern" with the sizes typed in and the file dialog
  // answering `datei`.
  static void Speichere(const char* breite, const char* hoehe, const QString& datei) {
    plattform::SetzeDateidialog([datei](QWidget*, plattform::Speicherdialog& d) {
      d.FileName = datei;
      return true;
    });
    ImModalfenster im_fenster([=](QWidget* modal) {
      ASSERT_EQ(modal, groesse) << "the export window is not open";
      Aktiviere(groesse);
      groesse->breite->setText(breite);
      groesse->hoehe->setText(hoehe);
      groesse->ok->setFocus();
      QTest::keyClick(groesse->ok, Qt::Key_Return);
      EXPECT_FALSE(groesse->isVisible()) << "the export window stayed open";
    });
    spiralis->Bildspeichern1->trigger();
  }

  QString Pfad(const char* name) const { return ordner.filePath(QString::fromUtf8(name)); }

  void Alt(const QString& pfad) const {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alt");
  }

  QTemporaryDir ordner;
};

struct Ansichtsfall {
  const char* was;
  const char *mag_min, *mag_max, *imag_min, *imag_max;
  const char* meldung;  // empty when the view renders
};

const Ansichtsfall ansichtsfaelle[] = {
    // Steps far below the spacing of the numbers: the walk cannot move on.
    {"precision limit", "0.3", "0.300000000000000001", "0.1", "0.100000000000000001", ""},
    {"precision limit far out", "1e4000", "1.000000000000000001e4000", "-1e4000",
     "-0.999999999999999999e4000", ""},
    {"real bounds +-1E4932", "-1e4932", "1e4932", "-1.5", "1.5", "Floating point overflow."},
    {"imaginary bounds +-1E4932", "-2", "1", "-1e4932", "1e4932", "Floating point overflow."},
    {"the largest numbers", "-1.18973149535723176e4932", "1.18973149535723176e4932",
     "-1.18973149535723176e4932", "1.18973149535723176e4932", "Floating point overflow."},
    {"an extent below the smallest normal number", "0", "1e-4940", "0", "1e-4940",
     "Floating point overflow."},
    {"equal real bounds", "-2", "-2", "-1.5", "1.5", ""},
    {"equal imaginary bounds", "-2", "1", "0.5", "0.5", ""},
    {"both extents 0", "-2", "-2", "0.5", "0.5", "Floating point division by zero."},
    {"all bounds 1E4932", "1e4932", "1e4932", "1e4932", "1e4932", "Floating point division by zero."},
};

TEST_F(Extremwerte, ViewsAtTheEndsOfTheRangeRenderOrGiveTheirMessage) {
  for (bool mehrfach : {false, true}) {
    if (mehrfach) spiralis->Multipass2->trigger();
    for (const Ansichtsfall& f : ansichtsfaelle) {
      SCOPED_TRACE(testing::Message() << f.was << (mehrfach ? ", multi-pass" : ""));
      const QString meldung = QString::fromUtf8(f.meldung);
      {
        QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
        Uebernimm("50", f.mag_min, f.mag_max, f.imag_min, f.imag_max);
        ErwarteBildOderMeldung(passes, meldung);
      }
      // The read-out under the pointer, the wheel's re-render and Enter in the main
      // window meet the same view.
      QTest::mouseMove(spiralis->Flaeche, QPoint(150, 110));
      EXPECT_FALSE(spiralis->StatusBar->Panels[0]->text().isEmpty());
      Aktiviere(spiralis);
      spiralis->Flaeche->setFocus();
      Rad(120);
      ASSERT_TRUE(spiralis->Timer->isActive());
      {
        QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
        plattform::Sicher([] { spiralis->TimerTimer(); });
        EXPECT_FALSE(spiralis->Timer->isActive());
        ErwarteBildOderMeldung(passes, meldung);
      }
      {
        QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
        QTest::keyClick(spiralis->Flaeche, Qt::Key_Return);
        ErwarteBildOderMeldung(passes, meldung);
      }
      // Reset brings back a view that renders.
      QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
      QTest::keyClick(spiralis->Flaeche, Qt::Key_X);
      ErwarteBildOderMeldung(passes, {});
    }
  }
}

// Past the walk's resolution the zoom goes on exactly: every rectangle renders, however
// small the numbers of the view, and the preview shows the view zoomed from.
TEST_F(Extremwerte, ZoomsAtThePrecisionLimitRender) {
  Uebernimm("50", "0.3", "0.300000000000000001", "0.1", "0.100000000000000001");
  ErwarteBildOderMeldung(QSignalSpy(spiralis, &TSpiralis::Durchgang), {});
  spiralis->Rueckschau1->trigger();  // the preview renders the old view too
  Aktiviere(spiralis);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
    QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(80, 60));
    QTest::mouseMove(spiralis->Flaeche, QPoint(84, 64));
    QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(84, 64));
    EXPECT_FALSE(Ansicht.ziehen);
    EXPECT_TRUE(Tiefe.an);
    ErwarteBildOderMeldung(passes, "");
  }
  // Four rectangles of some ten pixels on a 160 x 120 picture: each zoom narrows the
  // view more than tenfold, far below the spacing of the 80-bit numbers at 0.3.
  rechnen::tief::Mpfr min(256), max(256);
  rechnen::tief::LiesZahl(min, Tiefe.grenzen.mag_min);
  rechnen::tief::LiesZahl(max, Tiefe.grenzen.mag_max);
  mpfr_sub(*max, *max, *min, MPFR_RNDN);
  const double breite = mpfr_get_d(*max, MPFR_RNDN);
  EXPECT_GT(breite, 0);
  EXPECT_LT(breite, 1e-22);
  ASSERT_TRUE(Erreicht([] { return !rueckpuffer.Leer(); }, "the preview"));
  spiralis->Rueckschau1->trigger();
}

TEST_F(Extremwerte, IterationLimitsZeroNegativeAndLargest) {
  Flaechengroesse(8, 6);
  spiralis->Timer->stop();
  // Every point of this view escapes within a few steps, whatever the limit.
  Uebernimm("-5", "1", "2", "1", "2");
  ASSERT_TRUE(fehler.empty());
  QAction* schemata[] = {spiralis->Feuer2, spiralis->Eis2, spiralis->Gruen2, spiralis->Grau2,
                         spiralis->Bunt2, spiralis->Monochrom2};
  // Below 1 every count is 0, and 0 is black in every scheme.
  for (QAction* schema : schemata) {
    SCOPED_TRACE(schema->objectName().toStdString());
    schema->trigger();
    ASSERT_EQ(puffer.Breite(), 8);
    for (int y = 0; y < puffer.Hoehe(); ++y)
      for (int x = 0; x < puffer.Breite(); ++x) ASSERT_EQ(puffer.Pixel(x, y), 0u) << x << "," << y;
  }
  // The wheel never lowers a limit of 1 or less.
  Aktiviere(spiralis);
  Rad(-120);
  EXPECT_EQ(Ansicht.iterationen, -5);
  EXPECT_EQ(spiralis->StatusBar->Panels[2]->text(), "-5");

  for (const char* grenze : {"00", "2147483647"}) {
    SCOPED_TRACE(grenze);
    for (QAction* schema : schemata) {
      SCOPED_TRACE(schema->objectName().toStdString());
      QSignalSpy passes(spiralis, &TSpiralis::Durchgang);
      Uebernimm(grenze, "1", "2", "1", "2");
      schema->trigger();
      ErwarteBildOderMeldung(passes, {});
      if (schema == spiralis->Monochrom2 && Ansicht.iterationen == 0) {
        EXPECT_EQ(puffer.Pixel(3, 3), 0u);  // limit 0: every point has reached it
      }
    }
  }
  // The largest limit stays where it is; it does not wrap around.
  EXPECT_EQ(Ansicht.iterationen, 2147483647);
  Aktiviere(spiralis);
  Rad(120);
  EXPECT_EQ(Ansicht.iterationen, 2147483647);
  EXPECT_EQ(spiralis->StatusBar->Panels[2]->text(), "2147483647");
  Rad(-120);
  EXPECT_EQ(Ansicht.iterationen, 2147483646);
  spiralis->Timer->stop();
}

struct Exportfall {
  const char *breite, *hoehe, *name;
  const char* meldung;  // empty when the file is written
  qint64 bytes;         // the written file's size
};

TEST_F(Extremwerte, ExportSizesWriteOrGiveTheirMessageAndKeepTheOldFile) {
  const Exportfall faelle[] = {
      {"00", "00", "leer.bmp", "", 0},
      {"00", "00", "leer.jpg", "", 0},
      {"1", "100000", "hoch.bmp", "", 54 + 4 * 100000},
      {"100000", "1", "breit.bmp", "", 54 + 4 * 100000},
      {"1", "100000", "hoch.jpg", "JPEG error #41.", 0},
      {"100000", "1", "breit.jpg", "JPEG error #41.", 0},
      {"65501", "1", "65501.jpg", "JPEG error #41.", 0},
      {"2147483647", "1", "riesig.jpg", "JPEG error #41.", 0},
      {"2147483647", "1", "riesig.bmp", "The picture is too large for a bitmap file (4 GB at most)", 0},
      {"2147483647", "2147483647", "riesig2.bmp",
       "The picture is too large for a bitmap file (4 GB at most)", 0},
  };
  for (const Exportfall& f : faelle) {
    SCOPED_TRACE(f.name);
    const QString datei = Pfad(f.name);
    Alt(datei);
    Speichere(f.breite, f.hoehe, datei);
    EXPECT_FALSE(groesse->isVisible());
    EXPECT_EQ(spiralis->cursor().shape(), Qt::ArrowCursor);
    if (*f.meldung == 0) {
      EXPECT_TRUE(fehler.empty()) << fehler.front().toStdString();
      EXPECT_EQ(QFileInfo(datei).size(), f.bytes);
    } else {
      EXPECT_EQ(fehler, std::vector<QString>{QString::fromUtf8(f.meldung)});
      EXPECT_EQ(Inhalt(datei, 16), "alt");
    }
    fehler.clear();
  }
  EXPECT_EQ(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(faelle)));
}

TEST_F(Extremwerte, ExportOfAViewWithoutAUsableScaleKeepsTheOldFile) {
  const Ansichtsfall* faelle[] = {&ansichtsfaelle[2], &ansichtsfaelle[8]};
  for (const Ansichtsfall* f : faelle) {
    SCOPED_TRACE(f->was);
    Uebernimm("50", f->mag_min, f->mag_max, f->imag_min, f->imag_max);
    fehler.clear();
    for (const char* name : {"ansicht.bmp", "ansicht.jpg"}) {
      const QString datei = Pfad(name);
      Alt(datei);
      Speichere("10", "10", datei);
      EXPECT_EQ(fehler, std::vector<QString>{QString::fromUtf8(f->meldung)});
      EXPECT_EQ(Inhalt(datei, 16), "alt");
      fehler.clear();
    }
  }
}

// The address space in use now and 512 MB more: the picture, which its format could
// hold, cannot be had then. Reports the messages and the file on standard error.
[[noreturn, maybe_unused]] void SpeichereOhneSpeicher(Extremwerte& test, const QString& datei) {
  long seiten = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &seiten) != 1) seiten = 0;
    std::fclose(f);
  }
  const rlim_t grenze = rlim_t(seiten) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
  const rlimit r{grenze, grenze};
  setrlimit(RLIMIT_AS, &r);
  test.Speichere("60000", "60000", datei);
  for (const QString& f : test.Fehler()) std::fprintf(stderr, "message: %s\n", qPrintable(f));
  std::fprintf(stderr, "file: %s\n", Inhalt(datei, 16).constData());
  std::fflush(stderr);
  _exit(0);
}

// Memory is made scarce in a copy of this program.
TEST_F(Extremwerte, APictureTooBigForMemoryGivesTheSystemsMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps its own reserve of address space";
#else
  const QString datei = Pfad("gross.jpg");
  Alt(datei);
  EXPECT_EXIT(SpeichereOhneSpeicher(*this, datei), testing::ExitedWithCode(0),
              "message: Cannot allocate memory\\.\nfile: alt\n");
#endif
}

}  // namespace
