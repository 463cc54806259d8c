// The JPEG encoding: libjpeg behind a row-by-row encoder that reports its errors as Fehler.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>

#include "ausgabe.h"
#include "bitmap.h"

namespace plattform {

// Throws the Fehler "JPEG error #41" (libjpeg's message for a picture too large) when
// a side is above 65500 pixels. A size without pixels passes.
void PruefeJpegGroesse(int32_t breite, int32_t hoehe);

// A baseline JFIF file of quality 100 made with libjpeg from the picture's rows as
// 24-bit RGB, with the floating-point DCT, compressed into memory. An empty image gives
// no bytes. Throws Fehler "JPEG error #n"
// with libjpeg's message number, or "Out of memory while expanding memory stream".
QByteArray JpegDaten(const Bitmap& bitmap);

// The same stream onto an Ausgabe, fed one row at a time from the top: the encoder of
// JpegDaten, for a picture that arrives band by band. A libjpeg failure throws Fehler
// "JPEG error #n"; what the Ausgabe throws comes out unchanged.
class Jpegkodierer {
 public:
  Jpegkodierer(Ausgabe& ausgabe, int32_t breite, int32_t hoehe);
  ~Jpegkodierer();
  Jpegkodierer(const Jpegkodierer&) = delete;
  Jpegkodierer& operator=(const Jpegkodierer&) = delete;

  // A row of the picture's width in Qt's 0xFFRRGGBB.
  void Zeile(const QRgb* quelle);
  // After the last row: the rest of the stream and its end marker.
  void Ende();

 private:
  struct Zustand;  // libjpeg's objects, kept out of this header
  std::unique_ptr<Zustand> z_;
};

}  // namespace plattform
