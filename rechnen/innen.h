// Interior shortcuts for z^2 + c: regions around the attracting fixed point (c in the
// main cardioid) and the attracting 2-cycle (c in the period-2 disc) that the 80-bit
// orbit, once inside, provably never leaves, so the point's count is the limit. The
// argument is written out in rechnen/README.md; the margins below carry it.
#pragma once

namespace rechnen {

// A trap of the constant c: up to two centres with one radius. An orbit value z with
// |z - centre|^2 <= radius2 for one of the centres stays inside the disc of radius 2
// under the computed iteration for ever. Not aktiv where c is too close to the
// boundary of both regions (or outside them) for the margins to hold.
struct Falle {
  bool aktiv = false;
  bool zwei = false;  // a 2-cycle: both centres count
  long double re1 = 0, im1 = 0, re2 = 0, im2 = 0;
  long double radius2 = 0;
};

// The trap of z^2 + c for c = (cr, ci). Cheap for points clearly outside both regions.
Falle FalleFuer(long double cr, long double ci);

inline bool Gefangen(const Falle& f, long double zr, long double zi) {
  const long double dr = zr - f.re1, di = zi - f.im1;
  if (dr * dr + di * di <= f.radius2) return true;
  if (!f.zwei) return false;
  const long double er = zr - f.re2, ei = zi - f.im2;
  return er * er + ei * ei <= f.radius2;
}

}  // namespace rechnen
