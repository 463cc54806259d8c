// spiralis-render's progress line: rows done and the time left, or the stage of work
// before them, overwritten in place.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace render {

// The line for `fertig` of `gesamt` rows after `vergangen` seconds: "spiralis-render: 3
// of 10 rows, about 7 s left", or "... 0 of 10 rows, 2 s so far" before the first row.
// With `einheit` "steps of the reference orbit" the line counts those instead.
std::string Fortschrittszeile(int64_t fertig, int64_t gesamt, double vergangen,
                              const char* einheit = "rows");

// The line of a stage that counts no rows, `vergangen` seconds after the stage began:
// "spiralis-render: --iterations auto: pass at limit 16384, 2 s so far", or while its
// reference orbits are made (`gesamt` > 0, `fertig` < `gesamt`) "..., 4096 of 16385
// steps of the reference orbits, about 3 s left".
std::string Stufenzeile(const std::string& stufe, int64_t fertig, int64_t gesamt, double vergangen);

// Once the work has taken `verzoegerung`, a clock of its own writes the line onto
// `ziel` every `takt`, each line over the one before, and clears it at the end; with no
// `ziel` nothing is shown. The clock keeps the line alive while a single band takes long.
class Fortschritt {
 public:
  Fortschritt(int64_t gesamt, std::FILE* ziel,
              std::chrono::milliseconds verzoegerung = std::chrono::seconds(1),
              std::chrono::milliseconds takt = std::chrono::milliseconds(250));
  ~Fortschritt();
  Fortschritt(const Fortschritt&) = delete;
  Fortschritt& operator=(const Fortschritt&) = delete;

  void Melde(int64_t fertig) { fertig_.store(fertig, std::memory_order_relaxed); }
  // The deep road's reference orbits, before the rows: their steps done of all; the
  // rows' time left counts from the moment they are complete.
  void MeldeReferenz(int64_t fertig, int64_t gesamt);
  // A stage of work before any rows (--iterations auto's passes): while one is named the
  // line shows it instead of the rows, its time counted from the first report of that
  // name; `fertig` and `gesamt` are its reference orbits' steps (both 0 where it has none).
  void MeldeStufe(const std::string& stufe, int64_t fertig, int64_t gesamt);

 private:
  void Laufe();

  const int64_t gesamt_;
  std::FILE* const ziel_;
  const std::chrono::milliseconds verzoegerung_, takt_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<int64_t> fertig_{0};
  std::atomic<int64_t> referenz_fertig_{0}, referenz_gesamt_{0};
  std::atomic<int64_t> zeilen_ab_{0};  // nanoseconds from the start to the rows' start
  std::mutex mutex_;
  std::string stufe_;  // guarded by mutex_, as is its start
  std::chrono::steady_clock::time_point stufe_ab_;
  std::condition_variable wecker_;
  bool ende_ = false;
  int breite_ = 0;  // the longest line shown
  std::thread uhr_;
};

}  // namespace render
