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
#include <poll.h>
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
  QByteArray* daten;
  bool voll;  // the buffer could not grow
};

void ZielBeginn(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  ziel->pub.next_output_byte = reinterpret_cast<JOCTET*>(ziel->daten->data());
  ziel->pub.free_in_buffer = size_t(ziel->daten->size());
}

boolean ZielVoll(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  const qsizetype alt = ziel->daten->size();
  try {
    ziel->daten->resize(alt * 2);
  } catch (const std::exception&) {
    ziel->voll = true;
  }
  if (ziel->voll) cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  ziel->pub.next_output_byte = reinterpret_cast<JOCTET*>(ziel->daten->data()) + alt;
  ziel->pub.free_in_buffer = size_t(ziel->daten->size() - alt);
  return TRUE;
}

void ZielEnde(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Speicherziel*>(cinfo->dest);
  ziel->daten->resize(ziel->daten->size() - qsizetype(ziel->pub.free_in_buffer));
}

// Returns 0, or libjpeg's message number after a failure. Each row is turned into
// red, green, blue samples just before it is passed on.
int Komprimiere(jpeg_compress_struct& cinfo, Fehlerziel& fehler, const QImage& bild, JSAMPLE* rgb) {
  if (setjmp(fehler.sprung)) return fehler.pub.msg_code;
  cinfo.image_width = JDIMENSION(bild.width());
  cinfo.image_height = JDIMENSION(bild.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const QRgb* quelle = reinterpret_cast<const QRgb*>(bild.constScanLine(int(cinfo.next_scanline)));
    for (int x = 0; x < bild.width(); ++x) {
      rgb[3 * x] = JSAMPLE(qRed(quelle[x]));
      rgb[3 * x + 1] = JSAMPLE(qGreen(quelle[x]));
      rgb[3 * x + 2] = JSAMPLE(qBlue(quelle[x]));
    }
    JSAMPROW zeile = rgb;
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

// Bytes into a temporary file that replaces the target only when complete.
class Sicherungsdatei final : public Ausgabe {
 public:
  explicit Sicherungsdatei(QSaveFile& datei) : datei_(datei) {}
  void Schreibe(const char* daten, qint64 laenge) override {
    if (datei_.write(daten, laenge) != laenge) Schreibfehler();
  }

 private:
  QSaveFile& datei_;
};

// Bytes straight into a device or FIFO. The descriptor stays non-blocking: a reader
// that stops taking data for ten seconds makes the write fail instead of hanging the
// program.
class Geraet final : public Ausgabe {
 public:
  explicit Geraet(int fd) : fd_(fd) {}
  void Schreibe(const char* daten, qint64 laenge) override {
    while (laenge > 0) {
      const ssize_t n = ::write(fd_, daten, size_t(laenge));
      if (n > 0) {
        daten += n;
        laenge -= n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd warten{fd_, POLLOUT, 0};
        if (::poll(&warten, 1, 10000) > 0 && (warten.revents & POLLOUT)) continue;
      }
      Schreibfehler();
    }
  }

 private:
  int fd_;
};

// Devices and FIFOs cannot be replaced by a file without destroying them: write into
// them as they are. Opening without blocking makes a FIFO without a reader fail at
// once instead of waiting forever.
void SchreibeDirekt(const QString& pfad, const std::function<void(Ausgabe&)>& erzeugen) {
  Deskriptor d{::open(QFile::encodeName(pfad).constData(),
                      O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (d.fd < 0) NichtErstellt(pfad, Systemgrund(errno));
  Geraet geraet(d.fd);
  erzeugen(geraet);
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0) Schreibfehler();
}

}  // namespace

bool IstBitmapName(const QString& name) { return name.right(3) == QLatin1String("bmp"); }

void SchreibeBitmap(const Bitmap& bitmap, Ausgabe& ausgabe) {
  if (bitmap.Leer()) return;
  const uint64_t w = uint64_t(bitmap.Breite()), h = uint64_t(bitmap.Hoehe());
  const uint64_t pixelbytes = 4 * w * h;
  if (54 + pixelbytes > 0xFFFFFFFFu)
    throw Fehler(QStringLiteral("The picture is too large for a bitmap file (4 GB at most)"));
  char kopf[54] = {};
  kopf[0] = 'B';
  kopf[1] = 'M';
  Schreibe32(kopf + 2, uint32_t(54 + pixelbytes));
  Schreibe32(kopf + 10, 54);
  Schreibe32(kopf + 14, 40);
  Schreibe32(kopf + 18, uint32_t(w));
  Schreibe32(kopf + 22, uint32_t(h));
  Schreibe16(kopf + 26, 1);
  Schreibe16(kopf + 28, 32);
  Schreibe32(kopf + 34, uint32_t(pixelbytes));
  ausgabe.Schreibe(kopf, 54);
  std::vector<char> zeile(size_t(4 * w));
  const QImage& bild = bitmap.Bild();
  for (int y = int(h) - 1; y >= 0; --y) {
    const QRgb* quelle = reinterpret_cast<const QRgb*>(bild.constScanLine(y));
    char* p = zeile.data();
    for (uint64_t x = 0; x < w; ++x, p += 4) {
      p[0] = char(qBlue(quelle[x]));
      p[1] = char(qGreen(quelle[x]));
      p[2] = char(qRed(quelle[x]));
      p[3] = 0;
    }
    ausgabe.Schreibe(zeile.data(), qint64(zeile.size()));
  }
}

QByteArray BitmapDaten(const Bitmap& bitmap) {
  struct Speicher final : Ausgabe {
    QByteArray daten;
    void Schreibe(const char* p, qint64 n) override { daten.append(p, qsizetype(n)); }
  } speicher;
  SchreibeBitmap(bitmap, speicher);
  return speicher.daten;
}

QByteArray JpegDaten(const Bitmap& bitmap) {
  if (bitmap.Leer()) return {};
  std::vector<JSAMPLE> zeile(size_t(bitmap.Breite()) * 3);
  QByteArray daten;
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
  const int fehler = Komprimiere(k.cinfo, k.fehler, bitmap.Bild(), zeile.data());
  if (ziel.voll) throw Fehler(QStringLiteral("Out of memory while expanding memory stream"));
  if (fehler != 0) throw Fehler(QStringLiteral("JPEG error #%1").arg(fehler));
  return daten;
}

void SchreibeDatei(const QString& name, const std::function<void(Ausgabe&)>& erzeugen) {
  const QFileInfo info(name);
  const QString pfad = info.absoluteFilePath();
  if (info.exists() && !info.isFile()) {
    SchreibeDirekt(pfad, erzeugen);
    return;
  }
  // QSaveFile words a target it may not write in its own way; the system's reason
  // is what the user needs to see.
  if (info.exists() && ::access(QFile::encodeName(pfad).constData(), W_OK) != 0)
    NichtErstellt(pfad, Systemgrund(errno));
  QSaveFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) NichtErstellt(pfad, datei.errorString());
  // Until the commit the target is untouched; leaving early discards the temporary file.
  Sicherungsdatei ausgabe(datei);
  erzeugen(ausgabe);
  if (!datei.commit()) Schreibfehler();
}

void SchreibeDatei(const QString& name, const QByteArray& daten) {
  SchreibeDatei(name, [&](Ausgabe& a) { a.Schreibe(daten.constData(), daten.size()); });
}

void SpeichereBild(const Bitmap& bitmap, const QString& name) {
  if (IstBitmapName(name)) {
    SchreibeDatei(name, [&](Ausgabe& a) { SchreibeBitmap(bitmap, a); });
    return;
  }
  // The compressed data is complete before the file is touched.
  const QByteArray jpeg = JpegDaten(bitmap);
  SchreibeDatei(name, jpeg);
}

}  // namespace plattform
