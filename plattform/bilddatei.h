// Picture files: the format a name selects and the sizes it can hold, the Windows
// bitmap and JPEG encodings of a whole picture or of one drawn band by band, and
// writing a file so that a failure never leaves it half-written.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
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

// Throws the Fehler that writing a picture of this size under this name would end
// with because of its size alone, so that a caller can refuse it before rendering:
// "JPEG error #41" when a side of a JPEG picture is above 65500 pixels, "The picture
// is too large for a bitmap file (4 GB at most)" when a bitmap file would pass 4 GB.
// A size without pixels (a side of 0 or less) passes: it gives an empty file.
void PruefeFormat(const QString& name, int32_t breite, int32_t hoehe);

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
// one) is written to a temporary file beside it that replaces it only when complete,
// with the old file's permission bits. Where the folder takes no new file (or no
// rename) but the existing file may be written, the content is first produced in full
// (in memory, or in an unnamed temporary file when large) and then written over the
// file in place, so only that last write can still fail. Anything else that exists
// under the name (a device, a FIFO) is written directly.
// Throws Fehler "Cannot create file "<path>". <reason>" or "Stream write error", or
// passes on what `erzeugen` throws; after a failure before the final write a regular
// target is exactly as before and no temporary file is left.
void SchreibeDatei(const QString& name, const std::function<void(Ausgabe&)>& erzeugen);
void SchreibeDatei(const QString& name, const QByteArray& daten);

// Removes the temporary file of a save under way, if there is one. Safe to call from a
// signal handler that ends the program, so an interrupted save leaves nothing behind.
void VerwirfTemporaereDatei() noexcept;

// The format the name selects, encoded and written.
void SpeichereBild(const Bitmap& bitmap, const QString& name);

// --- pictures drawn in bands --------------------------------------------------------

// Draws rows [erste_zeile, erste_zeile + anzahl_zeilen) of the picture as Qt's
// 0xFFRRGGBB (QImage::Format_RGB32): row erste_zeile + k starts at speicher + k * schritt.
// The memory arrives white; a pixel left alone stays white, as in a fresh image.
using Bandzeichner = std::function<void(uint32_t* speicher, std::ptrdiff_t schritt,
                                        int32_t erste_zeile, int32_t anzahl_zeilen)>;
// Told after each band how many rows of the picture are done.
using Bandmeldung = std::function<void(int64_t fertige_zeilen)>;

// Rows per band for a picture of this size: a band holds about 16 MB of pixels and
// never less than one row; smaller pictures still get some bands, so progress shows.
int32_t Bandhoehe(int32_t breite, int32_t hoehe);

// Writes the picture that `zeichnen` draws band by band in the format the name
// selects, as SchreibeDatei writes: the same bytes as SpeichereBild of the whole
// picture, with memory in proportion to the width only. A bitmap is drawn from its
// bottom band up, a JPEG picture from the top down with its compressed data going
// straight to the file. Before anything is drawn or the file is touched: the checks of
// PruefeFormat, and Fehler with the system's reason ("Cannot allocate memory") when
// one band cannot be had. `bandhoehe` 0 takes Bandhoehe.
void SpeichereInBaendern(const QString& name, int32_t breite, int32_t hoehe,
                         const Bandzeichner& zeichnen, const Bandmeldung& melden = {},
                         int32_t bandhoehe = 0);
// The same, with the drawing made by `vorbereiten` once the band memory is had and
// before the file is touched, so that the costly setup of a render comes after the
// cheap refusals and its errors leave no trace either.
void SpeichereInBaendern(const QString& name, int32_t breite, int32_t hoehe,
                         const std::function<Bandzeichner()>& vorbereiten,
                         const Bandmeldung& melden = {}, int32_t bandhoehe = 0);

}  // namespace plattform
