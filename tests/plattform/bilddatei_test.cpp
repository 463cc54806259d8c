// Picture files: the format a name selects, the bitmap bytes, the JPEG stream as
// libjpeg reads it back, and writing that never leaves a target half-written.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csetjmp>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdio>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include <jpeglib.h>

#include "plattform/bilddatei.h"
#include "plattform/fehler.h"

namespace {

using namespace plattform;
using rechnen::RGB;

TEST(IstBitmapName, LastThreeCharactersExactly) {
  const struct {
    const char* name;
    bool bitmap;
  } faelle[] = {
      {"bild.bmp", true},  {"/a/b/c.bmp", true}, {"bmp", true},      {"xbmp", true},
      {"bild.BMP", false}, {"bild.Bmp", false},  {"bild.jpg", false}, {"bild.jpeg", false},
      {"bild.png", false}, {"bild", false},      {"mp", false},      {"", false},
      {"bild.bmp ", false}, {"bild.bmp.jpg", false}, {"größe.bmp", true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(IstBitmapName(QString::fromUtf8(f.name)), f.bitmap);
  }
}

uint32_t Lies32(const QByteArray& d, int o) {
  return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 |
         uint32_t(uint8_t(d[o + 2])) << 16 | uint32_t(uint8_t(d[o + 3])) << 24;
}
uint16_t Lies16(const QByteArray& d, int o) {
  return uint16_t(uint8_t(d[o]) | uint8_t(d[o + 1]) << 8);
}

TEST(BitmapDaten, HeadersAndBottomUpRows) {
  Bitmap b(3, 2);
  b.SetzePixel(0, 0, RGB(1, 2, 3));
  b.SetzePixel(1, 0, RGB(4, 5, 6));
  b.SetzePixel(2, 0, RGB(7, 8, 9));
  b.SetzePixel(0, 1, RGB(10, 11, 12));
  b.SetzePixel(1, 1, RGB(13, 14, 15));
  b.SetzePixel(2, 1, RGB(16, 17, 18));
  const QByteArray d = BitmapDaten(b);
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

TEST(BitmapDaten, OnePixelIsFiftyEightBytesAndEmptyIsNone) {
  EXPECT_EQ(BitmapDaten(Bitmap(1, 1)).size(), 58);
  EXPECT_EQ(BitmapDaten(Bitmap(0, 5)).size(), 0);
  EXPECT_EQ(JpegDaten(Bitmap(7, 0)).size(), 0);
}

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

TEST(JpegDaten, BaselineJfifWithQualityHundredTables) {
  Bitmap b(40, 24);
  const QByteArray d = JpegDaten(b);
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
QImage Dekodiere(const QByteArray& d) {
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

TEST(JpegDaten, DecodesToThePictureInItsColours) {
  // Blocks of one colour each, so chroma subsampling costs nothing.
  const rechnen::Farbe farben[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                   RGB(255, 255, 254), RGB(0, 0, 0), RGB(18, 52, 86)};
  Bitmap b(96, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 96; ++x) b.SetzePixel(x, y, farben[x / 16]);
  const QImage bild = Dekodiere(JpegDaten(b));
  ASSERT_EQ(bild.width(), 96);
  ASSERT_EQ(bild.height(), 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      const QRgb c = bild.pixel(x, y);
      const rechnen::Farbe f = farben[x / 16];
      EXPECT_NEAR(qRed(c), int(f & 0xFF), 2) << x << "," << y;
      EXPECT_NEAR(qGreen(c), int((f >> 8) & 0xFF), 2) << x << "," << y;
      EXPECT_NEAR(qBlue(c), int(f >> 16), 2) << x << "," << y;
    }
}

TEST(JpegDaten, SidesAbove65500AreRefused) {
  for (auto [w, h] : {std::pair{65501, 2}, {2, 65501}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    try {
      JpegDaten(Bitmap(w, h));
      ADD_FAILURE() << "no error";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.Meldung(), QStringLiteral("JPEG error #41"));
    }
  }
  EXPECT_FALSE(JpegDaten(Bitmap(65500, 1)).isEmpty());
}

// --- writing files ------------------------------------------------------------------

class Schreiben : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ordner.isValid()); }

  QString Pfad(const QString& name) const { return ordner.filePath(name); }

  static QByteArray Inhalt(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
  }

  static void Lege(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  }

  static QStringList Dateien(const QString& ordner) {
    return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
  }

  // The error's message, or "" when there was none.
  static QString Meldung(const std::function<void()>& f) {
    try {
      f();
    } catch (const Fehler& e) {
      return e.Meldung();
    }
    return {};
  }

  // A tmpfs of our own under the test folder; false where mounting is not allowed.
  bool Einhaengen(const QString& pfad, const char* optionen) {
    QDir().mkpath(pfad);
    if (::mount("tmpfs", QFile::encodeName(pfad).constData(), "tmpfs", 0, optionen) != 0)
      return false;
    eingehaengt.push_back(pfad);
    return true;
  }
  void TearDown() override {
    for (const QString& p : eingehaengt) ::umount(QFile::encodeName(p).constData());
  }

  QTemporaryDir ordner;
  std::vector<QString> eingehaengt;
};

TEST_F(Schreiben, NewAndReplacedFilesLeaveNothingElseBehind) {
  const QString ziel = Pfad("bild.bmp");
  SchreibeDatei(ziel, "erste Fassung");
  EXPECT_EQ(Inhalt(ziel), "erste Fassung");
  SchreibeDatei(ziel, "zweite");
  EXPECT_EQ(Inhalt(ziel), "zweite");
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"bild.bmp"});
}

TEST_F(Schreiben, FoldersThatCannotHoldTheFile) {
  Lege(Pfad("datei"), "x");
  const struct {
    const char* name;
    QString ziel;
    const char* grund;
  } faelle[] = {
      {"missing folder", Pfad("fehlt/bild.bmp"), "No such file or directory"},
      {"path under a regular file", Pfad("datei/bild.jpg"), "Not a directory"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Meldung([&] { SchreibeDatei(f.ziel, "daten"); }),
              QStringLiteral("Cannot create file \"%1\". %2").arg(f.ziel, f.grund));
    EXPECT_FALSE(QFileInfo::exists(f.ziel));
  }
  EXPECT_EQ(Inhalt(Pfad("datei")), "x");
}

TEST_F(Schreiben, RelativeNamesAreReportedWithTheFullPath) {
  const QString vorher = QDir::currentPath();
  QDir::setCurrent(ordner.path());
  const QString meldung = Meldung([] { SchreibeDatei("fehlt/bild.bmp", "daten"); });
  QDir::setCurrent(vorher);
  EXPECT_EQ(meldung, QStringLiteral("Cannot create file \"%1\". No such file or directory")
                         .arg(QDir(ordner.path()).absoluteFilePath("fehlt/bild.bmp")));
}

TEST_F(Schreiben, ReadOnlyFolderKeepsTheOldFile) {
  const QString mount = Pfad("nurlesen");
  if (!Einhaengen(mount, "size=64k")) GTEST_SKIP() << "mounting is not allowed here";
  Lege(mount + "/bild.bmp", "alt");
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY, nullptr),
            0);
  EXPECT_EQ(Meldung([&] { SchreibeDatei(mount + "/bild.bmp", "neu"); }),
            QStringLiteral("Cannot create file \"%1/bild.bmp\". Read-only file system").arg(mount));
  EXPECT_EQ(Inhalt(mount + "/bild.bmp"), "alt");
}

TEST_F(Schreiben, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const QString mount = Pfad("klein");
  if (!Einhaengen(mount, "size=64k")) GTEST_SKIP() << "mounting is not allowed here";
  Lege(mount + "/bild.jpg", "alt");
  EXPECT_EQ(Meldung([&] { SchreibeDatei(mount + "/bild.jpg", QByteArray(1 << 20, 'x')); }),
            QStringLiteral("Stream write error"));
  EXPECT_EQ(Inhalt(mount + "/bild.jpg"), "alt");
  EXPECT_EQ(Dateien(mount), QStringList{"bild.jpg"});
}

TEST_F(Schreiben, DevicesAreWrittenDirectlyNeverReplaced) {
  const QString geraet = Pfad("full");
  if (::mknod(QFile::encodeName(geraet).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "device nodes cannot be made here";
  EXPECT_EQ(Meldung([&] { SchreibeDatei(geraet, "daten"); }), QStringLiteral("Stream write error"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(geraet).constData(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Dateien(ordner.path()), QStringList{"full"});

  // A device that takes the data gets it.
  const QString null = Pfad("null");
  ASSERT_EQ(::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(Meldung([&] { SchreibeDatei(null, "daten"); }), QString());
  ASSERT_EQ(::stat(QFile::encodeName(null).constData(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Schreiben, FifoWithoutReaderFailsInsteadOfWaiting) {
  const QString fifo = Pfad("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(Meldung([&] { SchreibeDatei(fifo, "daten"); }),
            QStringLiteral("Cannot create file \"%1\". No such device or address").arg(fifo));
}

TEST_F(Schreiben, FifoWithReaderGetsTheData) {
  const QString fifo = Pfad("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QByteArray gelesen;
  std::thread leser([&] {
    QFile f(fifo);
    if (f.open(QIODevice::ReadOnly)) gelesen = f.readAll();
  });
  // The writer finds the reader only once it has opened its end.
  QString meldung = "no reader";
  const QByteArray daten(300000, 'z');
  for (int versuch = 0; versuch < 200 && !meldung.isEmpty(); ++versuch) {
    meldung = Meldung([&] { SchreibeDatei(fifo, daten); });
    if (!meldung.isEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  leser.join();
  EXPECT_EQ(meldung, QString());
  EXPECT_EQ(gelesen.size(), daten.size());
}

TEST_F(Schreiben, PicturesInBothFormatsAndTheirFailures) {
  Bitmap gross(65501, 2);
  // Too wide for JPEG: the error, and an existing file keeps its content.
  Lege(Pfad("breit.jpg"), "alt");
  EXPECT_EQ(Meldung([&] { SpeichereBild(gross, Pfad("breit.jpg")); }),
            QStringLiteral("JPEG error #41"));
  EXPECT_EQ(Inhalt(Pfad("breit.jpg")), "alt");
  // The same picture as a bitmap is written.
  SpeichereBild(gross, Pfad("breit.bmp"));
  EXPECT_EQ(QFileInfo(Pfad("breit.bmp")).size(), 54 + 4 * 65501 * 2);
  // Names choose the format.
  SpeichereBild(Bitmap(2, 2), Pfad("klein.BMP"));
  EXPECT_TRUE(Inhalt(Pfad("klein.BMP")).startsWith("\xFF\xD8"));
  SpeichereBild(Bitmap(2, 2), Pfad("klein.bmp"));
  EXPECT_TRUE(Inhalt(Pfad("klein.bmp")).startsWith("BM"));
  // An empty picture is an empty file in either format.
  for (const char* name : {"leer.bmp", "leer.jpg"}) {
    SpeichereBild(Bitmap(0, 3), Pfad(name));
    EXPECT_EQ(Inhalt(Pfad(name)), QByteArray()) << name;
  }
}

}  // namespace
