// The JPEG encoding: libjpeg behind a row-by-row encoder that reports its errors as Fehler.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kodierer.h"

namespace bilddatei {

// Whether a side of the picture is above the 65500 pixels a JPEG side holds (a size
// without pixels is not).
bool JpegZuGross(int32_t breite, int32_t hoehe);

// Throws rechnen::Fehler "JPEG error #41" (libjpeg's message for a picture too large,
// which the window's export shows as it is) when JpegZuGross.
void PruefeJpegGroesse(int32_t breite, int32_t hoehe);

// A baseline JFIF stream of quality 100 made by libjpeg from 24-bit RGB rows with the
// floating-point DCT, its compressed data going onto the Ausgabe as it comes. A libjpeg
// failure throws rechnen::Fehler "JPEG error #n" with libjpeg's message number; what the
// Ausgabe throws comes out unchanged. A parameter text goes into comment segments right
// after the JFIF header (bildtext.h); without one the stream is exactly what it was
// before pictures carried text.
class Jpegkodierer final : public Kodierer {
 public:
  Jpegkodierer(Ausgabe& ausgabe, int32_t breite, int32_t hoehe, std::string_view parameter = {});
  ~Jpegkodierer() override;
  Jpegkodierer(const Jpegkodierer&) = delete;
  Jpegkodierer& operator=(const Jpegkodierer&) = delete;

  void Zeile(uint32_t* xrgb) override;
  void Ende() override;

 private:
  struct Zustand;  // libjpeg's objects, kept out of this header
  std::unique_ptr<Zustand> z_;
};

}  // namespace bilddatei
