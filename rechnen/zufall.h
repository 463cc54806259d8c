// The pseudo-random generator behind the Random colour scheme's base value.
#pragma once

#include <cstdint>
#include <random>

namespace rechnen {

// Starts from a fixed seed; only Randomize reseeds it, from the clock.
class Zufallsgenerator {
 public:
  // A whole number drawn uniformly from 0 to n - 1; n must be at least 1.
  int32_t Random(int32_t n);
  void Randomize();

 private:
  std::mt19937 gen_;
};

// The largest Random base, 0xFFFFFF: every base is a 24-bit colour.
constexpr int32_t ZufallMax = 16777215;

// A new Random base, uniform from 1 to ZufallMax.
inline int32_t NeuerZufall(Zufallsgenerator& z) { return z.Random(ZufallMax) + 1; }

}  // namespace rechnen
