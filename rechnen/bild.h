// The image the core draws into, and a plain in-memory image for callers without a
// display (tests, benchmarks, the command-line renderer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rechnen {

// A colour 0x00BBGGRR: red in the low byte, blue in bits 16 to 23.
using Farbe = uint32_t;

constexpr Farbe Weiss = 0xFFFFFF;
constexpr Farbe Schwarz = 0x000000;

constexpr Farbe RGB(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// How a 32-bit pixel holds its colour in an image's memory: the program's own 0x00BBGGRR,
// or 0xFFRRGGBB as Qt's 32-bit RGB images keep it.
enum class Pixelformat : uint8_t { BBGGRR, XRGB };

// A colour as Pixelformat::XRGB keeps it.
constexpr uint32_t ZuXRGB(Farbe f) {
  return 0xFF000000u | ((f & 0xFFu) << 16) | (f & 0xFF00u) | ((f >> 16) & 0xFFu);
}

// Memory for the rows [erste_zeile, erste_zeile + anzahl_zeilen) of a picture.
struct Zeilenziel {
  uint32_t* speicher = nullptr;  // pixel (0, erste_zeile)
  std::ptrdiff_t schritt = 0;    // uint32 elements from one row to the next
  int32_t erste_zeile = 0;
  int32_t anzahl_zeilen = 0;
  Pixelformat format = Pixelformat::BBGGRR;
};

// What the rasteriser needs of an image. Resizing sets width and height in one step
// (a size below 0 counts as 0), keeps the old pixels at the top left and fills the rest
// with white; a size that cannot be had leaves the image as it was. Writes outside the
// image are ignored.
class Bild {
 public:
  virtual ~Bild() = default;
  virtual int32_t Breite() const = 0;
  virtual int32_t Hoehe() const = 0;
  virtual void SetzeGroesse(int32_t breite, int32_t hoehe) = 0;
  virtual Farbe Pixel(int32_t x, int32_t y) const = 0;
  virtual void SetzePixel(int32_t x, int32_t y, Farbe farbe) = 0;
  // The whole picture's row memory, valid until the next resize, for images that keep
  // their pixels in rows of 32 bits; the rasteriser then draws there directly.
  virtual std::optional<Zeilenziel> Zeilenspeicher() { return std::nullopt; }
};

// Pixels kept row by row in memory. A size below 0 counts as 0; a size whose pixels
// cannot be held throws std::bad_alloc and leaves the image as it was.
class Speicherbild final : public Bild {
 public:
  Speicherbild() = default;
  Speicherbild(int32_t breite, int32_t hoehe);

  int32_t Breite() const override { return breite_; }
  int32_t Hoehe() const override { return hoehe_; }
  // Within the memory the image already has, without fresh memory; otherwise with one
  // allocation.
  void SetzeGroesse(int32_t breite, int32_t hoehe) override;
  Farbe Pixel(int32_t x, int32_t y) const override;
  void SetzePixel(int32_t x, int32_t y, Farbe farbe) override;
  std::optional<Zeilenziel> Zeilenspeicher() override;

  const std::vector<Farbe>& Pixeldaten() const { return pixel_; }

 private:
  bool Innen(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < breite_ && y < hoehe_;
  }

  int32_t breite_ = 0;
  int32_t hoehe_ = 0;
  std::vector<Farbe> pixel_;
};

}  // namespace rechnen
