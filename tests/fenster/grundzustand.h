// What every window test starts from: the program's state right after start-up, a
// small render area so that renders stay quick, the main window active, and a record
// of every message the error display would have shown.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <vector>

#include "hauptfenster/spiralis.h"
#include "plattform/dateidialog.h"
#include "plattform/fehler.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

// Sizes the main window so that its render area is w x h.
inline void Flaechengroesse(int w, int h) {
  spiralis->resize(w, spiralis->MainMenu->sizeHint().height() + h + 22);
  QApplication::processEvents();
}

class Grundzustand : public testing::Test {
 protected:
  void SetUp() override {
    plattform::SetzeFehlersenke([this](const QString& t) { fehler.push_back(t); });
    for (QAction* a : spiralis->findChildren<QAction*>())
      if (a->isCheckable()) a->setChecked(false);
    for (QAction* a : {spiralis->Feuer1, spiralis->Feuer2, spiralis->hoch21, spiralis->hoch22})
      a->setChecked(true);
    werte->hide();
    rueckschau->hide();
    Ansicht = rechnen::Ansicht();
    Flaechengroesse(160, 120);
    spiralis->show();
    spiralis->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(spiralis));
    spiralis->FormCreate();
    spiralis->Timer->stop();
    spiralis->Flaeche->setFocus();
  }

  // Unless a test expects messages, none may have come.
  void TearDown() override {
    plattform::SetzeFehlersenke({});
    plattform::SetzeDateidialog({});
    EXPECT_TRUE(fehler.empty()) << fehler.front().toStdString();
  }

  // Qt counts a tool window as active while its main window is, so activation is
  // made explicit here, as a window manager would make it.
  static void Aktiviere(QWidget* fenster) {
    QApplication::setActiveWindow(spiralis);
    QApplication::setActiveWindow(fenster);
  }

  std::vector<QString> fehler;
};

// The same with the default view rendered.
class Gerendert : public Grundzustand {
 protected:
  void SetUp() override {
    Grundzustand::SetUp();
    spiralis->VorBerechnen();
  }
};
