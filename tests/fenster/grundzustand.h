// What every window test starts from: the program's state right after start-up, a
// small render area so that renders stay quick, the main window active, and a record
// of every message the error display would have shown.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <vector>

#include "../qt_warten.h"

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

// Holds back the re-render timer's own ticks while it lives, so that a machine that
// stalls between two steps of a test cannot fire the timer at the wrong moment; the
// test gives the tick itself with Tick(). The timer still starts and stops as the
// program makes it.
class Taktsperre : public QObject {
 public:
  Taktsperre() { spiralis->Timer->installEventFilter(this); }
  ~Taktsperre() override { spiralis->Timer->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Timer; }
};

// The re-render timer's tick as the timer gives it: a single-shot timer is stopped
// when it fires, and its timeout signal goes through the window's own connection.
inline void Tick() {
  spiralis->Timer->stop();
  ASSERT_TRUE(QMetaObject::invokeMethod(spiralis->Timer, "timeout"));
}

// The re-render timer runs as a step must leave it: single-shot, 500 ms, started
// anew by that step. `seit` was started just before the step, so a timer started
// within it has at least 500 ms less the time since then to go (2 ms for rounding).
inline testing::AssertionResult TimerNeuGestartet(const QElapsedTimer& seit) {
  const QTimer* t = spiralis->Timer;
  const int rest = t->remainingTime();
  const qint64 vergangen = seit.elapsed();
  if (!t->isActive()) return testing::AssertionFailure() << "the timer does not run";
  if (!t->isSingleShot() || t->interval() != 500)
    return testing::AssertionFailure() << "the timer is not a 500 ms single shot: "
                                       << t->interval() << " ms, single shot " << t->isSingleShot();
  if (rest > 500 || rest < 498 - vergangen)
    return testing::AssertionFailure() << rest << " ms to go " << vergangen
                                       << " ms after the step: not started anew by it";
  return testing::AssertionSuccess();
}

// Lets the running re-render timer come 10 ms nearer to its tick, so that a step that
// failed to start it anew shows in its remaining time. Events are processed meanwhile:
// a Taktsperre keeps the timer from firing.
inline testing::AssertionResult TimerLaeuftWeiter() {
  if (!spiralis->Timer->isActive()) return testing::AssertionFailure() << "the timer does not run";
  return Erreicht([] { return spiralis->Timer->remainingTime() <= 490; },
                  "10 ms of the running timer");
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
    spiralis->HalteTief();
    Ansicht = rechnen::Ansicht();
    Tiefe = rechnen::tief::Tiefzustand();
    Ortsfarbe.reset();
    Flaechengroesse(160, 120);
    spiralis->show();
    spiralis->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(spiralis, Wartefrist));
    // A tool window that an earlier test left active counts as the main window's
    // activation, hidden or not: make the main window itself the active one.
    QApplication::setActiveWindow(spiralis);
    ASSERT_EQ(QApplication::activeWindow(), spiralis);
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
