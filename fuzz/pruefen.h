// What the fuzz targets share: reading values from the input's bytes, the text of a
// finding and how it ends the run, and the number text's characters as the grammar
// reading sees them.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzz {

// The next sizeof(T) bytes of the input as a T; bytes past its end read as 0.
template <class T>
T Lies(const uint8_t*& p, const uint8_t* ende) {
  unsigned char roh[sizeof(T)] = {};
  for (size_t k = 0; k < sizeof(T) && p < ende; ++k) roh[k] = *p++;
  T wert;
  std::memcpy(&wert, roh, sizeof(T));
  return wert;
}

// The 80-bit number of this significand and sign-and-exponent word. The explicit
// integer bit is set exactly for normal numbers, infinities and NaNs, so every number
// made is one that arithmetic can produce.
inline long double AusBits(uint64_t mantisse, uint16_t vorzeichen_exponent) {
  if ((vorzeichen_exponent & 0x7FFF) != 0)
    mantisse |= uint64_t(1) << 63;
  else
    mantisse &= ~(uint64_t(1) << 63);
  unsigned char roh[sizeof(long double)] = {};
  std::memcpy(roh, &mantisse, 8);
  std::memcpy(roh + 8, &vorzeichen_exponent, 2);
  long double wert;
  std::memcpy(&wert, roh, sizeof wert);
  return wert;
}

// Ends the run with a finding; libFuzzer then keeps the input as a crash file.
[[noreturn]] inline void Befund(const char* was, const QString& text) {
  std::fprintf(stderr, "FINDING: %s: \"%s\"\n", was, text.toUtf8().constData());
  std::abort();
}

inline std::u16string_view Zeichen(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

// The separators the fuzzers read with: a text whose first byte is "," reads with the
// comma, "#" with the Arabic decimal separator, anything else with the full stop.
inline QChar TrennerAus(char c) {
  if (c == ',') return QLatin1Char(',');
  if (c == '#') return QChar(0x066B);
  return QLatin1Char('.');
}

}  // namespace fuzz
