// Rendering speed of the rasteriser at 500 x 500 on typical views, beside the plain
// written-out walk it has to match.
#include <benchmark/benchmark.h>

#include "grundlinie.h"
#include "rechnen/berechnen.h"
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

template <bool Grundlinie>
void Lauf(benchmark::State& state, Fall fall) {
  Speicherbild bild;
  // Every run makes the same iterations; count them once with the plain walk.
  const int64_t iterationen = grundlinie::Berechnen(fall.ansicht, fall.modus, Seite, Seite, bild);
  for (auto _ : state) {
    if constexpr (Grundlinie)
      grundlinie::Berechnen(fall.ansicht, fall.modus, Seite, Seite, bild);
    else
      Berechnen(fall.ansicht, fall.modus, Seite, Seite, bild);
    benchmark::DoNotOptimize(bild.Pixeldaten().data());
    benchmark::ClobberMemory();
  }
  state.counters["Iterationen/s"] = benchmark::Counter(
      static_cast<double>(iterationen) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void Registriere(const char* name, Fall (*fall)()) {
  benchmark::RegisterBenchmark((std::string("Berechnen/") + name).c_str(),
                               [fall](benchmark::State& s) { Lauf<false>(s, fall()); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((std::string("Grundlinie/") + name).c_str(),
                               [fall](benchmark::State& s) { Lauf<true>(s, fall()); })
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Registriere("hoch2_Standard_50", [] { return Standard(Formel::hoch2, 50); });
  Registriere("Seepferdchental_1000", Seepferdchen);
  Registriere("Julia_-0.8+0.156i_500", Julia);
  Registriere("hoch2_Standard_20000", [] { return Standard(Formel::hoch2, 20000); });
  Registriere("sin_Standard_100", [] { return Standard(Formel::sinus, 100); });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
