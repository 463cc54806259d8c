// Spiralis: shows the info picture for a second, then makes the windows (hidden),
// hides the info picture, shows the main window and runs until it closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

constexpr char kHilfe[] =
    "Usage: spiralis [Qt options] [FILE]\n"
    "\n"
    "Spiralis explores escape-time fractals (z^2 + c, z^3 + c, z^4 + c, sin z + c,\n"
    "cos z + c, in the standard or the Julia mode) in a window with a German interface:\n"
    "drag a rectangle to zoom, turn the wheel to change the iteration limit. Past the\n"
    "80-bit numbers (some 1e-19 of a coordinate) the zoom goes on exactly, every digit of\n"
    "the view kept, with the pictures of spiralis-render's deep road. It needs a display\n"
    "(X11 or Wayland); spiralis-render draws the same pictures into files without one.\n"
    "\n"
    "FILE opens the window at the place it holds: a parameter file or a PNG or JPEG\n"
    "picture of spiralis-render, or a location file of other deep-zoom programs, with\n"
    "its view, formula, mode, Julia constant, limit and scheme, at any depth. A file that\n"
    "cannot be read is said in a message, and the window starts at the default view.\n"
    "\n"
    "  --help  show this text and exit\n"
    "\n"
    "Qt's own options (for example -platform) are passed on to Qt.\n";

// The file named after Qt's options (after "--" any argument is a file), if any.
// Another option, or a second file, is refused: exit 2 with the reason.
bool Datei(int argc, char** argv, std::string& datei) {
  bool nur_dateien = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!nur_dateien && std::strcmp(a, "--") == 0) {
      nur_dateien = true;
      continue;
    }
    if (!nur_dateien && a[0] == '-' && a[1] != '\0') {
      std::fprintf(stderr, "spiralis: %s: unknown option (see --help)\n", a);
      return false;
    }
    if (!datei.empty()) {
      std::fprintf(stderr, "spiralis: only one FILE may be given\n");
      return false;
    }
    datei = a;
  }
  return true;
}

bool HilfeVerlangt(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// Qt ends the process when it cannot reach the window system; before the windows exist
// that is a plain error of the start, said in one line, not an abort.
QtMessageHandler qt_meldung = nullptr;
void Startmeldung(QtMsgType art, const QMessageLogContext& ort, const QString& text) {
  if (art == QtFatalMsg) {
    std::fprintf(stderr, "spiralis: cannot open a window: %s\n", text.toLocal8Bit().constData());
    std::_Exit(1);
  }
  if (qt_meldung) qt_meldung(art, ort, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (HilfeVerlangt(argc, argv)) {
    std::fputs(kHilfe, stdout);
    return 0;
  }
  // Without a window system (and without a Qt platform chosen by hand) there is nothing
  // to show the windows on.
  const auto gesetzt = [](const char* name) {
    const char* wert = std::getenv(name);
    return wert != nullptr && *wert != '\0';
  };
  if (!gesetzt("QT_QPA_PLATFORM") && !gesetzt("DISPLAY") && !gesetzt("WAYLAND_DISPLAY")) {
    std::fputs("spiralis: no display: neither DISPLAY nor WAYLAND_DISPLAY is set "
               "(spiralis-render draws pictures without one)\n",
               stderr);
    return 1;
  }
  // A reader that goes away while a picture is written to a pipe makes that write
  // fail, not the program end.
  std::signal(SIGPIPE, SIG_IGN);
  qt_meldung = qInstallMessageHandler(Startmeldung);
  QApplication app(argc, argv);
  qInstallMessageHandler(qt_meldung);
  // Qt has taken its own options out of argv.
  std::string datei;
  if (!Datei(argc, argv, datei)) return 2;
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
  if (!datei.empty()) plattform::Sicher([&] { spiralis->OeffneOrt(datei); });
  loading->hide();
  spiralis->show();
  const int ergebnis = app.exec();
  // Deep renders still under way end before the process does.
  spiralis->HalteTief();
  spiralis->Tief->HalteVorschau();
  spiralis->Tief->Warte();
  return ergebnis;
}
