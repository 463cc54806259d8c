// The window's deep views against spiralis-render's picture layer, in one run: from the
// render's start (what a zoom release starts) to the first pass on the screen and to the
// whole picture, the longest the window's event loop waits meanwhile, and the time a zoom
// release takes to return; beside them the picture layer writing the same view as
// spiralis-render writes it. Views in the band where the walk drifts, at 500 x 500; places
// in a gradient (the 80-bit and the deep road) beside spiralis-render's picture of them in
// the same colouring. On as many cores as SPIRALIS_KERNE says (default 2).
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
#include "rechnen/farbgebung.h"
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

// The gradient a place of spiralis-render --palette klassisch --cycle 24 carries.
rechnen::Farbgebung Klassisch() {
  rechnen::Farbgebung g;
  g.verlauf = *rechnen::EingebauterVerlauf("klassisch");
  g.verlaufname = "klassisch";
  g.zyklus = 24;
  return g;
}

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

// The render area's size, the view centred there; without the deep state where the walk
// resolves it (or drifts: the render then starts the deep state as a zoom to it would).
int32_t Breite = W, Hoehe = H;
void Setze(const Fall& f) {
  spiralis->HalteTief();
  Ansicht.iterationen = f.limit;
  rechnen::tief::SetzeTief(Tiefe, Ansicht, Ansicht_um(f.re, f.im, f.breite, Breite, Hoehe));
  using rechnen::tief::Walkurteil;
  const Walkurteil u = rechnen::tief::Fensterurteil(Ansicht, spiralis->Modus(), Breite, Hoehe);
  if (u == Walkurteil::zeichnet || u == Walkurteil::treibt) Tiefe.an = false;
}

void Flaeche(int32_t breite, int32_t hoehe) {
  Breite = breite;
  Hoehe = hoehe;
  spiralis->resize(breite, spiralis->MainMenu->sizeHint().height() + hoehe + 22);
  QApplication::processEvents();
  spiralis->Timer->stop();
  spiralis->HalteTief();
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

// The same view written as spiralis-render writes it (in the place's colouring, where the
// window has one).
void Render(benchmark::State& state, const Fall& f) {
  Setze(f);
  const std::string datei = "/tmp/spiralis_fenster_bench.bmp";
  for (auto _ : state) {
    QElapsedTimer uhr;
    uhr.start();
    bilddatei::SchreibeAnsicht(datei, bilddatei::Format::Bitmap, Ansicht, spiralis->Tiefsicht(),
                               spiralis->Modus(), Breite, Hoehe, bilddatei::Weg::Selbst, {}, {}, {},
                               0, {}, {}, spiralis->Farbig());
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
  // A place in a gradient: the 80-bit seahorse valley and the deep one.
  static const Fall flach{"-0.745", "0.1", "0.01", 1000};
  const auto farbig = [](const char* name, const Fall& f, bool fenster) {
    RegisterBenchmark(name, [&f, fenster](benchmark::State& s) {
      Ortsfarbe = Klassisch();
      if (fenster)
        Fenster(s, f, false);
      else
        Render(s, f);
      Ortsfarbe.reset();
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  };
  farbig("Fenster/Farbig/Seepferdchental_1000", flach, true);
  farbig("Render/Farbig/Seepferdchental_1000", flach, false);
  farbig("Fenster/Farbig/Seepferdchen_1e-100", kSeepferdchen, true);
  farbig("Render/Farbig/Seepferdchen_1e-100", kSeepferdchen, false);
  fenster("Fenster/i_1e-1000/Zehn_Durchgaenge", kI, true);
  fenster("Fenster/i_1e-1000/Ein_Durchgang", kI, false);
  RegisterBenchmark("Render/i_1e-1000", [](benchmark::State& s) { Render(s, kI); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  RegisterBenchmark("Loslassen/i_1e-1000", [](benchmark::State& s) { Loslassen(s, kI); })
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
  // The band where the walk drifts, at 500 x 500 and limit 2000, each view the deep road's
  // from its first pass; past the wall (1e-20) beside them.
  static const std::pair<const char*, Fall> drift[] = {
      {"Fenster/500/Drift_3e-15", {kSeepferdchen.re, kSeepferdchen.im, "3e-15", 2000}},
      {"Fenster/500/Drift_3e-16", {kSeepferdchen.re, kSeepferdchen.im, "3e-16", 2000}},
      {"Fenster/500/Drift_3e-17", {kSeepferdchen.re, kSeepferdchen.im, "3e-17", 2000}},
      {"Fenster/500/Wand_1e-20", {kSeepferdchen.re, kSeepferdchen.im, "1e-20", 2000}}};
  for (const auto& [name, f] : drift)
    for (const bool mehrfach : {false, true})
      RegisterBenchmark((std::string(name) + (mehrfach ? "/Zehn_Durchgaenge" : "/Ein_Durchgang")).c_str(),
                        [&f = f, mehrfach](benchmark::State& s) {
                          if (Breite != 500) Flaeche(500, 500);
                          Fenster(s, f, mehrfach);
                        })
          ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  spiralis->HalteTief();
  spiralis->Tief->Warte();
  return 0;
}
