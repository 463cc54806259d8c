// The window's deep views against spiralis-render's picture layer, in one run: from the
// render's start (what a zoom release starts) to the first pass on the screen and to the
// whole picture, the longest the window's event loop waits meanwhile, and the time a zoom
// release takes to return; beside them the picture layer writing the same view as
// spiralis-render writes it. On as many cores as SPIRALIS_KERNE says (default 2).
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "bilddatei/bilddatei.h"
#include "hauptfenster/spiralis.h"
#include "hauptfenster/start.h"
#include "rechnen/raster.h"
#include "rechnen/tief/mpfr_zahl.h"
#include "rechnen/tief/zoom.h"

namespace {

using rechnen::tief::Mpfr;

// A view of the given width around a centre, of the picture's aspect.
rechnen::tief::Tiefgrenzen Ansicht_um(const char* re, const char* im, const char* breite, int32_t W,
                                      int32_t H) {
  const long bits = 8000;
  Mpfr c(bits), w(bits), h(bits), x(bits);
  rechnen::tief::LiesZahl(w, breite);
  mpfr_mul_si(*h, *w, H, MPFR_RNDN);
  mpfr_div_si(*h, *h, W, MPFR_RNDN);
  mpfr_div_2ui(*w, *w, 1, MPFR_RNDN);
  mpfr_div_2ui(*h, *h, 1, MPFR_RNDN);
  const auto text = [&](const char* mitte, const Mpfr& halb, int vorzeichen) {
    rechnen::tief::LiesZahl(c, mitte);
    (vorzeichen < 0 ? mpfr_sub : mpfr_add)(*x, *c, *halb, MPFR_RNDN);
    return rechnen::tief::GenauerText(x, bits);
  };
  return {text(re, w, -1), text(re, w, 1), text(im, h, -1), text(im, h, 1)};
}

struct Fall {
  const char *re, *im, *breite;
  int32_t limit;
};

const Fall kSeepferdchen{
    "-0.7432918908524302029316243259725107571763485581207765818323304541609283472574785977186532571331974372312015364725883055839296440",
    "0.13124055230879760477084590658147814307711415115858400673133394264412244858044638287048095470625287597067705206373202241597026663",
    "1e-100", 50000};
const Fall kI{"0", "1", "1e-1000", 10000};

constexpr int32_t W = 1280, H = 960;

// The event loop runs, as the program's does, until the deep render has ended.
void WarteAufEnde() {
  QEventLoop schleife;
  QTimer nachsehen;
  nachsehen.setInterval(1);
  QObject::connect(&nachsehen, &QTimer::timeout, [&] {
    if (!spiralis->Rechnet()) schleife.quit();
  });
  nachsehen.start();
  schleife.exec();
}

void Setze(const Fall& f) {
  spiralis->HalteTief();
  Ansicht.iterationen = f.limit;
  rechnen::tief::SetzeTief(Tiefe, Ansicht, Ansicht_um(f.re, f.im, f.breite, W, H));
}

// The window's render from its start to its last pass: the first pass's time and the
// longest wait of the event loop as counters.
void Fenster(benchmark::State& state, const Fall& f, bool mehrfach) {
  if (spiralis->Multipass1->isChecked() != mehrfach) spiralis->Multipass1->trigger();
  double erster = 0, pause = 0;
  for (auto _ : state) {
    Setze(f);
    QElapsedTimer uhr;
    double erster_hier = -1;
    const auto verbindung = QObject::connect(spiralis, &TSpiralis::Durchgang, [&](int, int) {
      if (erster_hier < 0) erster_hier = double(uhr.nsecsElapsed()) * 1e-9;
    });
    // A tick every 10 ms: the longest gap between two is the longest the window did not
    // answer.
    QTimer takt;
    takt.setInterval(10);
    qint64 letzter = 0, laengste = 0;
    QObject::connect(&takt, &QTimer::timeout, [&] {
      const qint64 jetzt = uhr.nsecsElapsed();
      laengste = std::max(laengste, jetzt - letzter);
      letzter = jetzt;
    });
    uhr.start();
    takt.start();
    spiralis->VorBerechnen();
    WarteAufEnde();
    const double ganz = double(uhr.nsecsElapsed()) * 1e-9;
    takt.stop();
    QObject::disconnect(verbindung);
    state.SetIterationTime(ganz);
    erster += erster_hier;
    pause = std::max(pause, double(laengste) * 1e-9);
  }
  state.counters["erster_durchgang_s"] = erster / double(state.iterations());
  state.counters["laengste_pause_s"] = pause;
}

// An 80-bit view as the window draws it on its user-interface thread: the seahorse
// valley at limit 1000 in one pass.
void Flach(benchmark::State& state) {
  if (spiralis->Multipass1->isChecked()) spiralis->Multipass1->trigger();
  spiralis->HalteTief();
  Tiefe.an = false;
  Ansicht.mag_min = -0.75L;
  Ansicht.mag_max = -0.74L;
  Ansicht.imag_min = 0.095L;
  Ansicht.imag_max = 0.105L;
  Ansicht.iterationen = 1000;
  for (auto _ : state) {
    QElapsedTimer uhr;
    uhr.start();
    spiralis->VorBerechnen();
    state.SetIterationTime(double(uhr.nsecsElapsed()) * 1e-9);
  }
}

// The same view written as spiralis-render writes it.
void Render(benchmark::State& state, const Fall& f) {
  Setze(f);
  const std::string datei = "/tmp/spiralis_fenster_bench.bmp";
  for (auto _ : state) {
    QElapsedTimer uhr;
    uhr.start();
    bilddatei::SchreibeAnsicht(datei, bilddatei::Format::Bitmap, Ansicht, spiralis->Tiefsicht(),
                               spiralis->Modus(), W, H, bilddatei::Weg::Selbst);
    state.SetIterationTime(double(uhr.nsecsElapsed()) * 1e-9);
  }
  std::remove(datei.c_str());
}

// A zoom release on a deep view whose render is under way: the time until the window
// answers again, the exact zoom arithmetic and the abandoning of the old render included.
void Loslassen(benchmark::State& state, const Fall& f) {
  Setze(f);
  spiralis->VorBerechnen();
  for (auto _ : state) {
    QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(600, 500));
    QTest::mouseMove(spiralis->Flaeche, QPoint(700, 580));
    QElapsedTimer uhr;
    uhr.start();
    QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, QPoint(700, 580));
    state.SetIterationTime(double(uhr.nsecsElapsed()) * 1e-9);
    // Back to the view, its render started again.
    Setze(f);
    spiralis->VorBerechnen();
  }
  spiralis->HalteTief();
  spiralis->Tief->Warte();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const char* kerne = std::getenv("SPIRALIS_KERNE");
  rechnen::SetzeKerne(kerne ? std::atoi(kerne) : 2);
  QApplication app(argc, argv);
  ErzeugeFenster();
  spiralis->show();
  spiralis->resize(W, spiralis->MainMenu->sizeHint().height() + H + 22);
  QApplication::processEvents();
  spiralis->Timer->stop();

  using benchmark::RegisterBenchmark;
  const auto fenster = [](const char* name, const Fall& f, bool mehrfach) {
    RegisterBenchmark(name, [&f, mehrfach](benchmark::State& s) { Fenster(s, f, mehrfach); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  };
  RegisterBenchmark("Fenster/Seepferdchental_1000", Flach)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  fenster("Fenster/Seepferdchen_1e-100/Zehn_Durchgaenge", kSeepferdchen, true);
  fenster("Fenster/Seepferdchen_1e-100/Ein_Durchgang", kSeepferdchen, false);
  RegisterBenchmark("Render/Seepferdchen_1e-100", [](benchmark::State& s) { Render(s, kSeepferdchen); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  fenster("Fenster/i_1e-1000/Zehn_Durchgaenge", kI, true);
  fenster("Fenster/i_1e-1000/Ein_Durchgang", kI, false);
  RegisterBenchmark("Render/i_1e-1000", [](benchmark::State& s) { Render(s, kI); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  RegisterBenchmark("Loslassen/i_1e-1000", [](benchmark::State& s) { Loslassen(s, kI); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  spiralis->HalteTief();
  spiralis->Tief->Warte();
  return 0;
}
