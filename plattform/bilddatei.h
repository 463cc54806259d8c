// Picture files: the format a name selects, the Windows bitmap and JPEG encodings,
// and writing a file so that a failure never leaves it half-written.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "bitmap.h"

namespace plattform {

// Where encoded bytes go; a write that fails throws Fehler "Stream write error".
class Ausgabe {
 public:
  virtual ~Ausgabe() = default;
  virtual void Schreibe(const char* daten, qint64 laenge) = 0;
};

// True when the last three characters of the name (the whole name when shorter) are
// exactly "bmp"; every other name gets JPEG data.
bool IstBitmapName(const QString& name);

// A Windows bitmap at 32 bits a pixel: 14-byte file header, 40-byte information
// header, rows bottom-up as blue, green, red and an unused byte, written row by row.
// An empty image gives no bytes.
void SchreibeBitmap(const Bitmap& bitmap, Ausgabe& ausgabe);
QByteArray BitmapDaten(const Bitmap& bitmap);

// A baseline JFIF file of quality 100 made with libjpeg from the picture's rows as
// 24-bit RGB, with the floating-point DCT, compressed into memory. An empty image gives
// no bytes. Throws Fehler "JPEG error #n"
// with libjpeg's message number, or "Out of memory while expanding memory stream".
QByteArray JpegDaten(const Bitmap& bitmap);

// Writes what `erzeugen` produces as the file's new content. A regular file (or a new
// one) is written to a temporary file beside it that replaces it only when complete;
// anything else that exists under the name (a device, a FIFO) is written directly.
// Throws Fehler "Cannot create file "<path>". <reason>" or "Stream write error", or
// passes on what `erzeugen` throws; after a failure a regular target is exactly as
// before and no temporary file is left.
void SchreibeDatei(const QString& name, const std::function<void(Ausgabe&)>& erzeugen);
void SchreibeDatei(const QString& name, const QByteArray& daten);

// The format the name selects, encoded and written.
void SpeichereBild(const Bitmap& bitmap, const QString& name);

}  // namespace plattform
