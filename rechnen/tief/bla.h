// Bilinear approximation: stretches of a reference orbit over which a small difference
// d moves linearly, d -> A d + B dc, so that a pixel skips them in one step. For z^2,
// z^3 and z^4, whose differences stay polynomial; in the number type the pixels'
// differences are iterated in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "referenz.h"

namespace rechnen::tief {

// d_{n+s} = A d_n + B dc while |d_n| < r. The pixels test |Re d| + |Im d| < r, which
// needs no square (those of the deepest differences leave every exponent range) and
// holds only where |d| < r does.
template <class T>
struct Bla {
  T ar{}, ai{}, br{}, bi{};
  T r{};
  // 2 - |Z| at the value the stretch lands on: a difference below it minus a margin
  // cannot have put z near the circle there.
  double kreis = 0;
};

template <class T>
class Blatafel {
 public:
  Blatafel() = default;
  // The stretches of the orbit of z^grad + c from its index 1 on: single steps, then
  // pairs of neighbouring stretches merged, level by level. A single step's linear part
  // holds to the relative accuracy `epsilon` while |d| < epsilon |A| / (grad - 1) - |dc|
  // (what it leaves out, (grad - 1) |Z|^(grad - 2) |d|^2 and smaller, stays below epsilon
  // |A d|, and the |dc| that joins the step keeps its share); a merged stretch holds
  // while the first holds and its result lies inside the second's radius for every |dc|
  // up to `dc_max`. The levels are built on every core.
  Blatafel(const Bahn& bahn, int grad, T dc_max, long double epsilon);

  // The longest stretch that starts at orbit index n, holds for |Re d| + |Im d| = betrag
  // and takes at most `hoechstens` steps, with its length; null where there is none.
  const Bla<T>* Suche(size_t n, T betrag, int64_t hoechstens, int64_t& schritte) const;

  // Whether some stretch starts at n for |Re d| + |Im d| = betrag: where the single step
  // holds (every longer one holds at most where it does).
  bool Haelt(size_t n, T betrag) const {
    return n >= 1 && !ebenen_.empty() && n - 1 < ebenen_[0].size() && betrag < ebenen_[0][n - 1].r;
  }

  // The single step's radius at n, where Haelt(n, 0).
  T Radius(size_t n) const { return ebenen_[0][n - 1].r; }

  // The memory a table for an orbit of this length takes.
  static uint64_t Bytes(size_t laenge) { return 2 * uint64_t(laenge) * sizeof(Bla<T>); }

 private:
  std::vector<std::vector<Bla<T>>> ebenen_;
};

}  // namespace rechnen::tief
