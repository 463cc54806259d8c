// Picture files: the format a name selects, its size limits, a picture whole or in bands.
#include "bilddatei.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "fehler.h"
#include "rechnen/speicher.h"

namespace plattform {

namespace {

constexpr uint64_t Bandbytes = uint64_t(16) << 20;

}  // namespace

bool IstBitmapName(const QString& name) { return name.right(3) == QLatin1String("bmp"); }

void PruefeFormat(const QString& name, int32_t breite, int32_t hoehe) {
  if (breite <= 0 || hoehe <= 0) return;
  if (IstBitmapName(name))
    PruefeBitmapGroesse(breite, hoehe);
  else
    PruefeJpegGroesse(breite, hoehe);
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
