// The iteration formulas: one step of each, in extended precision, with the operands
// in the order and grouping the pictures are defined by (regrouping changes the last
// bits and with them the counts near the boundary); the loops that count one point (for
// z^2 with its stretch written out for the x87 unit); and the one place where a mode
// picks its kernel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "innen.h"
#include "modus.h"

namespace rechnen {

// Imaginary parts this close to 0 give cosh exactly 1 and sinh exactly 0.
inline bool FastNull(long double zi) { return std::fabs(zi) <= 1e-16L; }

// nr, ni: z^n or sin z or cos z of (zr, zi), before the constant is added.
template <Formel F>
inline void Schritt(long double zr, long double zi, long double& nr, long double& ni) {
  if constexpr (F == Formel::hoch2) {
    nr = zr * zr - zi * zi;
    ni = (zr * 2) * zi;
  } else if constexpr (F == Formel::hoch3) {
    nr = (zr * zr - (zi * 3) * zi) * zr;
    ni = ((zr * 3) * zr - zi * zi) * zi;
  } else if constexpr (F == Formel::hoch4) {
    nr = zr * zr * zr * zr - zr * 6 * zr * zi * zi + zi * zi * zi * zi;
    ni = ((zr * 4) * (zr * zr - zi * zi)) * zi;
  } else {
    // cosh and sinh share one pair of exponentials; the values are the same as with
    // each computed on its own.
    long double ch = 1, sh = 0;
    if (!FastNull(zi)) {
      const long double ep = std::exp(zi);
      const long double em = std::exp(-zi);
      ch = (ep + em) / 2;
      sh = (ep - em) / 2;
    }
    if constexpr (F == Formel::sinus) {
      nr = std::sin(zr) * ch;
      ni = std::cos(zr) * sh;
    } else {
      nr = std::cos(zr) * ch;
      ni = (-std::sin(zr)) * sh;
    }
  }
}

// One step of the orbit z: the plain walk's operations in its order. In Julia mode the
// constant is (cr, ci), otherwise the point (x, y) itself.
template <Formel F, bool Julia>
[[gnu::always_inline]] inline void Weiter(long double& zr, long double& zi, long double x,
                                          long double y, long double cr, long double ci) {
  long double nr, ni;
  Schritt<F>(zr, zi, nr, ni);
  if constexpr (Julia) {
    zr = nr + cr;
    zi = ni + ci;
  } else {
    zr = nr + x;
    zi = ni + y;
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && __LDBL_MANT_DIG__ == 64
#define RECHNEN_X87_STRECKE 1

// The stretch of z^2 + c written out for the x87 unit. One iteration is a chain of three
// dependent operations (zr^2, minus zi^2, plus cr) of about four cycles each; GCC's
// register-stack code for the plain loop squares register copies (fld st(i), then fmul),
// which puts a copy into that chain. Here the squares are taken in place (zr * 2 * zi
// first, from a copy of zr, while zi is still whole), and the limit is tested before the
// values are overwritten, so an orbit that stops there keeps its z. Measured on seahorse valley
// (250000 orbits up to 1000): 5 to 7 % faster than the plain loop GCC makes. The
// operations and their operands are the plain walk's (zr * 2 = zr + zr exactly; sums and
// products commute bit for bit), each rounded to 64 bits as the x87 unit does by default,
// so the values are the same. The escape compare is false for NaN, as in C.
//
// The stack after each line, top first; the window's snapshot sr stays below ci.
#define RECHNEN_X87_LADEN \
  "fldt %[ci]\n\t"        \
  "fldt %[cr]\n\t"        \
  "fldt %[zi]\n\t"        \
  "fldt %[zr]\n" /* zr zi cr ci */
#define RECHNEN_X87_KOPF  \
  "1:\n\t"                \
  "cmp %[halt], %[i]\n\t" \
  "jge 3f\n\t"
#define RECHNEN_X87_SCHRITT                                                \
  "fld %%st(0)\n\t"                                                        \
  "fadd %%st(0), %%st\n\t" /* 2zr zr zi cr ci */                           \
  "fmul %%st(2), %%st\n\t" /* ni zr zi cr ci         ni = (zr * 2) * zi */ \
  "fxch %%st(2)\n\t"                                                       \
  "fmul %%st(0), %%st\n\t" /* zi2 zr ni cr ci */                           \
  "fxch %%st(1)\n\t"                                                       \
  "fmul %%st(0), %%st\n\t" /* zr2 zi2 ni cr ci */                          \
  "flds %[vier]\n\t"                                                       \
  "fld %%st(1)\n\t"                                                        \
  "fadd %%st(3), %%st\n\t"   /* s 4 zr2 zi2 ni cr ci     s = zr2 + zi2 */  \
  "fcomip %%st(1), %%st\n\t" /* CF = 0: s >= 4 */                          \
  "fstp %%st(0)\n\t"         /* zr2 zi2 ni cr ci */                        \
  "jae 2f\n\t"                                                             \
  "fsubp %%st, %%st(1)\n\t" /* nr ni cr ci            nr = zr2 - zi2 */    \
  "fadd %%st(2), %%st\n\t"  /* zr' ni cr ci           zr' = nr + cr */     \
  "fxch %%st(1)\n\t"                                                       \
  "fadd %%st(3), %%st\n\t" /* zi' zr' cr ci          zi' = ni + ci */      \
  "fxch %%st(1)\n\t"       /* zr' zi' cr ci */                             \
  "inc %[i]\n\t"
// At the limit: the escape test on z_i, z stored back.
#define RECHNEN_X87_HALT                     \
  "3:\n\t"                                   \
  "fld %%st(1)\n\t"                          \
  "fmul %%st(0), %%st\n\t"                   \
  "fld %%st(1)\n\t"                          \
  "fmul %%st(0), %%st\n\t"                   \
  "faddp %%st, %%st(1)\n\t" /* s zr zi .. */ \
  "flds %[vier]\n\t"                         \
  "fxch %%st(1)\n\t"                         \
  "fcomip %%st(1), %%st\n\t"                 \
  "fstp %%st(0)\n\t" /* zr zi cr ci .. */    \
  "setae %[raus]\n\t"                        \
  "fstpt %[zr]\n\t"                          \
  "fstpt %[zi]\n\t"
#define RECHNEN_X87_REGISTER \
  "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

inline constexpr float X87Vier = 4;

// After the loads: the loop, and the exits that leave the stack empty.
#define RECHNEN_X87_SCHLEIFE                   \
  RECHNEN_X87_KOPF RECHNEN_X87_SCHRITT         \
      "jmp 1b\n"                               \
      "2:\n\t" /* escaped: zr2 zi2 ni cr ci */ \
      "fstp %%st(0)\n\t"                       \
      "fstp %%st(0)\n\t"                       \
      "fstp %%st(0)\n\t"                       \
      "fstp %%st(0)\n\t"                       \
      "fstp %%st(0)\n\t"                       \
      "movb $1, %[raus]\n\t"                   \
      "jmp 4f\n" RECHNEN_X87_HALT              \
      "fstp %%st(0)\n\t"                       \
      "fstp %%st(0)\n"                         \
      "4:\n"

// Continues the orbit from z = (zr, zi).
[[gnu::always_inline]] inline bool StreckeX87(long double& zr, long double& zi,
                                              const long double& cr, const long double& ci,
                                              int32_t& i, int32_t halt) {
  unsigned char raus;
  asm(RECHNEN_X87_LADEN RECHNEN_X87_SCHLEIFE
      : [zr] "+m"(zr), [zi] "+m"(zi), [i] "+r"(i), [raus] "=r"(raus)
      : [halt] "r"(halt), [vier] "m"(X87Vier), [cr] "m"(cr), [ci] "m"(ci)
      : RECHNEN_X87_REGISTER);
  return raus != 0;
}

// Starts the orbit at z = (x, y), read where the caller keeps them; zr and zi are written
// where it stops at the halt. Spares the store and reload of z that StreckeX87 needs, which
// counts for the many short orbits.
template <bool Julia>
[[gnu::always_inline]] inline bool StartX87(const long double& x, const long double& y,
                                            const long double& cr, const long double& ci,
                                            long double& zr, long double& zi, int32_t& i,
                                            int32_t halt) {
  unsigned char raus;
  if constexpr (Julia) {
    asm("fldt %[ci]\n\t"
        "fldt %[cr]\n\t"
        "fldt %[y]\n\t"
        "fldt %[x]\n" RECHNEN_X87_SCHLEIFE
        : [zr] "=m"(zr), [zi] "=m"(zi), [i] "+r"(i), [raus] "=r"(raus)
        : [halt] "r"(halt), [vier] "m"(X87Vier), [cr] "m"(cr), [ci] "m"(ci), [x] "m"(x), [y] "m"(y)
        : RECHNEN_X87_REGISTER);
  } else {
    // z = c: two loads, not four.
    asm("fldt %[ci]\n\t"
        "fldt %[cr]\n\t"
        "fld %%st(1)\n\t"
        "fld %%st(1)\n" RECHNEN_X87_SCHLEIFE
        : [zr] "=m"(zr), [zi] "=m"(zi), [i] "+r"(i), [raus] "=r"(raus)
        : [halt] "r"(halt), [vier] "m"(X87Vier), [cr] "m"(x), [ci] "m"(y)
        : RECHNEN_X87_REGISTER);
  }
  return raus != 0;
}

// The same with the exact-repeat window: after each step the new z is compared with
// (sr, si), zr first from the stack, zi from memory only where zr matches. 0: halt
// reached, 1: escaped, 2: z repeated the snapshot.
[[gnu::always_inline]] inline int FensterX87(long double& zr, long double& zi,
                                             const long double& cr, const long double& ci,
                                             int32_t& i, int32_t halt, const long double& sr,
                                             const long double& si) {
  unsigned char raus;
  asm("fldt %[sr]\n\t" RECHNEN_X87_LADEN RECHNEN_X87_KOPF RECHNEN_X87_SCHRITT
      "fcomi %%st(4), %%st\n\t" /* zr' against sr */
      "jne 1b\n\t"
      "jp 1b\n\t"
      "fldt %[si]\n\t"
      "fcomip %%st(2), %%st\n\t" /* si against zi' */
      "jne 1b\n\t"
      "jp 1b\n\t"
      "movb $2, %[raus]\n\t" /* zr zi cr ci sr */
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "jmp 5f\n"
      "2:\n\t" /* escaped: zr2 zi2 ni cr ci sr */
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "movb $1, %[raus]\n\t"
      "jmp 5f\n" RECHNEN_X87_HALT
      "5:\n\t" /* cr ci sr */
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n\t"
      "fstp %%st(0)\n"
      : [zr] "+m"(zr), [zi] "+m"(zi), [i] "+r"(i), [raus] "=r"(raus)
      :
      [halt] "r"(halt), [vier] "m"(X87Vier), [cr] "m"(cr), [ci] "m"(ci), [sr] "m"(sr), [si] "m"(si)
      : RECHNEN_X87_REGISTER);
  return raus;
}

#undef RECHNEN_X87_LADEN
#undef RECHNEN_X87_KOPF
#undef RECHNEN_X87_SCHLEIFE
#undef RECHNEN_X87_SCHRITT
#undef RECHNEN_X87_HALT
#undef RECHNEN_X87_REGISTER
#endif

// Iterates from count i on until z_i has left the disc of radius 2 (true: the count is
// i) or i reaches halt, with no compare but those two, as the plain walk: the escape test
// on z_i, then the limit, then the step. Squares that overflow are infinite and so count
// as escaped.
//
// The kernels below are inlined into the pixel loop: a call would pass the 80-bit values
// through memory, and a load of an 80-bit value costs several times an operation on this
// unit.
//
// `zusatz`, where given, sees each z before its step (Vor) and keeps what it carries
// beside the orbit; the orbit then runs in the plain loop, which leaves z where it stopped.
struct OhneZusatz {};

template <Formel F, bool Julia, class Z = OhneZusatz>
[[gnu::always_inline]] inline bool Strecke(long double& zr, long double& zi, const long double& x,
                                           const long double& y, const long double& cr,
                                           const long double& ci, int32_t& i, int32_t halt,
                                           Z* zusatz = nullptr) {
  constexpr bool ohne = std::is_same_v<Z, OhneZusatz>;
#ifdef RECHNEN_X87_STRECKE
  if constexpr (F == Formel::hoch2 && ohne) {
    if constexpr (Julia)
      return StreckeX87(zr, zi, cr, ci, i, halt);
    else
      return StreckeX87(zr, zi, x, y, i, halt);
  }
#endif
  for (;;) {
    if (zr * zr + zi * zi >= 4) return true;
    if (i >= halt) return false;
    if constexpr (!ohne) zusatz->Vor(zr, zi);
    Weiter<F, Julia>(zr, zi, x, y, cr, ci);
    ++i;
  }
}

// The same from the orbit's start z = (x, y); zr and zi are set where it stops at the
// halt.
template <Formel F, bool Julia, class Z = OhneZusatz>
[[gnu::always_inline]] inline bool StreckeAb(const long double& x, const long double& y,
                                             const long double& cr, const long double& ci,
                                             long double& zr, long double& zi, int32_t& i,
                                             int32_t halt, Z* zusatz = nullptr) {
#ifdef RECHNEN_X87_STRECKE
  if constexpr (F == Formel::hoch2 && std::is_same_v<Z, OhneZusatz>)
    return StartX87<Julia>(x, y, cr, ci, zr, zi, i, halt);
#endif
  zr = x;
  zi = y;
  return Strecke<F, Julia>(zr, zi, x, y, cr, ci, i, halt, zusatz);
}

// The exact-repeat test compares each value of a window of Fenster iterations with
// the snapshot taken at the window's start, so any cycle of period up to Fenster is
// found in the first window after the orbit has settled on it. The stretches between
// windows grow from ErsterAbstand to GroessterAbstand iterations, so the compares cost
// little once an orbit runs long.
inline constexpr int32_t Fenster = 64;
inline constexpr int32_t ErsterAbstand = 192;
inline constexpr int32_t GroessterAbstand = 4096;

// The count of one point: iterations until the orbit leaves the disc of radius 2 (a
// point on the circle has left it) or the limit is reached, exactly as the plain walk
// counts: the escape test on z_i, then the limit, then the step. In Julia mode the
// constant is (cr, ci), otherwise the point itself.
//
// Ends early only where the count is known to be the limit: a bit-for-bit repeat of an
// earlier value (the orbit then runs through values that all passed the escape test,
// for ever).
//
// One orbit at a time: the x87 stack has eight registers, and one z^2 orbit already
// keeps z, c, the two squares, their sum and the radius in them. Interleaving two
// orbits makes the compiler spill 80-bit values through memory, whose loads and stores
// cost several times an arithmetic operation on this unit: measured slower than one.
template <Formel F, bool Julia, class Z = OhneZusatz>
[[gnu::always_inline]] inline int32_t Iteriere(const long double& x, const long double& y,
                                               const long double& cr, const long double& ci,
                                               int32_t limit, Z* zusatz = nullptr) {
  constexpr bool ohne = std::is_same_v<Z, OhneZusatz>;
  if (limit <= 0) return 0;
  long double zr, zi;
  int32_t i = 0;
  const auto fertig = [&](int32_t n) {
    if constexpr (!ohne) zusatz->Ende(zr, zi);
    return n;
  };
  // A stretch without compares, then windows compared with their first value and
  // stretches twice as long as the one before.
  bool raus =
      StreckeAb<F, Julia>(x, y, cr, ci, zr, zi, i, std::min(ErsterAbstand, limit), zusatz);
  for (int32_t abstand = ErsterAbstand;;) {
    if (raus || i >= limit) return fertig(i);
    const long double sr = zr, si = zi;
    const int32_t ende = i + std::min(Fenster, limit - i);
#ifdef RECHNEN_X87_STRECKE
    if constexpr (F == Formel::hoch2 && ohne) {
      const int ergebnis = FensterX87(zr, zi, Julia ? cr : x, Julia ? ci : y, i, ende, sr, si);
      if (ergebnis == 1) return i;
      if (ergebnis == 2) return limit;
    } else
#endif
    {
      for (;;) {
        if (zr * zr + zi * zi >= 4) return fertig(i);
        if (i >= ende) break;
        if constexpr (!ohne) zusatz->Vor(zr, zi);
        Weiter<F, Julia>(zr, zi, x, y, cr, ci);
        ++i;
        if (zr == sr && zi == si) return fertig(limit);
      }
    }
    if (i >= limit) return fertig(i);
    abstand = std::min(2 * abstand, GroessterAbstand);
    raus = Strecke<F, Julia>(zr, zi, x, y, cr, ci, i, i + std::min(abstand, limit - i), zusatz);
  }
}

// The same count with no compare but the escape test and the limit: the plain loop, for
// orbits that cannot be cut short before the limit anyway (they converge too slowly to
// repeat a value exactly).
template <Formel F, bool Julia, class Z = OhneZusatz>
[[gnu::always_inline]] inline int32_t IteriereSchlicht(const long double& x, const long double& y,
                                                       const long double& cr, const long double& ci,
                                                       int32_t limit, Z* zusatz = nullptr) {
  long double zr, zi;
  int32_t i = 0;
  StreckeAb<F, Julia>(x, y, cr, ci, zr, zi, i, limit, zusatz);
  if constexpr (!std::is_same_v<Z, OhneZusatz>) zusatz->Ende(zr, zi);
  return i;
}

// The same count for z^2 + c with the trap of c (which must be aktiv): the orbit is
// tested against the trap on its first value and after stretches of FallenAbstand,
// twice that, ... up to GroessterFallenAbstand iterations. An orbit inside the trap never
// escapes, so its count is the limit. The first tests come early: where a trap pays at
// all, most orbits reach it within a few dozen iterations, and a test costs about one
// iteration. No exact-repeat windows: an orbit converging to the trap's cycle enters
// the trap long before it could repeat a value bit for bit.
inline constexpr int32_t FallenAbstand = 4;
inline constexpr int32_t GroessterFallenAbstand = 128;

template <bool Julia, class Z = OhneZusatz>
[[gnu::always_inline]] inline int32_t IteriereMitFalle(const long double& x, const long double& y,
                                                       const long double& cr, const long double& ci,
                                                       int32_t limit, const Falle& falle,
                                                       Z* zusatz = nullptr) {
  if (limit <= 0) return 0;
  if (Gefangen(falle, x, y)) return limit;
  long double zr, zi;
  int32_t i = 0;
  bool raus = StreckeAb<Formel::hoch2, Julia>(x, y, cr, ci, zr, zi, i,
                                              std::min(FallenAbstand, limit), zusatz);
  for (int32_t abstand = FallenAbstand;;) {
    if (raus || i >= limit) {
      if constexpr (!std::is_same_v<Z, OhneZusatz>) zusatz->Ende(zr, zi);
      return i;
    }
    if (Gefangen(falle, zr, zi)) return limit;
    abstand = std::min(2 * abstand, GroessterFallenAbstand);
    raus = Strecke<Formel::hoch2, Julia>(zr, zi, x, y, cr, ci, i, i + std::min(abstand, limit - i),
                                         zusatz);
  }
}

// Calls rechne.template operator()<F, Julia>() once, with the formula and the mode of m
// as template arguments, so that every kernel is compiled for its own formula and mode
// and the choice is made once per call, not once per iteration. A formula outside the
// five calls nothing.
template <class Rechnung>
inline void MitFormel(const Modus& m, Rechnung&& rechne) {
  const auto mit = [&]<bool Julia>() {
    switch (m.formel) {
      case Formel::hoch2: return rechne.template operator()<Formel::hoch2, Julia>();
      case Formel::hoch3: return rechne.template operator()<Formel::hoch3, Julia>();
      case Formel::hoch4: return rechne.template operator()<Formel::hoch4, Julia>();
      case Formel::sinus: return rechne.template operator()<Formel::sinus, Julia>();
      case Formel::kosinus: return rechne.template operator()<Formel::kosinus, Julia>();
    }
  };
  if (m.julia)
    mit.template operator()<true>();
  else
    mit.template operator()<false>();
}

}  // namespace rechnen
