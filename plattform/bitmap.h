// The program's images: QImage-backed pictures with per-pixel access in 0x00BBGGRR
// colours, which the rasteriser draws into and the windows and picture files show.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

#include "rechnen/bild.h"

class QPainter;

namespace plattform {

// 32 bits a pixel, like a true-colour display. Resizing sets width and height in one
// step with at most one new QImage, keeps the old pixels at the top left and fills the
// rest white. An image that cannot be had throws Fehler with the system's reason ("Out
// of system resources" when there is none) and leaves the old one as it was.
class Bitmap final : public rechnen::Bild {
 public:
  Bitmap() = default;
  Bitmap(int32_t breite, int32_t hoehe);

  int32_t Breite() const override { return breite_; }
  int32_t Hoehe() const override { return hoehe_; }
  void SetzeGroesse(int32_t breite, int32_t hoehe) override;
  rechnen::Farbe Pixel(int32_t x, int32_t y) const override;
  void SetzePixel(int32_t x, int32_t y, rechnen::Farbe farbe) override;
  // The QImage's rows, 0xFFRRGGBB each pixel; none while the image is empty.
  std::optional<rechnen::Zeilenziel> Zeilenspeicher() override;

  bool Leer() const { return breite_ <= 0 || hoehe_ <= 0; }
  // Null while the image is empty.
  const QImage& Bild() const { return bild_; }
  // The size and the pixels of a picture (Format_RGB32; a null one empties the image).
  void Kopiere(const QImage& bild);

 private:
  int32_t breite_ = 0;
  int32_t hoehe_ = 0;
  QImage bild_;
};

// Colours between the program's 0x00BBGGRR and Qt's 0xAARRGGBB.
QRgb ZuQRgb(rechnen::Farbe farbe);
rechnen::Farbe AusQRgb(QRgb farbe);

// A QImage of the given size and format, or Fehler with the reason it cannot be had.
QImage NeuesBild(int32_t breite, int32_t hoehe, QImage::Format format);

// Copies the whole image onto the target rectangle, stretched with plain pixel
// repetition: no smoothing, no blending. An empty image draws nothing.
void ZeichneGestreckt(QPainter& painter, const QRect& ziel, const Bitmap& bitmap);

}  // namespace plattform
