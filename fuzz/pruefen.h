// What the fuzz targets share: the text of a finding and how it ends the run, and the
// number text's characters as the grammar reading sees them.
#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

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
