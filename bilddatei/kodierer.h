// The picture formats behind one encoder: the header when it is made, then every row in
// the order the format keeps them, then the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ausgabe.h"

namespace bilddatei {

enum class Format : uint8_t { Bitmap, Jpeg, Png };

// Which row a format takes first.
enum class Zeilenfolge : uint8_t { VonOben, VonUnten };

class Kodierer {
 public:
  virtual ~Kodierer() = default;
  // A row of the picture's width in 0xFFRRGGBB a pixel, the next in the format's order.
  // The encoder turns the row into the format's bytes where it lies: its memory is
  // scratch afterwards, and no encoder needs a row buffer of its own.
  virtual void Zeile(uint32_t* xrgb) = 0;
  // After the last row: whatever the format keeps back, and its end.
  virtual void Ende() = 0;
};

Zeilenfolge Folge(Format format);

// Packs `anzahl` pixels of 0xFFRRGGBB into red, green and blue bytes where they lie and
// returns their start: each pixel is read before its three bytes are written, and they
// never reach a pixel not yet read.
uint8_t* PackeRgb(uint32_t* xrgb, int64_t anzahl);

// Throws rechnen::Fehler with the message writing a picture of this size would end
// with because of its size alone, so that a caller can refuse it before any work:
// "JPEG error #41" for a JPEG side above 65500 pixels, "The picture is too large for a
// bitmap file (4 GB at most)" for a bitmap file beyond 4 GB. A size without pixels (a
// side of 0 or less) passes: it gives an empty file.
void PruefeGroesse(Format format, int32_t breite, int32_t hoehe);

// An encoder that has written its header onto `ausgabe`. The size must have pixels.
// A PNG or JPEG file carries `parameter`, the picture's parameter text, where
// ParameterAusBild (bildtext.h) finds it again: it must then begin with Parameterkennung,
// or rechnen::Fehler says so. A bitmap carries no text. Without a text every format
// writes exactly the bytes it always wrote.
std::unique_ptr<Kodierer> NeuerKodierer(Format format, Ausgabe& ausgabe, int32_t breite,
                                        int32_t hoehe, std::string_view parameter = {});

}  // namespace bilddatei
