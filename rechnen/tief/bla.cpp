// Bilinear approximation of stretches of a reference orbit.
#include "bla.h"


#include <algorithm>
#include <bit>
#include <cmath>

#include "rechnen/raster.h"
#include "zahlarten.h"

namespace rechnen::tief {

namespace {

template <class T>
T Max0(T a) {
  return a < T() ? T() : a;
}
template <class T>
T Min(T a, T b) {
  return b < a ? b : a;
}

// 1 / a for a Weit a that may lie outside the long double range.
inline Weit Kehrwert(Weit a) { return Weit(1 / a.Mantisse(), -a.Exponent()); }
inline long double Kehrwert(long double a) { return 1 / a; }
inline double Kehrwert(double a) { return 1 / a; }
inline bool Endlich(double a) { return std::isfinite(a); }
inline bool Endlich(long double a) { return std::isfinite(a); }
inline bool Endlich(const Weit& a) { return std::isfinite(a.Mantisse()); }

// y after x: A = Ay Ax, B = Ay Bx + By; the radius where x holds and its result stays
// inside y's radius: |Ax d + Bx dc| <= |Ax| |d| + |Bx| dc_max < ry.
template <class T>
Bla<T> Verbinde(const Bla<T>& x, const Bla<T>& y, T dc_max) {
  Bla<T> v;
  v.ar = y.ar * x.ar - y.ai * x.ai;
  v.ai = y.ar * x.ai + y.ai * x.ar;
  v.br = (y.ar * x.br - y.ai * x.bi) + y.br;
  v.bi = (y.ar * x.bi + y.ai * x.br) + y.bi;
  const T ax = Betrag(x.ar, x.ai), bx = Betrag(x.br, x.bi);
  v.r = x.r;
  if (T() < ax) v.r = Min(x.r, Max0(T((y.r - bx * dc_max) * Kehrwert(ax))));
  // Coefficients beyond the type's range (doubles at the depths of the wider types)
  // hold nowhere.
  if (!Endlich(v.ar) || !Endlich(v.ai) || !Endlich(v.br) || !Endlich(v.bi) || !Endlich(v.r) ||
      !Endlich(ax) || !Endlich(bx))
    v.r = T();
  return v;
}

}  // namespace

template <class T>
Blatafel<T>::Blatafel(const Bahn& bahn, int grad, T dc_max, long double epsilon) {
  // Step n -> n + 1 needs Z_n and ends on Z_{n + 1}: indices 1 .. Laenge() - 2.
  if (bahn.Laenge() < 3) return;
  const int64_t anzahl = int64_t(bahn.Laenge()) - 2;
  std::vector<Bla<T>> einzeln(static_cast<size_t>(anzahl));
  Gemeinsam(anzahl, [&](int64_t j) {
    const size_t n = size_t(j) + 1;
    const long double zr = bahn.re[n], zi = bahn.im[n];
    Bla<T>& b = einzeln[size_t(j)];
    // A = grad Z^(grad - 1), B = 1
    long double pr = 1, pi = 0;
    for (int k = 1; k < grad; ++k) {
      const long double t = pr * zr - pi * zi;
      pi = pr * zi + pi * zr;
      pr = t;
    }
    b.ar = Von<T>(grad * pr);
    b.ai = Von<T>(grad * pi);
    b.br = Von<T>(1);
    b.r = Max0(T(Von<T>(epsilon * std::hypot(grad * pr, grad * pi) / (grad - 1)) - dc_max));
  }, Kerne(), GleicheStuecke(anzahl, Kerne()));
  // A stretch skips the escape tests of the values it passes over, and lands on its last
  // value with a difference that is right only to the approximation's accuracy. So none
  // may pass over an index where a difference inside the single step's radius
  // (|Re d| + |Im d| < r, so |d| < r) could put z on or outside the circle, |Z| + r >= 2
  // (taken with r twice), and none may land on an index whose |Z|^2 lies within 2^-28 of
  // 4, where the test would decide on the approximation's last digits (a difference the
  // stretches leave is far below that).
  std::vector<char> heikel(static_cast<size_t>(anzahl) + 2);
  Gemeinsam(anzahl, [&](int64_t j) {
    const long double zr = bahn.re[size_t(j) + 1], zi = bahn.im[size_t(j) + 1];
    heikel[size_t(j) + 1] = std::hypot(zr, zi) + 2 * Lang(einzeln[size_t(j)].r) >= 2 ||
                            std::fabs(zr * zr + zi * zi - 4) < 0x1p-28L;
  }, Kerne(), GleicheStuecke(anzahl, Kerne()));
  {
    const long double zr = bahn.re[size_t(anzahl) + 1], zi = bahn.im[size_t(anzahl) + 1];
    heikel[size_t(anzahl) + 1] = std::fabs(zr * zr + zi * zi - 4) < 0x1p-28L;
  }
  // The single step from n lands on n + 1.
  Gemeinsam(anzahl, [&](int64_t j) {
    if (heikel[size_t(j) + 2]) einzeln[size_t(j)].r = T();
    einzeln[size_t(j)].kreis = double(2 - std::hypot(bahn.re[size_t(j) + 2], bahn.im[size_t(j) + 2]));
  }, Kerne(), GleicheStuecke(anzahl, Kerne()));
  ebenen_.push_back(std::move(einzeln));
  for (int l = 0; ebenen_.back().size() >= 2; ++l) {
    const std::vector<Bla<T>>& unten = ebenen_.back();
    const int64_t paare = int64_t(unten.size() / 2);
    std::vector<Bla<T>> oben(static_cast<size_t>(paare));
    Gemeinsam(paare, [&](int64_t j) {
      Bla<T>& v = oben[size_t(j)];
      v = Verbinde(unten[size_t(2 * j)], unten[size_t(2 * j + 1)], dc_max);
      v.kreis = unten[size_t(2 * j + 1)].kreis;
      // The second part starts at index 1 + (2j + 1) 2^l: its value is passed over.
      // (Where a part passes over or lands on such a value itself, its radius is 0 and so
      // is this.)
      if (heikel[size_t(1 + ((2 * j + 1) << l))]) v.r = T();
    }, paare > 4096 ? Kerne() : 1, GleicheStuecke(paare, Kerne()));
    ebenen_.push_back(std::move(oben));
  }
}

template <class T>
const Bla<T>* Blatafel<T>::Suche(size_t n, T betrag, int64_t hoechstens,
                                 int64_t& schritte) const {
  if (n < 1 || ebenen_.empty() || hoechstens < 1) return nullptr;
  const size_t k = n - 1;
  // A merged stretch holds at most where its first part does: where the single step
  // does not hold, none does.
  if (k >= ebenen_[0].size() || !(betrag < ebenen_[0][k].r)) return nullptr;
  // Level l starts its stretches at the multiples of 2^l, and its radii are at most
  // those of the level below: the longest that holds is found going up.
  const int oben = std::min<int>(k == 0 ? int(ebenen_.size()) - 1 : std::countr_zero(k),
                                 int(ebenen_.size()) - 1);
  int l = 0;
  while (l < oben && (int64_t(2) << l) <= hoechstens) {
    const std::vector<Bla<T>>& ebene = ebenen_[size_t(l + 1)];
    const size_t j = k >> (l + 1);
    if (j >= ebene.size() || !(betrag < ebene[j].r)) break;
    ++l;
  }
  schritte = int64_t(1) << l;
  return &ebenen_[size_t(l)][k >> l];
}

template class Blatafel<double>;
template class Blatafel<long double>;
template class Blatafel<Weit>;

}  // namespace rechnen::tief
