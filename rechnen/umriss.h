// The outline of a zoom rectangle, pixel by pixel, in the order it is drawn.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rechnen {

// Visits the outline of the rectangle centred on (ax, ay) with half-extents hx and hy,
// both corners included: the top edge from left to right, the right edge downward
// without its corners, the bottom edge from right to left, the left edge upward
// without its corners. With a half-extent of 0 two edges cover the same pixels and
// are visited twice. Only pixels inside [0, breite) x [0, hoehe) are visited, so the
// cost follows the visible part of the outline, however large the rectangle.
template <class Besuch>
void Umriss(int64_t ax, int64_t ay, int64_t hx, int64_t hy, int32_t breite, int32_t hoehe,
            Besuch&& besuch) {
  const int64_t links = ax - hx, rechts = ax + hx, oben = ay - hy, unten = ay + hy;
  const auto zeile_innen = [&](int64_t y) { return y >= 0 && y < hoehe; };
  const auto spalte_innen = [&](int64_t x) { return x >= 0 && x < breite; };
  const int64_t x0 = std::max<int64_t>(links, 0), x1 = std::min<int64_t>(rechts, int64_t(breite) - 1);
  const int64_t y0 = std::max<int64_t>(oben + 1, 0), y1 = std::min<int64_t>(unten - 1, int64_t(hoehe) - 1);
  if (zeile_innen(oben))
    for (int64_t x = x0; x <= x1; ++x) besuch(int32_t(x), int32_t(oben));
  if (spalte_innen(rechts))
    for (int64_t y = y0; y <= y1; ++y) besuch(int32_t(rechts), int32_t(y));
  if (zeile_innen(unten))
    for (int64_t x = x1; x >= x0; --x) besuch(int32_t(x), int32_t(unten));
  if (spalte_innen(links))
    for (int64_t y = y1; y >= y0; --y) besuch(int32_t(links), int32_t(y));
}

}  // namespace rechnen
