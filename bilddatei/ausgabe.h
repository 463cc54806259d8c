// Where encoded picture bytes go: the one interface between the encoders and the writers.
#pragma once

#include <cstdint>

namespace bilddatei {

// Where encoded bytes go; a write that fails throws Fehler "Stream write error".
class Ausgabe {
 public:
  virtual ~Ausgabe() = default;
  virtual void Schreibe(const char* daten, int64_t laenge) = 0;
  // The file the bytes go to, for a program that writes them itself (a video encoder):
  // open for reading and writing, empty so far. -1 where the bytes go to no file.
  virtual int Dateideskriptor() { return -1; }
};

}  // namespace bilddatei
