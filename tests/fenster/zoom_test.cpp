// Zooming with the pointer, the read-out, the Julia pick, the wheel, and the preview
// window with its marked rectangle.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <limits>

#include "../qt_ausgabe.h"
#include "grundzustand.h"
#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/reset.h"
#include "werkzeuge/rueck.h"

namespace {

using rechnen::Farbe;

class Zoom : public Gerendert {
 protected:
  // What the screen shows in the render area, read without repainting it.
  static QImage Bildschirm() {
    const QPoint o = spiralis->Flaeche->mapTo(spiralis, QPoint(0, 0));
    return spiralis->screen()
        ->grabWindow(spiralis->winId(), o.x(), o.y(), spiralis->RenderBreite(),
                     spiralis->RenderHoehe())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  static bool AufRand(int x, int y, int ax, int ay, int hx, int hy) {
    const bool spalten = x >= ax - hx && x <= ax + hx, zeilen = y >= ay - hy && y <= ay + hy;
    return (spalten && (y == ay - hy || y == ay + hy)) || (zeilen && (x == ax - hx || x == ax + hx));
  }

  // The backing image with the outline inverted over it, the way the screen shows it.
  static QImage MitUmriss(int ax, int ay, int hx, int hy) {
    QImage bild(puffer.Breite(), puffer.Hoehe(), QImage::Format_RGB32);
    for (int y = 0; y < bild.height(); ++y)
      for (int x = 0; x < bild.width(); ++x) {
        const Farbe f = puffer.Pixel(x, y);
        bild.setPixel(x, y, plattform::ZuQRgb(AufRand(x, y, ax, ay, hx, hy) ? 0xFFFFFF - f : f));
      }
    return bild;
  }

  static QImage Puffer() { return MitUmriss(-100, -100, 0, 0); }

  static void Druecken(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(spiralis->Flaeche, b, {}, QPoint(x, y));
  }
  static void Bewegen(int x, int y) { QTest::mouseMove(spiralis->Flaeche, QPoint(x, y)); }
  static void Loslassen(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(spiralis->Flaeche, b, {}, QPoint(x, y));
  }

};

TEST_F(Zoom, OutlineIsInvertedOnScreenOnlyAndFollowsThePointer) {
  const QImage vorher = Puffer();
  ASSERT_EQ(Bildschirm(), vorher);
  Druecken(80, 60);
  EXPECT_TRUE(Ansicht.ziehen);
  EXPECT_EQ(Bildschirm(), vorher);  // nothing drawn at the press
  // dx 20 > dy 10: halb_x 20, halb_y = round(142 / 160 * 20) = round(17.75) = 18.
  Bewegen(100, 70);
  EXPECT_EQ(Ansicht.halb_x, 20);
  EXPECT_EQ(Ansicht.halb_y, 18);
  EXPECT_EQ(Bildschirm(), MitUmriss(80, 60, 20, 18));
  EXPECT_EQ(Puffer(), vorher);  // the backing image never holds the outline
  // dx = dy = 10: the vertical distance decides, halb_x = round(160 / 142 * 10) = 11.
  Bewegen(70, 70);
  EXPECT_EQ(Ansicht.halb_y, 10);
  EXPECT_EQ(Ansicht.halb_x, 11);
  EXPECT_EQ(Bildschirm(), MitUmriss(80, 60, 11, 10));
  // Back on the press point: the single pixel there, inverted.
  Bewegen(80, 60);
  EXPECT_EQ(Bildschirm(), MitUmriss(80, 60, 0, 0));
  // Reaching beyond the render area: only the part inside is drawn.
  // dx 120 > dy 0: halb_x 120, halb_y = round(142 / 160 * 120) = round(106.5) = 106, the
  // even neighbour (the extended quotient is off 71/80 by less than 2^-65, and 120 times
  // that is below half a unit of the product's last place, so the product is 106.5).
  Bewegen(200, 60);
  EXPECT_EQ(Ansicht.halb_x, 120);
  EXPECT_EQ(Ansicht.halb_y, 106);
  EXPECT_EQ(Bildschirm(), MitUmriss(80, 60, 120, 106));
  // dx 130 < dy 140: halb_y 140, halb_x = round(160 / 142 * 140) = round(157.75) = 158.
  Bewegen(-50, 200);
  EXPECT_EQ(Ansicht.halb_y, 140);
  EXPECT_EQ(Ansicht.halb_x, 158);
  EXPECT_EQ(Bildschirm(), MitUmriss(80, 60, 158, 140));
}

TEST_F(Zoom, EachMoveRepaintsOnlyTheOutlines) {
  struct Maler : QObject {
    QRegion bereich;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) bereich += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } maler;
  spiralis->Flaeche->installEventFilter(&maler);
  Druecken(80, 60);
  Bewegen(100, 70);  // halb 20 x 18
  maler.bereich = QRegion();
  Bewegen(110, 75);  // halb 30 x 27
  spiralis->Flaeche->removeEventFilter(&maler);
  const QRegion alt = QRegion(60, 42, 41, 37).subtracted(QRegion(61, 43, 39, 35));
  const QRegion neu = QRegion(50, 33, 61, 55).subtracted(QRegion(51, 34, 59, 53));
  EXPECT_EQ(maler.bereich, alt.united(neu));
}

TEST_F(Zoom, OneRowOutlineInAWideWindow) {
  Flaechengroesse(300, 100);  // client height 122: at most half the width
  spiralis->Timer->stop();      // no re-render of its own to wipe the outline
  spiralis->VorBerechnen();
  Druecken(150, 50);
  Bewegen(151, 50);
  EXPECT_EQ(Ansicht.halb_x, 1);
  EXPECT_EQ(Ansicht.halb_y, 0);
  EXPECT_EQ(Bildschirm(), MitUmriss(150, 50, 1, 0));
}

TEST_F(Zoom, ReleaseZoomsIntoThePendingBounds) {
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  const rechnen::Ansicht alt = Ansicht;
  Druecken(80, 60);
  Bewegen(100, 70);
  Bewegen(90, 66);  // halb 10 x 9 (round(8.875))
  // The release point only decides whether to zoom; the last move's bounds apply.
  Loslassen(130, 100);
  EXPECT_FALSE(Ansicht.ziehen);
  ASSERT_EQ(durchgaenge.size(), 1);
  // Default view at 160 x 120: both extents are 3, so 120 / 3 = 40 pixels per unit,
  // columns from -2 and rows from -1.5. The rectangle spans columns 80 -+ 10 and rows
  // 60 -+ 9: re(70) = (70 - 80) / 40 = -0.25, re(90) = 0.25, im(51) = (51 - 60) / 40,
  // im(69) = 9 / 40, both correctly rounded quotients, as the literals are.
  EXPECT_EQ(Ansicht.mag_min, -0.25L);
  EXPECT_EQ(Ansicht.mag_max, 0.25L);
  EXPECT_EQ(Ansicht.imag_min, -0.225L);
  EXPECT_EQ(Ansicht.imag_max, 0.225L);
  // The new view is rendered and the outline gone.
  EXPECT_EQ(Bildschirm(), Puffer());
  EXPECT_EQ(Ansicht.iterationen, alt.iterationen);
}

TEST_F(Zoom, ReleaseInTheAnchorsRowOrColumnDoesNotZoom) {
  for (auto [x, y] : {std::pair{80, 100}, {20, 60}, {80, 60}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
    const rechnen::Ansicht alt = Ansicht;
    Druecken(80, 60);
    Bewegen(110, 90);
    const QImage mit_umriss = Bildschirm();
    Loslassen(x, y);
    EXPECT_FALSE(Ansicht.ziehen);
    EXPECT_EQ(Ansicht.mag_min, alt.mag_min);
    EXPECT_EQ(Ansicht.imag_max, alt.imag_max);
    EXPECT_EQ(durchgaenge.size(), 0);
    EXPECT_EQ(Bildschirm(), mit_umriss);  // not even repainted
    spiralis->Flaeche->repaint();
  }
  // Other buttons and releases without a drag do nothing.
  Loslassen(10, 10);
  Druecken(80, 60);
  Loslassen(100, 100, Qt::MiddleButton);
  Loslassen(100, 100, Qt::RightButton);
  EXPECT_TRUE(Ansicht.ziehen);
}

TEST_F(Zoom, BoundsBeyondTheNumberRangeAreRefused) {
  // The real extent is the largest number there is: pixels far to the right map past it.
  Ansicht.mag_min = -std::numeric_limits<long double>::max() / 2;
  Ansicht.mag_max = std::numeric_limits<long double>::max() / 2;
  spiralis->VorBerechnen();
  const rechnen::Ansicht vorher = Ansicht;
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Druecken(80, 60);
  Bewegen(400, 100);
  ASSERT_TRUE(std::isinf(Ansicht.neu_mag_max));
  Loslassen(400, 100);
  ASSERT_EQ(fehler.size(), 1u);
  EXPECT_EQ(fehler[0], "Floating point overflow.");
  fehler.clear();
  EXPECT_EQ(durchgaenge.size(), 0);
  EXPECT_EQ(Ansicht.mag_max, vorher.mag_max);
  EXPECT_FALSE(Ansicht.ziehen);
}

TEST_F(Zoom, StatusBarReadsOutThePointer) {
  // Default view at 160 x 120: 40 pixels per unit.
  const struct {
    int x, y;
    const char* re;
    const char* im;
  } faelle[] = {{80, 60, "0", "0"}, {0, 0, "-2", "1.5"}, {100, 30, "0.5", "0.75"},
                {-40, 180, "-3", "-3"}, {1, 1, "-1.975", "1.475"}};
  Ansicht.iterationen = 123;
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.x << "," << f.y);
    spiralis->FormMouseMove({}, f.x, f.y);
    EXPECT_EQ(spiralis->StatusBar->Panels[0]->text(),
              QString::fromUtf8(f.re).replace('.', plattform::Dezimaltrenner()));
    EXPECT_EQ(spiralis->StatusBar->Panels[1]->text(),
              QString::fromUtf8(f.im).replace('.', plattform::Dezimaltrenner()));
    EXPECT_EQ(spiralis->StatusBar->Panels[2]->text(), "123");
  }
  Bewegen(100, 30);
  EXPECT_EQ(spiralis->StatusBar->Panels[0]->text(),
            QString("0.5").replace('.', plattform::Dezimaltrenner()));
}

TEST_F(Zoom, RightPressPicksTheJuliaConstantInStandardModeOnly) {
  Druecken(100, 30, Qt::RightButton);
  EXPECT_EQ(Ansicht.mag_j, 0.5L);
  EXPECT_EQ(Ansicht.imag_j, -0.75L);  // not the sign-reversed read-out
  EXPECT_FALSE(Ansicht.ziehen);
  spiralis->Juliamenge1->trigger();
  Druecken(10, 10, Qt::RightButton);
  EXPECT_EQ(Ansicht.mag_j, 0.5L);
  EXPECT_EQ(Ansicht.imag_j, -0.75L);
  Druecken(10, 10, Qt::MiddleButton);
  EXPECT_FALSE(Ansicht.ziehen);
}

void Rad(int delta, Qt::KeyboardModifiers tasten = Qt::NoModifier) {
  // X11 delivers a vertical step with Alt held as a horizontal one.
  const QPoint winkel = tasten & Qt::AltModifier ? QPoint(delta, 0) : QPoint(0, delta);
  QWheelEvent e(QPointF(50, 50), spiralis->Flaeche->mapToGlobal(QPointF(50, 50)), QPoint(),
                winkel, Qt::NoButton, tasten, Qt::NoScrollPhase, false);
  QApplication::sendEvent(spiralis->Flaeche, &e);
}

TEST_F(Zoom, WheelStepsRenderOnceAfterTheLast) {
  Taktsperre sperre;
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    if (k > 0) {
      ASSERT_TRUE(TimerLaeuftWeiter());
    }
    QElapsedTimer seit;
    seit.start();
    Rad(120);
    QApplication::processEvents();
    EXPECT_TRUE(TimerNeuGestartet(seit));
  }
  EXPECT_EQ(Ansicht.iterationen, 60);
  EXPECT_EQ(spiralis->StatusBar->Panels[2]->text(), "60");
  EXPECT_EQ(durchgaenge.size(), 0);
  Tick();
  // One render, with the new limit, and nothing more to come.
  EXPECT_EQ(durchgaenge.size(), 1);
  EXPECT_FALSE(spiralis->Timer->isActive());
  EXPECT_EQ(Ansicht.iterationen, 60);
  // A fine-grained wheel: four eighths of a step are half a step each way.
  for (int k = 0; k < 4; ++k) Rad(30);
  EXPECT_EQ(Ansicht.iterationen, 61);
  for (int k = 0; k < 3; ++k) Rad(-40);
  EXPECT_EQ(Ansicht.iterationen, 60);
}

// The modifier keys do not matter to the wheel.
TEST_F(Zoom, WheelStepsCountWithAnyModifierHeld) {
  for (const auto tasten : {Qt::KeyboardModifiers(Qt::AltModifier),
                            Qt::KeyboardModifiers(Qt::ShiftModifier),
                            Qt::KeyboardModifiers(Qt::ControlModifier),
                            Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}) {
    SCOPED_TRACE(int(tasten));
    Ansicht.iterationen = 50;
    Rad(120, tasten);
    EXPECT_EQ(Ansicht.iterationen, 51);
    Rad(-120, tasten);
    Rad(-120, tasten);
    EXPECT_EQ(Ansicht.iterationen, 49);
  }
  // A real horizontal wheel without Alt is no step of this wheel.
  QWheelEvent seitlich(QPointF(50, 50), spiralis->Flaeche->mapToGlobal(QPointF(50, 50)), QPoint(),
                       QPoint(120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(spiralis->Flaeche, &seitlich);
  EXPECT_EQ(Ansicht.iterationen, 49);
  spiralis->Timer->stop();
}

// The context menu opens wherever the main window is right-clicked, the status bar
// included; only the render area's press picks a Julia constant.
TEST_F(Zoom, ContextMenuFromTheRenderAreaAndTheStatusBar) {
  for (QWidget* ziel : {static_cast<QWidget*>(spiralis->Flaeche),
                        static_cast<QWidget*>(spiralis->StatusBar),
                        static_cast<QWidget*>(spiralis->StatusBar->Panels[1])}) {
    SCOPED_TRACE(ziel->objectName().toStdString());
    const QPoint ort(5, 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, ort, ziel->mapToGlobal(ort));
    QApplication::sendEvent(ziel, &e);
    ASSERT_TRUE(Erreicht([] { return spiralis->Rechtsklick->isVisible(); }, "the context menu"));
    EXPECT_EQ(spiralis->Rechtsklick->pos(), ziel->mapToGlobal(ort));
    spiralis->Rechtsklick->hide();
  }
  const long double mag_j = Ansicht.mag_j;
  QTest::mousePress(spiralis->StatusBar, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseRelease(spiralis->StatusBar, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Ansicht.mag_j, mag_j);
}

TEST_F(Zoom, WheelDownStopsAtOneAndStillRenders) {
  Ansicht.iterationen = 2;
  Taktsperre sperre;
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Rad(-120);
  ASSERT_TRUE(TimerLaeuftWeiter());
  QElapsedTimer seit;
  seit.start();
  Rad(-120);
  EXPECT_EQ(Ansicht.iterationen, 1);
  EXPECT_EQ(spiralis->StatusBar->Panels[2]->text(), "1");
  EXPECT_TRUE(TimerNeuGestartet(seit));
  EXPECT_EQ(durchgaenge.size(), 0);
  Tick();
  EXPECT_EQ(durchgaenge.size(), 1);
  EXPECT_FALSE(spiralis->Timer->isActive());
  Ansicht.iterationen = std::numeric_limits<int32_t>::max();
  Rad(120);
  EXPECT_EQ(Ansicht.iterationen, std::numeric_limits<int32_t>::max());
  spiralis->Timer->stop();
}

// --- preview --------------------------------------------------------------------

class Vorschau : public Zoom {
 protected:
  void SetUp() override {
    Zoom::SetUp();
    // Sized before it shows: a window an earlier test shrank to nothing is never exposed.
    rueckschau->resize(80, 60);
    spiralis->Rueckschau1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rueckschau, Wartefrist));
    rueckschau->resize(80, 60);
    QApplication::processEvents();
    ASSERT_EQ(rueckschau->size(), QSize(80, 60));
  }

  // The old view rendered at the preview's size with the given outline inverted,
  // each pixel once per edge that covers it.
  static QImage Erwartet(const rechnen::Ansicht& alt, int ax, int ay, int hx, int hy) {
    rechnen::Ansicht a = alt;
    plattform::Bitmap bild;
    const rechnen::Ansicht gespeichert = Ansicht;
    Ansicht = a;
    spiralis->Berechnen(80, 60, bild);
    Ansicht = gespeichert;
    QImage erwartet(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        int kanten = 0;
        const bool spalten = x >= ax - hx && x <= ax + hx;
        const bool innen_zeilen = y > ay - hy && y < ay + hy;
        kanten += spalten && y == ay - hy;
        kanten += spalten && y == ay + hy;
        kanten += innen_zeilen && x == ax + hx;
        kanten += innen_zeilen && x == ax - hx;
        const Farbe f = bild.Pixel(x, y);
        erwartet.setPixel(x, y, plattform::ZuQRgb(kanten % 2 ? 0xFFFFFF - f : f));
      }
    return erwartet;
  }

  static QImage Rueckbild() {
    QImage b(rueckpuffer.Breite(), rueckpuffer.Hoehe(), QImage::Format_RGB32);
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) b.setPixel(x, y, plattform::ZuQRgb(rueckpuffer.Pixel(x, y)));
    return b;
  }
};

TEST_F(Vorschau, ShowsTheOldViewWithTheRectangleMarked) {
  EXPECT_TRUE(rueckpuffer.Leer());
  const rechnen::Ansicht alt = Ansicht;
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Druecken(80, 60);
  Bewegen(100, 70);  // halb 20 x 18
  Loslassen(100, 70);
  ASSERT_EQ(durchgaenge.size(), 1);
  // Half the size: anchor (40, 30), half-extents 10 and 9.
  EXPECT_EQ(Rueckbild(), Erwartet(alt, 40, 30, 10, 9));
  EXPECT_EQ(rueckschau->grab().toImage().convertToFormat(QImage::Format_RGB32), Rueckbild());
}

TEST_F(Vorschau, EdgesOnTheSamePixelsCancelOut) {
  const struct {
    const char* name;
    int halb_x, halb_y, hx, hy;
  } faelle[] = {
      {"flat: the row keeps its colours", 20, 0, 10, 0},
      {"thin: only the two end pixels", 1, 18, 0, 9},
      {"a point: nothing", 0, 0, 0, 0},
      {"regular", 6, 4, 3, 2},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    Ansicht.anker_x = 80;
    Ansicht.anker_y = 60;
    Ansicht.halb_x = f.halb_x;
    Ansicht.halb_y = f.halb_y;
    rueckschau->VorschauAktualisieren();
    EXPECT_EQ(Rueckbild(), Erwartet(Ansicht, 40, 30, f.hx, f.hy));
  }
}

TEST_F(Vorschau, RectangleBeyondTheAreaIsMarkedWhereItLies) {
  Ansicht.anker_x = 150;
  Ansicht.anker_y = 10;
  Ansicht.halb_x = 40;
  Ansicht.halb_y = 36;
  rueckschau->VorschauAktualisieren();
  EXPECT_EQ(Rueckbild(), Erwartet(Ansicht, 75, 5, 20, 18));
}

TEST_F(Vorschau, BlackAfterShowAndAfterResize) {
  const auto schwarz = [] {
    const QImage b = rueckschau->grab().toImage();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        if ((b.pixel(x, y) & 0xFFFFFF) != 0) return false;
    return true;
  };
  EXPECT_TRUE(schwarz());
  Ansicht.anker_x = 80;
  Ansicht.anker_y = 60;
  Ansicht.halb_x = 20;
  Ansicht.halb_y = 18;
  rueckschau->VorschauAktualisieren();
  EXPECT_FALSE(schwarz());
  rueckschau->resize(90, 70);
  QApplication::processEvents();
  EXPECT_TRUE(rueckpuffer.Leer());
  EXPECT_TRUE(schwarz());
  // A zoom with the window hidden leaves the picture alone; showing it empties it.
  rueckschau->VorschauAktualisieren();
  spiralis->Rueckschau2->trigger();
  EXPECT_FALSE(rueckschau->isVisible());
  EXPECT_FALSE(rueckpuffer.Leer());
  Druecken(80, 60);
  Bewegen(100, 70);
  Loslassen(100, 70);
  EXPECT_EQ(rueckpuffer.Breite(), 90);
  spiralis->Rueckschau2->trigger();
  EXPECT_TRUE(rueckpuffer.Leer());
  EXPECT_TRUE(schwarz());
}

TEST_F(Vorschau, EscapeAndCloseHideItAndClearBothMarks) {
  QTest::keyClick(rueckschau, Qt::Key_Escape);
  EXPECT_FALSE(rueckschau->isVisible());
  EXPECT_FALSE(spiralis->Rueckschau1->isChecked());
  EXPECT_FALSE(spiralis->Rueckschau2->isChecked());
  spiralis->Rueckschau1->trigger();
  EXPECT_TRUE(rueckschau->isVisible());
  rueckschau->close();
  EXPECT_FALSE(rueckschau->isVisible());
  EXPECT_FALSE(spiralis->Rueckschau1->isChecked());
  EXPECT_FALSE(spiralis->Rueckschau2->isChecked());
}

TEST_F(Vorschau, WithoutClientAreaTheZoomGoesOn) {
  rueckschau->resize(0, 0);
  QApplication::processEvents();
  if (rueckschau->width() != 0 && rueckschau->height() != 0)
    GTEST_SKIP() << "the platform keeps windows from shrinking to nothing";
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Druecken(80, 60);
  Bewegen(100, 70);
  Loslassen(100, 70);
  EXPECT_EQ(durchgaenge.size(), 1);
  EXPECT_TRUE(rueckpuffer.Leer());
}

TEST_F(Vorschau, AsDesigned) {
  EXPECT_EQ(rueckschau->windowTitle(), "Rückschau");
  EXPECT_TRUE(rueckschau->windowFlags() & Qt::Tool);
  EXPECT_TRUE(rueckschau->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(rueckschau->findChildren<QWidget*>().isEmpty());
}

}  // namespace
