// Number text without a toolkit: the grammars of integer and real text, the general
// format of a real number, and the messages for text that is refused. The windows add
// the locale's separator on top (plattform/zahltext.h); the command line reads with ".".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rechnen {

// Leading spaces, one optional sign, then decimal digits or hexadecimal digits after
// "$", "x", "X", "0x" or "0X" (at most eight significant ones, read as a 32-bit
// pattern), and nothing after them. Nothing when the text is none of these.
std::optional<int32_t> LiesGanzzahl(std::u16string_view text);

// Leading and trailing spaces, a sign, digits with the given decimal separator, and an
// exponent (e or E, optional sign, digits). Values beyond the extended range are
// refused, not made infinite: nothing, as for any text outside the grammar.
std::optional<long double> LiesGleitkommazahl(std::u16string_view text, char16_t trenner);

// Whether the text is in that grammar, whatever its size: any number of digits, any
// exponent (for the decimal text of the deep road).
bool IstDezimalzahl(std::u16string_view text, char16_t trenner);

// The general format with "." as the separator: up to 15 significant digits, correctly
// rounded; fixed notation when the decimal exponent E of 0.d1d2... x 10^E lies in
// -3..15, otherwise exponent notation such as 1.5E20 or -2.5E-7. Infinities show as
// "INF" and "-INF", NaN as "NAN".
std::string Allgemeinformat(long double wert);

// The messages for refused text: "'text' is not a valid integer value" and
// "'text' is not a valid floating point value".
std::string KeineGanzzahl(std::string_view text);
std::string KeineGleitkommazahl(std::string_view text);

// The same grammars over bytes with "." as the separator, for the command line and the
// files it reads: a byte outside ASCII is a character no grammar takes. The two
// conversions throw Fehler with the messages above.
int32_t StrToInt(std::string_view text);
long double StrToFloat(std::string_view text);
bool IstDezimalzahl(std::string_view text);

}  // namespace rechnen
