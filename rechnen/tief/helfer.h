// A few threads that share the independent MPFR products of each step of one orbit with
// the thread that computes it, synchronised per step through atomics.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "rechnen/raster.h"

namespace rechnen::tief {

namespace helfer {

// The threads of all orbits that work with helpers now, their callers among them: no
// more than Kerne() of them, so that further references computed on several of the
// render's threads at once do not take more cores than the render may.
inline std::atomic<int> bahnfaeden{0};

// The tasks helpers have done, for the tests (that the shared road was taken at all).
inline std::atomic<uint64_t> erledigte_aufgaben{0};

// For the tests: the caller waits for each helper's task instead of doing it itself, so
// that the shared road is taken even on a machine too busy to run the helpers in time.
inline std::atomic<bool> nie_selbst{false};

// Whether MPFR keeps its state (exponent range, flags, caches) per thread: only then may
// several threads work on one orbit.
inline bool Erlaubt() {
  static const bool ja = mpfr_buildopt_tls_p() != 0;
  return ja;
}

// Takes up to `gewuenscht` places for helpers and one for the caller, as far as the
// cores allow: how many helpers may start.
inline int Reserviere(int gewuenscht) {
  if (!Erlaubt()) gewuenscht = 0;
  int belegt = bahnfaeden.load(std::memory_order_relaxed), kommen = 0;
  do {
    kommen = std::clamp(std::min(gewuenscht, Kerne() - belegt - 1), 0, gewuenscht);
  } while (!bahnfaeden.compare_exchange_weak(belegt, belegt + 1 + kommen,
                                             std::memory_order_relaxed));
  return kommen;
}
// Gives back the caller's place and `helfer` helpers' places.
inline void Freigeben(int helfer) {
  bahnfaeden.fetch_sub(1 + helfer, std::memory_order_relaxed);
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A thread that waits spins this long before it sleeps: a step's products take
// microseconds, waking a sleeping thread costs about as much, and longer spinning takes
// the core from whatever else runs on the machine.
constexpr std::chrono::microseconds Spinnzeit{50};
// A helper that is awake takes its task of a round within this time.
constexpr std::chrono::microseconds Nachfrist{3};

// Spins until bereit() holds or the spinning time is over; true where it holds.
template <class B>
bool Spinne(const B& bereit) {
  std::chrono::steady_clock::time_point anfang{};
  for (int r = 1;; ++r) {
    if (bereit()) return true;
    Pause();
    if ((r & 63) == 0) {
      const auto jetzt = std::chrono::steady_clock::now();
      if (r == 64)
        anfang = jetzt;
      else if (jetzt - anfang > Spinnzeit)
        return bereit();
    }
  }
}

}  // namespace helfer

// The helpers of one orbit. A round is the tasks f(0) .. f(n - 1): task i < Anzahl() is
// helper i's, the rest are the caller's. The caller starts the round (Beginne), may do
// work of its own meanwhile, and in Beende does its tasks and waits for the helpers'; a
// task whose helper has not taken it by then (descheduled, asleep) it does itself, so
// no round waits for a thread that does not run. Each handover touches as few cache
// lines as it can: between cores they cost a good part of a microsecond each.
// The helpers run with the caller's exponent range, so that every operation gives what
// it gives on the calling thread. The destructor ends an open round and joins them:
// whatever the tasks read and write must outlive this object (declare it after them).
class Helfer {
 public:
  static constexpr int Plaetze = 8;  // tasks a round at most

  // Up to `gewuenscht` threads beside the caller, as many as the cores leave free.
  explicit Helfer(int gewuenscht)
      : gewuenscht_(helfer::Erlaubt() ? std::clamp(gewuenscht, 0, Plaetze) : 0) {
    helfer::bahnfaeden.fetch_add(1, std::memory_order_relaxed);
    Nimm();
  }
  ~Helfer() {
    if (offen_) Beende();
    Gib(Anzahl());
    helfer::bahnfaeden.fetch_sub(1, std::memory_order_relaxed);
  }
  Helfer(const Helfer&) = delete;
  Helfer& operator=(const Helfer&) = delete;

  int Anzahl() const { return int(faeden_.size()); }

  using Aufgabe = void (*)(const void* ctx, int i);

  // Starts the round f(ctx, 0) .. f(ctx, n - 1), n <= Plaetze; what ctx points to must
  // stay as it is until Beende.
  void Beginne(int n, Aufgabe f, const void* ctx) {
    n_ = n;
    offen_ = true;
    Melde(n, f, ctx);
  }

  // Does the caller's tasks of the round and waits for the helpers'.
  void Beende() {
    offen_ = false;
    const uint64_t r = runde_;
    const int helfende = std::min(n_, Anzahl());
    for (int i = helfende; i < n_; ++i) aufgabe_(ctx_, i);
    uint32_t offen = (uint32_t(1) << helfende) - 1;  // the helpers' tasks not seen done
    // A sleeping helper's task is done here at once; a helper that is awake takes its
    // task within a microsecond, else it is not running, and its task is done here too.
    const auto stiehl = [&](uint32_t welche) {
      for (int i = 0; i < helfende; ++i) {
        if (!(welche >> i & 1)) continue;
        uint64_t g = genommen_[i].wert.load(std::memory_order_relaxed);
        if (g != r && genommen_[i].wert.compare_exchange_strong(g, r, std::memory_order_acq_rel)) {
          aufgabe_(ctx_, i);
          offen &= ~(uint32_t(1) << i);
        }
      }
    };
    const bool selbst = !helfer::nie_selbst.load(std::memory_order_relaxed);
    if (selbst) stiehl(offen & schlaefer_.load(std::memory_order_relaxed));
    const auto anfang = std::chrono::steady_clock::now();
    bool nachgesehen = false;
    for (int z = 1; offen; ++z) {
      // All the marks read in each pass: their cache lines come at once.
      for (int i = 0; i < helfende; ++i)
        if (offen >> i & 1 && fertig_[i].wert.load(std::memory_order_acquire) == r)
          offen &= ~(uint32_t(1) << i);
      if (!offen) return;
      helfer::Pause();
      if ((z & 15) == 0) {
        const auto gewartet = std::chrono::steady_clock::now() - anfang;
        if (selbst && !nachgesehen && gewartet > helfer::Nachfrist) {
          stiehl(offen);
          nachgesehen = true;
        } else if (gewartet > helfer::Spinnzeit) {
          break;
        }
      }
    }
    // Taken and still at work: waited for asleep.
    for (int i = 0; i < helfende; ++i) {
      if (!(offen >> i & 1)) continue;
      Marke& fertig = fertig_[i];
      wartet_.store(true, std::memory_order_seq_cst);
      for (uint64_t w; (w = fertig.wert.load(std::memory_order_seq_cst)) != r;) fertig.wert.wait(w);
      wartet_.store(false, std::memory_order_relaxed);
    }
  }

  // Between rounds, every so often: gives threads back where more orbit threads run than
  // the render has cores (another orbit started beside this one), takes more where
  // cores came free.
  void Passe() {
    const int ueber = helfer::bahnfaeden.load(std::memory_order_relaxed) - Kerne();
    if (ueber > 0 && Anzahl() > 0)
      Gib(std::min(ueber, Anzahl()));
    else if (ueber < 0 && Anzahl() < gewuenscht_)
      Nimm();
  }

 private:
  // Rounds are counted in 64 bits: no count comes back within a process's life.
  struct alignas(64) Marke {
    std::atomic<uint64_t> wert{0};
  };

  // Publishes a round (n = 0: only a wake-up) in one cache line, as a sequence lock: an
  // odd number while it is written, the round's even number once it is whole.
  void Melde(int n, Aufgabe f, const void* ctx) {
    aufgabe_ = f;
    ctx_ = ctx;
    runde_ += 2;
    signal_.runde.store(runde_ - 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    signal_.n.store(n, std::memory_order_relaxed);
    signal_.aufgabe.store(f, std::memory_order_relaxed);
    signal_.ctx.store(ctx, std::memory_order_relaxed);
    signal_.runde.store(runde_, std::memory_order_seq_cst);
    if (schlaefer_.load(std::memory_order_seq_cst) != 0) signal_.runde.notify_all();
  }

  void Arbeite(int index, uint64_t gesehen, mpfr_exp_t emin, mpfr_exp_t emax) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    uint64_t getan = 0;
    for (;;) {
      const auto neu = [&] { return signal_.runde.load(std::memory_order_acquire) != gesehen; };
      if (!helfer::Spinne(neu)) {
        schlaefer_.fetch_or(uint32_t(1) << index, std::memory_order_seq_cst);
        while (signal_.runde.load(std::memory_order_seq_cst) == gesehen)
          signal_.runde.wait(gesehen, std::memory_order_seq_cst);
        schlaefer_.fetch_and(~(uint32_t(1) << index), std::memory_order_relaxed);
      }
      const uint64_t r = signal_.runde.load(std::memory_order_acquire);
      if (r & 1) continue;  // being written
      const int n = signal_.n.load(std::memory_order_relaxed);
      const Aufgabe f = signal_.aufgabe.load(std::memory_order_relaxed);
      const void* const ctx = signal_.ctx.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (signal_.runde.load(std::memory_order_relaxed) != r) continue;  // a newer one came
      gesehen = r;
      if (index >= grenze_.load(std::memory_order_acquire)) break;
      if (index >= n) continue;
      // The task is the caller's once it has waited too long for it.
      uint64_t g = genommen_[index].wert.load(std::memory_order_relaxed);
      if (g == r ||
          !genommen_[index].wert.compare_exchange_strong(g, r, std::memory_order_acq_rel))
        continue;
      f(ctx, index);
      ++getan;
      fertig_[index].wert.store(r, std::memory_order_seq_cst);
      if (wartet_.load(std::memory_order_seq_cst)) fertig_[index].wert.notify_one();
    }
    helfer::erledigte_aufgaben.fetch_add(getan, std::memory_order_relaxed);
    // MPFR's caches and memory pool of this thread go with it.
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    mpfr_mp_memory_cleanup();
  }

  // Starts threads up to the wish, as far as the cores allow; fewer where the system
  // gives no more.
  void Nimm() {
    int kommen = 0;
    for (int belegt = helfer::bahnfaeden.load(std::memory_order_relaxed);;) {
      kommen = std::min(gewuenscht_ - Anzahl(), Kerne() - belegt);
      if (kommen <= 0) return;
      if (helfer::bahnfaeden.compare_exchange_weak(belegt, belegt + kommen,
                                                   std::memory_order_relaxed))
        break;
    }
    grenze_.store(Anzahl() + kommen, std::memory_order_release);
    for (int k = 0; k < kommen; ++k) {
      try {
        faeden_.emplace_back(&Helfer::Arbeite, this, Anzahl(), runde_, mpfr_get_emin(),
                             mpfr_get_emax());
      } catch (...) {
        // No more threads (or no memory for them): the orbit goes on with those there are.
        helfer::bahnfaeden.fetch_sub(kommen - k, std::memory_order_relaxed);
        grenze_.store(Anzahl(), std::memory_order_release);
        return;
      }
    }
  }

  // Stops and joins the last k threads (between rounds).
  void Gib(int k) {
    if (k <= 0) return;
    grenze_.store(Anzahl() - k, std::memory_order_release);
    Melde(0, aufgabe_, ctx_);
    signal_.runde.notify_all();
    for (int j = 0; j < k; ++j) {
      faeden_.back().join();
      faeden_.pop_back();
    }
    helfer::bahnfaeden.fetch_sub(k, std::memory_order_relaxed);
  }

  const int gewuenscht_;
  std::vector<std::thread> faeden_;
  // The caller's own view of the round.
  Aufgabe aufgabe_ = nullptr;
  const void* ctx_ = nullptr;
  int n_ = 0;
  bool offen_ = false;
  uint64_t runde_ = 0;
  // What the helpers read of a round, written by the caller alone.
  struct alignas(64) Signal {
    std::atomic<uint64_t> runde{0};
    std::atomic<int> n{0};
    std::atomic<Aufgabe> aufgabe{nullptr};
    std::atomic<const void*> ctx{nullptr};
  } signal_;
  // For each task, the round in which it was taken (by its helper, or by the caller in
  // its place) and done (by its helper): each in a line of its own, which the helper
  // holds from round to round.
  Marke genommen_[Plaetze];
  Marke fertig_[Plaetze];
  alignas(64) std::atomic<uint32_t> schlaefer_{0};  // bit i: helper i asleep on signal_
  std::atomic<bool> wartet_{false};            // the caller asleep on a task
  std::atomic<int> grenze_{0};                 // helpers from this index on leave
};

}  // namespace rechnen::tief
