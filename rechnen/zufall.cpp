// The pseudo-random generator behind the Random colour scheme's base value.
#include "zufall.h"

#include <chrono>

namespace rechnen {

int32_t Zufallsgenerator::Random(int32_t n) {
  if (n <= 1) return 0;
  std::uniform_int_distribution<int32_t> verteilung(0, n - 1);
  return verteilung(gen_);
}

void Zufallsgenerator::Randomize() {
  const auto jetzt = std::chrono::system_clock::now().time_since_epoch().count();
  gen_.seed(static_cast<std::mt19937::result_type>(jetzt ^ (jetzt >> 32)));
}

}  // namespace rechnen
