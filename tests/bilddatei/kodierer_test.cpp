// The encoders: the bitmap bytes, the JPEG stream as libjpeg reads it back, the PNG
// stream as libpng reads it back, and what an output that fails does to each.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <csetjmp>
#include <exception>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bilddatei/bilddatei.h"
#include "bilddatei/jpegkodierer.h"
#include "bilddatei/kodierer.h"
#include "hilfen.h"

namespace {

using namespace bilddatei_test;
using bilddatei::Format;

uint32_t Lies32(const QByteArray& d, int o) {
  return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 |
         uint32_t(uint8_t(d[o + 2])) << 16 | uint32_t(uint8_t(d[o + 3])) << 24;
}
uint16_t Lies16(const QByteArray& d, int o) {
  return uint16_t(uint8_t(d[o]) | uint8_t(d[o + 1]) << 8);
}

// --- bitmap ---------------------------------------------------------------------------

TEST(Bitmapkodierer, HeadersAndBottomUpRows) {
  Bild b(3, 2);
  b(0, 0) = Xrgb(1, 2, 3);
  b(1, 0) = Xrgb(4, 5, 6);
  b(2, 0) = Xrgb(7, 8, 9);
  b(0, 1) = Xrgb(10, 11, 12);
  b(1, 1) = Xrgb(13, 14, 15);
  b(2, 1) = Xrgb(16, 17, 18);
  const QByteArray d = Daten(Format::Bitmap, b);
  ASSERT_EQ(d.size(), 54 + 4 * 3 * 2);
  EXPECT_EQ(d.left(2), QByteArray("BM"));
  const struct {
    int offset, groesse;
    uint32_t wert;
  } felder[] = {
      {2, 4, 78}, {6, 2, 0},  {8, 2, 0},   {10, 4, 54}, {14, 4, 40}, {18, 4, 3}, {22, 4, 2},
      {26, 2, 1}, {28, 2, 32}, {30, 4, 0}, {34, 4, 24}, {38, 4, 0},  {42, 4, 0}, {46, 4, 0},
      {50, 4, 0},
  };
  for (const auto& f : felder) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.groesse == 4 ? Lies32(d, f.offset) : Lies16(d, f.offset), f.wert);
  }
  // Bottom row first, left to right, blue, green, red and an unused byte.
  const QByteArray pixel("\x0C\x0B\x0A\x00\x0F\x0E\x0D\x00\x12\x11\x10\x00"
                         "\x03\x02\x01\x00\x06\x05\x04\x00\x09\x08\x07\x00",
                         24);
  EXPECT_EQ(d.mid(54), pixel);
}

TEST(Bitmapkodierer, OnePixelIsFiftyEightBytesAndEmptyIsNone) {
  EXPECT_EQ(Daten(Format::Bitmap, Bild(1, 1)).size(), 58);
  EXPECT_EQ(Daten(Format::Bitmap, Bild(0, 5)).size(), 0);
  EXPECT_EQ(Daten(Format::Jpeg, Bild(7, 0)).size(), 0);
  EXPECT_EQ(Daten(Format::Png, Bild(-3, 4)).size(), 0);
}

// --- JPEG -----------------------------------------------------------------------------

struct Segment {
  uint8_t marker;
  QByteArray inhalt;  // without the length bytes
};

// The marker segments up to and including the scan header, and whether the data
// ends with the end-of-image marker.
std::vector<Segment> Segmente(const QByteArray& d, bool& eoi) {
  std::vector<Segment> s;
  eoi = d.size() >= 2 && uint8_t(d[d.size() - 2]) == 0xFF && uint8_t(d[d.size() - 1]) == 0xD9;
  if (d.size() < 4 || uint8_t(d[0]) != 0xFF || uint8_t(d[1]) != 0xD8) return s;
  int p = 2;
  while (p + 4 <= d.size() && uint8_t(d[p]) == 0xFF) {
    const uint8_t marker = uint8_t(d[p + 1]);
    const int laenge = uint8_t(d[p + 2]) << 8 | uint8_t(d[p + 3]);
    s.push_back({marker, d.mid(p + 4, laenge - 2)});
    p += 2 + laenge;
    if (marker == 0xDA) break;
  }
  return s;
}

QByteArray Bytes(std::initializer_list<int> werte) {
  QByteArray b;
  for (int w : werte) b.append(char(w));
  return b;
}

TEST(Jpegkodierer, BaselineJfifWithQualityHundredTables) {
  const QByteArray d = Daten(Format::Jpeg, Bild(40, 24));
  bool eoi = false;
  const auto s = Segmente(d, eoi);
  EXPECT_TRUE(eoi);
  std::vector<uint8_t> marker;
  for (const auto& seg : s) marker.push_back(seg.marker);
  // SOI, APP0, two DQT, SOF0, four DHT, SOS: nothing else.
  EXPECT_EQ(marker, (std::vector<uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
  ASSERT_EQ(s.size(), 9u);

  // JFIF 1.01, no unit, density 1 x 1, no thumbnail.
  EXPECT_EQ(s[0].inhalt, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));

  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(s[1 + t].inhalt.size(), 65);
    EXPECT_EQ(uint8_t(s[1 + t].inhalt[0]), t);  // 8-bit precision, table t
    EXPECT_EQ(s[1 + t].inhalt.mid(1), QByteArray(64, '\x01'));
  }

  // 8 bits, height 24, width 40, Y 2x2 on table 0, Cb and Cr 1x1 on table 1.
  EXPECT_EQ(s[3].inhalt, Bytes({8, 0, 24, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

  // The standard Huffman tables: counts per code length, and the DC symbols.
  const struct {
    int klasse_id;
    std::vector<int> laengen;
  } tabellen[] = {
      {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}},
      {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
      {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
  };
  std::set<int> gesehen;
  for (int k = 4; k < 8; ++k) {
    const QByteArray& t = s[size_t(k)].inhalt;
    const int id = uint8_t(t[0]);
    gesehen.insert(id);
    for (const auto& erwartet : tabellen) {
      if (erwartet.klasse_id != id) continue;
      SCOPED_TRACE(id);
      int symbole = 0;
      for (int l = 0; l < 16; ++l) {
        EXPECT_EQ(uint8_t(t[1 + l]), erwartet.laengen[size_t(l)]);
        symbole += uint8_t(t[1 + l]);
      }
      EXPECT_EQ(t.size(), 17 + symbole);
      if ((id & 0x10) == 0) {
        EXPECT_EQ(t.mid(17), Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
      }
    }
  }
  EXPECT_EQ(gesehen, (std::set<int>{0x00, 0x10, 0x01, 0x11}));

  // One interleaved scan of all three components over the whole spectrum.
  EXPECT_EQ(s[8].inhalt, Bytes({3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

struct Jpegfehler {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
};

// Decodes with libjpeg; empty on failure.
QImage DekodiereJpeg(const QByteArray& d) {
  jpeg_decompress_struct cinfo{};
  Jpegfehler fehler{};
  cinfo.err = jpeg_std_error(&fehler.pub);
  fehler.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<Jpegfehler*>(c->err)->sprung, 1);
  };
  QImage bild;
  jpeg_create_decompress(&cinfo);
  if (setjmp(fehler.sprung) == 0) {
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(d.constData()),
                 static_cast<unsigned long>(d.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.do_fancy_upsampling = FALSE;  // each chroma sample covers its own 2 x 2 pixels
    jpeg_start_decompress(&cinfo);
    bild = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW zeile = bild.scanLine(int(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, &zeile, 1);
    }
    jpeg_finish_decompress(&cinfo);
  } else {
    bild = QImage();
  }
  jpeg_destroy_decompress(&cinfo);
  return bild;
}

TEST(Jpegkodierer, DecodesToThePictureInItsColours) {
  // Blocks of one colour each, so chroma subsampling costs nothing.
  const uint32_t farben[] = {Xrgb(255, 0, 0),     Xrgb(0, 255, 0), Xrgb(0, 0, 255),
                             Xrgb(255, 255, 254), Xrgb(0, 0, 0),   Xrgb(18, 52, 86)};
  Bild b(96, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 96; ++x) b(x, y) = farben[x / 16];
  const QImage bild = DekodiereJpeg(Daten(Format::Jpeg, b));
  ASSERT_EQ(bild.width(), 96);
  ASSERT_EQ(bild.height(), 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      const QRgb c = bild.pixel(x, y);
      const uint32_t f = farben[x / 16];
      EXPECT_NEAR(qRed(c), int((f >> 16) & 0xFF), 2) << x << "," << y;
      EXPECT_NEAR(qGreen(c), int((f >> 8) & 0xFF), 2) << x << "," << y;
      EXPECT_NEAR(qBlue(c), int(f & 0xFF), 2) << x << "," << y;
    }
}

// Refused with libjpeg's number whether the size check before the encoding finds it or
// libjpeg itself does, when the encoder is made without that check.
TEST(Jpegkodierer, SidesAbove65500AreRefused) {
  struct Leer final : bilddatei::Ausgabe {
    void Schreibe(const char*, int64_t laenge) override { geschrieben += laenge; }
    int64_t geschrieben = 0;
  };
  const struct {
    int32_t breite, hoehe;
    const char* meldung;
  } faelle[] = {
      {65501, 2, "JPEG error #41"},
      {2, 65501, "JPEG error #41"},
      {2147483647, 1, "JPEG error #41"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.breite << "x" << f.hoehe);
    EXPECT_EQ(Meldung([&] { bilddatei::PruefeJpegGroesse(f.breite, f.hoehe); }),
              QString::fromUtf8(f.meldung));
    Leer ausgabe;
    EXPECT_EQ(Meldung([&] { bilddatei::Jpegkodierer(ausgabe, f.breite, f.hoehe); }),
              QString::fromUtf8(f.meldung));
    EXPECT_EQ(ausgabe.geschrieben, 0);
  }
  EXPECT_FALSE(Daten(Format::Jpeg, Bild(65500, 1)).isEmpty());
}

// --- PNG ------------------------------------------------------------------------------

// A PNG stream read back with libpng: the header's fields and the pixels as 0xFFRRGGBB
// (8-bit RGB only), or the reason it could not be read.
struct Png {
  uint32_t breite = 0, hoehe = 0;
  int bittiefe = 0, farbtyp = 0, verschachtelung = 0;
  std::vector<uint32_t> pixel;
  std::string fehler;
};

struct Pngleser {
  const QByteArray* daten = nullptr;
  qsizetype stelle = 0;
  std::jmp_buf sprung;
  std::string fehler;
};

// libpng's calls, each behind the setjmp of this one function; the rows go into memory
// that outlives the jump.
bool LiesPng(png_structp png, png_infop info, Pngleser* leser, Png* ergebnis,
             std::vector<png_byte>* zeile) {
  if (setjmp(leser->sprung)) return false;
  // The layer writes sides far beyond libpng's default limit of a million pixels.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  ergebnis->breite = png_get_image_width(png, info);
  ergebnis->hoehe = png_get_image_height(png, info);
  ergebnis->bittiefe = png_get_bit_depth(png, info);
  ergebnis->farbtyp = png_get_color_type(png, info);
  ergebnis->verschachtelung = png_get_interlace_type(png, info);
  if (ergebnis->bittiefe != 8 || ergebnis->farbtyp != PNG_COLOR_TYPE_RGB ||
      ergebnis->verschachtelung != PNG_INTERLACE_NONE)
    return true;
  zeile->resize(size_t(ergebnis->breite) * 3);
  ergebnis->pixel.reserve(size_t(ergebnis->breite) * ergebnis->hoehe);
  for (uint32_t y = 0; y < ergebnis->hoehe; ++y) {
    png_read_row(png, zeile->data(), nullptr);
    for (uint32_t x = 0; x < ergebnis->breite; ++x)
      ergebnis->pixel.push_back(Xrgb((*zeile)[3 * x], (*zeile)[3 * x + 1], (*zeile)[3 * x + 2]));
  }
  png_read_end(png, nullptr);
  return true;
}

Png DekodierePng(const QByteArray& d) {
  Png ergebnis;
  Pngleser leser;
  leser.daten = &d;
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, &leser,
      [](png_structp p, png_const_charp text) {
        auto* l = static_cast<Pngleser*>(png_get_error_ptr(p));
        l->fehler = text;
        std::longjmp(l->sprung, 1);
      },
      [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &leser, [](png_structp p, png_bytep ziel, png_size_t n) {
    auto* l = static_cast<Pngleser*>(png_get_io_ptr(p));
    if (l->stelle + qsizetype(n) > l->daten->size()) png_error(p, "data ends early");
    std::memcpy(ziel, l->daten->constData() + l->stelle, n);
    l->stelle += qsizetype(n);
  });
  std::vector<png_byte> zeile;
  if (!LiesPng(png, info, &leser, &ergebnis, &zeile)) ergebnis.fehler = leser.fehler;
  if (ergebnis.fehler.empty() && leser.stelle != d.size()) ergebnis.fehler = "bytes after the end";
  png_destroy_read_struct(&png, &info, nullptr);
  return ergebnis;
}

TEST(Pngkodierer, EightBitRgbNotInterlacedWithThePicturesPixels) {
  const struct {
    int32_t breite, hoehe;
  } faelle[] = {
      {1, 1},
      {37, 23},
      {300, 250},
      // Beyond libpng's default limit of a million pixels a side.
      {1000001, 1},
      {1, 1000001},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.breite << "x" << f.hoehe);
    const Bild bild = Muster(f.breite, f.hoehe);
    const QByteArray d = Daten(Format::Png, bild);
    EXPECT_TRUE(d.startsWith("\x89PNG\r\n\x1A\n"));
    const Png png = DekodierePng(d);
    ASSERT_EQ(png.fehler, "");
    EXPECT_EQ(png.breite, uint32_t(f.breite));
    EXPECT_EQ(png.hoehe, uint32_t(f.hoehe));
    EXPECT_EQ(png.bittiefe, 8);
    EXPECT_EQ(png.farbtyp, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.verschachtelung, PNG_INTERLACE_NONE);
    EXPECT_TRUE(png.pixel == bild.pixel) << "the pixels differ";
  }
}

// --- every encoder --------------------------------------------------------------------

// What the output throws ends the encoding as it is, whether it comes with the header,
// amid the rows or at the end, and however deep in the codec library the write was.
TEST(Kodierer, WhatTheOutputThrowsComesOutUnchanged) {
  struct Abbruch : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // Fails on the write that would pass `grenze` bytes.
  struct Scheiternd final : bilddatei::Ausgabe {
    explicit Scheiternd(int64_t g) : grenze(g) {}
    void Schreibe(const char*, int64_t laenge) override {
      if (geschrieben + laenge > grenze) throw Abbruch("full at " + std::to_string(geschrieben));
      geschrieben += laenge;
    }
    int64_t grenze, geschrieben = 0;
  };
  // Large and varied enough that every codec writes several times.
  const Bild bild = Muster(400, 300);
  for (Format format : {Format::Bitmap, Format::Jpeg, Format::Png}) {
    const int64_t ganz = Daten(format, bild).size();
    for (int64_t grenze : {int64_t(0), ganz / 2, ganz - 1}) {
      SCOPED_TRACE(testing::Message() << Formatname(format) << ", " << grenze << " of " << ganz
                                      << " bytes");
      Scheiternd ausgabe(grenze);
      std::string meldung;
      try {
        auto kodierer = bilddatei::NeuerKodierer(format, ausgabe, bild.breite, bild.hoehe);
        std::vector<uint32_t> zeile(size_t(bild.breite));
        for (int32_t k = 0; k < bild.hoehe; ++k) {
          const int32_t y = bilddatei::Folge(format) == bilddatei::Zeilenfolge::VonUnten
                                ? bild.hoehe - 1 - k
                                : k;
          std::memcpy(zeile.data(), bild.Zeile(y), zeile.size() * sizeof(uint32_t));
          kodierer->Zeile(zeile.data());
        }
        kodierer->Ende();
      } catch (const Abbruch& e) {
        meldung = e.what();
      }
      EXPECT_EQ(meldung, "full at " + std::to_string(ausgabe.geschrieben));
      // The encoder's own handling of the error is over as well: a jump out of a catch
      // block in a codec's callback would leave the exception alive and "being handled"
      // for the rest of the thread's life, where a bare rethrow would find it.
      EXPECT_FALSE(std::current_exception())
          << "an exception is still being handled after the encoder's error was caught";
    }
  }
}

}  // namespace
