// The in-memory image: resizing, pixel access and sizes it cannot hold.
#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "rechnen/bild.h"

namespace {

using namespace rechnen;

TEST(Speicherbild, ResizeKeepsTopLeftAndFillsWhite) {
  Speicherbild b(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetzePixel(x, y, RGB(x, y, 7));
  b.SetzeGroesse(5, 4);
  ASSERT_EQ(b.Breite(), 5);
  ASSERT_EQ(b.Hoehe(), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(b.Pixel(x, y), x < 3 && y < 2 ? RGB(x, y, 7) : Weiss) << x << "," << y;
  b.SetzeGroesse(2, 1);
  EXPECT_EQ(b.Pixeldaten(), (std::vector<Farbe>{RGB(0, 0, 7), RGB(1, 0, 7)}));
}

// Sizes that fit the memory an image already had move the rows in place, without fresh
// memory; the result must be the same as ever: the old pixels at the top left, white
// elsewhere.
TEST(Speicherbild, ResizingWithinItsMemoryKeepsTheRule) {
  Speicherbild b(9, 7);
  const Farbe* const speicher = b.Pixeldaten().data();
  const auto male = [&] {
    for (int32_t y = 0; y < b.Hoehe(); ++y)
      for (int32_t x = 0; x < b.Breite(); ++x) b.SetzePixel(x, y, RGB(x, y, 1));
  };
  const struct {
    int32_t breite, hoehe;
  } schritte[] = {{4, 3}, {9, 7}, {2, 7}, {9, 2}, {5, 5}, {3, 9}, {8, 1}, {0, 4}, {6, 6}};
  for (const auto& s : schritte) {
    SCOPED_TRACE(testing::Message() << s.breite << " x " << s.hoehe);
    male();
    const int32_t alt_b = b.Breite(), alt_h = b.Hoehe();
    b.SetzeGroesse(s.breite, s.hoehe);
    EXPECT_EQ(b.Pixeldaten().data(), speicher);
    ASSERT_EQ(b.Breite(), s.breite);
    ASSERT_EQ(b.Hoehe(), s.hoehe);
    ASSERT_EQ(b.Pixeldaten().size(), size_t(s.breite) * size_t(s.hoehe));
    for (int32_t y = 0; y < s.hoehe; ++y)
      for (int32_t x = 0; x < s.breite; ++x)
        ASSERT_EQ(b.Pixel(x, y), x < alt_b && y < alt_h ? RGB(x, y, 1) : Weiss) << x << "," << y;
  }
}

TEST(Speicherbild, WritesAndReadsOutsideAreHarmless) {
  Speicherbild b(2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2},
                      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}})
    b.SetzePixel(x, y, Schwarz);
  EXPECT_EQ(b.Pixeldaten(), std::vector<Farbe>(4, Weiss));
  EXPECT_EQ(b.Pixel(5, 5), Schwarz);
}

// Sizes without pixels on either side, from an image that never had memory: nothing
// to move, and the sanitizer build checks that nothing is moved through a null address.
TEST(Speicherbild, SizesWithoutPixelsComeAndGo) {
  Speicherbild b(0, 7);
  b.SetzeGroesse(0, 3);
  EXPECT_EQ(b.Hoehe(), 3);
  b.SetzeGroesse(4, 0);
  b.SetzeGroesse(4, 2);
  EXPECT_EQ(b.Pixeldaten(), std::vector<Farbe>(8, Weiss));
  b.SetzeGroesse(0, 2);
  EXPECT_TRUE(b.Pixeldaten().empty());
  EXPECT_EQ(b.Breite(), 0);
}

TEST(Speicherbild, NegativeSizesCountAsZero) {
  Speicherbild b(-4, 3);
  EXPECT_EQ(b.Breite(), 0);
  EXPECT_EQ(b.Hoehe(), 3);
  EXPECT_TRUE(b.Pixeldaten().empty());
}

TEST(Speicherbild, SizeBeyondMemoryThrowsAndKeepsTheImage) {
  Speicherbild b(2, 1);
  b.SetzePixel(1, 0, Schwarz);
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(b.SetzeGroesse(max, max), std::bad_alloc);
  EXPECT_EQ(b.Breite(), 2);
  EXPECT_EQ(b.Hoehe(), 1);
  EXPECT_EQ(b.Pixeldaten(), (std::vector<Farbe>{Weiss, Schwarz}));
}

}  // namespace
