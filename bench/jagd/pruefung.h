// The truth hunt's judge: a view's deep picture, with and without the bilinear
// approximation, held to the MPFR walk at P and P + 64 bits; and the shrinking of a view
// that fails to the smallest one that still fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jagd/gitter.h"
#include "wahrheit.h"

namespace jagd {

struct Befund {
  int32_t breite = 0, hoehe = 0;
  long bits = 0;  // P
  std::vector<int32_t> wahr, wahr64;
  struct Lauf {
    bool naeherung = true;
    std::vector<int32_t> zaehlungen;
    wahrheit::Urteil urteil;
    bool faellt = false;  // share below 0.999 or a glitch
  };
  Lauf mit, ohne;  // with the bilinear approximation, every step
  // No more than half the pixels hold still between P and P + 64 bits.
  bool zu_chaotisch = false;
  // The deep road threw where it should have drawn.
  std::string ausnahme;
  bool gescheitert = false;
  double sekunden = 0, cpu_sekunden = 0;  // wall-clock and on all cores

  // The pixels (row-major) whose count is stable in the truth and wrong on either road.
  std::vector<int64_t> Falsche() const;
  // One line: the share of each run, and what was wrong.
  std::string Zeile() const;
};

// For a few wrong pixels of a judged view: where the truth's orbit (at P + 64 bits) stood
// at the first step where the two counts differ, |z|^2 - 4 there (a tiny margin tells a
// rounding at the escape test from a wrong orbit).
std::string Randbericht(const wahrheit::Tabellenansicht& t, const Befund& b, int hoechstens = 3);

// Holds the deep road to the truth on view t. Throws rechnen::Fehler where the truth
// itself cannot take the view (a view the hunt should never have drawn).
Befund Beurteile(const wahrheit::Tabellenansicht& t);

// Shrinks a failing view: crops around its wrong pixels on the same grid (the middle
// pixel kept where it can be, for the reference stays the same), then lower limits that
// leave a wrong pixel's counts as they were, each step kept only where the view still
// fails at one of the first view's wrong pixels with the truth's count it had there. At most
// `versuche` views are judged (by `richter`); `befund` becomes the judgement of the view
// returned.
using Richter = std::function<Befund(const wahrheit::Tabellenansicht&)>;
Gitter Schrumpfe(const Gitter& g, Befund& befund, int versuche,
                 const Richter& richter = Richter(Beurteile));

}  // namespace jagd
