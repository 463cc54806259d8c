// The escape-time rasteriser: draws the current view into an image.
#include "berechnen.h"

#include "abbildung.h"
#include "formeln.h"
#include "raster.h"

namespace rechnen {

namespace {

template <bool Julia>
int32_t ZaehleMitFormel(const Ansicht& a, Formel f, long double x, long double y) {
  switch (f) {
    case Formel::hoch2: return Iteriere<Formel::hoch2, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
    case Formel::hoch3: return Iteriere<Formel::hoch3, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
    case Formel::hoch4: return Iteriere<Formel::hoch4, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
    case Formel::sinus: return Iteriere<Formel::sinus, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
    case Formel::kosinus:
      return Iteriere<Formel::kosinus, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
  }
  return 0;
}

}  // namespace

void Berechnen(const Ansicht& a, const Modus& modus, int32_t width, int32_t height, Bild& bild) {
  bild.SetzeBreite(width);
  bild.SetzeHoehe(height);
  // No pixel to draw: the walk would only step through empty columns.
  if (width <= 0 || height <= 0) return;
  const Raster raster(a, modus, width, height);
  const std::optional<Zeilenziel> ziel = bild.Zeilenspeicher();
  if (ziel && bild.Breite() == width && bild.Hoehe() == height && ziel->erste_zeile == 0 &&
      ziel->anzahl_zeilen == height)
    raster.Zeichne(*ziel);
  else
    raster.ZeichneEinzeln(bild);
}

int32_t Iterationszahl(const Ansicht& a, const Modus& modus, long double x, long double y) {
  return modus.julia ? ZaehleMitFormel<true>(a, modus.formel, x, y)
                     : ZaehleMitFormel<false>(a, modus.formel, x, y);
}

}  // namespace rechnen
