// Places to start from: a parameter file, a PNG or JPEG picture that carries one, or a
// location file of other deep-zoom programs, read from a path with the limits of a file
// that outside input names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parameter.h"

namespace bilddatei {

// The most a parameter or location file may hold: every file this program writes fits
// (ten numbers of a million digits each), and a device that never ends is refused at
// once instead of filling the memory.
constexpr size_t Textgrenze = size_t(16) << 20;

// The bytes of a regular file (a device, a pipe or a folder is refused before anything
// is read), up to Textgrenze; of a larger PNG or JPEG picture its beginning, where this
// program writes its text. rechnen::Fehler: "cannot read \"PATH\": REASON", "\"PATH\" is
// not a regular file", "\"PATH\" is larger than 16 MB, more than a parameter or
// location file holds".
std::string Textdatei(const std::string& pfad);

// Whether the text is a location file: a line "Re: ..." (the key in any case, spaces
// before the colon too), which no parameter file can hold.
bool IstOrtsdatei(std::string_view text);

// The settings a place holds, and whether it was a location file (whose view then
// takes the aspect of breite x hoehe, and which may hold no limit).
struct Ort {
  Parameter parameter;
  bool ortsdatei = false;
};

// Reads the file at `pfad`. rechnen::Fehler for the file itself (as Textdatei, a picture
// without this program's text or with a damaged one); Parameterfehler, naming the file
// and the key, for its text.
Ort LiesOrt(const std::string& pfad, int32_t breite, int32_t hoehe);

}  // namespace bilddatei
