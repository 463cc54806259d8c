// The sleeping thread teams behind Gemeinsam.
#include "team.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rechnen {

namespace {

std::atomic<int> kerne{0};

int Prozessoren() {
  static const int n = [] {
    cpu_set_t menge;
    CPU_ZERO(&menge);
    if (sched_getaffinity(0, sizeof menge, &menge) == 0) {
      const int k = CPU_COUNT(&menge);
      if (k > 0) return k;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return n;
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A thread that finished its part waits this many pauses (some microseconds) for the
// next job before it sleeps: a picture's passes and bands follow each other closely,
// and waking a sleeping thread costs more than that. Longer spinning takes the cores
// of whatever else runs on the machine.
constexpr int Warterunden = 2000;

// The threads of a job are inside it: a further job from one of them runs alone.
thread_local bool im_team = false;

struct Auftrag {
  Auftrag(team::Bereichsaufgabe f_, const void* ctx_, int64_t anzahl_, int64_t stueck_)
      : f(f_), ctx(ctx_), anzahl(anzahl_), stueck(stueck_) {}

  team::Bereichsaufgabe f;
  const void* ctx;
  int64_t anzahl, stueck;
  std::atomic<int64_t> naechster{0};
  std::atomic<bool> abbruch{false};
  std::mutex fehler_m;
  std::exception_ptr fehler;

  void Arbeite() {
    while (!abbruch.load(std::memory_order_relaxed)) {
      const int64_t i0 = naechster.fetch_add(stueck, std::memory_order_relaxed);
      if (i0 >= anzahl) return;
      try {
        f(ctx, i0, std::min(anzahl, i0 + stueck));
      } catch (...) {
        const std::lock_guard<std::mutex> l(fehler_m);
        if (!fehler) fehler = std::current_exception();
        abbruch.store(true, std::memory_order_relaxed);
      }
    }
  }
};

// One caller's job at a time, on threads that sleep between jobs.
class Team {
 public:
  bool Belege() { return !besetzt_.exchange(true, std::memory_order_acquire); }

  // Runs the job on the calling thread and up to `helfer` threads of the team.
  void Lauf(Auftrag& a, int helfer) {
    helfer = Anwerben(helfer);
    {
      const std::lock_guard<std::mutex> l(m_);
      auftrag_ = &a;
      plaetze_ = helfer;
      offen_.store(1, std::memory_order_relaxed);
    }
    if (helfer > 0) {
      generation_.fetch_add(1, std::memory_order_release);
      generation_.notify_all();
    }
    im_team = true;
    a.Arbeite();
    im_team = false;
    {
      const std::lock_guard<std::mutex> l(m_);
      auftrag_ = nullptr;
      plaetze_ = 0;
    }
    // The threads that joined are the ones counted; each leaves when the pieces are gone.
    if (offen_.fetch_sub(1, std::memory_order_acq_rel) != 1) {
      for (int r = 0; r < Warterunden && offen_.load(std::memory_order_acquire) != 0; ++r) Pause();
      for (int v; (v = offen_.load(std::memory_order_acquire)) != 0;) offen_.wait(v);
    }
    besetzt_.store(false, std::memory_order_release);
  }

 private:
  // Starts threads up to `helfer`; fewer where the system gives no more.
  int Anwerben(int helfer) {
    while (int(threads_.size()) < helfer) {
      try {
        threads_.emplace_back([this] { Arbeiter(); });
      } catch (...) {
        break;  // no more threads (or no memory for them): the job runs on those there are
      }
    }
    return std::min(helfer, int(threads_.size()));
  }

  void Arbeiter() {
    im_team = true;
    uint32_t gesehen = generation_.load(std::memory_order_acquire);
    for (;;) {
      for (int r = 0; r < Warterunden && generation_.load(std::memory_order_relaxed) == gesehen; ++r)
        Pause();
      generation_.wait(gesehen, std::memory_order_acquire);
      gesehen = generation_.load(std::memory_order_acquire);
      Auftrag* a = nullptr;
      {
        const std::lock_guard<std::mutex> l(m_);
        if (auftrag_ && plaetze_ > 0) {
          --plaetze_;
          a = auftrag_;
          offen_.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (!a) continue;
      a->Arbeite();
      if (offen_.fetch_sub(1, std::memory_order_acq_rel) == 1) offen_.notify_one();
    }
  }

  std::atomic<bool> besetzt_{false};
  std::mutex m_;
  Auftrag* auftrag_ = nullptr;  // the running job, while threads may still join it
  int plaetze_ = 0;             // how many more threads may join it
  std::atomic<int> offen_{0};   // the caller and the threads inside the job
  std::atomic<uint32_t> generation_{0};
  std::vector<std::thread> threads_;  // only the caller that holds the team starts more
};

// Teams for callers on different threads at once (the window renders off its
// user-interface thread while that thread draws a small preview). Their threads live as
// long as the process: they sleep when idle, and ending the process ends them.
constexpr int HoechstensTeams = 4;

Team* FreiesTeam() {
  static std::mutex m;
  static std::vector<Team*> teams;
  const std::lock_guard<std::mutex> l(m);
  for (Team* t : teams)
    if (t->Belege()) return t;
  if (int(teams.size()) >= HoechstensTeams) return nullptr;
  teams.push_back(new Team);
  teams.back()->Belege();
  return teams.back();
}

}  // namespace

void SetzeKerne(int n) { kerne.store(n, std::memory_order_relaxed); }

int Kerne() {
  const int n = kerne.load(std::memory_order_relaxed);
  return n > 0 ? n : Prozessoren();
}

namespace team {

void Verteile(int64_t anzahl, int64_t stueck, int kerne_hoechstens, Bereichsaufgabe f,
              const void* ctx) {
  if (anzahl <= 0) return;
  stueck = std::max<int64_t>(stueck, 1);
  const int64_t stuecke = (anzahl - 1) / stueck + 1;
  const int helfer = int(std::min<int64_t>(std::max(kerne_hoechstens, 1), stuecke)) - 1;
  Team* t = helfer > 0 && !im_team ? FreiesTeam() : nullptr;
  if (!t) {
    // Alone: the same pieces in order, the first exception straight through.
    for (int64_t i0 = 0; i0 < anzahl; i0 += stueck) f(ctx, i0, std::min(anzahl, i0 + stueck));
    return;
  }
  Auftrag a(f, ctx, anzahl, stueck);
  t->Lauf(a, helfer);
  if (a.fehler) std::rethrow_exception(a.fehler);
}

}  // namespace team

}  // namespace rechnen
