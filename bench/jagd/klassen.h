// The kinds of deep views the truth hunt draws, each from a seeded generator so that a
// seed draws the same view again.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "jagd/gitter.h"

namespace jagd {

enum class Klasse : uint8_t { minibrot, misiurewicz, niveau, rand2, julia, trig, typwechsel };

inline constexpr Klasse kKlassen[] = {Klasse::minibrot, Klasse::misiurewicz, Klasse::niveau,
                                      Klasse::rand2,    Klasse::julia,       Klasse::trig,
                                      Klasse::typwechsel};
inline constexpr int kAnzahlKlassen = 7;

const char* Klassenname(Klasse k);
std::optional<Klasse> KlasseNamens(const std::string& name);

// Random numbers from a mt19937_64, drawn the same way by every standard library.
class Zufall {
 public:
  explicit Zufall(uint64_t saat, uint64_t klasse);
  uint64_t Roh() { return g_(); }
  double Gleich(double a, double b);             // [a, b)
  double LogGleich(double a, double b);          // log-uniform in [a, b), 0 < a < b
  int64_t Ganz(int64_t a, int64_t b);            // [a, b]
  bool Ja(double p) { return Gleich(0, 1) < p; }
  template <class T>
  const T& Wahl(const std::vector<T>& v) {
    return v[size_t(Ganz(0, int64_t(v.size()) - 1))];
  }

 private:
  std::mt19937_64 g_;
};

// A drawn view and what it is, for the comment lines of its file.
struct Zug {
  Gitter gitter;
  std::string beschreibung;
};

// The view of class k that this generator draws; nothing where every attempt to draw one
// failed (a Newton's method that would not settle, say), with the reason in `warum`.
std::optional<Zug> Ziehe(Klasse k, Zufall& z, std::string& warum);

// The CPU seconds a view's truth at P and P + 64 bits and the deep road's reference orbits
// may take, by the cost of the MPFR walk's steps: the budget every drawn view keeps to
// about (the truth's pixels run on every core).
inline constexpr double kBudgetSekunden = 0.5;
// Views of a few pixels that still cost more than this are drawn again: the deepest views
// of slowly escaping points.
inline constexpr double kHoechstSekunden = 6.0;
// The estimate for a view whose pixels take `schritte` steps on average.
double Kosten(const Gitter& g, double schritte);

}  // namespace jagd
