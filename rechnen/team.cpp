// The sleeping thread teams behind Gemeinsam.
#include "team.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// A thread with nothing to do sleeps at once. Spinning a while before (what OpenMP does
// by default) won a picture about 1 % of its time on a quiet machine and cost 7 % more
// processor time; on a machine whose cores are taken it takes them from the threads
// that still work. It sleeps on the kernel's futex directly: the standard library's
// wait first gives up the core a dozen times (sched_yield), and on a busy machine each
// of those hands a whole time slice to another program, at the end of every job.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void Schlafe(std::atomic<uint32_t>& wort, uint32_t solange) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wort), FUTEX_WAIT_PRIVATE, solange, nullptr,
          nullptr, 0);
}

void Wecke(std::atomic<uint32_t>& wort, int wie_viele) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wort), FUTEX_WAKE_PRIVATE, wie_viele, nullptr,
          nullptr, 0);
}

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

// One caller's job at a time, on threads that sleep between jobs. Joining and leaving a
// job takes no lock: on a machine whose cores are all taken, a thread that held one
// while the scheduler put it aside would hold up every other.
class Team {
 public:
  bool Belege() { return !besetzt_.exchange(true, std::memory_order_acquire); }

  // Runs the job on the calling thread and up to `helfer` threads of the team.
  void Lauf(Auftrag& a, int helfer) {
    helfer = Anwerben(helfer);
    auftrag_ = &a;
    fertig_.store(0, std::memory_order_relaxed);
    if (helfer > 0) {
      plaetze_.store(helfer, std::memory_order_release);
      generation_.fetch_add(1, std::memory_order_release);
      Wecke(generation_, helfer);
    }
    im_team = true;
    a.Arbeite();
    im_team = false;
    // The places not taken by now stay empty; the threads that took one leave the job
    // when its pieces are gone.
    const int beigetreten = helfer - (helfer > 0 ? plaetze_.exchange(0, std::memory_order_acq_rel) : 0);
    for (uint32_t v; (v = fertig_.load(std::memory_order_acquire)) != uint32_t(beigetreten);)
      Schlafe(fertig_, v);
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

  // Takes one of the job's places, where one is left.
  bool Platz() {
    int p = plaetze_.load(std::memory_order_relaxed);
    while (p > 0)
      if (plaetze_.compare_exchange_weak(p, p - 1, std::memory_order_acquire,
                                         std::memory_order_relaxed))
        return true;
    return false;
  }

  void Arbeiter() {
    im_team = true;
    uint32_t gesehen = generation_.load(std::memory_order_acquire);
    for (;;) {
      while (generation_.load(std::memory_order_acquire) == gesehen) Schlafe(generation_, gesehen);
      gesehen = generation_.load(std::memory_order_acquire);
      if (!Platz()) continue;
      // The place was given out after the job was set: it is this one, and it stays
      // until this thread is counted as done.
      auftrag_->Arbeite();
      fertig_.fetch_add(1, std::memory_order_acq_rel);
      Wecke(fertig_, 1);
    }
  }

  std::atomic<bool> besetzt_{false};
  Auftrag* auftrag_ = nullptr;      // the running job
  std::atomic<int> plaetze_{0};     // how many more threads may join it
  std::atomic<uint32_t> fertig_{0};  // the threads that joined it and are done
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
