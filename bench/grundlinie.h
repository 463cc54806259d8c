// The rasteriser written out as plainly as it reads: every position through
// GaussToScreen, the formula chosen anew at each iteration. Speed work is measured
// against it, and the tests hold the real rasteriser to its pictures bit for bit.
#pragma once

#include <cstdint>

#include "rechnen/ansicht.h"
#include "rechnen/bild.h"
#include "rechnen/modus.h"

namespace grundlinie {

// Draws like rechnen::Berechnen; returns the number of iterations made.
int64_t Berechnen(const rechnen::Ansicht& a, const rechnen::Modus& modus, int32_t width,
                  int32_t height, rechnen::Bild& bild);

}  // namespace grundlinie
