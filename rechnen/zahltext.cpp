// Number text without a toolkit.
#include "zahltext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "fehler.h"

namespace rechnen {

namespace {

bool IstZiffer(char16_t c) { return c >= u'0' && c <= u'9'; }

int Hexwert(char16_t u) {
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The "C" locale, so that reading numbers never depends on what the process's
// locale says.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// Bytes as characters: ASCII stays itself, anything else becomes a character that no
// grammar takes.
std::u16string Breit(std::string_view text) {
  std::u16string breit;
  breit.reserve(text.size());
  for (const char c : text) breit += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'\uFFFD';
  return breit;
}

}  // namespace

std::optional<int32_t> LiesGanzzahl(std::u16string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negativ = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negativ = text[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return std::nullopt;

  if (hex) {
    uint64_t wert = 0;
    for (; i < n; ++i) {
      const int z = Hexwert(text[i]);
      if (z < 0) return std::nullopt;
      wert = wert * 16 + uint64_t(z);
      if (wert > 0xFFFFFFFFu) return std::nullopt;
    }
    // Up to eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    const uint32_t muster = uint32_t(wert);
    return int32_t(negativ ? 0u - muster : muster);
  }

  int64_t wert = 0;
  for (; i < n; ++i) {
    if (!IstZiffer(text[i])) return std::nullopt;
    wert = wert * 10 + (text[i] - u'0');
    if (wert > int64_t(2147483648)) return std::nullopt;
  }
  if (negativ) wert = -wert;
  if (wert > 2147483647) return std::nullopt;
  return int32_t(wert);
}

namespace {

// The real-number grammar, character by character; `ascii` gets the number as strtold
// reads it.
bool Grammatik(std::u16string_view text, char16_t trenner, std::string& ascii) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == u' ') ++i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++]);
  int ziffern = 0;
  while (i < n && IstZiffer(text[i])) {
    ascii += char(text[i++]);
    ++ziffern;
  }
  if (i < n && text[i] == trenner) {
    ascii += '.';
    ++i;
    while (i < n && IstZiffer(text[i])) {
      ascii += char(text[i++]);
      ++ziffern;
    }
  }
  if (ziffern == 0) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++]);
    int exponentziffern = 0;
    while (i < n && IstZiffer(text[i])) {
      ascii += char(text[i++]);
      ++exponentziffern;
    }
    if (exponentziffern == 0) return false;
  }
  while (i < n && text[i] == u' ') ++i;
  return i == n;
}

}  // namespace

bool IstDezimalzahl(std::u16string_view text, char16_t trenner) {
  std::string ascii;
  return Grammatik(text, trenner, ascii);
}

std::optional<long double> LiesGleitkommazahl(std::u16string_view text, char16_t trenner) {
  // Checked here, character by character, so that only this grammar passes; the
  // value itself comes from strtold, which rounds correctly.
  std::string ascii;
  if (!Grammatik(text, trenner, ascii)) return std::nullopt;
  char* ende = nullptr;
  const long double wert = strtold_l(ascii.c_str(), &ende, CLocale());
  if (ende != ascii.c_str() + ascii.size() || std::isinf(wert) || std::isnan(wert))
    return std::nullopt;
  return wert;
}

std::string Allgemeinformat(long double wert) {
  if (std::isnan(wert)) return "NAN";
  if (std::isinf(wert)) return wert < 0 ? "-INF" : "INF";
  if (wert == 0) return "0";

  // printf rounds the 80-bit value correctly to 15 significant digits: d.dddd...e+XX.
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.14Le", wert);
  std::string ziffern;
  const char* p = puffer;
  const bool negativ = *p == '-';
  if (negativ) ++p;
  for (; *p != 'e' && *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9') ziffern += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (ziffern.size() > 1 && ziffern.back() == '0') ziffern.pop_back();

  // E for 0.d1d2... x 10^E.
  const int E = exponent + 1;
  std::string text = negativ ? "-" : "";
  const int n = int(ziffern.size());
  if (E >= -3 && E <= 15) {
    if (E <= 0)
      text += "0." + std::string(size_t(-E), '0') + ziffern;
    else if (n <= E)
      text += ziffern + std::string(size_t(E - n), '0');
    else
      text += ziffern.substr(0, size_t(E)) + "." + ziffern.substr(size_t(E));
  } else {
    text += ziffern[0];
    if (n > 1) text += "." + ziffern.substr(1);
    text += "E" + std::to_string(E - 1);
  }
  return text;
}

std::string KeineGanzzahl(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

std::string KeineGleitkommazahl(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid floating point value";
}

int32_t StrToInt(std::string_view text) {
  const std::optional<int32_t> wert = LiesGanzzahl(Breit(text));
  if (!wert) throw Fehler(KeineGanzzahl(text));
  return *wert;
}

long double StrToFloat(std::string_view text) {
  const std::optional<long double> wert = LiesGleitkommazahl(Breit(text), u'.');
  if (!wert) throw Fehler(KeineGleitkommazahl(text));
  return *wert;
}

bool IstDezimalzahl(std::string_view text) { return IstDezimalzahl(Breit(text), u'.'); }

}  // namespace rechnen
