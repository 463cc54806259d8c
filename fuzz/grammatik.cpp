// The number text grammars read a second time, by state tables and digit strings.
#include "grammatik.h"

#include <algorithm>
#include <array>
#include <vector>

namespace grammatik {

namespace {

bool Ziffer(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string OhneFuehrendeNullen(std::u16string s) {
  s.erase(0, std::min(s.find_first_not_of(u'0'), s.size()));
  return s;
}

// Compares two digit strings without leading zeros as whole numbers.
int VergleicheZahlen(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// ---- integers ----

enum GKlasse { gLeer, gVorzeichen, gNull, gZiffer, gHexbuchstabe, gDollar, gX, gSonst, gKlassen };
enum GZustand { gAnfang, gNachVorzeichen, gNullGelesen, gDezimal, gHexAnfang, gHex, gFehler };

GKlasse GanzKlasse(char16_t c) {
  if (c == u' ') return gLeer;
  if (c == u'+' || c == u'-') return gVorzeichen;
  if (c == u'0') return gNull;
  if (c >= u'1' && c <= u'9') return gZiffer;
  if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) return gHexbuchstabe;
  if (c == u'$') return gDollar;
  if (c == u'x' || c == u'X') return gX;
  return gSonst;
}

constexpr GZustand F = gFehler;
// Rows: states; columns: Leer, Vorzeichen, Null, Ziffer, Hexbuchstabe, Dollar, X, Sonst.
constexpr std::array<std::array<GZustand, gKlassen>, 6> GanzTabelle = {{
    /* Anfang */ {gAnfang, gNachVorzeichen, gNullGelesen, gDezimal, F, gHexAnfang, gHexAnfang, F},
    /* NachVorzeichen */ {F, F, gNullGelesen, gDezimal, F, gHexAnfang, gHexAnfang, F},
    /* NullGelesen */ {F, F, gDezimal, gDezimal, F, F, gHexAnfang, F},
    /* Dezimal */ {F, F, gDezimal, gDezimal, F, F, F, F},
    /* HexAnfang */ {F, F, gHex, gHex, gHex, F, F, F},
    /* Hex */ {F, F, gHex, gHex, gHex, F, F, F},
}};

int Hexziffer(char16_t c) {
  static const std::u16string ziffern = u"0123456789abcdef";
  const char16_t klein = (c >= u'A' && c <= u'F') ? char16_t(c - u'A' + u'a') : c;
  return int(ziffern.find(klein));
}

// ---- reals ----

enum RKlasse { rLeer, rVorzeichen, rZiffer, rTrenner, rExponent, rSonst, rKlassen };
enum RZustand {
  rAnfang,
  rNachVorzeichen,
  rGanzteil,
  rNurTrenner,
  rBruchteil,
  rExpAnfang,
  rExpVorzeichen,
  rExpZiffern,
  rNachlauf,
  rFehler
};

RKlasse RealKlasse(char16_t c, char16_t trenner) {
  if (Ziffer(c)) return rZiffer;
  if (c == trenner) return rTrenner;
  if (c == u' ') return rLeer;
  if (c == u'+' || c == u'-') return rVorzeichen;
  if (c == u'e' || c == u'E') return rExponent;
  return rSonst;
}

constexpr RZustand X = rFehler;
// Rows: states; columns: Leer, Vorzeichen, Ziffer, Trenner, Exponent, Sonst.
constexpr std::array<std::array<RZustand, rKlassen>, 9> RealTabelle = {{
    /* Anfang */ {rAnfang, rNachVorzeichen, rGanzteil, rNurTrenner, X, X},
    /* NachVorzeichen */ {X, X, rGanzteil, rNurTrenner, X, X},
    /* Ganzteil */ {rNachlauf, X, rGanzteil, rBruchteil, rExpAnfang, X},
    /* NurTrenner */ {X, X, rBruchteil, X, X, X},
    /* Bruchteil */ {rNachlauf, X, rBruchteil, X, rExpAnfang, X},
    /* ExpAnfang */ {X, rExpVorzeichen, rExpZiffern, X, X, X},
    /* ExpVorzeichen */ {X, X, rExpZiffern, X, X, X},
    /* ExpZiffern */ {rNachlauf, X, rExpZiffern, X, X, X},
    /* Nachlauf */ {rNachlauf, X, X, X, X, X},
}};

// The decimal digits of the smallest value that rounds beyond the largest extended
// number: halfway between (2^64 - 1) * 2^16320 and 2^16384, i.e. (2^65 - 1) * 2^16319.
const std::u16string& UeberlaufSchwelle() {
  static const std::u16string ziffern = [] {
    // Base 10^9, least significant first; 2^65 - 1 = 36893488147419103231.
    std::vector<uint64_t> teile = {419103231, 893488147, 36};
    auto mal = [&](uint64_t faktor) {
      uint64_t uebertrag = 0;
      for (uint64_t& t : teile) {
        const uint64_t v = t * faktor + uebertrag;
        t = v % 1000000000;
        uebertrag = v / 1000000000;
      }
      while (uebertrag > 0) {
        teile.push_back(uebertrag % 1000000000);
        uebertrag /= 1000000000;
      }
    };
    for (int k = 0; k < 16319 / 16; ++k) mal(uint64_t(1) << 16);
    mal(uint64_t(1) << (16319 % 16));
    std::string s = std::to_string(teile.back());
    for (size_t k = teile.size() - 1; k-- > 0;) {
      const std::string teil = std::to_string(teile[k]);
      s += std::string(9 - teil.size(), '0') + teil;
    }
    return std::u16string(s.begin(), s.end());
  }();
  return ziffern;
}

}  // namespace

std::optional<int32_t> Ganzzahl(std::u16string_view text) {
  GZustand z = gAnfang;
  bool negativ = false;
  std::u16string ziffern;
  for (char16_t c : text) {
    const GZustand neu = GanzTabelle[z][GanzKlasse(c)];
    if (neu == gFehler) return std::nullopt;
    if (GanzKlasse(c) == gVorzeichen) negativ = c == u'-';
    if (neu == gHexAnfang)
      ziffern.clear();  // the "0" of "0x" is part of the prefix
    else if (neu != gAnfang && neu != gNachVorzeichen)
      ziffern += c;
    z = neu;
  }
  if (z != gNullGelesen && z != gDezimal && z != gHex) return std::nullopt;

  const std::u16string signifikant = OhneFuehrendeNullen(ziffern);
  if (z == gHex) {
    if (signifikant.size() > 8) return std::nullopt;
    int64_t muster = 0;
    for (char16_t c : signifikant) muster = muster * 16 + Hexziffer(c);
    int64_t wert = negativ ? -muster : muster;
    // Back into 32 bits, two's complement.
    wert = ((wert % 4294967296) + 4294967296) % 4294967296;
    if (wert >= 2147483648) wert -= 4294967296;
    return int32_t(wert);
  }
  if (VergleicheZahlen(signifikant, negativ ? u"2147483648" : u"2147483647") > 0)
    return std::nullopt;
  int64_t wert = 0;
  for (char16_t c : signifikant) wert = wert * 10 + (c - u'0');
  return int32_t(negativ ? -wert : wert);
}

Gleitkommatext Gleitkommazahl(std::u16string_view text, char16_t trenner) {
  Gleitkommatext g;
  RZustand z = rAnfang;
  std::u16string ganz, bruch;
  bool exp_negativ = false;
  int64_t exponent = 0;
  for (char16_t c : text) {
    const RZustand neu = RealTabelle[z][RealKlasse(c, trenner)];
    if (neu == rFehler) return g;
    if (neu == rNachVorzeichen) g.negativ = c == u'-';
    if (neu == rExpVorzeichen) exp_negativ = c == u'-';
    if (neu == rGanzteil) ganz += c;
    if (neu == rBruchteil && Ziffer(c)) bruch += c;
    if (neu == rExpZiffern) exponent = std::min<int64_t>(exponent * 10 + (c - u'0'), 2000000000);
    z = neu;
  }
  if (z != rGanzteil && z != rBruchteil && z != rExpZiffern && z != rNachlauf) return g;
  if (exp_negativ) exponent = -exponent;

  // The value is 0.D x 10^L with D the digits less leading zeros.
  const std::u16string alle = ganz + bruch;
  const size_t erste = alle.find_first_not_of(u'0');
  g.gueltig = true;
  if (erste == std::u16string::npos) return g;  // zero, whatever the exponent
  g.null = false;
  g.exponent = int64_t(ganz.size()) - int64_t(erste) + exponent;
  std::u16string d = alle.substr(erste);
  d.erase(d.find_last_not_of(u'0') + 1);

  const std::u16string& schwelle = UeberlaufSchwelle();
  const int64_t schwellenexponent = int64_t(schwelle.size());
  if (g.exponent > schwellenexponent) {
    g.gueltig = false;
  } else if (g.exponent == schwellenexponent) {
    // Same decimal exponent: compare the digits, the shorter padded with zeros.
    const size_t n = std::max(d.size(), schwelle.size());
    int vergleich = 0;
    for (size_t k = 0; k < n && vergleich == 0; ++k) {
      const char16_t a = k < d.size() ? d[k] : u'0';
      const char16_t b = k < schwelle.size() ? schwelle[k] : u'0';
      vergleich = a < b ? -1 : (a > b ? 1 : 0);
    }
    g.gueltig = vergleich < 0;
  }
  return g;
}

std::string AllgemeinesFormatFehler(std::u16string_view text, char16_t trenner, int64_t* E) {
  if (text == u"0") return {};
  std::u16string_view rest = text;
  if (!rest.empty() && rest.front() == u'-') rest.remove_prefix(1);
  if (rest.empty()) return "nothing after the sign";

  auto nur_ziffern = [](std::u16string_view s) { return std::all_of(s.begin(), s.end(), Ziffer); };
  const size_t e = rest.find(u'E');
  std::u16string_view mantisse = rest.substr(0, e);
  const size_t t = mantisse.find(trenner);
  const std::u16string_view ganz = mantisse.substr(0, t);
  const std::u16string_view bruch =
      t == std::u16string_view::npos ? std::u16string_view() : mantisse.substr(t + 1);
  if (!nur_ziffern(ganz) || !nur_ziffern(bruch)) return "a character that is no digit";
  if (ganz.empty()) return "no digit before the separator";
  if (t != std::u16string_view::npos && bruch.empty()) return "separator without a fraction";
  if (!bruch.empty() && bruch.back() == u'0') return "trailing zero in the fraction";

  std::u16string signifikant;
  if (e != std::u16string_view::npos) {
    std::u16string_view exp = rest.substr(e + 1);
    bool exp_negativ = false;
    if (!exp.empty() && exp.front() == u'-') {
      exp_negativ = true;
      exp.remove_prefix(1);
    }
    if (exp.empty() || !nur_ziffern(exp) || exp.front() == u'0' || exp.size() > 6)
      return "exponent not a plain decimal number";
    if (ganz.size() != 1 || ganz.front() == u'0')
      return "not one non-zero digit before the separator";
    int64_t wert = 0;
    for (char16_t c : exp) wert = wert * 10 + (c - u'0');
    *E = (exp_negativ ? -wert : wert) + 1;
    if (*E >= -3 && *E <= 15) return "exponent notation where fixed notation belongs";
    signifikant = std::u16string(ganz) + std::u16string(bruch);
  } else {
    if (ganz == u"0") {
      const size_t nichtnull = bruch.find_first_not_of(u'0');
      if (nichtnull == std::u16string_view::npos) return "zero written other than as \"0\"";
      *E = -int64_t(nichtnull);
      signifikant = std::u16string(bruch.substr(nichtnull));
    } else {
      if (ganz.front() == u'0') return "leading zero";
      *E = int64_t(ganz.size());
      signifikant = std::u16string(ganz) + std::u16string(bruch);
      if (bruch.empty()) signifikant.erase(signifikant.find_last_not_of(u'0') + 1);
    }
    if (*E < -3 || *E > 15) return "fixed notation where exponent notation belongs";
  }
  if (signifikant.size() > 15) return "more than 15 significant digits";
  return {};
}

}  // namespace grammatik
