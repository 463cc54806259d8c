// Fuzz target: real to text. The first byte chooses the decimal separator (see
// pruefen.h) and how the following bytes make the number: an 80-bit pattern (only the
// encodings arithmetic can produce), or a decimal fraction nudged by a few units in
// the last place, which lands next to the 15-digit rounding boundaries. The text must
// be in the general format, read back to within its rounding, and show the same text
// again when the value read back is shown.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "grammatik.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "pruefen.h"

namespace {

using fuzz::Lies;

long double Zahl(uint8_t art, const uint8_t* p, const uint8_t* ende) {
  if ((art & 0x10) == 0) {
    const uint64_t mantisse = Lies<uint64_t>(p, ende);
    return fuzz::AusBits(mantisse, Lies<uint16_t>(p, ende));
  }
  const int64_t zaehler = Lies<int64_t>(p, ende);
  const int stellen = Lies<uint8_t>(p, ende) % 40;
  const int schritte = Lies<int8_t>(p, ende) % 8;
  long double wert = (long double)zaehler / std::pow(10.0L, (long double)stellen);
  for (int k = 0; k < std::abs(schritte); ++k)
    wert = std::nextafter(wert, schritte < 0 ? -HUGE_VALL : HUGE_VALL);
  return wert;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QChar trenner = fuzz::TrennerAus(char(data[0] & 0xEF));
  const long double wert = Zahl(data[0], data + 1, data + size);

  const QString text = plattform::FloatToStr(wert, trenner);
  if (std::isnan(wert) || std::isinf(wert)) {
    const char* soll = std::isnan(wert) ? "NAN" : (wert < 0 ? "-INF" : "INF");
    if (text != QLatin1String(soll))
      fuzz::Befund("FloatToStr showed NaN or infinity otherwise", text);
    try {
      plattform::StrToFloat(text, trenner);
      fuzz::Befund("StrToFloat read back NaN or infinity", text);
    } catch (const plattform::Fehler&) {
    }
    return 0;
  }

  int64_t E = 0;
  const std::string fehler =
      grammatik::AllgemeinesFormatFehler(fuzz::Zeichen(text), trenner.unicode(), &E);
  if (!fehler.empty())
    fuzz::Befund(("FloatToStr broke the general format, " + fehler).c_str(), text);
  if (wert == 0 ? text != QLatin1String("0") : text.startsWith(QLatin1Char('-')) != (wert < 0))
    fuzz::Befund("FloatToStr showed another sign", text);

  long double zurueck = 0;
  try {
    zurueck = plattform::StrToFloat(text, trenner);
  } catch (const plattform::Fehler&) {
    fuzz::Befund("StrToFloat refused what FloatToStr showed", text);
  }
  if (wert != 0) {
    // Within half a unit of the 15th digit, plus the rounding of the reading itself.
    const long double ulp = std::nextafter(std::fabs(zurueck), HUGE_VALL) - std::fabs(zurueck);
    const long double grenze = 0.5000001L * std::pow(10.0L, (long double)(E - 15)) + 2 * ulp;
    if (!(std::fabs(zurueck - wert) <= grenze))
      fuzz::Befund("the text is further off than its rounding", text);
  }
  if (plattform::FloatToStr(zurueck, trenner) != text)
    fuzz::Befund("the value read back shows as another text", text);
  return 0;
}
