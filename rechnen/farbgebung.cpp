// Gradient colourings: gradients and their text forms, the mapping of a pixel value onto a
// gradient, distance shading and the supersampling average in linear light.
#include "farbgebung.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "fehler.h"
#include "pixelwert.h"

namespace rechnen {

namespace {

// ---- Built-in gradients ----

constexpr Farbe Hex(uint32_t rrggbb) {
  return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

struct Eingebaut {
  const char* name;
  std::vector<uint32_t> rrggbb;
};

const std::vector<Eingebaut>& Eingebaute() {
  static const std::vector<Eingebaut> alle = {
      {"klassisch", {0x000764, 0x206bcb, 0xedffff, 0xffaa00, 0x000200}},
      // Up through the heat colours to a pale white and back down, so the cycle's seam
      // does not jump from white to black.
      {"glut",
       {0x000000, 0x640000, 0xc81e00, 0xff7800, 0xffd200, 0xfff5c8, 0xffc850, 0xe05a00, 0x8c1400,
        0x280000}},
      {"regenbogen",
       {0xff0000, 0xff8000, 0xffff00, 0x00ff00, 0x00ffff, 0x0000ff, 0x8000ff, 0xff00ff}},
      {"tinte", {0x0a0a23, 0x2a2a5a, 0x7d7dbe, 0xe6d2f0, 0xf5e6c8, 0xa0c8b4, 0x3c5a6e, 0x141428}},
      // Two colours on a cycle already run black to white and back.
      {"grau", {0x000000, 0xffffff}},
  };
  return alle;
}

// ---- Text ----

int Hexwert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Farbe> LiesRRGGBB(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  uint32_t wert = 0;
  for (const char c : text) {
    const int h = Hexwert(c);
    if (h < 0) return std::nullopt;
    wert = wert * 16 + static_cast<uint32_t>(h);
  }
  return Hex(wert);
}

// Text from a file as it can go into a message: a line may be megabytes long or hold
// control characters and broken UTF-8, none of which belongs in an error display.
std::string Zitat(std::string_view text) {
  constexpr size_t kHoechstens = 40;
  std::string z = "'";
  for (size_t i = 0; i < text.size() && i < kHoechstens; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    z += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (text.size() > kHoechstens) z += "...";
  return z + "'";
}

bool IstLeer(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Getrimmt(std::string_view s) {
  while (!s.empty() && IstLeer(s.front())) s.remove_prefix(1);
  while (!s.empty() && IstLeer(s.back())) s.remove_suffix(1);
  return s;
}

bool IstKommentar(std::string_view s) {
  return !s.empty() && s[0] == '#' && (s.size() == 1 || s[1] == ' ' || s[1] == '\t');
}

[[noreturn]] void ZuWenige(const std::string& quelle, size_t gefunden) {
  throw Fehler(quelle + ": a gradient needs at least " + std::to_string(MindestFarben) +
               " colours (found " + std::to_string(gefunden) + ")");
}

std::string ZuVieleText() {
  return "a gradient has at most " + std::to_string(HoechstFarben) + " colours";
}

// ---- Values ----

// The smooth count only where the road gave a usable one: a NaN from a broken orbit
// would otherwise poison the sort of a whole sample.
double Wert(const Pixelwert& w, bool glatt) {
  if (glatt && std::isfinite(w.glatt)) return w.glatt;
  return w.n;
}

// The + 0.0 turns -0 into +0, so that a sample's sorted knots are the same bits whatever
// order the pixels came in.
double Skaliert(double v, Skalierung s) {
  switch (s) {
    case Skalierung::linear: return v + 0.0;
    case Skalierung::wurzel: return v > 0 ? std::sqrt(v) : 0.0;
    case Skalierung::log: return v > 0 ? std::log1p(v) : 0.0;
  }
  return v + 0.0;
}

// The sorted sample's quantile at zaehler / nenner, linear between neighbouring ranks. The
// rank is split in integers so no rounding of the fraction can pick a different pair.
double Quantil(const std::vector<double>& sortiert, uint64_t zaehler, uint64_t nenner) {
  const uint64_t rang = (sortiert.size() - 1) * zaehler;
  const size_t i = static_cast<size_t>(rang / nenner);
  const uint64_t rest = rang % nenner;
  if (rest == 0 || i + 1 >= sortiert.size()) return sortiert[i];
  const double a = sortiert[i], b = sortiert[i + 1];
  // Kept between its neighbours, so the knots never fall out of order through rounding.
  return std::clamp(a + (b - a) * (static_cast<double>(rest) / static_cast<double>(nenner)), a, b);
}

// Where x lies among the knots, 0 at the first and 1 at the last.
double Rang(const std::vector<double>& k, double x) {
  const size_t stufen = k.size() - 1;
  const auto unten = static_cast<size_t>(std::lower_bound(k.begin(), k.end(), x) - k.begin());
  const auto oben = static_cast<size_t>(std::upper_bound(k.begin(), k.end(), x) - k.begin());
  if (stufen == 0) return unten < oben ? 0.5 : (oben == 0 ? 0.0 : 1.0);
  if (unten < oben) {
    return static_cast<double>(unten + oben - 1) * 0.5 / static_cast<double>(stufen);
  }
  if (oben == 0) return 0;
  if (oben > stufen) return 1;
  const double a = k[oben - 1], b = k[oben];
  return (static_cast<double>(oben - 1) + (x - a) / (b - a)) / static_cast<double>(stufen);
}

// ---- sRGB ----

// x^(1/5) for x in (0, 1], by Newton's method from above: its steps only shrink until
// rounding stops them, so the loop always ends.
constexpr double FuenfteWurzel(double x) {
  double y = 1;
  for (int i = 0; i < 200; ++i) {
    const double y4 = (y * y) * (y * y);
    const double neu = y - (y4 * y - x) / (5 * y4);
    if (!(neu < y)) break;
    y = neu;
  }
  return y;
}

// The sRGB decoding; ^2.4 as x^2 * (x^2)^(1/5) keeps it to the four basic operations,
// which every compiler rounds the same way.
constexpr double LinearReell(double s) {
  if (s <= 0.04045) return s / 12.92;
  const double x = (s + 0.055) / 1.055;
  return x * x * FuenfteWurzel(x * x);
}

constexpr uint32_t Aufgerundet(double v) {
  const auto u = static_cast<uint32_t>(v);
  return static_cast<double>(u) < v ? u + 1 : u;
}

constexpr int kFeinBits = 12;

struct Srgb {
  std::array<uint32_t, 256> linear{};
  // schwelle[b]: the least linear value whose nearest byte is above b.
  std::array<uint32_t, 255> schwelle{};
  // The byte of every multiple of 2^kFeinBits, where the search for a byte starts: no
  // such step spans more than one threshold, so one or two comparisons finish it.
  std::array<uint8_t, (LinearEins >> kFeinBits) + 1> start{};
};

constexpr Srgb BaueSrgb() {
  Srgb t;
  constexpr double eins = LinearEins;
  for (int b = 0; b < 256; ++b) {
    t.linear[b] = static_cast<uint32_t>(LinearReell(b / 255.0) * eins + 0.5);
  }
  for (int b = 0; b < 255; ++b) t.schwelle[b] = Aufgerundet(LinearReell((b + 0.5) / 255.0) * eins);
  uint32_t b = 0;
  for (uint32_t k = 0; k < t.start.size(); ++k) {
    while (b < 255 && (k << kFeinBits) >= t.schwelle[b]) ++b;
    t.start[k] = static_cast<uint8_t>(b);
  }
  return t;
}

constexpr Srgb kSrgb = BaueSrgb();
static_assert(kSrgb.linear[0] == 0 && kSrgb.linear[255] == LinearEins);

uint32_t Kanal(Farbe f, int verschiebung) { return (f >> verschiebung) & 0xFF; }

// Sums of linear light; integers, so that no order of adding changes the result.
struct Summe {
  uint64_t r = 0, g = 0, b = 0;
  void Dazu(Farbe f) {
    r += kSrgb.linear[Kanal(f, 0)];
    g += kSrgb.linear[Kanal(f, 8)];
    b += kSrgb.linear[Kanal(f, 16)];
  }
  Farbe Mittel(uint64_t anzahl) const {
    const auto teil = [anzahl](uint64_t s) {
      return AusLinear(static_cast<uint32_t>((s + anzahl / 2) / anzahl));
    };
    return RGB(teil(r), teil(g), teil(b));
  }
};

Farbe Abgedunkelt(Farbe f, double faktor) {
  const auto kanal = [faktor](uint32_t byte) {
    return static_cast<uint32_t>(
        AusLinear(static_cast<uint32_t>(kSrgb.linear[byte] * faktor + 0.5)));
  };
  return RGB(kanal(Kanal(f, 0)), kanal(Kanal(f, 8)), kanal(Kanal(f, 16)));
}

}  // namespace

std::optional<Verlauf> EingebauterVerlauf(std::string_view name) {
  for (const Eingebaut& e : Eingebaute()) {
    if (name == e.name) {
      Verlauf v;
      v.farben.reserve(e.rrggbb.size());
      for (const uint32_t h : e.rrggbb) v.farben.push_back(Hex(h));
      return v;
    }
  }
  return std::nullopt;
}

std::string Verlaufsnamen(const char* trenner) {
  std::string namen;
  for (const Eingebaut& e : Eingebaute()) {
    if (!namen.empty() && trenner != nullptr) namen += trenner;
    namen += e.name;
  }
  return namen;
}

Verlauf LiesVerlauf(std::string_view text, const std::string& quelle) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Verlauf v;
  size_t zeilennummer = 0;
  while (true) {
    const size_t ende = text.find('\n');
    const std::string_view zeile = Getrimmt(text.substr(0, ende));
    ++zeilennummer;
    const auto falsch = [&](const std::string& was) {
      throw Fehler(quelle + ":" + std::to_string(zeilennummer) + ": " + was);
    };
    if (!zeile.empty() && !IstKommentar(zeile)) {
      const size_t wortende = zeile.find_first_of(" \t");
      const std::string_view wort = zeile.substr(0, wortende);
      const std::string_view rest = wortende == std::string_view::npos
                                        ? std::string_view()
                                        : Getrimmt(zeile.substr(wortende));
      const std::optional<Farbe> farbe = LiesRRGGBB(wort[0] == '#' ? wort.substr(1) : wort);
      if (!farbe) falsch(Zitat(wort) + " is not a colour (#RRGGBB)");
      if (!rest.empty() && !IstKommentar(rest)) {
        falsch(Zitat(zeile) + " is not a colour (#RRGGBB) with an optional \"# comment\"");
      }
      if (v.farben.size() == HoechstFarben) falsch(ZuVieleText());
      v.farben.push_back(*farbe);
    }
    if (ende == std::string_view::npos) break;
    text.remove_prefix(ende + 1);
  }
  if (v.farben.size() < MindestFarben) ZuWenige(quelle, v.farben.size());
  return v;
}

std::string VerlaufText(const Verlauf& verlauf) {
  static constexpr char kZiffern[] = "0123456789abcdef";
  std::string text;
  text.reserve(verlauf.farben.size() * 7);
  for (const Farbe f : verlauf.farben) {
    if (!text.empty()) text += ' ';
    for (const int verschiebung : {0, 8, 16}) {
      const uint32_t k = Kanal(f, verschiebung);
      text += kZiffern[k >> 4];
      text += kZiffern[k & 15];
    }
  }
  return text;
}

Verlauf VerlaufAusText(std::string_view text, const std::string& quelle) {
  Verlauf v;
  if (text.empty()) ZuWenige(quelle, 0);
  while (true) {
    const size_t ende = text.find(' ');
    const std::string_view wort = text.substr(0, ende);
    if (wort.empty()) throw Fehler(quelle + ": colours are separated by single spaces");
    const std::optional<Farbe> farbe = LiesRRGGBB(wort);
    if (!farbe) throw Fehler(quelle + ": " + Zitat(wort) + " is not a colour (rrggbb)");
    if (v.farben.size() == HoechstFarben) throw Fehler(quelle + ": " + ZuVieleText());
    v.farben.push_back(*farbe);
    if (ende == std::string_view::npos) break;
    text.remove_prefix(ende + 1);
  }
  if (v.farben.size() < MindestFarben) ZuWenige(quelle, v.farben.size());
  return v;
}

void PruefeFarbgebung(const Farbgebung& g) {
  const size_t farben = g.verlauf.farben.size();
  if (farben != 0 && farben < MindestFarben) ZuWenige("the colouring", farben);
  if (farben > HoechstFarben) throw Fehler("the colouring: " + ZuVieleText());
  if (!g.verlaufname.empty()) {
    const std::optional<Verlauf> eingebaut = EingebauterVerlauf(g.verlaufname);
    if (!eingebaut) {
      throw Fehler("unknown gradient " + Zitat(g.verlaufname) + " (known: " + Verlaufsnamen(", ") +
                   ")");
    }
    // The name is what a parameter file keeps; colours other than the name's would be
    // lost on the way through it.
    if (*eingebaut != g.verlauf) {
      throw Fehler("the gradient's colours are not those of the built-in " + Zitat(g.verlaufname));
    }
  }
  if (!(g.zyklus > 0) || !std::isfinite(g.zyklus)) {
    throw Fehler("the cycle length must be a positive number of iterations");
  }
  if (!std::isfinite(g.versatz)) throw Fehler("the offset must be a finite number of cycles");
  if (*Skalierungsname(g.skalierung) == '\0') throw Fehler("unknown scaling");
  if (*Bereichsname(g.bereich) == '\0') throw Fehler("unknown range mode");
  if (!(g.abstand >= 0) || !std::isfinite(g.abstand)) {
    throw Fehler("the distance shading width must be 0 (off) or a positive number of pixels");
  }
  if (g.proben < 1 || g.proben > HoechstProben) {
    throw Fehler("the samples per pixel side must be 1 to " + std::to_string(HoechstProben) +
                 " (not " + std::to_string(g.proben) + ")");
  }
}

const char* Skalierungsname(Skalierung s) {
  switch (s) {
    case Skalierung::linear: return "linear";
    case Skalierung::wurzel: return "sqrt";
    case Skalierung::log: return "log";
  }
  return "";
}

std::optional<Skalierung> SkalierungAusName(std::string_view name) {
  for (const Skalierung s : {Skalierung::linear, Skalierung::wurzel, Skalierung::log}) {
    if (name == Skalierungsname(s)) return s;
  }
  return std::nullopt;
}

const char* Bereichsname(Bereich b) {
  switch (b) {
    case Bereich::fest: return "fixed";
    case Bereich::spanne: return "range";
    case Bereich::histogramm: return "histogram";
  }
  return "";
}

std::optional<Bereich> BereichAusName(std::string_view name) {
  for (const Bereich b : {Bereich::fest, Bereich::spanne, Bereich::histogramm}) {
    if (name == Bereichsname(b)) return b;
  }
  return std::nullopt;
}

Zuordnung Zuordne(const Farbgebung& g, const Pixelwert* werte, size_t anzahl, int32_t limit) {
  if (g.bereich != Bereich::spanne && g.bereich != Bereich::histogramm) return Zuordnung{};
  if (werte == nullptr && anzahl > 0) throw Fehler("no pixel values to range the colours by");
  Zuordnung z;
  z.bereich = g.bereich;
  std::vector<double> s;
  s.reserve(anzahl);
  for (size_t i = 0; i < anzahl; ++i) {
    const Pixelwert& w = werte[i];
    if (w.n >= 0 && w.n < limit) s.push_back(Skaliert(Wert(w, g.glatt), g.skalierung));
  }
  if (s.empty()) return z;
  std::sort(s.begin(), s.end());
  if (g.bereich == Bereich::spanne) {
    z.stuetzen = {Quantil(s, 1, 1000), Quantil(s, 999, 1000)};
  } else {
    z.stuetzen.resize(Histogrammstufen + 1);
    for (size_t k = 0; k <= Histogrammstufen; ++k) z.stuetzen[k] = Quantil(s, k, Histogrammstufen);
  }
  return z;
}

double Lage(const Pixelwert& w, const Farbgebung& g, const Zuordnung& z) {
  const double x = Skaliert(Wert(w, g.glatt), g.skalierung);
  if (g.bereich != Bereich::fest && z.bereich == g.bereich && !z.stuetzen.empty()) {
    return Rang(z.stuetzen, x) + g.versatz;
  }
  return x / Skaliert(g.zyklus, g.skalierung) + g.versatz;
}

Farbe Verlaufsfarbe(const Verlauf& verlauf, double t) {
  const size_t anzahl = verlauf.farben.size();
  if (anzahl == 0) return Schwarz;
  double bruch = t - std::floor(t);
  // NaN and infinities end up here as NaN; a tiny negative t as exactly 1.
  if (!(bruch >= 0 && bruch < 1)) bruch = 0;
  const double p = bruch * static_cast<double>(anzahl);
  size_t i = static_cast<size_t>(p);
  if (i >= anzahl) i = anzahl - 1;
  const double r = p - static_cast<double>(i);
  const Farbe a = verlauf.farben[i];
  const Farbe b = verlauf.farben[i + 1 == anzahl ? 0 : i + 1];
  const auto mische = [&](int verschiebung) {
    const double ka = Kanal(a, verschiebung), kb = Kanal(b, verschiebung);
    return static_cast<uint32_t>(ka + (kb - ka) * r + 0.5);
  };
  return RGB(mische(0), mische(8), mische(16));
}

Farbe Einfaerben(const Pixelwert& w, const Farbgebung& g, const Zuordnung& z, int32_t limit) {
  if (w.n < 0) return Weiss;
  if (w.n >= limit) return g.innen;
  return Schattiere(Verlaufsfarbe(g.verlauf, Lage(w, g, z)), w.abstand, g.abstand);
}

Farbe Schattiere(Farbe farbe, float abstand, double breite) {
  if (!(breite > 0) || abstand < 0) return farbe;
  const double anteil = std::isnan(abstand) ? 0.0 : abstand / breite;
  if (anteil >= 1) return farbe;
  return Abgedunkelt(farbe, std::sqrt(anteil));
}

uint32_t ZuLinear(uint8_t srgb) { return kSrgb.linear[srgb]; }

uint8_t AusLinear(uint32_t linear) {
  if (linear >= LinearEins) return 255;
  uint32_t b = kSrgb.start[linear >> kFeinBits];
  while (b < 255 && linear >= kSrgb.schwelle[b]) ++b;
  return static_cast<uint8_t>(b);
}

Farbe Mittel(const Farbe* proben, int32_t anzahl) {
  if (proben == nullptr || anzahl < 1) throw Fehler("no samples to average");
  if (anzahl == 1) return proben[0];
  Summe s;
  for (int32_t i = 0; i < anzahl; ++i) s.Dazu(proben[i]);
  return s.Mittel(static_cast<uint64_t>(anzahl));
}

void MittleZeilen(const Farbe* proben, std::ptrdiff_t schritt, int32_t breite, int32_t n,
                  Farbe* ziel) {
  if (n < 1) throw Fehler("samples per pixel side must be at least 1");
  if (breite < 0) throw Fehler("a row cannot have a negative width");
  if (breite == 0) return;
  if (proben == nullptr || ziel == nullptr) throw Fehler("no samples to average");
  if (n == 1) {
    std::copy(proben, proben + breite, ziel);
    return;
  }
  const auto seite = static_cast<std::ptrdiff_t>(n);
  for (std::ptrdiff_t x = 0; x < breite; ++x) {
    Summe s;
    for (std::ptrdiff_t y = 0; y < seite; ++y) {
      const Farbe* block = proben + y * schritt + x * seite;
      for (std::ptrdiff_t i = 0; i < seite; ++i) s.Dazu(block[i]);
    }
    ziel[x] = s.Mittel(static_cast<uint64_t>(seite * seite));
  }
}

}  // namespace rechnen
