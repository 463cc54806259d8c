// The windowed program driven through its real widgets: menus and their shortcuts,
// the render driver, the delayed re-render, the mode switches and the info window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "../qt_ausgabe.h"
#include "grundzustand.h"
#include "bilddatei/bilddatei.h"
#include "bilddatei/parameter.h"
#include "hauptfenster/spiralis.h"
#include "hauptfenster/splash.h"
#include "plattform/fehler.h"
#include "rechnen/bild.h"
#include "rechnen/reset.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

// The render area's size right after start-up.
extern QSize startflaeche;

namespace {

using rechnen::RGB;

class Fenster : public Grundzustand {
 protected:
  static QImage Bild() { return spiralis->Flaeche->grab().toImage(); }
};

struct Eintrag {
  const char* name;
  const char* text;  // "-" for a separator
  const char* taste;
  bool checkbar, haken;
};

void PruefeMenue(const QMenu* menu, const std::vector<Eintrag>& erwartet) {
  const QList<QAction*> punkte = menu->actions();
  ASSERT_EQ(size_t(punkte.size()), erwartet.size()) << menu->objectName().toStdString();
  for (size_t i = 0; i < erwartet.size(); ++i) {
    const Eintrag& e = erwartet[i];
    const QAction* a = punkte[qsizetype(i)];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(a->objectName(), QString::fromUtf8(e.name));
    if (QString::fromUtf8(e.text) == "-") {
      EXPECT_TRUE(a->isSeparator());
      continue;
    }
    EXPECT_EQ(a->text(), QString::fromUtf8(e.text));
    EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(e.taste));
    EXPECT_EQ(a->isCheckable(), e.checkbar);
    EXPECT_EQ(a->isChecked(), e.haken);
  }
}

TEST_F(Fenster, MenuBarItemByItem) {
  const QList<QAction*> oben = spiralis->MainMenu->actions();
  ASSERT_EQ(oben.size(), 4);
  const char* titel[] = {"Steuerung", "Farbschema", "Optionen", "Formel"};
  const QMenu* menues[] = {spiralis->Steuerung1, spiralis->Haupt1, spiralis->Optionen1,
                           spiralis->Formel1};
  const char* namen[] = {"Steuerung1", "Haupt1", "Optionen1", "Formel1"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(oben[i]->text(), QString::fromUtf8(titel[i]));
    EXPECT_EQ(oben[i]->menu(), menues[i]);
    EXPECT_EQ(menues[i]->objectName(), QString::fromUtf8(namen[i]));
  }
  PruefeMenue(spiralis->Steuerung1, {{"Reset1", "Reset", "X", false, false},
                                     {"Juliamenge2", "Juliamenge", "J", true, false},
                                     {"N4", "-", "", false, false},
                                     {"Beenden1", "Beenden", "Q", false, false}});
  PruefeMenue(spiralis->Haupt1, {{"Feuer2", "Feuer", "F1", true, true},
                                 {"Eis2", "Eis", "F2", true, false},
                                 {"Gruen2", "Grün", "F3", true, false},
                                 {"Grau2", "Grau", "F4", true, false},
                                 {"Bunt2", "Random", "F5", true, false},
                                 {"Monochrom2", "Monochrom", "F6", true, false}});
  PruefeMenue(spiralis->Optionen1, {{"Bildspeichern1", "Bild speichern", "S", false, false},
                                    {"ManuelleEingabe2", "Manuelle Eingabe", "M", true, false},
                                    {"Rueckschau2", "Rückschau", "R", true, false},
                                    {"Multipass2", "Multi Pass Rendering", "P", true, false},
                                    {"N1", "-", "", false, false},
                                    {"Info2", "Info", "I", false, false}});
  PruefeMenue(spiralis->Formel1, {{"hoch21", "z(n+1)=z(n)^2+c", "F7", true, true},
                                  {"hoch31", "z(n+1)=z(n)^3+c", "F8", true, false},
                                  {"hoch41", "z(n+1)=z(n)^4+c", "F9", true, false},
                                  {"sin1", "z(n+1)=sin[z(n)]+c", "F10", true, false},
                                  {"cos1", "z(n+1)=cos[z(n)]+c", "F11", true, false}});
}

TEST_F(Fenster, ContextMenuItemByItem) {
  const QList<QAction*> oben = spiralis->Rechtsklick->actions();
  ASSERT_EQ(oben.size(), 12);
  EXPECT_EQ(oben[0]->menu(), spiralis->Farbschema1);
  EXPECT_EQ(oben[0]->text(), "Farbschema");
  EXPECT_EQ(oben[1]->menu(), spiralis->Formel2);
  EXPECT_EQ(oben[1]->text(), "Formel");
  PruefeMenue(spiralis->Farbschema1, {{"Feuer1", "Feuer", "", true, true},
                                      {"Eis1", "Eis", "", true, false},
                                      {"Gruen1", "Grün", "", true, false},
                                      {"Grau1", "Grau", "", true, false},
                                      {"Bunt1", "Random", "", true, false},
                                      {"Monochrom1", "Monochrom", "", true, false}});
  PruefeMenue(spiralis->Formel2, {{"hoch22", "z(n+1)=z(n)^2+c", "", true, true},
                                  {"hoch32", "z(n+1)=z(n)^3+c", "", true, false},
                                  {"hoch42", "z(n+1)=z(n)^4+c", "", true, false},
                                  {"sin2", "z(n+1)=sin[z(n)]+c", "", true, false},
                                  {"cos2", "z(n+1)=cos[z(n)]+c", "", true, false}});
  const std::vector<Eintrag> rest = {{"Juliamenge1", "Juliamenge", "", true, false},
                                     {"standard1", "Reset", "", false, false},
                                     {"N3", "-", "", false, false},
                                     {"Speichern1", "Bild speichern", "", false, false},
                                     {"ManuelleEingabe1", "Manuelle Eingabe", "", true, false},
                                     {"Rueckschau1", "Rückschau", "", true, false},
                                     {"Multipass1", "Multi Pass Rendering", "", true, false},
                                     {"N2", "-", "", false, false},
                                     {"Info1", "Info", "", false, false},
                                     {"Beenden2", "Beenden", "", false, false}};
  for (size_t i = 0; i < rest.size(); ++i) {
    SCOPED_TRACE(rest[i].name);
    EXPECT_EQ(oben[qsizetype(i + 2)]->objectName(), QString::fromUtf8(rest[i].name));
    if (QString::fromUtf8(rest[i].text) == "-") continue;
    EXPECT_EQ(oben[qsizetype(i + 2)]->text(), QString::fromUtf8(rest[i].text));
    EXPECT_TRUE(oben[qsizetype(i + 2)]->shortcut().isEmpty());
    EXPECT_EQ(oben[qsizetype(i + 2)]->isCheckable(), rest[i].checkbar);
  }
}

// Both twins of every setting change together, and exactly one of each group is
// checked afterwards.
TEST_F(Fenster, ColourSchemesFromBothMenus) {
  const std::vector<std::pair<QAction*, QAction*>> paare = {
      {spiralis->Feuer1, spiralis->Feuer2}, {spiralis->Eis1, spiralis->Eis2},
      {spiralis->Gruen1, spiralis->Gruen2}, {spiralis->Grau1, spiralis->Grau2},
      {spiralis->Bunt1, spiralis->Bunt2},   {spiralis->Monochrom1, spiralis->Monochrom2}};
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Ansicht.mag_min = -1.25L;  // the view stays as it is
  for (size_t k = 0; k < 2 * paare.size(); ++k) {
    const auto& [kontext, haupt] = paare[k % paare.size()];
    QAction* gewaehlt = k < paare.size() ? kontext : haupt;
    SCOPED_TRACE(gewaehlt->objectName().toStdString());
    gewaehlt->trigger();
    for (const auto& [a, b] : paare) {
      EXPECT_EQ(a->isChecked(), a == kontext);
      EXPECT_EQ(b->isChecked(), b == haupt);
    }
    EXPECT_EQ(durchgaenge.size(), qsizetype(k + 1));
    EXPECT_EQ(Ansicht.mag_min, -1.25L);
  }
}

TEST_F(Fenster, RandomDrawsANewBaseEveryTime) {
  std::set<int32_t> basen{Ansicht.zufall};
  for (int k = 0; k < 3; ++k) {
    (k % 2 ? spiralis->Bunt2 : spiralis->Bunt1)->trigger();
    basen.insert(Ansicht.zufall);
    EXPECT_GE(Ansicht.zufall, 1);
    EXPECT_LE(Ansicht.zufall, 0xFFFFFF);
  }
  EXPECT_EQ(basen.size(), 4u);
  EXPECT_TRUE(spiralis->Bunt1->isChecked() && spiralis->Bunt2->isChecked());
}

struct Formelfall {
  QAction* TSpiralis::*kontext;
  QAction* TSpiralis::*haupt;
  long double mag_min, mag_max, imag_min, imag_max;
};

TEST_F(Fenster, FormulasSetTheirDefaultViewInBothModes) {
  const Formelfall faelle[] = {
      {&TSpiralis::hoch32, &TSpiralis::hoch31, -1.5L, 1.5L, -1.5L, 1.5L},
      {&TSpiralis::hoch42, &TSpiralis::hoch41, -1.5L, 1, -1.5L, 1.5L},
      {&TSpiralis::sin2, &TSpiralis::sin1, -1.5L, 1.5L, -1.5L, 1.5L},
      {&TSpiralis::cos2, &TSpiralis::cos1, -2, 2, -2, 2},
      {&TSpiralis::hoch22, &TSpiralis::hoch21, -2, 1, -1.5L, 1.5L},
  };
  QAction* alle[] = {spiralis->hoch21, spiralis->hoch31, spiralis->hoch41, spiralis->sin1,
                     spiralis->cos1,   spiralis->hoch22, spiralis->hoch32, spiralis->hoch42,
                     spiralis->sin2,   spiralis->cos2};
  for (const auto& f : faelle) {
    QAction* kontext = spiralis->*f.kontext;
    QAction* haupt = spiralis->*f.haupt;
    SCOPED_TRACE(haupt->objectName().toStdString());
    Ansicht.iterationen = 999;
    // Choosing it twice: the second time resets the view again.
    haupt->trigger();
    Ansicht.mag_min = 0.125L;
    kontext->trigger();
    for (QAction* a : alle) EXPECT_EQ(a->isChecked(), a == kontext || a == haupt);
    EXPECT_EQ(Ansicht.mag_min, f.mag_min);
    EXPECT_EQ(Ansicht.mag_max, f.mag_max);
    EXPECT_EQ(Ansicht.imag_min, f.imag_min);
    EXPECT_EQ(Ansicht.imag_max, f.imag_max);
    EXPECT_EQ(Ansicht.iterationen, 50);
  }
  // In Julia mode the z^2 default differs; the others are the same.
  spiralis->Juliamenge1->trigger();
  spiralis->hoch21->trigger();
  EXPECT_EQ(Ansicht.mag_max, 2);
  EXPECT_EQ(Ansicht.imag_min, -2);
  spiralis->hoch31->trigger();
  EXPECT_EQ(Ansicht.mag_min, -1.5L);
  EXPECT_EQ(Ansicht.imag_max, 1.5L);
}

TEST_F(Fenster, JuliaModeSavesAndRestoresTheStandardView) {
  Ansicht.iterationen = 77;
  Ansicht.zufall = 4242;
  Ansicht.mag_min = -0.75L;
  Ansicht.mag_max = -0.74L;
  Ansicht.imag_min = 0.095L;
  Ansicht.imag_max = 0.1050000000000000000001L;
  Ansicht.mag_j = -0.8L;
  Ansicht.imag_j = 0.156L;
  const rechnen::Ansicht vorher = Ansicht;

  spiralis->Juliamenge1->trigger();
  EXPECT_TRUE(spiralis->Juliamenge1->isChecked());
  EXPECT_TRUE(spiralis->Juliamenge2->isChecked());
  EXPECT_EQ(Ansicht.Sicherung.iterationen, 77);
  EXPECT_EQ(Ansicht.Sicherung.zufall, 4242);
  EXPECT_EQ(Ansicht.Sicherung.imag_max, vorher.imag_max);
  EXPECT_EQ(Ansicht.mag_min, -2);
  EXPECT_EQ(Ansicht.mag_max, 2);
  EXPECT_EQ(Ansicht.iterationen, 50);
  EXPECT_NE(Ansicht.zufall, 4242);

  // Whatever happens in Julia mode is forgotten when it ends.
  Ansicht.iterationen = 500;
  spiralis->standard1->trigger();
  EXPECT_TRUE(spiralis->Juliamenge1->isChecked());
  EXPECT_EQ(Ansicht.mag_min, -2);
  spiralis->cos2->trigger();
  Ansicht.mag_min = 0.3L;

  spiralis->Juliamenge2->trigger();
  EXPECT_FALSE(spiralis->Juliamenge1->isChecked());
  EXPECT_FALSE(spiralis->Juliamenge2->isChecked());
  EXPECT_EQ(Ansicht.iterationen, 77);
  EXPECT_EQ(Ansicht.zufall, 4242);
  EXPECT_EQ(Ansicht.mag_min, vorher.mag_min);
  EXPECT_EQ(Ansicht.mag_max, vorher.mag_max);
  EXPECT_EQ(Ansicht.imag_min, vorher.imag_min);
  EXPECT_EQ(Ansicht.imag_max, vorher.imag_max);
  EXPECT_EQ(Ansicht.mag_j, -0.8L);
  EXPECT_EQ(Ansicht.imag_j, 0.156L);
  EXPECT_TRUE(spiralis->cos1->isChecked());
}

TEST_F(Fenster, ResetInBothModes) {
  Ansicht.mag_min = 0.5L;
  Ansicht.iterationen = 3;
  spiralis->Reset1->trigger();
  EXPECT_EQ(Ansicht.mag_min, -2);
  EXPECT_EQ(Ansicht.mag_max, 1);
  EXPECT_EQ(Ansicht.imag_min, -1.5L);
  EXPECT_EQ(Ansicht.iterationen, 50);
  spiralis->Juliamenge2->trigger();
  Ansicht.mag_min = 0.5L;
  spiralis->standard1->trigger();
  EXPECT_EQ(Ansicht.mag_min, -2);
  EXPECT_EQ(Ansicht.mag_max, 2);
  EXPECT_TRUE(spiralis->Juliamenge2->isChecked());
}

TEST_F(Fenster, MultiPassTogglesMarksOnlyAndRendersCoarseToFine) {
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  spiralis->Multipass2->trigger();
  EXPECT_TRUE(spiralis->Multipass1->isChecked());
  EXPECT_TRUE(spiralis->Multipass2->isChecked());
  EXPECT_EQ(durchgaenge.size(), 0);
  Flaechengroesse(500, 500);
  spiralis->Timer->stop();
  ASSERT_EQ(spiralis->RenderBreite(), 500);
  ASSERT_EQ(spiralis->RenderHoehe(), 500);
  QTest::keyClick(spiralis->Flaeche, Qt::Key_Return);
  const int seiten[] = {50, 55, 62, 71, 83, 100, 125, 166, 250, 500};
  ASSERT_EQ(durchgaenge.size(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(durchgaenge[i][0].toInt(), seiten[i]);
    EXPECT_EQ(durchgaenge[i][1].toInt(), seiten[i]);
  }
  EXPECT_EQ(puffer.Breite(), 500);
  spiralis->Multipass1->trigger();
  EXPECT_FALSE(spiralis->Multipass2->isChecked());
}

TEST_F(Fenster, EnterRendersTheViewInItsColours) {
  Flaechengroesse(500, 500);
  spiralis->Timer->stop();
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  QTest::keyClick(spiralis->Flaeche, Qt::Key_Return);
  ASSERT_EQ(durchgaenge.size(), 1);
  EXPECT_EQ(durchgaenge[0][0].toInt(), 500);
  EXPECT_EQ(durchgaenge[0][1].toInt(), 500);
  // The pointer is back to the default shape.
  EXPECT_EQ(spiralis->cursor().shape(), Qt::ArrowCursor);
  // Default view at 500 x 500: the pixel (333, 250) is 0 + 0i, inside the set;
  // (10, 10) escapes at once; (480, 250) is 0.88 + 0i and escapes after two steps.
  QImage bild = Bild();
  EXPECT_EQ(bild.pixel(333, 250), qRgb(255, 255, 254));
  EXPECT_EQ(bild.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(bild.pixel(480, 250), qRgb(31, 0, 0));
  QTest::keyClick(spiralis->Flaeche, Qt::Key_F2);
  bild = Bild();
  EXPECT_EQ(bild.pixel(333, 250), qRgb(254, 255, 255));
  EXPECT_EQ(bild.pixel(480, 250), qRgb(0, 0, 31));
  // Repainting copies the backing image again without rendering.
  spiralis->Flaeche->repaint();
  EXPECT_EQ(durchgaenge.size(), 2);
  EXPECT_EQ(Bild().pixel(480, 250), qRgb(0, 0, 31));
}

TEST_F(Fenster, ResizesBlankTheAreaAndRenderOnceAfterTheLastOne) {
  QTest::keyClick(spiralis->Flaeche, Qt::Key_Return);
  Taktsperre sperre;
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  const int menue = spiralis->MainMenu->sizeHint().height();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    if (k > 0) {
      ASSERT_TRUE(TimerLaeuftWeiter());
    }
    QElapsedTimer seit;
    seit.start();
    spiralis->resize(400 + 10 * k, menue + 300 + 22);
    QApplication::processEvents();
    EXPECT_TRUE(TimerNeuGestartet(seit));
    EXPECT_TRUE(puffer.Leer());
    EXPECT_EQ(Bild().pixel(5, 5), qRgb(0, 0, 0));
  }
  EXPECT_EQ(durchgaenge.size(), 0);
  Tick();
  // One render, at the last size, and nothing more to come.
  ASSERT_EQ(durchgaenge.size(), 1);
  EXPECT_EQ(durchgaenge[0][0].toInt(), 430);
  EXPECT_EQ(durchgaenge[0][1].toInt(), 300);
  EXPECT_FALSE(spiralis->Timer->isActive());
  EXPECT_FALSE(puffer.Leer());
}

TEST_F(Fenster, PanelWidthsFollowTheClientWidth) {
  const int menue = spiralis->MainMenu->sizeHint().height();
  for (auto [breite, panel] : {std::pair{500, 230}, {501, 230}, {503, 232}, {640, 300}}) {
    SCOPED_TRACE(breite);
    spiralis->resize(breite, menue + 500 + 22);
    QApplication::processEvents();
    ASSERT_EQ(spiralis->width(), breite);
    EXPECT_EQ(spiralis->StatusBar->Breite(0), panel);
    EXPECT_EQ(spiralis->StatusBar->Breite(1), panel);
    EXPECT_EQ(spiralis->StatusBar->Breite(2), 40);
    EXPECT_EQ(spiralis->StatusBar->Panels[1]->x(), panel);
  }
  EXPECT_EQ(spiralis->StatusBar->height(), 22);
}

// Passes of a multi-pass render that have no pixels leave the screen as it is: no
// paint of the render area, which would blank the old picture.
TEST_F(Fenster, MultiPassPassesWithoutPixelsDoNotTouchTheScreen) {
  struct Zaehler : QObject {
    int malen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++malen;
      return false;
    }
  } zaehler;
  spiralis->Multipass1->trigger();
  for (const QSize groesse : {QSize(8, 60), QSize(60, 5)}) {
    SCOPED_TRACE(groesse.width());
    Flaechengroesse(groesse.width(), groesse.height());
    spiralis->Timer->stop();
    spiralis->VorBerechnen();
    std::vector<std::pair<int, int>> malen_je_durchgang;  // (pass width, paints)
    spiralis->Flaeche->installEventFilter(&zaehler);
    const auto verbindung = QObject::connect(spiralis, &TSpiralis::Durchgang, [&](int b, int h) {
      malen_je_durchgang.emplace_back(std::min(b, h), zaehler.malen);
      zaehler.malen = 0;
    });
    spiralis->VorBerechnen();
    QObject::disconnect(verbindung);
    spiralis->Flaeche->removeEventFilter(&zaehler);
    ASSERT_EQ(malen_je_durchgang.size(), 10u);
    int leer = 0;
    for (const auto& [seite, malen] : malen_je_durchgang) {
      EXPECT_EQ(malen, seite > 0 ? 1 : 0);
      leer += seite == 0;
    }
    EXPECT_GT(leer, 0);
  }
  spiralis->Multipass1->trigger();
}

// The re-render after a resize comes when the full 500 ms have passed, never before.
// Only the lower bound is timed: the clock starts before the timer does, so a busy
// machine can only make the render later.
TEST_F(Fenster, ReRenderAfterAResizeNeverComesEarly) {
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  for (int runde = 0; runde < 3; ++runde) {
    SCOPED_TRACE(runde);
    durchgaenge.clear();
    QElapsedTimer uhr;
    uhr.start();
    spiralis->FormResize();
    ASSERT_TRUE(Erreicht([&] { return durchgaenge.size() > 0; }, "the render after the resize"));
    EXPECT_GE(uhr.elapsed(), 500);
    EXPECT_EQ(durchgaenge.size(), 1);
    EXPECT_FALSE(spiralis->Timer->isActive());
  }
}

TEST_F(Fenster, RenderAreaWithoutHeightRendersNothing) {
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Flaechengroesse(500, 0);
  spiralis->Timer->stop();
  ASSERT_EQ(spiralis->RenderHoehe(), 0);
  QTest::keyClick(spiralis->Flaeche, Qt::Key_Return);
  ASSERT_EQ(durchgaenge.size(), 1);
  EXPECT_TRUE(puffer.Leer());
}

struct Kuerzel {
  Qt::Key taste;
  QAction* TSpiralis::*punkt;
};

TEST_F(Fenster, ShortcutsWorkFromTheMainWindowAndFromAToolWindowsEdit) {
  const Kuerzel faelle[] = {
      {Qt::Key_X, &TSpiralis::Reset1},      {Qt::Key_J, &TSpiralis::Juliamenge2},
      {Qt::Key_F1, &TSpiralis::Feuer2},     {Qt::Key_F2, &TSpiralis::Eis2},
      {Qt::Key_F3, &TSpiralis::Gruen2},     {Qt::Key_F4, &TSpiralis::Grau2},
      {Qt::Key_F5, &TSpiralis::Bunt2},      {Qt::Key_F6, &TSpiralis::Monochrom2},
      {Qt::Key_M, &TSpiralis::ManuelleEingabe2}, {Qt::Key_R, &TSpiralis::Rueckschau2},
      {Qt::Key_P, &TSpiralis::Multipass2},  {Qt::Key_F7, &TSpiralis::hoch21},
      {Qt::Key_F8, &TSpiralis::hoch31},     {Qt::Key_F9, &TSpiralis::hoch41},
      {Qt::Key_F10, &TSpiralis::sin1},      {Qt::Key_F11, &TSpiralis::cos1},
  };
  auto* feld = new QLineEdit(werte);
  for (bool aus_dem_feld : {false, true}) {
    for (const auto& f : faelle) {
      QAction* punkt = spiralis->*f.punkt;
      SCOPED_TRACE(testing::Message() << punkt->objectName().toStdString()
                                      << (aus_dem_feld ? " from the edit" : ""));
      QWidget* ziel = spiralis->Flaeche;
      if (aus_dem_feld) {
        if (!werte->isActiveWindow()) {
          werte->show();
          werte->activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(werte, Wartefrist));
        }
        feld->setFocus();
        ziel = feld;
      }
      QSignalSpy ausgeloest(punkt, &QAction::triggered);
      QTest::keyClick(ziel, f.taste);
      EXPECT_EQ(ausgeloest.size(), 1);
      EXPECT_EQ(feld->text(), QString());
    }
  }
  // Other letters still reach the edit.
  QTest::keyClick(feld, Qt::Key_A);
  EXPECT_EQ(feld->text(), "a");
  delete feld;
}

TEST_F(Fenster, NoShortcutActsWhileAModalWindowIsOpen) {
  for (QWidget* modal : std::initializer_list<QWidget*>{groesse, loading}) {
    SCOPED_TRACE(modal->objectName().toStdString());
    QSignalSpy eis(spiralis->Eis2, &QAction::triggered);
    QSignalSpy multipass(spiralis->Multipass2, &QAction::triggered);
    bool offen = false;
    {
      ImModalfenster im_fenster([&](QWidget* w) {
        offen = w == modal;
        QTest::keyClick(w, Qt::Key_F2);
        if (w == groesse) QTest::keyClick(w, Qt::Key_P);
      });
      if (modal == groesse)
        spiralis->Bildspeichern1->trigger();
      else
        spiralis->Info2->trigger();
    }
    EXPECT_TRUE(offen);
    EXPECT_EQ(eis.size(), 0);
    EXPECT_EQ(multipass.size(), 0);
    EXPECT_FALSE(modal->isVisible());
  }
}

TEST_F(Fenster, InfoWindowClosesOnCharacterKeysAndClicksOnly) {
  const struct {
    const char* name;
    std::function<void(QWidget*)> schliessen;
  } faelle[] = {
      {"letter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }},
      {"digit", [](QWidget* w) { QTest::keyClick(w, Qt::Key_7); }},
      {"space", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }},
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"click on the picture", [](QWidget*) { QTest::mouseClick(loading->bild, Qt::LeftButton); }},
      {"click after other buttons and a press dragged away",
       [](QWidget*) {
         // None of these is a click on the picture; the window stays until the last.
         QTest::mouseClick(loading->bild, Qt::RightButton);
         QTest::mouseClick(loading->bild, Qt::MiddleButton);
         QTest::mousePress(loading->bild, Qt::LeftButton, {}, QPoint(200, 150));
         QTest::mouseRelease(loading->bild, Qt::LeftButton, {}, QPoint(450, 150));
         QTest::mousePress(loading->bild, Qt::LeftButton, {}, QPoint(200, 150));
         QTest::mouseRelease(loading->bild, Qt::LeftButton, {}, QPoint(200, -5));
         QTest::mouseRelease(loading->bild, Qt::LeftButton, {}, QPoint(200, 150));
         EXPECT_TRUE(loading->isVisible()) << "closed by something that is no click";
         QTest::mousePress(loading->bild, Qt::LeftButton, {}, QPoint(10, 10));
         QTest::mouseRelease(loading->bild, Qt::LeftButton, {}, QPoint(390, 290));
       }},
  };
  QPoint ort;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    bool offen_nach_tasten = false, geschlossen = false;
    {
      ImModalfenster im_fenster([&](QWidget* w) {
        ASSERT_EQ(w, loading);
        if (ort.isNull()) ort = loading->pos();
        EXPECT_EQ(loading->pos(), ort);
        for (Qt::Key taste : {Qt::Key_Left, Qt::Key_F1, Qt::Key_Shift, Qt::Key_Home})
          QTest::keyClick(w, taste);
        offen_nach_tasten = loading->isVisible();
        f.schliessen(w);
        geschlossen = !loading->isVisible();
      });
      spiralis->Info1->trigger();
    }
    EXPECT_TRUE(offen_nach_tasten);
    EXPECT_TRUE(geschlossen);
  }
  EXPECT_EQ(loading->size(), QSize(400, 300));
  EXPECT_EQ(loading->bild->pixmap().size(), QSize(400, 300));
  EXPECT_TRUE(loading->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Fenster, ToolWindowItemsShowAndHideTheirWindows) {
  spiralis->ManuelleEingabe1->trigger();
  EXPECT_TRUE(werte->isVisible());
  EXPECT_TRUE(spiralis->ManuelleEingabe2->isChecked());
  spiralis->ManuelleEingabe2->trigger();
  EXPECT_FALSE(werte->isVisible());
  EXPECT_FALSE(spiralis->ManuelleEingabe1->isChecked());
  spiralis->ManuelleEingabe2->trigger();
  werte->close();
  EXPECT_FALSE(spiralis->ManuelleEingabe1->isChecked());
  EXPECT_FALSE(spiralis->ManuelleEingabe2->isChecked());

  rueckpuffer.SetzeGroesse(3, 3);
  spiralis->Rueckschau2->trigger();
  EXPECT_TRUE(rueckschau->isVisible());
  EXPECT_TRUE(rueckpuffer.Leer());
  EXPECT_TRUE(spiralis->Rueckschau1->isChecked());
  spiralis->Rueckschau1->trigger();
  EXPECT_FALSE(rueckschau->isVisible());
  EXPECT_FALSE(spiralis->Rueckschau2->isChecked());
}

TEST_F(Fenster, WindowsAsDesigned) {
  EXPECT_EQ(spiralis->windowTitle(), "Spiralis");
  EXPECT_EQ(startflaeche, QSize(500, 500));
  EXPECT_EQ(spiralis->Timer->interval(), 500);
  EXPECT_TRUE(spiralis->Timer->isSingleShot());
  EXPECT_EQ(spiralis->font().pixelSize(), 13);
  EXPECT_EQ(QApplication::activeWindow(), spiralis);
  // The tool windows are made at start-up and stay hidden until asked for.
  for (QWidget* w : std::initializer_list<QWidget*>{groesse, werte, rueckschau}) {
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(w->parentWidget(), spiralis);
  }
  EXPECT_EQ(rueckschau->windowTitle(), "Rückschau");
  EXPECT_EQ(groesse->windowTitle(), "Größe");
}

TEST(Beenden, EscapeEndsTheProcessWithExitCodeZero) {
  EXPECT_EXIT(QTest::keyClick(spiralis->Flaeche, Qt::Key_Escape), testing::ExitedWithCode(0), "");
}

TEST(Beenden, BothMenuItemsEndTheProcessWithExitCodeZero) {
  EXPECT_EXIT(spiralis->Beenden1->trigger(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(spiralis->Beenden2->trigger(), testing::ExitedWithCode(0), "");
  spiralis->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(spiralis, Wartefrist));
  EXPECT_EXIT(QTest::keyClick(spiralis->Flaeche, Qt::Key_Q), testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A file of the test's own.
std::string Datei(const QTemporaryDir& ordner, const char* name, const QByteArray& inhalt) {
  QFile f(ordner.filePath(QString::fromUtf8(name)));
  f.open(QIODevice::WriteOnly);
  f.write(inhalt);
  return ordner.filePath(QString::fromUtf8(name)).toStdString();
}

}  // namespace

// spiralis FILE: the window opens at the place a parameter file, a picture of
// spiralis-render or a location file holds, with its formula, mode, Julia constant,
// limit and scheme; leaving Julia mode then brings the formula's standard view. A file
// that cannot be read changes nothing and is said in the error display.
TEST_F(Fenster, OpensThePlaceAFileHolds) {
  QTemporaryDir ordner;
  ASSERT_TRUE(ordner.isValid());
  const std::string toml = Datei(ordner, "ort.toml",
                                 "format = 1\nformula = \"z3\"\njulia = true\njulia_re = \"-0.1\"\n"
                                 "julia_im = \"0.65\"\niterations = \"321\"\nscheme = \"eis\"\n"
                                 "[view]\nmag_min = \"-0.5\"\nmag_max = \"0.25\"\nimag_min = \"-0.375\"\n"
                                 "imag_max = \"0.375\"\n");
  spiralis->OeffneOrt(toml);
  EXPECT_TRUE(spiralis->hoch31->isChecked() && spiralis->hoch32->isChecked());
  EXPECT_FALSE(spiralis->hoch21->isChecked() || spiralis->hoch22->isChecked());
  EXPECT_TRUE(spiralis->Juliamenge1->isChecked() && spiralis->Juliamenge2->isChecked());
  EXPECT_TRUE(spiralis->Eis1->isChecked() && spiralis->Eis2->isChecked());
  EXPECT_FALSE(spiralis->Feuer1->isChecked());
  EXPECT_EQ(Ansicht.mag_min, -0.5L);
  EXPECT_EQ(Ansicht.imag_max, 0.375L);
  EXPECT_EQ(Ansicht.mag_j, -0.1L);
  EXPECT_EQ(Ansicht.imag_j, 0.65L);
  EXPECT_EQ(Ansicht.iterationen, 321);
  spiralis->Juliamenge1->trigger();
  EXPECT_EQ(Ansicht.mag_min, -1.5L) << "the standard view of z^3";

  // A picture carries the same text; a location file its centre, zoom and power, the
  // view of the render area's aspect.
  const rechnen::Modus modus;
  rechnen::Ansicht a = rechnen::Startansicht(modus);
  a.iterationen = 77;
  bilddatei::Parameter p;
  p.formel = rechnen::Formel::sinus;
  p.iterationen = "77";
  p.ansicht = bilddatei::Ansichtstext{"-1", "1", "-0.75", "0.75"};
  const std::string bild = ordner.filePath("bild.png").toStdString();
  bilddatei::SchreibeAnsicht(bild, bilddatei::Format::Png, a, {}, modus, 8, 6, bilddatei::Weg::Walk,
                             {}, {}, {}, 0, bilddatei::ParameterText(p));
  spiralis->OeffneOrt(bild);
  EXPECT_TRUE(spiralis->sin1->isChecked());
  EXPECT_FALSE(spiralis->Juliamenge1->isChecked());
  EXPECT_EQ(Ansicht.imag_min, -0.75L);
  EXPECT_EQ(Ansicht.iterationen, 77);
  spiralis->OeffneOrt(Datei(ordner, "ort.kfr", "Re: -0.75\r\nIm: 0.1\r\nZoom: 4\r\nIterations: 500\r\nPower: 4\r\n"));
  EXPECT_TRUE(spiralis->hoch41->isChecked());
  EXPECT_EQ(Ansicht.imag_min, 0.1L - 0.5L);
  EXPECT_EQ(Ansicht.imag_max, 0.1L + 0.5L);
  EXPECT_EQ(Ansicht.iterationen, 500);

  const rechnen::Ansicht vorher = Ansicht;
  const struct {
    std::string pfad;
    const char* meldung;  // the message starts with this
  } faelle[] = {
      {ordner.filePath("fehlt.toml").toStdString(), "cannot read \""},
      {"/dev/zero", "\"/dev/zero\" is not a regular file"},
      {Datei(ordner, "kaputt.toml", "format = 1\nformula = \"z5\"\n"), ""},
      {Datei(ordner, "zahl.toml", "format = 1\niterations = \"viele\"\n"), ""},
      {Datei(ordner, "leer.png", "\x89PNG\r\n\x1a\nkein Bild"), "the picture \""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    fehler.clear();
    plattform::Sicher([&] { spiralis->OeffneOrt(f.pfad); });
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_TRUE(fehler[0].startsWith(QString::fromUtf8(f.meldung))) << fehler[0].toStdString();
    EXPECT_TRUE(fehler[0].contains(QString::fromStdString(f.pfad))) << fehler[0].toStdString();
    EXPECT_EQ(Ansicht.mag_min, vorher.mag_min);
    EXPECT_EQ(Ansicht.iterationen, vorher.iterationen);
    EXPECT_TRUE(spiralis->hoch41->isChecked());
  }
  fehler.clear();
}
