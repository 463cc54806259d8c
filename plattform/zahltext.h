// Numbers as text and back, with the exact error messages users see.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace plattform {

// The user's decimal separator, from the system locale.
QChar Dezimaltrenner();

// The general format: up to 15 significant digits, correctly rounded; fixed notation
// when the decimal exponent E of 0.d1d2... x 10^E lies in -3..15, otherwise exponent
// notation such as 1.5E20 or -2.5E-7. No thousands separators. Infinities show as
// "INF" and "-INF", NaN as "NAN"; none of these reads back.
QString FloatToStr(long double wert, QChar trenner = Dezimaltrenner());

QString IntToStr(int32_t wert);

// Leading spaces, one optional sign, then decimal digits or hexadecimal digits after
// "$", "x", "X", "0x" or "0X" (at most eight significant ones, read as a 32-bit
// pattern), and nothing after them. Throws Fehler "'text' is not a valid integer
// value".
int32_t StrToInt(const QString& text);

// Leading and trailing spaces, a sign, digits with the given decimal separator, and an
// exponent (e or E, optional sign, digits). Values beyond the extended range are
// refused, not made infinite. Throws Fehler "'text' is not a valid floating point
// value".
long double StrToFloat(const QString& text, QChar trenner = Dezimaltrenner());

}  // namespace plattform
