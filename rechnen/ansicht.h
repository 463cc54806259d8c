// The view state: which part of the plane is shown, the iteration limit, the Julia
// constant, the Random base, the standard view put aside in Julia mode and the
// working values of the zoom selection.
#pragma once

#include <cstdint>

namespace rechnen {

// The standard-mode view kept while Julia mode is on.
struct Sicherungswerte {
  int32_t iterationen = 0;
  int32_t zufall = 0;
  long double mag_min = 0;
  long double mag_max = 0;
  long double imag_min = 0;
  long double imag_max = 0;
};

struct Ansicht {
  int32_t iterationen = 0;
  int32_t zufall = 0;
  // Column 0 is mag_min and row 0 is imag_min; the maxima count only through the
  // extents they span with the minima.
  long double mag_min = 0;
  long double mag_max = 0;
  long double imag_min = 0;
  long double imag_max = 0;
  long double mag_j = 0;
  long double imag_j = 0;
  Sicherungswerte Sicherung;

  // Zoom selection: pixel of the press, half-extents of the current and of the last
  // drawn rectangle, and the plane bounds the release will take over.
  int32_t anker_x = 0;
  int32_t anker_y = 0;
  int32_t halb_x = 0;
  int32_t halb_y = 0;
  int32_t alt_halb_x = 0;
  int32_t alt_halb_y = 0;
  long double neu_mag_min = 0;
  long double neu_mag_max = 0;
  long double neu_imag_min = 0;
  long double neu_imag_max = 0;
  bool ziehen = false;
};

}  // namespace rechnen
