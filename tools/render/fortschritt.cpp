// spiralis-render's progress line: rows done and the time left, or the stage of work
// before them, overwritten in place.
#include "fortschritt.h"

#include <algorithm>

namespace render {

namespace {

std::string Dauer(double sekunden) {
  const long long s = (long long)(sekunden + 0.5);
  char text[64];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  else if (s >= 60)
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld s", s);
  return text;
}

// "3 of 10 rows, about 7 s left"
std::string Anteil(int64_t fertig, int64_t gesamt, double vergangen, const char* einheit) {
  const std::string rest =
      fertig > 0 ? "about " + Dauer(vergangen * double(gesamt - fertig) / double(fertig)) + " left"
                 : Dauer(vergangen) + " so far";
  return std::to_string(fertig) + " of " + std::to_string(gesamt) + " " + einheit + ", " + rest;
}

}  // namespace

std::string Fortschrittszeile(int64_t fertig, int64_t gesamt, double vergangen,
                              const char* einheit) {
  return "spiralis-render: " + Anteil(fertig, gesamt, vergangen, einheit);
}

std::string Stufenzeile(const std::string& stufe, int64_t fertig, int64_t gesamt,
                        double vergangen) {
  return "spiralis-render: " + stufe + ", " +
         (gesamt > 0 && fertig < gesamt
              ? Anteil(fertig, gesamt, vergangen, "steps of the reference orbits")
              : Dauer(vergangen) + " so far");
}

Fortschritt::Fortschritt(int64_t gesamt, std::FILE* ziel, std::chrono::milliseconds verzoegerung,
                         std::chrono::milliseconds takt)
    : gesamt_(gesamt),
      ziel_(ziel),
      verzoegerung_(verzoegerung),
      takt_(takt),
      start_(std::chrono::steady_clock::now()) {
  if (ziel_) uhr_ = std::thread([this] { Laufe(); });
}

Fortschritt::~Fortschritt() {
  if (!uhr_.joinable()) return;
  {
    std::lock_guard<std::mutex> sperre(mutex_);
    ende_ = true;
  }
  wecker_.notify_all();
  uhr_.join();
  if (breite_ > 0) {
    std::fprintf(ziel_, "\r%*s\r", breite_, "");
    std::fflush(ziel_);
  }
}

void Fortschritt::MeldeReferenz(int64_t fertig, int64_t gesamt) {
  referenz_fertig_.store(fertig, std::memory_order_relaxed);
  referenz_gesamt_.store(gesamt, std::memory_order_relaxed);
  if (fertig >= gesamt)
    zeilen_ab_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count(),
                     std::memory_order_relaxed);
}

void Fortschritt::MeldeStufe(const std::string& stufe, int64_t fertig, int64_t gesamt) {
  // Under the lock, so that the line never shows a new stage with the steps of the one
  // before.
  const std::lock_guard<std::mutex> sperre(mutex_);
  if (stufe != stufe_) {
    stufe_ = stufe;
    stufe_ab_ = std::chrono::steady_clock::now();
  }
  referenz_fertig_.store(fertig, std::memory_order_relaxed);
  referenz_gesamt_.store(gesamt, std::memory_order_relaxed);
}

void Fortschritt::Laufe() {
  std::unique_lock<std::mutex> sperre(mutex_);
  while (!wecker_.wait_for(sperre, takt_, [this] { return ende_; })) {
    const auto vergangen = std::chrono::steady_clock::now() - start_;
    if (vergangen < verzoegerung_) continue;
    const int64_t ref_gesamt = referenz_gesamt_.load(std::memory_order_relaxed);
    const int64_t ref_fertig = referenz_fertig_.load(std::memory_order_relaxed);
    const double sekunden = std::chrono::duration<double>(vergangen).count();
    std::string zeile;
    if (!stufe_.empty())
      zeile = Stufenzeile(
          stufe_, ref_fertig, ref_gesamt,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - stufe_ab_).count());
    else if (ref_gesamt > 0 && ref_fertig < ref_gesamt)
      zeile = Fortschrittszeile(ref_fertig, ref_gesamt, sekunden, "steps of the reference orbits");
    else
      zeile =
          Fortschrittszeile(fertig_.load(std::memory_order_relaxed), gesamt_,
                            sekunden - double(zeilen_ab_.load(std::memory_order_relaxed)) / 1e9);
    const int n = int(zeile.size());
    // Blanks cover what a longer line before left.
    std::fprintf(ziel_, "\r%s%*s", zeile.c_str(), std::max(0, breite_ - n), "");
    std::fflush(ziel_);
    breite_ = std::max(breite_, n);
  }
}

}  // namespace render
