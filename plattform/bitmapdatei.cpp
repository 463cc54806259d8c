// The Windows bitmap encoding: its headers, its rows in the file's order, its size limit.
#include "bitmapdatei.h"

#include <vector>

#include "fehler.h"

namespace plattform {

namespace {

constexpr uint64_t BitmapKopf = 54;

void Schreibe16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}

void Schreibe32(char* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = char((v >> (8 * k)) & 0xFF);
}

}  // namespace

void PruefeBitmapGroesse(int32_t breite, int32_t hoehe) {
  if (breite <= 0 || hoehe <= 0) return;
  if (BitmapKopf + 4 * uint64_t(breite) * uint64_t(hoehe) > 0xFFFFFFFFu)
    throw Fehler(QStringLiteral("The picture is too large for a bitmap file (4 GB at most)"));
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

void BitmapZeile(const QRgb* quelle, char* ziel, int64_t breite) {
  for (int64_t x = 0; x < breite; ++x, ziel += 4) {
    const QRgb c = quelle[x];
    ziel[0] = char(qBlue(c));
    ziel[1] = char(qGreen(c));
    ziel[2] = char(qRed(c));
    ziel[3] = 0;
  }
}

void SchreibeBitmap(const Bitmap& bitmap, Ausgabe& ausgabe) {
  if (bitmap.Leer()) return;
  PruefeBitmapGroesse(bitmap.Breite(), bitmap.Hoehe());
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

}  // namespace plattform
