// A view of the truth hunt on a decimal grid: its bounds are integers times 10^-stellen
// and its pixel spacing is `schritt` of those units on both axes, so that each bound's
// text is exact and a crop keeps the point of every pixel it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jagd/zahl.h"
#include "rechnen/modus.h"
#include "wahrheit.h"

namespace jagd {

struct Gitter {
  rechnen::Formel formel = rechnen::Formel::hoch2;
  bool julia = false;
  std::string mag_j = "0", imag_j = "0";  // exact decimal text
  long stellen = 0;
  Ganz schritt{1}, mag_min, imag_min;
  int32_t breite = 1, hoehe = 1, iterationen = 1;
};

// n times 10^-stellen in fixed notation, every digit and no trailing zero.
std::string Dezimaltext(const Ganz& n, long stellen);

// The view as the table files and the yardstick take it: the real extent breite *
// schritt, the imaginary one hoehe * schritt, so that M = 1 / spacing whichever axis
// decides.
wahrheit::Tabellenansicht Tabelle(const Gitter& g);

// The pixels [s0, s0 + breite) x [z0, z0 + hoehe) of g as a view of their own, on the
// same grid.
Gitter Ausschnitt(const Gitter& g, int32_t s0, int32_t z0, int32_t breite, int32_t hoehe);

// A pixel spacing m 10^-e with four digits m (1000 <= m <= 9999).
struct Abstand {
  int32_t mantisse = 1000;
  long exponent = 4;
  double Log10() const;
  double Log2() const;
};
Abstand AbstandZu(double log10_abstand);

// A view of breite x hoehe pixels at spacing `a` whose middle pixel (breite / 2, hoehe / 2)
// lies at the point p + (dx, dy) spacings (to 10^-extra spacings; with dx = dy = 0
// exactly at p's nearest grid point).
Gitter Platziere(rechnen::Formel f, bool julia, const std::string& mag_j, const std::string& imag_j,
                 const Komplex& p, double dx, double dy, const Abstand& a, int32_t breite,
                 int32_t hoehe, int32_t iterationen, int extra);

// The point of pixel (s, z) at `bits`.
Komplex Pixelpunkt(const Gitter& g, int32_t s, int32_t z, long bits);

// The table file's text: the comment lines (each after "# "), then the keys.
std::string Dateitext(const Gitter& g, const std::vector<std::string>& kommentar);

// The name of a formula in the table files (z2, z3, z4, sin, cos) and as people write it.
const char* Formelname(rechnen::Formel f);
const char* Formelbild(rechnen::Formel f);

}  // namespace jagd
