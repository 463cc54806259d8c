// What the 80-bit x87 unit of this machine does per nanosecond: the latency of a
// multiply and of an add, the throughput of independent multiplies, of multiplies and
// adds mixed, and of 80-bit loads. The rasteriser's per-core figures are read against
// these (rechnen/README.md). Each loop turn runs 64 or 66 operations in inline
// assembly; the counter is CPU time per operation.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

long double eins = 1.0000001L;
long double speicher[2] = {1.0L, 1.0L};

#define X87_REGISTER "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "cc"

// Loads the constant and seven copies, runs the body `turns` times, pops all eight.
#define X87_LAUF(koerper)                                                            \
  asm volatile(                                                                      \
      "fldt %1\n\tfld %%st(0)\n\tfld %%st(0)\n\tfld %%st(0)\n\t"                    \
      "fld %%st(0)\n\tfld %%st(0)\n\tfld %%st(0)\n\tfld %%st(0)\n"                  \
      "1:\n\t" koerper "\n\tdec %0\n\tjnz 1b\n\t"                                     \
      "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"            \
      "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n"              \
      : "+r"(turns)                                                                  \
      : "m"(eins), "r"(speicher)                                                     \
      : X87_REGISTER, "memory")

template <int Art>
void X87(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t turns = 1000;
    if constexpr (Art == 0) {  // dependent multiplies
      X87_LAUF(".rept 64\n\tfmul %%st(1), %%st\n\t.endr");
    } else if constexpr (Art == 1) {  // dependent adds
      X87_LAUF(".rept 64\n\tfadd %%st(1), %%st\n\t.endr");
    } else if constexpr (Art == 2) {  // four independent multiply chains
      X87_LAUF(".rept 16\n\tfmul %%st, %%st(1)\n\tfmul %%st, %%st(2)\n\t"
               "fmul %%st, %%st(3)\n\tfmul %%st, %%st(4)\n\t.endr");
    } else if constexpr (Art == 3) {  // three multiply and three add chains
      X87_LAUF(".rept 11\n\tfmul %%st, %%st(1)\n\tfadd %%st, %%st(4)\n\t"
               "fmul %%st, %%st(2)\n\tfadd %%st, %%st(5)\n\t"
               "fmul %%st, %%st(3)\n\tfadd %%st, %%st(6)\n\t.endr");
    } else if constexpr (Art == 5) {  // six independent add chains
      X87_LAUF(".rept 11\n\tfadd %%st, %%st(1)\n\tfadd %%st, %%st(2)\n\t"
               "fadd %%st, %%st(3)\n\tfadd %%st, %%st(4)\n\t"
               "fadd %%st, %%st(5)\n\tfadd %%st, %%st(6)\n\t.endr");
    } else {  // 80-bit loads, each popped again
      X87_LAUF(".rept 32\n\tfldt (%2)\n\tfstp %%st(0)\n\t.endr");
    }
    benchmark::DoNotOptimize(turns);
  }
  constexpr double je_runde = (Art == 3 || Art == 5) ? 66 : 64;
  state.counters["ns/Operation"] = benchmark::Counter(
      je_runde * 1000 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(X87<0>)->Name("x87/Multiplikation_abhaengig");
BENCHMARK(X87<1>)->Name("x87/Addition_abhaengig");
BENCHMARK(X87<2>)->Name("x87/Multiplikation_4_Ketten");
BENCHMARK(X87<5>)->Name("x87/Addition_6_Ketten");
BENCHMARK(X87<3>)->Name("x87/Multiplikation_und_Addition_6_Ketten");
BENCHMARK(X87<4>)->Name("x87/80bit_Laden_und_Entfernen");

}  // namespace

BENCHMARK_MAIN();
