// Rendering speed of the rasteriser at 500 x 500 on typical views, beside the plain
// written-out walk it has to match and, for z^2, the plain C loop over the same points.
// Times are wall-clock: the rasteriser spreads its rows over the cores, and the call
// returns when the picture is done.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cschleife.h"
#include "grundlinie.h"
#include "plattform/bitmap.h"
#include "rechnen/berechnen.h"
#include "rechnen/raster.h"
#include "rechnen/reset.h"

namespace {

using namespace rechnen;

constexpr int32_t Seite = 500;

struct Fall {
  Ansicht ansicht;
  Modus modus;
};

Fall Standard(Formel f, int32_t limit) {
  Fall fall;
  fall.modus.formel = f;
  Zufallsgenerator z;
  Reset(fall.ansicht, fall.modus, z);
  fall.ansicht.iterationen = limit;
  return fall;
}

Fall Seepferdchen() {
  Fall fall = Standard(Formel::hoch2, 1000);
  fall.ansicht.mag_min = -0.75L;
  fall.ansicht.mag_max = -0.74L;
  fall.ansicht.imag_min = 0.095L;
  fall.ansicht.imag_max = 0.105L;
  return fall;
}

Fall Julia() {
  Fall fall;
  fall.modus.julia = true;
  Zufallsgenerator z;
  Reset(fall.ansicht, fall.modus, z);
  fall.ansicht.iterationen = 500;
  fall.ansicht.mag_j = -0.8L;
  fall.ansicht.imag_j = 0.156L;
  return fall;
}

// Werte: the values the colourings read (counts, smooth counts and, with Abstand, the
// distance estimate), against Berechnen's colours of the counts alone.
enum class Art { Grundlinie, Berechnen, Bitmap, Mehrfach, Werte, WerteAbstand };

// kerne 0: all cores.
template <Art A, class B>
void Lauf(benchmark::State& state, Fall fall, int kerne) {
  Speicherbild zaehlbild;
  // Every run makes the same iterations; count them once with the plain walk.
  const int64_t iterationen =
      grundlinie::Berechnen(fall.ansicht, fall.modus, Seite, Seite, zaehlbild);
  SetzeKerne(kerne);
  B bild;
  std::vector<Pixelwert> werte(size_t(Seite) * Seite);
  for (auto _ : state) {
    if constexpr (A == Art::Grundlinie) {
      grundlinie::Berechnen(fall.ansicht, fall.modus, Seite, Seite, bild);
    } else if constexpr (A == Art::Werte || A == Art::WerteAbstand) {
      const Raster raster(fall.ansicht, fall.modus, Seite, Seite);
      raster.Werte({werte.data(), Seite, 0, Seite}, A == Art::WerteAbstand);
    } else if constexpr (A == Art::Mehrfach) {
      // The render driver's multi-pass rendering: a tenth, a ninth, ... of the size.
      for (int32_t n = 10; n >= 1; --n) Berechnen(fall.ansicht, fall.modus, Seite / n, Seite / n, bild);
    } else {
      Berechnen(fall.ansicht, fall.modus, Seite, Seite, bild);
    }
    benchmark::ClobberMemory();
  }
  SetzeKerne(0);
  state.counters["Iterationen/s"] = benchmark::Counter(
      static_cast<double>(iterationen) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// The plain C loop over the rasteriser's points, on one thread. Its counts must add up
// to the plain walk's, or it is not measuring the same work.
void CLauf(benchmark::State& state, Fall fall) {
  Speicherbild zaehlbild;
  const int64_t iterationen =
      grundlinie::Berechnen(fall.ansicht, fall.modus, Seite, Seite, zaehlbild);
  const Raster raster(fall.ansicht, fall.modus, Seite, Seite);
  const auto& sp = raster.Spalten().wert;
  const auto& ze = raster.Zeilen().wert;
  std::vector<int32_t> zaehlung(sp.size() * ze.size());
  const auto lauf = [&] {
    return grundlinie::CSchleife(sp.data(), sp.size(), ze.data(), ze.size(),
                                 fall.ansicht.iterationen, zaehlung.data());
  };
  if (lauf() != iterationen) {
    state.SkipWithError("the C loop counts other iterations than the plain walk");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(lauf());
    benchmark::ClobberMemory();
  }
  state.counters["Iterationen/s"] = benchmark::Counter(
      static_cast<double>(iterationen) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

template <Art A, class B = Speicherbild>
void Registriere(const std::string& art, const char* name, Fall (*fall)()) {
  const auto eins = [&](const std::string& titel, int kerne) {
    benchmark::RegisterBenchmark((titel + "/" + name).c_str(),
                                 [fall, kerne](benchmark::State& s) { Lauf<A, B>(s, fall(), kerne); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  };
  if constexpr (A == Art::Grundlinie) {
    eins(art, 0);
  } else {
    eins(art, 0);
    eins(art + "_1Kern", 1);
  }
}

Fall Standard50() { return Standard(Formel::hoch2, 50); }
Fall Standard20000() { return Standard(Formel::hoch2, 20000); }
Fall Sinus100() { return Standard(Formel::sinus, 100); }

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    Fall (*fall)();
  } ansichten[] = {
      {"hoch2_Standard_50", Standard50},
      {"Seepferdchental_1000", Seepferdchen},
      {"Julia_-0.8+0.156i_500", Julia},
      {"hoch2_Standard_20000", Standard20000},
      {"sin_Standard_100", Sinus100},
  };
  for (const auto& a : ansichten) {
    Registriere<Art::Berechnen>("Berechnen", a.name, a.fall);
    Registriere<Art::Grundlinie>("Grundlinie", a.name, a.fall);
    Registriere<Art::Werte>("Werte", a.name, a.fall);
    Registriere<Art::WerteAbstand>("WerteAbstand", a.name, a.fall);
    const Fall f = a.fall();
    if (f.modus.formel == Formel::hoch2 && !f.modus.julia)
      benchmark::RegisterBenchmark((std::string("CSchleife/") + a.name).c_str(),
                                   [fall = a.fall](benchmark::State& s) { CLauf(s, fall()); })
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
  }
  // Into the program's own image type, as the windows and the export draw.
  Registriere<Art::Bitmap, plattform::Bitmap>("Bitmap", "hoch2_Standard_50", Standard50);
  // Ten passes from coarse to fine, against the single render above.
  Registriere<Art::Mehrfach>("Mehrfach", "hoch2_Standard_50", Standard50);
  Registriere<Art::Mehrfach>("Mehrfach", "Seepferdchental_1000", Seepferdchen);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
