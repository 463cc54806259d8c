// The window's deep state and its rules.
#include "tiefzustand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

Walkurteil Fensterurteil(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe) {
  // A picture without pixels resolves nothing and needs nothing; bounds beyond the
  // numbers have no exact text for the deep road and keep the walk's answer.
  const bool endlich = std::isfinite(a.mag_min) && std::isfinite(a.mag_max) &&
                       std::isfinite(a.imag_min) && std::isfinite(a.imag_max);
  if (breite <= 0 || hoehe <= 0 || !endlich) return Beurteile(a, m, breite, hoehe);
  try {
    const Raster r(a, m, breite, hoehe);
    if (r.Steht()) return Walkurteil::steht;
    return r.Aufgeloest() ? Walkurteil::zeichnet : Walkurteil::treibt;
  } catch (const Gleitkommafehler& f) {
    return std::strcmp(f.what(), DivisionDurchNullText) == 0
               ? Walkurteil::ohne_ausdehnung
               : Walkurteil::fehler;
  }
}

bool VerlaesstDieTiefe(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe) {
  if (Fensterurteil(a, m, breite, hoehe) != Walkurteil::zeichnet) return false;
  if (breite <= 0 || hoehe <= 0) return true;
  // Each of the walk's N additions is off by at most half the spacing u of the numbers it
  // meets, so its positions stay within N u / 2 of the exact ones: a step of 2 N u keeps
  // every position within a quarter pixel, however the rounding falls.
  const long double e_re = std::fabs(a.mag_max - a.mag_min);
  const long double e_im = std::fabs(a.imag_max - a.imag_min);
  const long double schritt = e_re > e_im ? e_re / breite : e_im / hoehe;
  const int32_t n = std::max(breite, hoehe);
  const long double groesste =
      std::max({std::fabs(a.mag_min), std::fabs(a.mag_max), std::fabs(a.imag_min),
                std::fabs(a.imag_max)}) + schritt * n;
  if (!std::isfinite(groesste) || !(schritt > 0)) return true;
  const long double abstand = groesste > 0 ? std::ldexp(1.0L, std::ilogb(groesste) - 63)
                                           : std::numeric_limits<long double>::denorm_min();
  return schritt >= 2 * static_cast<long double>(n) * abstand;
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
  return u == Walkurteil::steht || u == Walkurteil::treibt ||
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
