// Fuzz target: real text. The first byte chooses the decimal separator (see
// pruefen.h), the rest is the text. Every text is accepted exactly when the grammar
// reading accepts it (the range included), and refused with the message that quotes
// it; an accepted value has the text's sign and order of magnitude.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "grammatik.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "pruefen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QChar trenner = fuzz::TrennerAus(char(data[0]));
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const grammatik::Gleitkommatext g =
      grammatik::Gleitkommazahl(fuzz::Zeichen(text), trenner.unicode());
  long double wert = 0;
  try {
    wert = plattform::StrToFloat(text, trenner);
  } catch (const plattform::Fehler& f) {
    if (g.gueltig) fuzz::Befund("StrToFloat refused a text the grammar accepts", text);
    if (f.Meldung() !=
        QLatin1Char('\'') + text + QStringLiteral("' is not a valid floating point value"))
      fuzz::Befund("StrToFloat refused with another message", text);
    return 0;
  }
  if (!g.gueltig) fuzz::Befund("StrToFloat accepted a text the grammar refuses", text);
  if (!std::isfinite(wert)) fuzz::Befund("StrToFloat gave no finite value", text);
  if (std::signbit(wert) != g.negativ) fuzz::Befund("StrToFloat lost the sign", text);

  // 0.D x 10^L: zero below the smallest subnormal's half, non-zero above it, and
  // between 10^(L-1) and 10^L over the normal range (rounding may reach either end).
  const long double betrag = std::fabs(wert);
  if (g.null || g.exponent <= -4952) {
    if (betrag != 0) fuzz::Befund("StrToFloat made a zero text non-zero", text);
  } else if (g.exponent >= -4949 && betrag == 0) {
    fuzz::Befund("StrToFloat made a non-zero text zero", text);
  }
  if (!g.null && g.exponent > -4900 && g.exponent <= 4932) {
    const long double unten = std::pow(10.0L, (long double)(g.exponent - 1)) * (1 - 1e-17L);
    const long double oben = std::pow(10.0L, (long double)g.exponent) * (1 + 1e-17L);
    if (betrag < unten || betrag > oben) fuzz::Befund("StrToFloat read another magnitude", text);
  }
  return 0;
}
