// The escape-time rasteriser: draws the current view into an image.
#include "berechnen.h"

#include "raster.h"

namespace rechnen {

void Berechnen(const Ansicht& a, const Modus& modus, int32_t width, int32_t height, Bild& bild) {
  bild.SetzeGroesse(width, height);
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

}  // namespace rechnen
