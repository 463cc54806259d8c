// How much memory a large allocation can have now.
#pragma once

#include <cstdint>

namespace rechnen {

// What the system reports as available, swap included. Asking for more would be
// granted by overcommit and end the process when the memory is touched, so callers
// refuse such sizes up front. Without /proc/meminfo: the physical memory.
uint64_t VerfuegbarerSpeicher();

}  // namespace rechnen
