// QImage-backed pictures with per-pixel access in 0x00BBGGRR colours.
#include "bitmap.h"

#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "fehler.h"
#include "rechnen/speicher.h"

namespace plattform {

namespace {

[[noreturn]] void KeinSpeicher(int fehlernummer) {
  if (fehlernummer != 0) throw Fehler(QString::fromLocal8Bit(std::strerror(fehlernummer)));
  throw Fehler(QStringLiteral("Out of system resources"));
}

}  // namespace

QRgb ZuQRgb(rechnen::Farbe f) { return qRgb(int(f & 0xFF), int((f >> 8) & 0xFF), int((f >> 16) & 0xFF)); }

rechnen::Farbe AusQRgb(QRgb c) {
  return rechnen::RGB(uint32_t(qRed(c)), uint32_t(qGreen(c)), uint32_t(qBlue(c)));
}

QImage NeuesBild(int32_t breite, int32_t hoehe, QImage::Format format) {
  const int tiefe = QImage::toPixelFormat(format).bitsPerPixel();
  // Rows are padded to 4 bytes; both sides are below 2^31, so this cannot wrap.
  const uint64_t zeile = (uint64_t(breite) * uint64_t(tiefe) + 31) / 32 * 4;
  if (zeile * uint64_t(hoehe) > rechnen::VerfuegbarerSpeicher()) KeinSpeicher(ENOMEM);
  errno = 0;
  QImage bild(breite, hoehe, format);
  if (bild.isNull()) KeinSpeicher(errno);
  return bild;
}

Bitmap::Bitmap(int32_t breite, int32_t hoehe) { SetzeGroesse(breite, hoehe); }

rechnen::Farbe Bitmap::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= breite_ || y >= hoehe_) return rechnen::Schwarz;
  return AusQRgb(reinterpret_cast<const QRgb*>(bild_.constScanLine(y))[x]);
}

void Bitmap::SetzePixel(int32_t x, int32_t y, rechnen::Farbe farbe) {
  if (x < 0 || y < 0 || x >= breite_ || y >= hoehe_) return;
  reinterpret_cast<QRgb*>(bild_.scanLine(y))[x] = ZuQRgb(farbe);
}

std::optional<rechnen::Zeilenziel> Bitmap::Zeilenspeicher() {
  if (Leer()) return std::nullopt;
  // bits() detaches a shared copy first, so the writes go to this image alone.
  uchar* bits = bild_.bits();
  return rechnen::Zeilenziel{reinterpret_cast<uint32_t*>(bits),
                             std::ptrdiff_t(bild_.bytesPerLine() / sizeof(QRgb)), 0, hoehe_,
                             rechnen::Pixelformat::XRGB};
}

void Bitmap::SetzeGroesse(int32_t breite, int32_t hoehe) {
  breite = std::max(breite, 0);
  hoehe = std::max(hoehe, 0);
  if (breite == breite_ && hoehe == hoehe_) return;
  QImage neu;
  if (breite > 0 && hoehe > 0) {
    neu = NeuesBild(breite, hoehe, QImage::Format_RGB32);
    neu.fill(Qt::white);
    const int32_t b = std::min(breite, breite_);
    const int32_t h = std::min(hoehe, hoehe_);
    if (b > 0)
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(neu.scanLine(y), bild_.constScanLine(y), size_t(b) * sizeof(QRgb));
  }
  bild_ = std::move(neu);
  breite_ = breite;
  hoehe_ = hoehe;
}

void Bitmap::Kopiere(const QImage& bild) {
  SetzeGroesse(bild.width(), bild.height());
  if (Leer()) return;
  const QImage quelle = bild.format() == QImage::Format_RGB32 ? bild : bild.convertToFormat(QImage::Format_RGB32);
  for (int32_t y = 0; y < hoehe_; ++y)
    std::memcpy(bild_.scanLine(y), quelle.constScanLine(y), size_t(breite_) * sizeof(QRgb));
}

void ZeichneGestreckt(QPainter& painter, const QRect& ziel, const Bitmap& bitmap) {
  if (bitmap.Leer()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(ziel, bitmap.Bild());
  painter.restore();
}

}  // namespace plattform
