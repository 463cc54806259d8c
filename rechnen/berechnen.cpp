// The escape-time rasteriser: draws the current view into an image.
#include "berechnen.h"

#include "abbildung.h"
#include "formeln.h"
#include "pixelfarbe.h"

namespace rechnen {

namespace {

template <Formel F, bool Julia>
void Walk(const Ansicht& a, Farbschema schema, int32_t width, int32_t height, Bild& bild) {
  // The scale is the same for every pixel of one call, and so are the offsets of the
  // mapping: the positions come out exactly as GaussToScreen gives them.
  const long double m = Massstab(a, width, height);
  if (!(m > 0) || !std::isfinite(m)) return;
  const long double schritt = 1 / m;
  const long double versatz_x = (-a.mag_min) * m;
  const long double versatz_y = (-a.imag_min) * m;

  long double x = a.mag_min;
  for (;;) {
    const int32_t spalte = ZuPixel(x * m + versatz_x);
    if (!(spalte < width)) return;
    long double y = a.imag_min;
    for (;;) {
      const int32_t zeile = ZuPixel(y * m + versatz_y);
      if (!(zeile < height)) break;
      const int32_t i = Iteriere<F, Julia>(x, y, a.mag_j, a.imag_j, a.iterationen);
      bild.SetzePixel(spalte, zeile, Pixelfarbe(i, a.iterationen, a.zufall, schema));
      const long double weiter = y + schritt;
      // Past the resolution of the numbers the walk cannot reach the next row.
      if (weiter == y) return;
      y = weiter;
    }
    const long double weiter = x + schritt;
    if (weiter == x) return;
    x = weiter;
  }
}

template <bool Julia>
void WalkMitFormel(const Ansicht& a, const Modus& modus, int32_t width, int32_t height,
                   Bild& bild) {
  switch (modus.formel) {
    case Formel::hoch2: return Walk<Formel::hoch2, Julia>(a, modus.schema, width, height, bild);
    case Formel::hoch3: return Walk<Formel::hoch3, Julia>(a, modus.schema, width, height, bild);
    case Formel::hoch4: return Walk<Formel::hoch4, Julia>(a, modus.schema, width, height, bild);
    case Formel::sinus: return Walk<Formel::sinus, Julia>(a, modus.schema, width, height, bild);
    case Formel::kosinus:
      return Walk<Formel::kosinus, Julia>(a, modus.schema, width, height, bild);
  }
}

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
  if (modus.julia)
    WalkMitFormel<true>(a, modus, width, height, bild);
  else
    WalkMitFormel<false>(a, modus, width, height, bild);
}

int32_t Iterationszahl(const Ansicht& a, const Modus& modus, long double x, long double y) {
  return modus.julia ? ZaehleMitFormel<true>(a, modus.formel, x, y)
                     : ZaehleMitFormel<false>(a, modus.formel, x, y);
}

}  // namespace rechnen
