// The colour rule: a pixel's colour from its iteration count.
#pragma once

#include <cstdint>

#include "bild.h"
#include "modus.h"

namespace rechnen {

// The colour of a point that took `i` of at most `iterationen` iterations. A limit of
// 0 or below colours every point black.
Farbe Pixelfarbe(int32_t i, int32_t iterationen, int32_t zufall, Farbschema schema);

}  // namespace rechnen
