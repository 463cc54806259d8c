// How much memory a large allocation can have now.
#include "speicher.h"

#include <cstdio>
#include <unistd.h>

namespace rechnen {

uint64_t VerfuegbarerSpeicher() {
  uint64_t verfuegbar = 0, swap = 0;
  bool gelesen = false;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char zeile[256];
    while (std::fgets(zeile, sizeof zeile, f) != nullptr) {
      unsigned long long kb = 0;
      if (std::sscanf(zeile, "MemAvailable: %llu kB", &kb) == 1) {
        verfuegbar = kb * 1024;
        gelesen = true;
      } else if (std::sscanf(zeile, "SwapFree: %llu kB", &kb) == 1) {
        swap = kb * 1024;
      }
    }
    std::fclose(f);
  }
  if (gelesen) return verfuegbar + swap;
  const long seiten = sysconf(_SC_PHYS_PAGES);
  const long seite = sysconf(_SC_PAGESIZE);
  if (seiten <= 0 || seite <= 0) return UINT64_MAX;
  return uint64_t(seiten) * uint64_t(seite);
}

}  // namespace rechnen
