// Picture files: the format a name selects, the Windows bitmap and JPEG encodings,
// and writing a file so that a failure never leaves it half-written.
#pragma once

#include <QByteArray>
#include <QString>

#include "bitmap.h"

namespace plattform {

// True when the last three characters of the name (the whole name when shorter) are
// exactly "bmp"; every other name gets JPEG data.
bool IstBitmapName(const QString& name);

// A Windows bitmap at 32 bits a pixel: 14-byte file header, 40-byte information
// header, rows bottom-up as blue, green, red and an unused byte. An empty image gives
// no bytes.
QByteArray BitmapDaten(const Bitmap& bitmap);

// A baseline JFIF file of quality 100 made with libjpeg from a 24-bit RGB copy, with
// the floating-point DCT. An empty image gives no bytes. Throws Fehler "JPEG error #n"
// with libjpeg's message number, or "Out of memory while expanding memory stream".
QByteArray JpegDaten(const Bitmap& bitmap);

// Writes the data as the file's new content. A regular file (or a new one) is written
// to a temporary file beside it that replaces it only when complete; anything else that
// exists under the name (a device, a FIFO) is written directly. Throws Fehler
// "Cannot create file "<path>". <reason>" or "Stream write error"; after a failure a
// regular target is exactly as before.
void SchreibeDatei(const QString& name, const QByteArray& daten);

// The format the name selects, encoded and written.
void SpeichereBild(const Bitmap& bitmap, const QString& name);

}  // namespace plattform
