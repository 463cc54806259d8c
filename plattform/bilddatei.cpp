// Picture files: Windows bitmap and JPEG encodings, whole or in bands, and safe writing.
#include "bilddatei.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "fehler.h"
#include "rechnen/speicher.h"

namespace plattform {

namespace {

// --- bitmap -------------------------------------------------------------------------

constexpr uint64_t BitmapKopf = 54;

void Schreibe16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}

void Schreibe32(char* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = char((v >> (8 * k)) & 0xFF);
}

void SchreibeBitmapKopf(int32_t breite, int32_t hoehe, Ausgabe& ausgabe) {
  const uint64_t pixelbytes = 4 * uint64_t(breite) * uint64_t(hoehe);
  char kopf[BitmapKopf] = {};
  kopf[0] = 'B';
  kopf[1] = 'M';
  Schreibe32(kopf + 2, uint32_t(BitmapKopf + pixelbytes));
  Schreibe32(kopf + 10, uint32_t(BitmapKopf));
  Schreibe32(kopf + 14, 40);
  Schreibe32(kopf + 18, uint32_t(breite));
  Schreibe32(kopf + 22, uint32_t(hoehe));
  Schreibe16(kopf + 26, 1);
  Schreibe16(kopf + 28, 32);
  Schreibe32(kopf + 34, uint32_t(pixelbytes));
  ausgabe.Schreibe(kopf, BitmapKopf);
}

// One row as the file holds it: blue, green, red and an unused byte a pixel. `ziel`
// may be the row itself: each pixel is read before its own four bytes are written.
void BitmapZeile(const QRgb* quelle, char* ziel, int64_t breite) {
  for (int64_t x = 0; x < breite; ++x, ziel += 4) {
    const QRgb c = quelle[x];
    ziel[0] = char(qBlue(c));
    ziel[1] = char(qGreen(c));
    ziel[2] = char(qRed(c));
    ziel[3] = 0;
  }
}

// --- JPEG ---------------------------------------------------------------------------

// libjpeg reports errors through error_exit, which must not return; it jumps back to
// the setjmp of the one small function that made the libjpeg call. No C++ object with
// a destructor lives in the frames it jumps over.
struct Fehlerziel {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
};

void FehlerAusgang(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Fehlerziel*>(cinfo->err)->sprung, 1);
}

void KeineAusgabe(j_common_ptr) {}

// Compressed data goes to an Ausgabe through a buffer of this size. What reaches the
// Ausgabe does not depend on it.
constexpr size_t JpegPuffer = 1 << 16;

struct Jpegziel {
  jpeg_destination_mgr pub;
  Ausgabe* ausgabe;
  std::vector<JOCTET>* puffer;
  std::exception_ptr* fehler;  // what the Ausgabe threw
};

// Hands bytes to the Ausgabe; an error is kept, never thrown through libjpeg's frames.
bool Weitergeben(Jpegziel* ziel, size_t anzahl) noexcept {
  try {
    ziel->ausgabe->Schreibe(reinterpret_cast<const char*>(ziel->puffer->data()), qint64(anzahl));
    return true;
  } catch (...) {
    *ziel->fehler = std::current_exception();
    return false;
  }
}

void ZielBeginn(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  ziel->pub.next_output_byte = ziel->puffer->data();
  ziel->pub.free_in_buffer = ziel->puffer->size();
}

boolean ZielVoll(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  if (!Weitergeben(ziel, ziel->puffer->size()))
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  ZielBeginn(cinfo);
  return TRUE;
}

void ZielEnde(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  const size_t rest = ziel->puffer->size() - ziel->pub.free_in_buffer;
  if (rest > 0 && !Weitergeben(ziel, rest))
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

// The three libjpeg steps, each behind its own setjmp; true when it succeeded.
bool JpegBeginne(jpeg_compress_struct* cinfo, Fehlerziel* fehler, JDIMENSION breite,
                 JDIMENSION hoehe) {
  if (setjmp(fehler->sprung)) return false;
  cinfo->image_width = breite;
  cinfo->image_height = hoehe;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 100, TRUE);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_start_compress(cinfo, TRUE);
  return true;
}

bool JpegZeile(jpeg_compress_struct* cinfo, Fehlerziel* fehler, JSAMPROW zeile) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_write_scanlines(cinfo, &zeile, 1);
  return true;
}

bool JpegEnde(jpeg_compress_struct* cinfo, Fehlerziel* fehler) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_finish_compress(cinfo);
  return true;
}

// libjpeg's compression object, released whatever happens after it is made.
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

// A JPEG stream of quality 100 onto an Ausgabe, fed one row at a time from the top.
class Jpegkodierer {
 public:
  Jpegkodierer(Ausgabe& ausgabe, int32_t breite, int32_t hoehe)
      : puffer_(JpegPuffer), rgb_(size_t(breite) * 3) {
    ziel_.pub.init_destination = ZielBeginn;
    ziel_.pub.empty_output_buffer = ZielVoll;
    ziel_.pub.term_destination = ZielEnde;
    ziel_.ausgabe = &ausgabe;
    ziel_.puffer = &puffer_;
    ziel_.fehler = &ausgabefehler_;
    cinfo_.dest = &ziel_.pub;
    Pruefe(JpegBeginne(&cinfo_, &fehler_, JDIMENSION(breite), JDIMENSION(hoehe)));
  }

  // The samples reach the encoder in red, green, blue order.
  void Zeile(const QRgb* quelle) {
    const size_t breite = rgb_.size() / 3;
    for (size_t x = 0; x < breite; ++x) {
      rgb_[3 * x] = JSAMPLE(qRed(quelle[x]));
      rgb_[3 * x + 1] = JSAMPLE(qGreen(quelle[x]));
      rgb_[3 * x + 2] = JSAMPLE(qBlue(quelle[x]));
    }
    Pruefe(JpegZeile(&cinfo_, &fehler_, rgb_.data()));
  }

  void Ende() { Pruefe(JpegEnde(&cinfo_, &fehler_)); }

 private:
  void Pruefe(bool gelungen) {
    if (gelungen) return;
    if (ausgabefehler_) std::rethrow_exception(ausgabefehler_);
    throw Fehler(QStringLiteral("JPEG error #%1").arg(fehler_.pub.msg_code));
  }

  Kompressor k_;
  jpeg_compress_struct& cinfo_ = k_.cinfo;
  Fehlerziel& fehler_ = k_.fehler;
  Jpegziel ziel_{};
  std::vector<JOCTET> puffer_;
  std::vector<JSAMPLE> rgb_;
  std::exception_ptr ausgabefehler_;
};

// --- files --------------------------------------------------------------------------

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
  int fd = -1;
  ~Deskriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and tells whether the data made it.
  bool Schliesse() {
    const int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
};

bool AllesSchreiben(int fd, const char* daten, size_t laenge) {
  while (laenge > 0) {
    const ssize_t n = ::write(fd, daten, std::min(laenge, size_t(1) << 30));
    if (n > 0) {
      daten += n;
      laenge -= size_t(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// The data on the disk before the file counts as written; a file system that cannot
// sync (EINVAL) is no failure.
bool AufDerPlatte(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL; }

// Copies a whole file from its start onto the current position of another.
bool KopiereDatei(int von, int nach) {
  std::vector<char> puffer(1 << 20);
  for (off_t stelle = 0;;) {
    const ssize_t n = ::pread(von, puffer.data(), puffer.size(), stelle);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!AllesSchreiben(nach, puffer.data(), size_t(n))) return false;
    stelle += n;
  }
}

// Bytes into a regular file through a buffer, so that rows of a narrow picture do not
// each cost a system call.
class Dateiausgabe final : public Ausgabe {
 public:
  explicit Dateiausgabe(int fd) : fd_(fd) {}
  void Schreibe(const char* daten, qint64 laenge) override {
    if (laenge <= 0) return;
    const size_t n = size_t(laenge);
    if (puffer_.size() + n > Kapazitaet) Leere();
    if (n >= Kapazitaet) {
      if (!AllesSchreiben(fd_, daten, n)) Schreibfehler();
      return;
    }
    puffer_.insert(puffer_.end(), daten, daten + n);
  }
  void Leere() {
    if (!puffer_.empty() && !AllesSchreiben(fd_, puffer_.data(), puffer_.size())) Schreibfehler();
    puffer_.clear();
  }

 private:
  static constexpr size_t Kapazitaet = 1 << 20;
  int fd_;
  std::vector<char> puffer_;
};

// The whole content of a file before the file itself is touched: in memory while it is
// small, beyond that in a temporary file without a name, which vanishes with the
// process whatever happens.
class Zwischenspeicher final : public Ausgabe {
 public:
  void Schreibe(const char* daten, qint64 laenge) override {
    if (laenge <= 0) return;
    const size_t n = size_t(laenge);
    if (datei_.fd < 0 && speicher_.size() + n <= Grenze) {
      try {
        speicher_.insert(speicher_.end(), daten, daten + n);
        return;
      } catch (const std::bad_alloc&) {
      }
    }
    if (datei_.fd < 0) Auslagern();
    if (!AllesSchreiben(datei_.fd, daten, n)) Schreibfehler();
  }

  // Everything written so far onto the current position of `fd`.
  bool KopiereNach(int fd) const {
    if (datei_.fd >= 0) return KopiereDatei(datei_.fd, fd);
    return AllesSchreiben(fd, speicher_.data(), speicher_.size());
  }

 private:
  static constexpr size_t Grenze = size_t(64) << 20;

  void Auslagern() {
    const QString ordner = QDir::tempPath();
    const QByteArray name = QFile::encodeName(ordner);
    datei_.fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (datei_.fd < 0) {
      QByteArray vorlage = name + "/spiralis-XXXXXX";
      datei_.fd = ::mkostemp(vorlage.data(), O_CLOEXEC);
      if (datei_.fd >= 0) ::unlink(vorlage.constData());
    }
    if (datei_.fd < 0) NichtErstellt(ordner, Systemgrund(errno));
    if (!AllesSchreiben(datei_.fd, speicher_.data(), speicher_.size())) Schreibfehler();
    std::vector<char>().swap(speicher_);
  }

  std::vector<char> speicher_;
  Deskriptor datei_;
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
  if (!d.Schliesse()) Schreibfehler();
}

// Writes a complete content over an existing file that may be written but not
// replaced. The file keeps its inode, owner and mode; only this write can fail, and
// a shorter content is cut to its length afterwards.
void UeberschreibeAnOrt(const QString& pfad, const QByteArray& ziel,
                        const std::function<bool(int fd)>& kopieren) {
  Deskriptor d{::open(ziel.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC)};
  if (d.fd < 0) NichtErstellt(pfad, Systemgrund(errno));
  if (!kopieren(d.fd)) Schreibfehler();
  const off_t laenge = ::lseek(d.fd, 0, SEEK_CUR);
  if (laenge < 0 || ::ftruncate(d.fd, laenge) != 0 || !AufDerPlatte(d.fd) || !d.Schliesse())
    Schreibfehler();
}

mode_t NeueDateirechte() {
  const mode_t maske = ::umask(0);
  ::umask(maske);
  return 0666 & ~maske;
}

// The name of the temporary file under way, for VerwirfTemporaereDatei: plain memory
// and a lock-free flag, all a signal handler may touch.
char laufende_ersatzdatei[4096];
std::atomic<bool> ersatzdatei_laeuft{false};

// The temporary file beside the target; removed unless it has replaced the target.
struct Ersatzdatei {
  QByteArray name;
  Deskriptor d;
  void Melde(const QByteArray& n) {
    name = n;
    if (size_t(n.size()) < sizeof laufende_ersatzdatei) {
      std::memcpy(laufende_ersatzdatei, n.constData(), size_t(n.size()) + 1);
      ersatzdatei_laeuft.store(true);
    }
  }
  // Renamed onto the target: nothing left to remove.
  void Uebergeben() {
    ersatzdatei_laeuft.store(false);
    name.clear();
  }
  ~Ersatzdatei() {
    if (name.isEmpty()) return;
    ersatzdatei_laeuft.store(false);
    ::unlink(name.constData());
  }
};

bool DarfNichtErsetzen(int fehlernummer) { return fehlernummer == EACCES || fehlernummer == EPERM; }

// --- bands --------------------------------------------------------------------------

constexpr uint64_t Bandbytes = uint64_t(16) << 20;

}  // namespace

bool IstBitmapName(const QString& name) { return name.right(3) == QLatin1String("bmp"); }

void PruefeFormat(const QString& name, int32_t breite, int32_t hoehe) {
  if (breite <= 0 || hoehe <= 0) return;
  if (IstBitmapName(name)) {
    if (BitmapKopf + 4 * uint64_t(breite) * uint64_t(hoehe) > 0xFFFFFFFFu)
      throw Fehler(QStringLiteral("The picture is too large for a bitmap file (4 GB at most)"));
  } else if (breite > JPEG_MAX_DIMENSION || hoehe > JPEG_MAX_DIMENSION) {
    throw Fehler(QStringLiteral("JPEG error #%1").arg(int(JERR_IMAGE_TOO_BIG)));
  }
}

void SchreibeBitmap(const Bitmap& bitmap, Ausgabe& ausgabe) {
  if (bitmap.Leer()) return;
  PruefeFormat(QStringLiteral("bmp"), bitmap.Breite(), bitmap.Hoehe());
  SchreibeBitmapKopf(bitmap.Breite(), bitmap.Hoehe(), ausgabe);
  std::vector<char> zeile(size_t(4) * size_t(bitmap.Breite()));
  const QImage& bild = bitmap.Bild();
  for (int32_t y = bitmap.Hoehe() - 1; y >= 0; --y) {
    BitmapZeile(reinterpret_cast<const QRgb*>(bild.constScanLine(y)), zeile.data(),
                bitmap.Breite());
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
  struct Speicher final : Ausgabe {
    QByteArray daten;
    void Schreibe(const char* p, qint64 n) override {
      try {
        daten.append(p, qsizetype(n));
      } catch (const std::bad_alloc&) {
        throw Fehler(QStringLiteral("Out of memory while expanding memory stream"));
      }
    }
  } speicher;
  Jpegkodierer kodierer(speicher, bitmap.Breite(), bitmap.Hoehe());
  const QImage& bild = bitmap.Bild();
  for (int32_t y = 0; y < bitmap.Hoehe(); ++y)
    kodierer.Zeile(reinterpret_cast<const QRgb*>(bild.constScanLine(y)));
  kodierer.Ende();
  return speicher.daten;
}

void SchreibeDatei(const QString& name, const std::function<void(Ausgabe&)>& erzeugen) {
  const QFileInfo info(name);
  const QString pfad = info.absoluteFilePath();
  if (info.exists() && !info.isFile()) {
    SchreibeDirekt(pfad, erzeugen);
    return;
  }
  const bool vorhanden = info.exists();
  // Through a symbolic link the file it leads to is replaced, not the link.
  const QByteArray ziel = QFile::encodeName(vorhanden ? info.canonicalFilePath() : pfad);
  struct stat alt {};
  if (vorhanden && (::faccessat(AT_FDCWD, ziel.constData(), W_OK, AT_EACCESS) != 0 ||
                    ::stat(ziel.constData(), &alt) != 0))
    NichtErstellt(pfad, Systemgrund(errno));

  Ersatzdatei ersatz;
  QByteArray vorlage = ziel + ".XXXXXX";
  ersatz.d.fd = ::mkostemp(vorlage.data(), O_CLOEXEC);
  if (ersatz.d.fd < 0) {
    const int grund = errno;
    // A folder that takes no new file while the file itself may be written (someone
    // else's folder, a file made writable for us): the content is made in full first,
    // then written over the file.
    if (!vorhanden || !DarfNichtErsetzen(grund)) NichtErstellt(pfad, Systemgrund(grund));
    Zwischenspeicher inhalt;
    erzeugen(inhalt);
    UeberschreibeAnOrt(pfad, ziel, [&](int fd) { return inhalt.KopiereNach(fd); });
    return;
  }
  ersatz.Melde(vorlage);
  // Until the rename the target is untouched; leaving early removes the temporary file.
  Dateiausgabe ausgabe(ersatz.d.fd);
  erzeugen(ausgabe);
  ausgabe.Leere();
  // A replaced file keeps its permission bits; a new one gets what the umask allows.
  ::fchmod(ersatz.d.fd, vorhanden ? (alt.st_mode & 0777) : NeueDateirechte());
  if (!AufDerPlatte(ersatz.d.fd)) Schreibfehler();
  if (::rename(ersatz.name.constData(), ziel.constData()) != 0) {
    const int grund = errno;
    // A sticky folder lets us create files but not replace someone else's: the
    // complete temporary file is copied over the target instead.
    if (!vorhanden || !DarfNichtErsetzen(grund)) NichtErstellt(pfad, Systemgrund(grund));
    UeberschreibeAnOrt(pfad, ziel, [&](int fd) { return KopiereDatei(ersatz.d.fd, fd); });
    return;
  }
  ersatz.Uebergeben();
  if (!ersatz.d.Schliesse()) Schreibfehler();
}

void VerwirfTemporaereDatei() noexcept {
  if (ersatzdatei_laeuft.exchange(false)) ::unlink(laufende_ersatzdatei);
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

int32_t Bandhoehe(int32_t breite, int32_t hoehe) {
  if (breite <= 0 || hoehe <= 0) return 1;
  const uint64_t nach_speicher = std::max<uint64_t>(1, Bandbytes / (4 * uint64_t(breite)));
  // Some bands even for small pictures, so that progress can show; the rasteriser
  // shares out the pieces of even a single row among the cores.
  const uint64_t gewuenscht = std::max<uint64_t>((uint64_t(hoehe) + 99) / 100, 8);
  return int32_t(std::min({nach_speicher, gewuenscht, uint64_t(hoehe)}));
}

void SpeichereInBaendern(const QString& name, int32_t breite, int32_t hoehe,
                         const Bandzeichner& zeichnen, const Bandmeldung& melden,
                         int32_t bandhoehe) {
  SpeichereInBaendern(
      name, breite, hoehe, [&] { return zeichnen; }, melden, bandhoehe);
}

void SpeichereInBaendern(const QString& name, int32_t breite, int32_t hoehe,
                         const std::function<Bandzeichner()>& vorbereiten,
                         const Bandmeldung& melden, int32_t bandhoehe) {
  PruefeFormat(name, breite, hoehe);
  if (breite <= 0 || hoehe <= 0) {
    vorbereiten();
    SchreibeDatei(name, QByteArray());
    return;
  }
  if (bandhoehe <= 0) bandhoehe = Bandhoehe(breite, hoehe);
  bandhoehe = std::min(bandhoehe, hoehe);
  const uint64_t pixel = uint64_t(breite) * uint64_t(bandhoehe);
  std::unique_ptr<uint32_t[]> band;
  if (pixel * 4 <= rechnen::VerfuegbarerSpeicher() && pixel <= PTRDIFF_MAX / 4)
    band.reset(new (std::nothrow) uint32_t[size_t(pixel)]);
  if (!band) throw Fehler(Systemgrund(ENOMEM));
  const Bandzeichner zeichnen = vorbereiten();

  const std::ptrdiff_t schritt = breite;
  int64_t fertig = 0;
  auto zeichneBand = [&](int32_t erste, int32_t anzahl) {
    std::fill_n(band.get(), size_t(schritt) * size_t(anzahl), 0xFFFFFFFFu);
    zeichnen(band.get(), schritt, erste, anzahl);
  };
  auto gemeldet = [&](int32_t anzahl) {
    fertig += anzahl;
    if (melden) melden(fertig);
  };

  if (IstBitmapName(name)) {
    // The file holds the bottom row first: bands from the bottom up, each row turned
    // into the file's form where it lies.
    SchreibeDatei(name, [&](Ausgabe& ausgabe) {
      SchreibeBitmapKopf(breite, hoehe, ausgabe);
      for (int32_t ende = hoehe; ende > 0;) {
        const int32_t erste = std::max(0, ende - bandhoehe), anzahl = ende - erste;
        zeichneBand(erste, anzahl);
        for (int32_t k = anzahl - 1; k >= 0; --k) {
          uint32_t* zeile = band.get() + k * schritt;
          BitmapZeile(reinterpret_cast<const QRgb*>(zeile), reinterpret_cast<char*>(zeile), breite);
          ausgabe.Schreibe(reinterpret_cast<const char*>(zeile), qint64(breite) * 4);
        }
        gemeldet(anzahl);
        ende = erste;
      }
    });
    return;
  }
  SchreibeDatei(name, [&](Ausgabe& ausgabe) {
    Jpegkodierer kodierer(ausgabe, breite, hoehe);
    for (int32_t erste = 0; erste < hoehe;) {
      const int32_t anzahl = std::min(bandhoehe, hoehe - erste);
      zeichneBand(erste, anzahl);
      for (int32_t k = 0; k < anzahl; ++k)
        kodierer.Zeile(reinterpret_cast<const QRgb*>(band.get() + k * schritt));
      gemeldet(anzahl);
      erste += anzahl;
    }
    kodierer.Ende();
  });
}

}  // namespace plattform
