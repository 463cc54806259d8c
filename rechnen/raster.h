// The fast rasteriser: the positions of one view in one picture size worked out once,
// then the pixels iterated on every core and written straight into row memory, each
// exactly as the plain column-by-column walk writes it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ansicht.h"
#include "bild.h"
#include "gleitkomma.h"
#include "modus.h"
#include "pixelwert.h"
#include "team.h"

namespace rechnen {

// The plane positions of one axis, in the order the walk reaches them: the pixel each
// rounds to (ascending, each pixel once: where several positions round to the same
// pixel the last one wins) and the accumulated plane value.
struct Achsenpositionen {
  std::vector<int32_t> pixel;
  std::vector<long double> wert;
  size_t Anzahl() const { return pixel.size(); }
};

class Raster {
 public:
  // Works out the scale, the step and every position as the walk accumulates them.
  // Throws Gleitkommafehler where that arithmetic overflows, divides by zero or is
  // invalid, and std::bad_alloc where the positions cannot be held. A width or height
  // of 0 or below, or a scale that is NaN, draws nothing.
  Raster(const Ansicht& a, const Modus& m, int32_t width, int32_t height);

  // The pixels of the target's rows exactly as the plain walk writes them; pixels the
  // walk does not reach are left untouched. Rows outside the picture are ignored.
  // Returns how many of the pixels drawn reached the limit.
  int64_t Zeichne(const Zeilenziel& ziel) const;

  // The same pixels through the image's per-pixel writes, for images without row
  // memory. The image must already have the picture's size.
  void ZeichneEinzeln(Bild& bild) const;

  // The values of the target's rows: each pixel's count exactly as Zeichne counts it, with
  // its smooth count and, with `ableitung`, its distance estimate. Pixels the walk does
  // not reach are left untouched.
  void Werte(const Wertziel& ziel, bool ableitung) const;

  // Whether the walk gives every column and every row of the picture a position of its
  // own, each one step of the plane beyond the one before: below that resolution the
  // picture belongs to the deep road.
  bool Aufgeloest() const;

  // Whether the walk stopped inside the picture because its step no longer moved the
  // plane point: it cannot reach the next column or row. Views that only drift (pixels
  // shared or skipped) walk on.
  bool Steht() const { return steht_; }

  int32_t Breite() const { return breite_; }
  int32_t Hoehe() const { return hoehe_; }
  const Achsenpositionen& Spalten() const { return spalten_; }
  const Achsenpositionen& Zeilen() const { return zeilen_; }

 private:
  // The pieces of the rows [z0, z1) (indices of Zeilen()) on every core: `stueckweise`
  // (the shared context, the row's plane value and pixel, the piece's first and end
  // column) for each; the sum of what they return.
  template <Formel F, bool Julia, class Stueckweise>
  int64_t Verteile(size_t z0, size_t z1, bool farbtafel, const Stueckweise& stueckweise) const;
  // The indices of Zeilen() that fall in the picture rows [erste, erste + anzahl).
  std::pair<size_t, size_t> Zeilenbereich(int32_t erste, int32_t anzahl) const;

  int32_t breite_ = 0;
  int32_t hoehe_ = 0;
  int32_t iterationen_ = 0;
  int32_t zufall_ = 0;
  long double schritt_ = 0;  // the plane's step from one pixel to the next
  bool steht_ = false;
  long double mag_j_ = 0;
  long double imag_j_ = 0;
  Modus modus_;
  Achsenpositionen spalten_;
  Achsenpositionen zeilen_;
  // The colour of every count from 0 to the limit, where the limit is small enough.
  std::vector<Farbe> farben_;
};

}  // namespace rechnen
