// The Qt-backed image: sizing, pixel colours, failures to allocate, stretched copies.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <QPainter>
#include <cstring>
#include <limits>

#include "plattform/bitmap.h"
#include "plattform/fehler.h"
#include "rechnen/berechnen.h"
#include "rechnen/reset.h"

namespace {

using namespace plattform;
using rechnen::Farbe;
using rechnen::RGB;

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWhite) {
  Bitmap b(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetzePixel(x, y, RGB(10 * x, 20 * y, 7));
  b.SetzeGroesse(5, 4);
  ASSERT_EQ(b.Breite(), 5);
  ASSERT_EQ(b.Hoehe(), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(b.Pixel(x, y), x < 3 && y < 2 ? RGB(10 * x, 20 * y, 7) : rechnen::Weiss)
          << x << "," << y;
  // Through an empty height and back: nothing survives.
  b.SetzeGroesse(5, 0);
  EXPECT_TRUE(b.Leer());
  EXPECT_EQ(b.Breite(), 5);
  b.SetzeGroesse(5, 1);
  EXPECT_EQ(b.Pixel(0, 0), rechnen::Weiss);
}

TEST(Bitmap, ColoursKeepTheirChannels) {
  Bitmap b(1, 1);
  for (Farbe f : {RGB(0x12, 0x34, 0x56), RGB(255, 0, 0), RGB(0, 0, 255), Farbe(0xFFFFFF), Farbe(0)}) {
    b.SetzePixel(0, 0, f);
    EXPECT_EQ(b.Pixel(0, 0), f);
  }
  b.SetzePixel(0, 0, RGB(255, 0, 0));  // red sits in the low byte
  EXPECT_EQ(b.Bild().pixel(0, 0), qRgb(255, 0, 0));
  b.SetzePixel(-1, 0, 0);
  b.SetzePixel(0, 1, 0);
  EXPECT_EQ(b.Pixel(0, 0), RGB(255, 0, 0));
}

TEST(Bitmap, SizeThatCannotBeHadIsAnErrorAndKeepsTheImage) {
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  // Far beyond the memory of any machine: 2^64, 2^53 and 2^53 bytes.
  for (auto [w, h] : {std::pair{max, max}, {max, 1 << 20}, {1 << 20, max}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Bitmap b(2, 2);
    b.SetzePixel(1, 1, 0x123456);
    try {
      b.SetzeGroesse(w, h);
      ADD_FAILURE() << "no error";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.Meldung(), QString::fromLocal8Bit(std::strerror(ENOMEM)));
    }
    EXPECT_EQ(b.Breite(), 2);
    EXPECT_EQ(b.Hoehe(), 2);
    EXPECT_EQ(b.Pixel(1, 1), 0x123456u);
  }
}

TEST(Bitmap, DrawsTheSamePictureAsTheMemoryImage) {
  rechnen::Ansicht a;
  rechnen::Zufallsgenerator z;
  const rechnen::Modus modus{rechnen::Formel::hoch3, false, rechnen::Farbschema::Bunt};
  rechnen::Reset(a, modus, z);
  Bitmap bitmap;
  rechnen::Speicherbild speicher;
  rechnen::Berechnen(a, modus, 97, 61, bitmap);
  rechnen::Berechnen(a, modus, 97, 61, speicher);
  ASSERT_EQ(bitmap.Breite(), 97);
  ASSERT_EQ(bitmap.Hoehe(), 61);
  // Through the bitmap's own reading and through Qt's: 0x00BBGGRR becomes 0xFFRRGGBB.
  for (int32_t y = 0; y < 61; ++y)
    for (int32_t x = 0; x < 97; ++x) {
      const Farbe f = speicher.Pixel(x, y);
      ASSERT_EQ(bitmap.Pixel(x, y), f) << x << "," << y;
      ASSERT_EQ(bitmap.Bild().pixel(x, y),
                0xFF000000u | (f & 0xFF) << 16 | (f & 0xFF00) | (f >> 16 & 0xFF))
          << x << "," << y;
    }
}

TEST(ZeichneGestreckt, RepeatsPixelsWithoutSmoothing) {
  Bitmap b(2, 2);
  b.SetzePixel(0, 0, RGB(255, 0, 0));
  b.SetzePixel(1, 0, RGB(0, 255, 0));
  b.SetzePixel(0, 1, RGB(0, 0, 255));
  b.SetzePixel(1, 1, RGB(0, 0, 0));
  QImage ziel(12, 12, QImage::Format_RGB32);
  ziel.fill(Qt::gray);
  {
    QPainter p(&ziel);
    ZeichneGestreckt(p, QRect(1, 1, 10, 10), b);
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      QRgb erwartet = QColor(Qt::gray).rgb();
      if (x >= 1 && x <= 10 && y >= 1 && y <= 10) {
        const bool rechts = x >= 6, unten = y >= 6;
        erwartet = unten ? (rechts ? qRgb(0, 0, 0) : qRgb(0, 0, 255))
                         : (rechts ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
      }
      ASSERT_EQ(ziel.pixel(x, y), erwartet) << x << "," << y;
    }
}

TEST(ZeichneGestreckt, EmptyImageDrawsNothing) {
  QImage ziel(4, 4, QImage::Format_RGB32);
  ziel.fill(Qt::black);
  Bitmap leer(5, 0);
  {
    QPainter p(&ziel);
    ZeichneGestreckt(p, QRect(0, 0, 4, 4), leer);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ziel.pixel(x, y), qRgb(0, 0, 0));
}

}  // namespace
