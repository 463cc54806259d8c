// The truth hunt's own mathematics in MPFR: orbits with their derivatives, the walk's
// count, bisection and Newton's method onto level curves, the period of a disc, the
// nuclei of minibrots and their sizes, and Misiurewicz points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jagd/zahl.h"
#include "rechnen/modus.h"

namespace jagd {

using rechnen::Formel;

// The degree of z^2, z^3 and z^4; 0 for sine and cosine.
int Grad(Formel f);
inline bool Polynom(Formel f) { return Grad(f) > 0; }

// Steps of orbits under z -> f(z) + c at one precision, with the temporaries made once.
class Bahnrechner {
 public:
  Bahnrechner(Formel f, long bits);
  Bahnrechner(const Bahnrechner&) = delete;
  Bahnrechner& operator=(const Bahnrechner&) = delete;
  long Bits() const { return bits_; }

  // The walk's count: z_0 = z0, |z|^2 >= 4 (or not a number) tested before each step,
  // the steps taken, at most `grenze`.
  int32_t Zaehle(const Komplex& z0, const Komplex& c, int32_t grenze);

  // n steps from z_0 = z0 under c into z, with the derivative dz: it starts at d0 and
  // gains `plus` each step (dz' = f'(z) dz + plus): d0 = 0, plus = 1 is d/dc of an orbit
  // from a fixed start, d0 = 1, plus = 1 the standard mode's d/dc (z_0 = c), d0 = 1,
  // plus = 0 d/dz_0. False where the orbit leaves the finite numbers.
  bool Folge(const Komplex& z0, const Komplex& c, int64_t n, int d0, int plus, Komplex& z,
             Komplex& dz);

  // z = f(z) + c.
  void Schritt(Komplex& z, const Komplex& c);
  // a = f'(z).
  void Ableitung(const Komplex& z, Komplex& a);
  // r = a b (r may be a or b).
  void Mal(const Komplex& a, const Komplex& b, Komplex& r);

 private:
  Formel f_;
  long bits_;
  Zahl a_, b_, t_, u_, s_, k_, sh_, ch_;
  Komplex m_, q_;
};

// The pixel point a walk of view mode `julia` varies: z_0 = p and c = p in the standard
// mode, z_0 = p under the constant in Julia mode.
struct Dynamik {
  Formel formel = Formel::hoch2;
  bool julia = false;
  std::string j_re = "0", j_im = "0";  // the Julia constant's exact text
  // The constant read at `bits`: a deep Julia view needs it to its pixels' precision.
  Komplex Konstante(long bits) const;
};

// The count of point p at `bits`.
int32_t Zaehlung(const Dynamik& d, const Komplex& p, int32_t grenze, long bits);

// Bisection on the segment from a (count below `schwelle`) to b (count at least
// `schwelle`, counted with the limit `schwelle`): both ends move until they lie less than
// 2^log2_breite apart, the precision growing with the depth. False where the ends do not
// differ so.
bool Halbiere(const Dynamik& d, Komplex& a, Komplex& b, int32_t schwelle, double log2_breite);

// Newton's method along the line through x in direction u (|u| = 1) onto the level curve
// |z_n(p)|^2 = 4: x moves to the root at `bits`. False where it does not settle in 80
// steps, or moves farther than 2^log2_weite.
bool Niveaupunkt(const Dynamik& d, Komplex& x, const Komplex& u, int32_t n, long bits,
                 double log2_weite);

// The gradient of |z_n(p)|^2 at p as a complex number (its real and imaginary parts the
// two partial derivatives): it points to where the orbit escapes sooner.
Komplex Gradient(const Dynamik& d, const Komplex& p, int32_t n, long bits);

// The ball method for z^d + c: the first n <= hoechstens at which the disc of radius
// 2^log2_r around c holds, to first order, a root of z_n (z_0 = 0): |z_n| < |dz_n/dc| r.
// 0 where none does.
int64_t Ballperiode(Formel f, const Komplex& c, double log2_r, int64_t hoechstens);

// Newton's method for the nucleus z_p(c) = 0 (z_0 = 0) at `bits`: c moves to the root.
// False where the steps do not settle in `schritte`, or take c farther than 2^log2_weite.
bool Kern(Formel f, Komplex& c, int64_t p, long bits, double log2_weite, int schritte);

// The exact period of a nucleus found for period p: the least divisor q of p with z_q
// about 0.
int64_t WahrePeriode(Formel f, const Komplex& c, int64_t p);

// The size of the minibrot of a nucleus of period p: with l_k = prod_{j=1..k} f'(z_j)
// and b = sum_{k=0..p-1} 1 / l_k, the first return map near 0 is z -> L (z^d + b dc)
// (L = l_{p-1}), so that the minibrot is c + M_d / (b L^(d/(d-1))). Its complex factor
// (at 64 bits, any size), and log10 of its modulus.
struct Groesse {
  Komplex wert{64};
  double log10 = 0;
};
Groesse Minibrotgroesse(Formel f, const Komplex& c, int64_t p);

// Newton's method for a Misiurewicz point z_{k+p}(c) = z_k(c) (z_0 = 0) at `bits`. False
// where it does not settle in `schritte` or leaves the numbers.
bool MisiurewiczNewton(Formel f, Komplex& c, int k, int p, long bits, int schritte);

// What a root of z_{k+p} = z_k turned out to be: the least preperiod and period with
// z_{vor+periode} = z_vor, and log2 of the cycle's multiplier. Nothing where the critical
// orbit comes back to 0 (a nucleus) or the cycle does not repel.
struct Vorperiodisch {
  int vor = 0, periode = 0;
  double log2_multiplikator = 0;
};
std::optional<Vorperiodisch> BestimmeMisiurewicz(Formel f, const Komplex& c, int k, int p);

// About when a point 2^log2_abstand from the Misiurewicz point c escapes: the first n at
// which |dz_n/dc| times that distance passes 1, plus a few steps; at most `hoechstens`.
int64_t Fluchtschaetzung(Formel f, const Komplex& c, const Vorperiodisch& m, double log2_abstand,
                         int64_t hoechstens);

// The cost of the MPFR walk's step at `bits`, in microseconds, as measured on this kind
// of machine: the budget of a view.
double Schrittkosten(Formel f, long bits);

}  // namespace jagd
