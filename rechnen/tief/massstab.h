// The scale of a deep picture and the precision its numbers need: which axis decides the
// scale (decided exactly on the bounds' decimal digits), M, and each pixel's coordinate
// as the grid's value rounded once.
#pragma once

#include <cstdint>

#include "mpfr_zahl.h"
#include "tiefansicht.h"

namespace rechnen::tief {

// Whether the real extent |mag_max - mag_min| is strictly larger than the imaginary one,
// so that it decides the scale: decided on the decimal values of the bounds themselves,
// so that equal extents ("2e-30" both) are equal however the bits round them (the height
// decides then). Bounds whose digits span more than a million places are compared at a
// million places' bits.
bool ReellEntscheidet(const Tiefansicht& a);

// The view's extents |mag_max - mag_min| and |imag_max - imag_min| at `bits`: the bounds
// read and subtracted at that precision. Throws for bounds MPFR cannot hold.
void Ausdehnungen(const Tiefansicht& a, long bits, Mpfr& e_re, Mpfr& e_im);

// Whether both extents are zero in the bounds' decimal values: a view without a scale.
// Throws for bounds outside the number grammar as LiesZahl does, where the whole numbers
// do not take them.
bool OhneJedeAusdehnung(const Tiefansicht& a);

// The bits the deep road's coordinates and reference orbits take beyond Genauigkeit: a
// reference loses about log2 |f'| bits a step, and one that lives longer than the
// pixels around it (near a Misiurewicz point, by some tens of steps) needs them for its
// own last steps.
constexpr long Bahnreserve = 64;

// The guard bits of the grid's coordinates before they are rounded to the working
// precision.
constexpr long Gitterbits = 128;

// The extents and the scale M at `bits`; with them the minima and the deciding extent at
// `bits` + Gitterbits, from which each pixel's coordinate min + j / M = min + j extent / N
// is made and rounded once.
struct Massstab {
  explicit Massstab(long bits)
      : bits(bits),
        m(bits),
        re(bits),
        im(bits),
        min_re(bits + Gitterbits),
        min_im(bits + Gitterbits),
        ausdehnung(bits + Gitterbits) {}
  long bits;
  Mpfr m, re, im;
  bool reell = true;  // the real extent decides
  Mpfr min_re, min_im, ausdehnung;
  int32_t teiler = 1;  // the pixels of the deciding axis

  // Pixel j's coordinate on the real (or imaginary) axis: the grid's value rounded once
  // to `bits`, so that a point binary numbers hold is held exactly (the middle pixel of
  // a view centred on c = i is i, whose orbit never escapes).
  void Koordinate(bool reelle_achse, int32_t j, Mpfr& aus) const;
};

// Fehler "Floating point division by zero" for a view without extent on the deciding
// axis; "'text' is not a valid floating point value" for bounds MPFR cannot hold.
Massstab BerechneMassstab(const Tiefansicht& a, int32_t breite, int32_t hoehe, long bits);

// The precision a view of this size needs: the bits that hold its largest coordinate
// (at least 2) at the pixel spacing, plus 64. Throws as BerechneMassstab does.
long Genauigkeit(const Tiefansicht& a, int32_t breite, int32_t hoehe);

}  // namespace rechnen::tief
