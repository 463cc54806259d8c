// The colour rule: a pixel's colour from its iteration count.
#include "pixelfarbe.h"

#include "abbildung.h"

namespace rechnen {

namespace {

uint32_t Byte(long double v) { return static_cast<uint32_t>(Runde(v)); }

}  // namespace

Farbe Pixelfarbe(int32_t i, int32_t iterationen, int32_t zufall, Farbschema schema) {
  // Without a positive limit every count is 0 and so is the ratio; this also keeps
  // 0 / 0 out of the limit-0 case.
  const long double q =
      iterationen > 0 ? static_cast<long double>(i) / static_cast<long double>(iterationen) : 0;
  switch (schema) {
    case Farbschema::Feuer:
    case Farbschema::Eis:
    case Farbschema::Gruen: {
      // Three bands over the ramp position 0..765: the low band fills first, then the
      // middle, then the top, which ends at 254.
      const long double A = (q * 3) * 255;
      uint32_t unten = 0, mitte = 0, oben = 0;
      if (A <= 255) {
        unten = Byte(A);
      } else if (A <= 511) {
        unten = 255;
        mitte = Byte(A - 255);
        if (mitte > 255) mitte = 255;
      } else {
        unten = 255;
        mitte = 255;
        oben = Byte(A - 511);
      }
      if (schema == Farbschema::Feuer) return RGB(unten, mitte, oben);
      if (schema == Farbschema::Gruen) return RGB(mitte, unten, oben);
      return RGB(oben, mitte, unten);
    }
    case Farbschema::Bunt:
      return static_cast<Farbe>(static_cast<int64_t>(Runde(q * zufall))) & 0xFFFFFF;
    case Farbschema::Grau: {
      const uint32_t g = Byte(q * 255);
      return RGB(g, g, g);
    }
    case Farbschema::Monochrom:
      return i >= iterationen ? Schwarz : Weiss;
  }
  return Weiss;
}

}  // namespace rechnen
