// Picture files: the format a name selects, its size limits, a picture whole or in bands.
// The encoders (bitmapdatei.h, jpegdatei.h) and the safe writing (dateischreiben.h)
// underneath have headers of their own, all reachable through this one.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ausgabe.h"
#include "bitmap.h"
#include "bitmapdatei.h"
#include "dateischreiben.h"
#include "jpegdatei.h"

namespace plattform {

// True when the last three characters of the name (the whole name when shorter) are
// exactly "bmp"; every other name gets JPEG data.
bool IstBitmapName(const QString& name);

// Throws the Fehler that writing a picture of this size under this name would end
// with because of its size alone, so that a caller can refuse it before rendering:
// "JPEG error #41" when a side of a JPEG picture is above 65500 pixels, "The picture
// is too large for a bitmap file (4 GB at most)" when a bitmap file would pass 4 GB.
// A size without pixels (a side of 0 or less) passes: it gives an empty file.
void PruefeFormat(const QString& name, int32_t breite, int32_t hoehe);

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
