// Picture files: Windows bitmap and JPEG encodings, and safe writing.
#include "bilddatei.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "fehler.h"

namespace plattform {

namespace {

void Schreibe16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}

void Schreibe32(char* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = char((v >> (8 * k)) & 0xFF);
}

// --- JPEG -----------------------------------------------------------------------

// libjpeg reports errors through error_exit, which must not return; it jumps back
// to the setjmp in Komprimiere. No C++ object with a destructor lives in the frames
// it jumps over.
struct Fehlerziel {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
};

void FehlerAusgang(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Fehlerziel*>(cinfo->err)->sprung, 1);
}

void KeineAusgabe(j_common_ptr) {}

// Compressed data collects in a growing buffer in memory.
struct Speicherziel {
  jpeg_destination_mgr pub;
  std::vector<JOCTET>* daten;
  bool voll;  // the buffer could not grow
};

void ZielBeginn(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  ziel->pub.next_output_byte = ziel->daten->data();
  ziel->pub.free_in_buffer = ziel->daten->size();
}

boolean ZielVoll(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  const size_t alt = ziel->daten->size();
  try {
    ziel->daten->resize(alt * 2);
  } catch (const std::exception&) {
    ziel->voll = true;
  }
  if (ziel->voll) cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  ziel->pub.next_output_byte = ziel->daten->data() + alt;
  ziel->pub.free_in_buffer = ziel->daten->size() - alt;
  return TRUE;
}

void ZielEnde(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  ziel->daten->resize(ziel->daten->size() - ziel->pub.free_in_buffer);
}

// Returns 0, or libjpeg's message number after a failure.
int Komprimiere(jpeg_compress_struct& cinfo, Fehlerziel& fehler, const QImage& rgb) {
  if (setjmp(fehler.sprung)) return fehler.pub.msg_code;
  cinfo.image_width = JDIMENSION(rgb.width());
  cinfo.image_height = JDIMENSION(rgb.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW zeile = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &zeile, 1);
  }
  jpeg_finish_compress(&cinfo);
  return 0;
}

struct Kompressor {
  jpeg_compress_struct cinfo{};
  Fehlerziel fehler{};
  Kompressor() {
    cinfo.err = jpeg_std_error(&fehler.pub);
    fehler.pub.error_exit = FehlerAusgang;
    fehler.pub.output_message = KeineAusgabe;
    jpeg_create_compress(&cinfo);
  }
  ~Kompressor() { jpeg_destroy_compress(&cinfo); }
  Kompressor(const Kompressor&) = delete;
  Kompressor& operator=(const Kompressor&) = delete;
};

// --- files ----------------------------------------------------------------------

QString Grund(QString text) {
  while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\n') ||
                             text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('.')))
    text.chop(1);
  return text;
}

[[noreturn]] void NichtErstellt(const QString& pfad, const QString& grund) {
  throw Fehler(QStringLiteral("Cannot create file \"%1\". %2").arg(pfad, Grund(grund)));
}

[[noreturn]] void Schreibfehler() { throw Fehler(QStringLiteral("Stream write error")); }

QString Systemgrund(int fehlernummer) { return QString::fromLocal8Bit(std::strerror(fehlernummer)); }

struct Deskriptor {
  int fd;
  ~Deskriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Devices and FIFOs cannot be replaced by a file without destroying them: write into
// them as they are. Non-blocking open so a FIFO without a reader fails instead of
// waiting forever.
void SchreibeDirekt(const QString& pfad, const QByteArray& daten) {
  Deskriptor d{::open(QFile::encodeName(pfad).constData(),
                      O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (d.fd < 0) NichtErstellt(pfad, Systemgrund(errno));
  const int flags = ::fcntl(d.fd, F_GETFL);
  if (flags >= 0) ::fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK);
  const char* p = daten.constData();
  qsizetype rest = daten.size();
  while (rest > 0) {
    const ssize_t n = ::write(d.fd, p, size_t(rest));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Schreibfehler();
    p += n;
    rest -= n;
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0) Schreibfehler();
}

}  // namespace

bool IstBitmapName(const QString& name) { return name.right(3) == QLatin1String("bmp"); }

QByteArray BitmapDaten(const Bitmap& bitmap) {
  if (bitmap.Leer()) return {};
  const uint64_t w = uint64_t(bitmap.Breite()), h = uint64_t(bitmap.Hoehe());
  const uint64_t pixelbytes = 4 * w * h;
  if (54 + pixelbytes > 0xFFFFFFFFu)
    throw Fehler(QStringLiteral("The picture is too large for a bitmap file (4 GB at most)"));
  QByteArray daten(qsizetype(54 + pixelbytes), '\0');
  char* p = daten.data();
  p[0] = 'B';
  p[1] = 'M';
  Schreibe32(p + 2, uint32_t(54 + pixelbytes));
  Schreibe32(p + 10, 54);
  Schreibe32(p + 14, 40);
  Schreibe32(p + 18, uint32_t(w));
  Schreibe32(p + 22, uint32_t(h));
  Schreibe16(p + 26, 1);
  Schreibe16(p + 28, 32);
  Schreibe32(p + 34, uint32_t(pixelbytes));
  // Everything else in the headers is 0.
  char* pixel = p + 54;
  const QImage& bild = bitmap.Bild();
  for (int y = int(h) - 1; y >= 0; --y) {
    const QRgb* zeile = reinterpret_cast<const QRgb*>(bild.constScanLine(y));
    for (uint64_t x = 0; x < w; ++x) {
      pixel[0] = char(qBlue(zeile[x]));
      pixel[1] = char(qGreen(zeile[x]));
      pixel[2] = char(qRed(zeile[x]));
      pixel += 4;
    }
  }
  return daten;
}

QByteArray JpegDaten(const Bitmap& bitmap) {
  if (bitmap.Leer()) return {};
  QImage rgb = NeuesBild(bitmap.Breite(), bitmap.Hoehe(), QImage::Format_RGB888);
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* quelle = reinterpret_cast<const QRgb*>(bitmap.Bild().constScanLine(y));
    uchar* ziel = rgb.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      ziel[3 * x] = uchar(qRed(quelle[x]));
      ziel[3 * x + 1] = uchar(qGreen(quelle[x]));
      ziel[3 * x + 2] = uchar(qBlue(quelle[x]));
    }
  }

  std::vector<JOCTET> daten;
  try {
    daten.resize(65536);
  } catch (const std::exception&) {
    throw Fehler(QStringLiteral("Out of memory while expanding memory stream"));
  }
  Kompressor k;
  Speicherziel ziel{};
  ziel.pub.init_destination = ZielBeginn;
  ziel.pub.empty_output_buffer = ZielVoll;
  ziel.pub.term_destination = ZielEnde;
  ziel.daten = &daten;
  k.cinfo.dest = &ziel.pub;
  const int fehler = Komprimiere(k.cinfo, k.fehler, rgb);
  if (ziel.voll) throw Fehler(QStringLiteral("Out of memory while expanding memory stream"));
  if (fehler != 0) throw Fehler(QStringLiteral("JPEG error #%1").arg(fehler));
  return QByteArray(reinterpret_cast<const char*>(daten.data()), qsizetype(daten.size()));
}

void SchreibeDatei(const QString& name, const QByteArray& daten) {
  const QFileInfo info(name);
  const QString pfad = info.absoluteFilePath();
  if (info.exists() && !info.isFile()) {
    SchreibeDirekt(pfad, daten);
    return;
  }
  // QSaveFile words a target it may not write in its own way; the system's reason
  // is what the user needs to see.
  if (info.exists() && ::access(QFile::encodeName(pfad).constData(), W_OK) != 0)
    NichtErstellt(pfad, Systemgrund(errno));
  QSaveFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) NichtErstellt(pfad, datei.errorString());
  if (datei.write(daten) != daten.size()) {
    datei.cancelWriting();
    Schreibfehler();
  }
  if (!datei.commit()) Schreibfehler();
}

void SpeichereBild(const Bitmap& bitmap, const QString& name) {
  SchreibeDatei(name, IstBitmapName(name) ? BitmapDaten(bitmap) : JpegDaten(bitmap));
}

}  // namespace plattform
