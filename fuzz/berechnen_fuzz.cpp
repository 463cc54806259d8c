// Fuzz target: the rasteriser on arbitrary views at small sizes. Bounds and Julia
// constant range from ordinary values over deep-zoom pairs to infinities and NaN; the
// limit is held below 300 so that a run stays short. The picture is drawn three
// times: through the row memory of the image kind the input picks (the in-memory
// image, the platform's bitmap, or rows fenced by poisoned guard cells), through
// per-pixel writes only, and by the plain walk. No write may leave the picture, the
// two ways of the rasteriser must agree (a thrown error included), and where it draws
// a picture, the plain walk must draw the same one. A thrown std::exception is a
// valid outcome for a view the arithmetic cannot map; std::bad_alloc is not, at these
// sizes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "grundlinie.h"
#include "plattform/bitmap.h"
#include "pruefen.h"
#include "rechnen/berechnen.h"
#include "rechnen/bild.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#endif

namespace {

using rechnen::Farbe;

class Leser {
 public:
  Leser(const uint8_t* p, size_t n) : p_(p), ende_(p + n) {}
  template <class T>
  T Lies() {
    return fuzz::Lies<T>(p_, ende_);
  }

  // A plane value: small exact values, a value close to the one before (deep zoom),
  // one of the awkward values, or any 80-bit number arithmetic can produce.
  long double Wert(long double vorher) {
    const uint8_t art = Lies<uint8_t>();
    switch (art % 5) {
      case 0: return Lies<int16_t>() / 4096.0L;
      case 1: return vorher + std::ldexp((long double)Lies<int16_t>(), -(30 + art / 5));
      case 2: {
        using G = std::numeric_limits<long double>;
        static const long double besondere[] = {
            0.0L,           -0.0L,          1e-4000L, -1e-4000L,     G::denorm_min(), G::min(),
            1e2466L,        -1e2466L,       1e4000L,  G::max(),      -G::max(),       G::infinity(),
            -G::infinity(), G::quiet_NaN(), 0x1p63L,  2147483648.0L, 1e-18L};
        return besondere[(art / 5) % (sizeof besondere / sizeof besondere[0])];
      }
      case 3: return (long double)Lies<int32_t>() * std::ldexp(1.0L, Lies<int8_t>() % 40);
      default: {
        const uint64_t mantisse = Lies<uint64_t>();
        return fuzz::AusBits(mantisse, Lies<uint16_t>());
      }
    }
  }

 private:
  const uint8_t* p_;
  const uint8_t* ende_;
};

constexpr uint32_t Zaun = 0xDEADBEEF;
constexpr int32_t Rand = 2;

// Rows kept with fenced margins: two guard cells left and right of every row and two
// guard rows above and below, poisoned for AddressSanitizer and checked afterwards.
class Zeilenbild final : public rechnen::Bild {
 public:
  ~Zeilenbild() override { Freigeben(); }
  int32_t Breite() const override { return breite_; }
  int32_t Hoehe() const override { return hoehe_; }
  Farbe Pixel(int32_t x, int32_t y) const override {
    return Innen(x, y) ? speicher_[Index(x, y)] : rechnen::Schwarz;
  }
  void SetzePixel(int32_t x, int32_t y, Farbe farbe) override {
    if (Innen(x, y)) speicher_[Index(x, y)] = farbe;
  }
  std::optional<rechnen::Zeilenziel> Zeilenspeicher() override {
    return rechnen::Zeilenziel{speicher_.data() + Index(0, 0), Schritt(), 0, hoehe_,
                               rechnen::Pixelformat::BBGGRR};
  }

  void SetzeGroesse(int32_t breite, int32_t hoehe) override {
    breite = std::max(breite, 0);
    hoehe = std::max(hoehe, 0);
    std::vector<uint32_t> neu(size_t(breite + 2 * Rand) * size_t(hoehe + 2 * Rand), Zaun);
    for (int32_t y = 0; y < hoehe; ++y)
      for (int32_t x = 0; x < breite; ++x)
        neu[size_t(y + Rand) * size_t(breite + 2 * Rand) + size_t(x + Rand)] =
            Innen(x, y) ? speicher_[Index(x, y)] : rechnen::Weiss;
    Freigeben();
    speicher_ = std::move(neu);
    breite_ = breite;
    hoehe_ = hoehe;
    for (size_t k = 0; k < speicher_.size(); ++k)
      if (Zaunfeld(k)) ASAN_POISON_MEMORY_REGION(&speicher_[k], sizeof(uint32_t));
  }

  bool ZaunHeil() const {
    for (size_t k = 0; k < speicher_.size(); ++k) {
      if (!Zaunfeld(k)) continue;
      ASAN_UNPOISON_MEMORY_REGION(&speicher_[k], sizeof(uint32_t));
      const bool heil = speicher_[k] == Zaun;
      ASAN_POISON_MEMORY_REGION(&speicher_[k], sizeof(uint32_t));
      if (!heil) return false;
    }
    return true;
  }

 private:
  bool Innen(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < breite_ && y < hoehe_; }
  std::ptrdiff_t Schritt() const { return breite_ + 2 * Rand; }
  size_t Index(int32_t x, int32_t y) const {
    return size_t(y + Rand) * size_t(Schritt()) + size_t(x + Rand);
  }
  bool Zaunfeld(size_t k) const {
    const size_t x = k % size_t(Schritt()), y = k / size_t(Schritt());
    return x < size_t(Rand) || x >= size_t(breite_ + Rand) || y < size_t(Rand) ||
           y >= size_t(hoehe_ + Rand);
  }
  void Freigeben() {
    ASAN_UNPOISON_MEMORY_REGION(speicher_.data(), speicher_.size() * sizeof(uint32_t));
  }

  int32_t breite_ = 0;
  int32_t hoehe_ = 0;
  std::vector<uint32_t> speicher_;
};

// Per-pixel writes only; a write outside the picture is a finding, since the walk
// writes only positions its loop tests have accepted.
class Einzelbild final : public rechnen::Bild {
 public:
  int32_t Breite() const override { return bild_.Breite(); }
  int32_t Hoehe() const override { return bild_.Hoehe(); }
  void SetzeGroesse(int32_t breite, int32_t hoehe) override { bild_.SetzeGroesse(breite, hoehe); }
  Farbe Pixel(int32_t x, int32_t y) const override { return bild_.Pixel(x, y); }
  void SetzePixel(int32_t x, int32_t y, Farbe farbe) override {
    if (x < 0 || y < 0 || x >= Breite() || y >= Hoehe())
      fuzz::Befund("a pixel written outside the picture",
                   QStringLiteral("%1,%2 in %3x%4").arg(x).arg(y).arg(Breite()).arg(Hoehe()));
    bild_.SetzePixel(x, y, farbe);
  }

 private:
  rechnen::Speicherbild bild_;
};

struct Ausgang {
  bool geworfen = false;
  std::string meldung;
};

Ausgang Zeichne(const rechnen::Ansicht& a, const rechnen::Modus& m, int32_t w, int32_t h,
                rechnen::Bild& bild) {
  try {
    rechnen::Berechnen(a, m, w, h, bild);
    return {};
  } catch (const std::bad_alloc&) {
    fuzz::Befund("std::bad_alloc for a small picture", QStringLiteral("%1x%2").arg(w).arg(h));
  } catch (const std::exception& e) {
    return {true, e.what()};
  }
}

QString Beschreibung(const rechnen::Ansicht& a, const rechnen::Modus& m, int32_t w, int32_t h) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%dx%d limit %d zufall %d formula %d julia %d scheme %d view %.21Lg %.21Lg "
                "%.21Lg %.21Lg c %.21Lg %.21Lg",
                w, h, a.iterationen, a.zufall, int(m.formel), int(m.julia), int(m.schema),
                a.mag_min, a.mag_max, a.imag_min, a.imag_max, a.mag_j, a.imag_j);
  return QString::fromLatin1(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Leser l(data, size);
  const int32_t w = l.Lies<uint8_t>() % 36 - 2;
  const int32_t h = l.Lies<uint8_t>() % 36 - 2;
  rechnen::Ansicht a;
  a.iterationen = l.Lies<uint16_t>() % 303 - 3;
  a.zufall = l.Lies<int32_t>();
  const uint8_t modus = l.Lies<uint8_t>();
  rechnen::Modus m;
  m.formel = rechnen::Formel(modus % 5);
  m.julia = (modus / 5) % 2 != 0;
  m.schema = rechnen::Farbschema((modus / 10) % 6);
  const uint8_t art = l.Lies<uint8_t>();
  const uint8_t vorher = l.Lies<uint8_t>();
  a.mag_min = l.Wert(0);
  a.mag_max = l.Wert(a.mag_min);
  a.imag_min = l.Wert(0);
  a.imag_max = l.Wert(a.imag_min);
  a.mag_j = l.Wert(0);
  a.imag_j = l.Wert(a.mag_j);

  // The images hold an earlier picture, which pixels the walk misses keep.
  const int32_t alt_w = vorher % 16, alt_h = vorher / 16;
  Zeilenbild zeilen;
  plattform::Bitmap bitmap;
  rechnen::Speicherbild speicher;
  rechnen::Bild* bild = nullptr;
  switch (art % 3) {
    case 0:
      zeilen.SetzeGroesse(alt_w, alt_h);
      bild = &zeilen;
      break;
    case 1:
      bitmap.SetzeGroesse(alt_w, alt_h);
      bild = &bitmap;
      break;
    default:
      speicher.SetzeGroesse(alt_w, alt_h);
      bild = &speicher;
      break;
  }
  Einzelbild einzeln;
  einzeln.SetzeGroesse(alt_w, alt_h);
  rechnen::Speicherbild schlicht(alt_w, alt_h);
  for (int32_t y = 0; y < alt_h; ++y)
    for (int32_t x = 0; x < alt_w; ++x) {
      const Farbe f = rechnen::RGB(uint32_t(x * 16), uint32_t(y * 16), 7);
      bild->SetzePixel(x, y, f);
      einzeln.SetzePixel(x, y, f);
      schlicht.SetzePixel(x, y, f);
    }

  const Ausgang zeilenweise = Zeichne(a, m, w, h, *bild);
  const Ausgang pixelweise = Zeichne(a, m, w, h, einzeln);
  if (art % 3 == 0 && !zeilen.ZaunHeil())
    fuzz::Befund("a write beside the rows", Beschreibung(a, m, w, h));
  if (zeilenweise.geworfen != pixelweise.geworfen || zeilenweise.meldung != pixelweise.meldung)
    fuzz::Befund("row memory and per-pixel drawing end differently", Beschreibung(a, m, w, h));
  if (zeilenweise.geworfen) return 0;

  grundlinie::Berechnen(a, m, w, h, schlicht);
  if (bild->Breite() != schlicht.Breite() || bild->Hoehe() != schlicht.Hoehe() ||
      einzeln.Breite() != schlicht.Breite() || einzeln.Hoehe() != schlicht.Hoehe())
    fuzz::Befund("another picture size than the plain walk's", Beschreibung(a, m, w, h));
  for (int32_t y = 0; y < schlicht.Hoehe(); ++y)
    for (int32_t x = 0; x < schlicht.Breite(); ++x) {
      if (bild->Pixel(x, y) != schlicht.Pixel(x, y))
        fuzz::Befund("a pixel unlike the plain walk's (row memory)", Beschreibung(a, m, w, h));
      if (einzeln.Pixel(x, y) != schlicht.Pixel(x, y))
        fuzz::Befund("a pixel unlike the plain walk's (per pixel)", Beschreibung(a, m, w, h));
    }
  return 0;
}
