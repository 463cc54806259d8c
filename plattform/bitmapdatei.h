// The Windows bitmap encoding: its headers, its rows in the file's order, its size limit.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "ausgabe.h"
#include "bitmap.h"

namespace plattform {

// Throws Fehler "The picture is too large for a bitmap file (4 GB at most)" when the
// file of a picture of this size would pass what its 32-bit size fields hold. A size
// without pixels passes.
void PruefeBitmapGroesse(int32_t breite, int32_t hoehe);

// A Windows bitmap at 32 bits a pixel: 14-byte file header, 40-byte information
// header, rows bottom-up as blue, green, red and an unused byte, written row by row.
// An empty image gives no bytes.
void SchreibeBitmap(const Bitmap& bitmap, Ausgabe& ausgabe);
QByteArray BitmapDaten(const Bitmap& bitmap);

// The pieces of SchreibeBitmap, for a picture that arrives band by band: the 54 header
// bytes for a picture of this size, then every row, the bottom row first.
void SchreibeBitmapKopf(int32_t breite, int32_t hoehe, Ausgabe& ausgabe);
// One row as the file holds it: blue, green, red and an unused byte a pixel. `ziel`
// may be the row itself: each pixel is read before its own four bytes are written.
void BitmapZeile(const QRgb* quelle, char* ziel, int64_t breite);

}  // namespace plattform
