// Fuzz target: integer text. Every text is accepted exactly when the grammar reading
// accepts it, with the same value, and refused with the message that quotes it.
#include <cstddef>
#include <cstdint>

#include "grammatik.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "pruefen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<int32_t> erwartet = grammatik::Ganzzahl(fuzz::Zeichen(text));
  try {
    const int32_t wert = plattform::StrToInt(text);
    if (!erwartet) fuzz::Befund("StrToInt accepted a text the grammar refuses", text);
    if (wert != *erwartet) fuzz::Befund("StrToInt read another value than the grammar", text);
  } catch (const plattform::Fehler& f) {
    if (erwartet) fuzz::Befund("StrToInt refused a text the grammar accepts", text);
    if (f.Meldung() != QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"))
      fuzz::Befund("StrToInt refused with another message", text);
  }
  return 0;
}
