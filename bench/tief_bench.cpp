// The deep road's yardstick in numbers: the MPFR walk's time per step at a few
// precisions, and the time of its truth on each view of the deep table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "rechnen/tief/tiefraster.h"
#include "wahrheit.h"

namespace {

using rechnen::Formel;

// One pixel whose orbit stays bounded (an attracting cycle of each formula), so that
// every step of the limit is taken, on full-width numbers.
struct Dauerpunkt {
  const char* name;
  Formel formel;
  const char* re;
  const char* im;
};

constexpr Dauerpunkt kDauerpunkte[] = {
    {"z2", Formel::hoch2, "-0.1234567", "0.2345678"},
    {"z3", Formel::hoch3, "0.1234567", "0.2345678"},
    {"z4", Formel::hoch4, "0.1234567", "0.2345678"},
    {"sin", Formel::sinus, "0.1234567", "0.2345678"},
    {"cos", Formel::kosinus, "-0.1234567", "0.2345678"},
};

void Schritt(benchmark::State& state, Dauerpunkt punkt) {
  const long bits = state.range(0);
  rechnen::tief::Tiefansicht a;
  a.mag_min = punkt.re;
  a.imag_min = punkt.im;
  // A 1 x 1 picture: its one pixel is the view's corner.
  a.mag_max = std::string(punkt.re) + "1";
  a.imag_max = std::string(punkt.im) + "1";
  a.iterationen = 2000;
  rechnen::Modus modus;
  modus.formel = punkt.formel;
  int64_t schritte = 0;
  for (auto _ : state) {
    const std::vector<int32_t> z = wahrheit::Zaehlungen(a, modus, 1, 1, bits);
    if (z[0] != a.iterationen) {
      state.SkipWithError("the orbit escaped: no longer a point that stays");
      return;
    }
    schritte += z[0];
  }
  state.SetItemsProcessed(schritte);
  state.counters["ns/Schritt"] = benchmark::Counter(
      double(schritte), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void Ansicht(benchmark::State& state, const wahrheit::Tabellenansicht& t, int zusatz) {
  // The files were read and checked before: the bits of a readable view always exist.
  const long bits = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe) + zusatz;
  int64_t schritte = 0;
  for (auto _ : state) {
    const std::vector<int32_t> z =
        wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, bits);
    schritte += std::accumulate(z.begin(), z.end(), int64_t{0});
  }
  state.counters["Bits"] = double(bits);
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
  state.counters["Schritte"] =
      benchmark::Counter(double(schritte), benchmark::Counter::kAvgIterations);
}

// The deep road on the same view: reference orbits and every pixel, with or without the
// bilinear approximation.
void Tief(benchmark::State& state, const wahrheit::Tabellenansicht& t, bool naeherung) {
  int64_t schritte = 0;
  for (auto _ : state) {
    const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe,
                                           rechnen::tief::Referenzmeldung{}, naeherung);
    const std::vector<int32_t> z = raster.Zaehlungen(0, t.hoehe);
    schritte += std::accumulate(z.begin(), z.end(), int64_t{0});
  }
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
  state.counters["Schritte"] =
      benchmark::Counter(double(schritte), benchmark::Counter::kAvgIterations);
}

// The pixels alone, against reference orbits made once: their counts, or their values
// (counts, smooth counts and distance estimates, the derivative carried along).
void Pixel(benchmark::State& state, const wahrheit::Tabellenansicht& t, bool werte) {
  const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe);
  std::vector<rechnen::Pixelwert> w(size_t(t.breite) * size_t(t.hoehe));
  for (auto _ : state) {
    if (werte)
      raster.Werte({w.data(), t.breite, 0, t.hoehe});
    else
      benchmark::DoNotOptimize(raster.Zaehlungen(0, t.hoehe));
    benchmark::ClobberMemory();
  }
  state.counters["Pixel"] = double(t.breite) * t.hoehe;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Dauerpunkt& p : kDauerpunkte)
    benchmark::RegisterBenchmark((std::string("Wahrheit/Schritt/") + p.name).c_str(), Schritt, p)
        ->Arg(200)
        ->Arg(3400)
        ->Arg(16700)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

  // Every view of the table, the bench-only ones too, at P and at P + 64 bits: both are
  // what a comparison with the deep road costs. Sorted by name so runs line up.
  try {
    for (const std::filesystem::path pfad : wahrheit::Ansichtsdateien(SPIRALIS_TIEF_ANSICHTEN)) {
      const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(pfad.string());
      for (const bool werte : {false, true})
        benchmark::RegisterBenchmark(
            ("Tief/Pixel/" + pfad.stem().string() + (werte ? "/Werte" : "/Zaehlungen")).c_str(),
            Pixel, t, werte)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      for (const bool naeherung : {true, false})
        benchmark::RegisterBenchmark(
            ("Tief/Ansicht/" + pfad.stem().string() + (naeherung ? "/BLA" : "/jeder_Schritt"))
                .c_str(),
            Tief, t, naeherung)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      for (int zusatz : {0, 64})
        benchmark::RegisterBenchmark(
            ("Wahrheit/Ansicht/" + pfad.stem().string() + (zusatz ? "/P+64" : "/P")).c_str(),
            Ansicht, t, zusatz)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tief_bench: %s\n", e.what());
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
