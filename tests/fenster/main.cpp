// Runs the window tests inside one application with the program's windows, on Qt's
// offscreen platform unless another one is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "hauptfenster/spiralis.h"
#include "hauptfenster/splash.h"
#include "hauptfenster/start.h"

QSize startflaeche;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  // Tests that end the process run in a fresh copy of this program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QApplication app(argc, argv);
  loading = new Tloading();
  ErzeugeFenster();
  spiralis->show();
  QApplication::processEvents();
  startflaeche = spiralis->Flaeche->size();
  const int ergebnis = RUN_ALL_TESTS();
  spiralis->HalteTief();
  spiralis->Tief->HalteVorschau();
  spiralis->Tief->Warte();
  return ergebnis;
}
