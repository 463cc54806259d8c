// The escape-time rasteriser: draws the current view into an image.
#pragma once

#include <cstdint>

#include "ansicht.h"
#include "bild.h"
#include "modus.h"

namespace rechnen {

// Sizes the image (width and height in one step) and draws the view as the walk column
// by column, each column from the top, with the plane point accumulated step by step,
// would draw it (see Raster). A view whose scale is NaN draws nothing; a step too small
// to move the point any further ends the walk where it is. Mapping arithmetic that
// overflows, divides by zero or is invalid throws Gleitkommafehler before any pixel is
// drawn.
void Berechnen(const Ansicht& a, const Modus& modus, int32_t width, int32_t height, Bild& bild);

}  // namespace rechnen
