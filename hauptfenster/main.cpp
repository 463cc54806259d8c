// Spiralis: shows the info picture for a second, then makes the windows (hidden),
// hides the info picture, shows the main window and runs until it closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <thread>

#include "hauptfenster/spiralis.h"
#include "hauptfenster/splash.h"
#include "hauptfenster/start.h"
#include "plattform/fehler.h"

namespace {

// Paints the window now, before any event loop runs: the window system has to map it
// first, so wait for that without taking any input.
void SofortZeichnen(QWidget* w) {
  QElapsedTimer uhr;
  uhr.start();
  while ((w->windowHandle() == nullptr || !w->windowHandle()->isExposed()) && uhr.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  w->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away while a picture is written to a pipe makes that write
  // fail, not the program end.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  // Qt's own texts (the file dialog, standard buttons) in German like the rest.
  QTranslator qt_deutsch;
  if (qt_deutsch.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_deutsch);
  loading = new Tloading();
  loading->show();
  SofortZeichnen(loading);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  QApplication::setApplicationName(QStringLiteral("Spiralis"));
  plattform::SetzeTitel(QStringLiteral("Spiralis"));
  ErzeugeFenster();
  loading->hide();
  spiralis->show();
  return app.exec();
}
