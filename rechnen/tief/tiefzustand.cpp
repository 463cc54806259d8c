// The window's deep state and its rules.
#include "tiefzustand.h"

#include <algorithm>
#include <cstring>

#include "rechnen/gleitkomma.h"
#include "rechnen/raster.h"
#include "tiefraster.h"
#include "zoom.h"

namespace rechnen::tief {

Walkurteil Beurteile(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe) {
  try {
    const Raster r(a, m, breite, hoehe);
    return r.Steht() ? Walkurteil::steht : Walkurteil::zeichnet;
  } catch (const Gleitkommafehler& f) {
    return std::strcmp(f.what(), DivisionDurchNullText) == 0
               ? Walkurteil::ohne_ausdehnung
               : Walkurteil::fehler;
  }
}

Tiefansicht MitGrenzen(Tiefansicht t, const Tiefgrenzen& g) {
  t.mag_min = g.mag_min;
  t.mag_max = g.mag_max;
  t.imag_min = g.imag_min;
  t.imag_max = g.imag_max;
  return t;
}

Tiefgrenzen GrenzenVon(const Tiefansicht& t) { return {t.mag_min, t.mag_max, t.imag_min, t.imag_max}; }

bool HatAusdehnung(const Tiefgrenzen& g, int32_t breite, int32_t hoehe) {
  try {
    Genauigkeit(MitGrenzen({}, g), std::max(breite, 1), std::max(hoehe, 1));
    return breite > 0 && hoehe > 0;
  } catch (const Fehler&) {
    return false;
  }
}

bool GehoertInDieTiefe(Walkurteil u, const Tiefgrenzen& g, int32_t breite, int32_t hoehe) {
  return u == Walkurteil::steht ||
         (u == Walkurteil::ohne_ausdehnung && HatAusdehnung(g, breite, hoehe));
}

Tiefgrenzen Grenzen(const Ansicht& a) {
  return {ExakterText(a.mag_min), ExakterText(a.mag_max), ExakterText(a.imag_min),
          ExakterText(a.imag_max)};
}

void SetzeTief(Tiefzustand& z, Ansicht& a, const Tiefgrenzen& g) {
  z.an = true;
  z.grenzen = g;
  a.mag_min = NaechsteZahl(g.mag_min);
  a.mag_max = NaechsteZahl(g.mag_max);
  a.imag_min = NaechsteZahl(g.imag_min);
  a.imag_max = NaechsteZahl(g.imag_max);
}

Tiefansicht Tiefsicht(const Tiefzustand& z, const Ansicht& a) {
  Tiefansicht t = MitGrenzen({}, z.an ? z.grenzen : Grenzen(a));
  t.mag_j = ExakterText(a.mag_j);
  t.imag_j = ExakterText(a.imag_j);
  t.iterationen = a.iterationen;
  return t;
}

void SichereTief(Tiefzustand& z) {
  z.gesichert_an = z.an;
  z.gesichert = z.grenzen;
}

void StelleTiefWiederHer(Tiefzustand& z, Ansicht& a) {
  if (z.gesichert_an)
    SetzeTief(z, a, z.gesichert);
  else
    z.an = false;
}

}  // namespace rechnen::tief
