// The plain in-memory image.
#include "bild.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace rechnen {

Speicherbild::Speicherbild(int32_t breite, int32_t hoehe) { SetzeGroesse(breite, hoehe); }

Farbe Speicherbild::Pixel(int32_t x, int32_t y) const {
  if (!Innen(x, y)) return Schwarz;
  return pixel_[static_cast<size_t>(y) * static_cast<size_t>(breite_) + static_cast<size_t>(x)];
}

void Speicherbild::SetzePixel(int32_t x, int32_t y, Farbe farbe) {
  if (!Innen(x, y)) return;
  pixel_[static_cast<size_t>(y) * static_cast<size_t>(breite_) + static_cast<size_t>(x)] = farbe;
}

std::optional<Zeilenziel> Speicherbild::Zeilenspeicher() {
  return Zeilenziel{pixel_.data(), breite_, 0, hoehe_, Pixelformat::BBGGRR};
}

void Speicherbild::SetzeGroesse(int32_t breite, int32_t hoehe) {
  breite = std::max(breite, 0);
  hoehe = std::max(hoehe, 0);
  if (breite == breite_ && hoehe == hoehe_) return;
  const size_t b = static_cast<size_t>(breite);
  const size_t h = static_cast<size_t>(hoehe);
  // Both factors are below 2^31, so the product cannot wrap in 64 bits.
  const size_t anzahl = b * h;
  const size_t alt_b = static_cast<size_t>(breite_);
  const size_t kopie_b = std::min(b, alt_b);
  const size_t kopie_h = std::min(h, static_cast<size_t>(hoehe_));
  // Within the memory the image already has, the rows move in place: a render at a
  // tenth of the size and then at full size again touches no fresh memory.
  if (anzahl <= pixel_.capacity()) {
    // No pixels: no row to move (and an image that never had memory has no address).
    if (anzahl == 0) {
      pixel_.clear();
      breite_ = breite;
      hoehe_ = hoehe;
      return;
    }
    if (anzahl > pixel_.size()) pixel_.resize(anzahl, Weiss);
    Farbe* p = pixel_.data();
    if (b <= alt_b) {
      // Narrower rows start earlier: move them from the top down.
      for (size_t y = 0; y < kopie_h; ++y) std::memmove(p + y * b, p + y * alt_b, b * sizeof(Farbe));
    } else {
      // Wider rows start later: move them from the bottom up, then whiten their ends.
      for (size_t y = kopie_h; y-- > 0;) {
        std::memmove(p + y * b, p + y * alt_b, kopie_b * sizeof(Farbe));
        std::fill(p + y * b + kopie_b, p + (y + 1) * b, Weiss);
      }
    }
    std::fill(p + kopie_h * b, p + anzahl, Weiss);
    pixel_.resize(anzahl);
    breite_ = breite;
    hoehe_ = hoehe;
    return;
  }
  std::vector<Farbe> neu;
  try {
    if (anzahl > neu.max_size()) throw std::bad_alloc();
    neu.assign(anzahl, Weiss);
  } catch (const std::length_error&) {
    throw std::bad_alloc();
  }
  for (size_t y = 0; y < kopie_h; ++y) {
    const auto alt = pixel_.begin() + static_cast<std::ptrdiff_t>(y * alt_b);
    std::copy(alt, alt + static_cast<std::ptrdiff_t>(kopie_b),
              neu.begin() + static_cast<std::ptrdiff_t>(y * b));
  }
  pixel_ = std::move(neu);
  breite_ = breite;
  hoehe_ = hoehe;
}

}  // namespace rechnen
