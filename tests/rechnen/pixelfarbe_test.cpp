// The colour rule of every scheme.
#include <gtest/gtest.h>

#include "rechnen/pixelfarbe.h"

namespace {

using namespace rechnen;

struct Rampe {
  int32_t i, limit;
  Farbe feuer, eis, gruen;
};

TEST(Pixelfarbe, ThreeBandRamps) {
  const Rampe faelle[] = {
      {0, 50, RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)},
      {10, 50, RGB(153, 0, 0), RGB(0, 0, 153), RGB(0, 153, 0)},
      // A = 260.1, just past the first band change.
      {17, 50, RGB(255, 5, 0), RGB(0, 5, 255), RGB(5, 255, 0)},
      {20, 50, RGB(255, 51, 0), RGB(0, 51, 255), RGB(51, 255, 0)},
      {33, 50, RGB(255, 250, 0), RGB(0, 250, 255), RGB(250, 255, 0)},
      {34, 50, RGB(255, 255, 9), RGB(9, 255, 255), RGB(255, 255, 9)},
      {40, 50, RGB(255, 255, 101), RGB(101, 255, 255), RGB(255, 255, 101)},
      // The top band ends at 254: the limit is near-white.
      {50, 50, RGB(255, 255, 254), RGB(254, 255, 255), RGB(255, 255, 254)},
      // A = 382.5: the middle band's tie rounds to the even 128.
      {1, 2, RGB(255, 128, 0), RGB(0, 128, 255), RGB(128, 255, 0)},
      // A = 510.51: the middle band would round to 256 and stops at 255.
      {1001, 1500, RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 255, 0)},
      // A = 255 exactly still belongs to the low band, A = 511 to the middle band.
      {1, 3, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)},
      {511, 765, RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 255, 0)},
      {512, 765, RGB(255, 255, 1), RGB(1, 255, 255), RGB(255, 255, 1)},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << "count " << f.i << " of " << f.limit);
    EXPECT_EQ(Pixelfarbe(f.i, f.limit, 1, Farbschema::Feuer), f.feuer);
    EXPECT_EQ(Pixelfarbe(f.i, f.limit, 1, Farbschema::Eis), f.eis);
    EXPECT_EQ(Pixelfarbe(f.i, f.limit, 1, Farbschema::Gruen), f.gruen);
  }
}

struct Einzeln {
  const char* name;
  Farbschema schema;
  int32_t i, limit, zufall;
  Farbe farbe;
};

TEST(Pixelfarbe, GreyRandomAndMonochrom) {
  const Einzeln faelle[] = {
      {"grey 10", Farbschema::Grau, 10, 50, 1, RGB(51, 51, 51)},
      {"grey 25: 127.5 rounds to even", Farbschema::Grau, 25, 50, 1, RGB(128, 128, 128)},
      {"grey at the limit", Farbschema::Grau, 50, 50, 1, Weiss},
      {"grey 0", Farbschema::Grau, 0, 50, 1, Schwarz},
      {"random half way", Farbschema::Bunt, 25, 50, 0x123456, 0x091A2B},
      {"random half way as channels", Farbschema::Bunt, 25, 50, 0x123456, RGB(43, 26, 9)},
      {"random at the limit", Farbschema::Bunt, 50, 50, 0x123456, RGB(86, 52, 18)},
      {"random 0", Farbschema::Bunt, 0, 50, 0x123456, Schwarz},
      {"random largest base", Farbschema::Bunt, 7, 7, 0xFFFFFF, 0xFFFFFF},
      {"monochrom escaped", Farbschema::Monochrom, 49, 50, 1, Weiss},
      {"monochrom escaped at once", Farbschema::Monochrom, 0, 50, 1, Weiss},
      {"monochrom at the limit", Farbschema::Monochrom, 50, 50, 1, Schwarz},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Pixelfarbe(f.i, f.limit, f.zufall, f.schema), f.farbe);
  }
}

TEST(Pixelfarbe, NoPositiveLimitIsBlackInEveryScheme) {
  for (int32_t limit : {0, -1, -50}) {
    for (Farbschema s : {Farbschema::Feuer, Farbschema::Eis, Farbschema::Gruen, Farbschema::Grau,
                         Farbschema::Bunt, Farbschema::Monochrom}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " scheme " << int(s));
      EXPECT_EQ(Pixelfarbe(0, limit, 0xABCDEF, s), Schwarz);
    }
  }
}

}  // namespace
