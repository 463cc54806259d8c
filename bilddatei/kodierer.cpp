// The picture formats behind one encoder.
#include "kodierer.h"

#include "bitmapkodierer.h"
#include "jpegkodierer.h"
#include "pngkodierer.h"

namespace bilddatei {

Zeilenfolge Folge(Format format) {
  return format == Format::Bitmap ? Zeilenfolge::VonUnten : Zeilenfolge::VonOben;
}

uint8_t* PackeRgb(uint32_t* xrgb, int64_t anzahl) {
  uint8_t* rgb = reinterpret_cast<uint8_t*>(xrgb);
  for (int64_t x = 0; x < anzahl; ++x) {
    const uint32_t c = xrgb[x];
    rgb[3 * x] = uint8_t(c >> 16);
    rgb[3 * x + 1] = uint8_t(c >> 8);
    rgb[3 * x + 2] = uint8_t(c);
  }
  return rgb;
}

void PruefeGroesse(Format format, int32_t breite, int32_t hoehe) {
  switch (format) {
    case Format::Bitmap: PruefeBitmapGroesse(breite, hoehe); break;
    case Format::Jpeg: PruefeJpegGroesse(breite, hoehe); break;
    case Format::Png: break;  // the format holds sides up to 2^31 - 1
  }
}

std::unique_ptr<Kodierer> NeuerKodierer(Format format, Ausgabe& ausgabe, int32_t breite,
                                        int32_t hoehe, std::string_view parameter) {
  switch (format) {
    case Format::Bitmap: return std::make_unique<Bitmapkodierer>(ausgabe, breite, hoehe);
    case Format::Jpeg: return std::make_unique<Jpegkodierer>(ausgabe, breite, hoehe, parameter);
    case Format::Png: return std::make_unique<Pngkodierer>(ausgabe, breite, hoehe, parameter);
  }
  return nullptr;
}

}  // namespace bilddatei
