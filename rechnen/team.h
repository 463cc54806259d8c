// The threads that share a picture's work among the cores: they sleep while there is
// nothing to do, so that a busy desktop keeps its cores and a picture keeps its speed.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rechnen {

// The number of cores pictures are rendered on; n <= 0 (the start value) means every
// processor this process may run on.
void SetzeKerne(int n);
int Kerne();

namespace team {

// Calls f(ctx, i0, i1) for consecutive ranges covering [0, anzahl).
using Bereichsaufgabe = void (*)(const void* ctx, int64_t i0, int64_t i1);
void Verteile(int64_t anzahl, int64_t stueck, int kerne, Bereichsaufgabe f, const void* ctx);

}  // namespace team

// Calls f(i) for every i in [0, anzahl), on at most `kerne` threads (the calling one among
// them), each taking the next `stueck` indices whenever it is free. Threads beyond the
// pieces there are stay asleep, so a small job costs no more than its own work. The first
// exception a call throws stops the handing out; it is thrown here once every thread has
// left the job. A call from inside such a job, or while every team is at work for other
// callers, runs on the calling thread alone.
template <class F>
void Gemeinsam(int64_t anzahl, const F& f, int kerne = Kerne(), int64_t stueck = 1) {
  team::Verteile(
      anzahl, stueck, kerne,
      [](const void* ctx, int64_t i0, int64_t i1) {
        const F& g = *static_cast<const F*>(ctx);
        for (int64_t i = i0; i < i1; ++i) g(i);
      },
      &f);
}

// The same with whole ranges: f(i0, i1) for pieces of at most `stueck` indices.
template <class F>
void GemeinsamStueckweise(int64_t anzahl, const F& f, int kerne = Kerne(), int64_t stueck = 1) {
  team::Verteile(
      anzahl, stueck, kerne,
      [](const void* ctx, int64_t i0, int64_t i1) { (*static_cast<const F*>(ctx))(i0, i1); }, &f);
}

// Pieces for a loop of cheap, equal steps (some tens of nanoseconds each): about four for
// each core, but none so small that waking a thread for it would cost more than its work.
inline int64_t GleicheStuecke(int64_t anzahl, int kerne) {
  const int64_t teile = int64_t(kerne > 0 ? kerne : 1) * 4;
  return std::max<int64_t>(anzahl / teile + 1, 4096);
}

}  // namespace rechnen
