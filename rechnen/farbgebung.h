// Gradient colourings: a pixel's colour from its (smooth) iteration count cycled through a
// gradient, with auto-ranging, distance shading and the supersampling average.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bild.h"

namespace rechnen {

// What a pixel's orbit gives beyond its count: the count n (n >= limit interior, n < 0
// not reached), the smooth count and the distance estimate (rechnen/pixelwert.h).
struct Pixelwert;

// Colours evenly spaced around a cycle: colour i sits at i / size, and the last one blends
// back into the first.
struct Verlauf {
  std::vector<Farbe> farben;
  bool operator==(const Verlauf&) const = default;
};

constexpr size_t MindestFarben = 2;
constexpr size_t HoechstFarben = 4096;

// The built-in gradient of that exact (lowercase) name.
std::optional<Verlauf> EingebauterVerlauf(std::string_view name);

// The built-in names in their fixed order, joined by `trenner` (none for nullptr).
std::string Verlaufsnamen(const char* trenner);

// A gradient file's text. Lines end in LF or CRLF; a UTF-8 byte order mark at the start is
// skipped; spaces and tabs around a line do not count. A line is
//   - empty: ignored;
//   - a comment: "#" alone, or "#" followed by a space or tab;
//   - a colour: "#RRGGBB" or "RRGGBB" (hex digits in either case), optionally followed by
//     blanks and a comment.
// Anything else is refused, so "#comment" or "#ff00" is an error, never a silent comment.
// 2 to 4096 colours. Errors throw Fehler naming `quelle` and, where a line is at fault,
// its number: "gradient.txt:3: 'zz0000' is not a colour (#RRGGBB)".
Verlauf LiesVerlauf(std::string_view text, const std::string& quelle);

// The one-line form inside parameter files: every colour as lowercase "rrggbb", single
// spaces between. VerlaufAusText reads exactly that back (hex digits in either case), with
// 2 to 4096 colours, and throws Fehler "quelle: ..." for anything else.
std::string VerlaufText(const Verlauf& verlauf);
Verlauf VerlaufAusText(std::string_view text, const std::string& quelle);

// How the count is scaled before it is mapped: S(v) = v, sqrt(max(v, 0)), ln(1 + max(v, 0)).
enum class Skalierung : uint8_t { linear, wurzel, log };

// fest: a fixed cycle in absolute iterations; spanne: the picture's own range of values
// spread over one cycle; histogramm: histogram equalisation over one cycle.
enum class Bereich : uint8_t { fest, spanne, histogramm };

constexpr int32_t HoechstProben = 16;

struct Farbgebung {
  Verlauf verlauf;          // empty: no gradient, the picture keeps its fixed scheme
  std::string verlaufname;  // built-in name, or empty where the gradient came from a file/text
  double zyklus = 64;       // iterations per cycle of the gradient (> 0), for Bereich::fest
  double versatz = 0;       // offset in cycles; only its fraction matters
  Skalierung skalierung = Skalierung::linear;
  bool glatt = true;  // use the smooth count where it is there
  Bereich bereich = Bereich::fest;
  double abstand = 0;     // distance shading: 0 off, else the width in pixels of the dark seam
  int32_t proben = 1;     // proben x proben samples per pixel (1..HoechstProben)
  Farbe innen = Schwarz;  // colour of interior pixels (n >= limit)
  bool operator==(const Farbgebung&) const = default;
};

// Throws Fehler with the reason where a colouring cannot be used as it is: a gradient of
// the wrong size (none at all is fine: the picture keeps its fixed scheme), a name that is
// not built in or whose colours differ from `verlauf`, a cycle that is not positive and
// finite, an offset that is not finite, a shading width below 0 or not finite, samples
// outside 1..HoechstProben, or an enum value without a name.
void PruefeFarbgebung(const Farbgebung& g);

// The names on the command line and in parameter files: "linear", "sqrt", "log" and
// "fixed", "range", "histogram". A value without a name gives "".
const char* Skalierungsname(Skalierung s);
std::optional<Skalierung> SkalierungAusName(std::string_view name);
const char* Bereichsname(Bereich b);
std::optional<Bereich> BereichAusName(std::string_view name);

// What Bereich::spanne and Bereich::histogramm learn from the picture: knots of the
// piecewise linear quantile function of S(value) over a sample of escaped pixels.
// spanne keeps the 0.1 % and 99.9 % quantiles, so that a stray pixel or two (in a
// sample of a thousand or more) does not squeeze everything else into a sliver of the
// gradient; histogramm keeps the quantiles at k / 1024, k = 0..1024, which is close to
// the sample's own distribution at a fraction of its size. Empty for Bereich::fest, and
// where the sample held no escaped pixel.
struct Zuordnung {
  Bereich bereich = Bereich::fest;
  std::vector<double> stuetzen;
  bool operator==(const Zuordnung&) const = default;
};

constexpr size_t Histogrammstufen = 1024;

// The Zuordnung for `g` from `anzahl` pixel values (only 0 <= n < limit count). The result
// depends only on the values, not their order. It is made for g's range mode, scaling and
// smooth switch; after a change of those, make it again. Throws Fehler for werte ==
// nullptr with anzahl > 0.
Zuordnung Zuordne(const Farbgebung& g, const Pixelwert* werte, size_t anzahl, int32_t limit);

// A pixel's position on the gradient in cycles, before wrapping; its fraction picks the
// colour. v is the smooth count where g.glatt is on and the road gave a finite one, else n.
//   fest:   S(v) / S(zyklus) + versatz, the same for the same count in every picture.
//   spanne: (S(v) - lo) / (hi - lo), clamped to 0..1, + versatz: values beyond the range
//           take the colour of its ends rather than wrapping round again. A range of no
//           width puts values below it at 0, on it at 1/2, above it at 1.
//   histogramm: the share of the sample below S(v) (linear between the quantile knots, so
//           smooth counts stay smooth; a value held by many pixels sits in the middle of
//           their share), + versatz.
// A Zuordnung that was not made for g's range mode, or holds nothing, maps as fest.
double Lage(const Pixelwert& w, const Farbgebung& g, const Zuordnung& z);

// The gradient's colour at position t (in cycles): the fraction of t (NaN and infinities
// count as 0) between two neighbouring colours, mixed linearly in sRGB byte values and
// rounded half up. An empty gradient gives black.
Farbe Verlaufsfarbe(const Verlauf& verlauf, double t);

// Distance shading of any colour: where breite > 0 and the distance d is known (not below
// 0), the colour is scaled in linear light by sqrt(clamp(d / breite, 0, 1)): black on the
// boundary (d 0 or NaN), the colour itself from breite on and for d = +inf.
Farbe Schattiere(Farbe farbe, float abstand, double breite);

// A pixel's colour: white for n < 0, g.innen for n >= limit, otherwise the gradient's
// colour at Lage, shaded by the distance with the width g.abstand. Allocates nothing.
Farbe Einfaerben(const Pixelwert& w, const Farbgebung& g, const Zuordnung& z, int32_t limit);

// Linear light in fixed point: 0 to LinearEins for sRGB bytes 0 to 255 (IEC 61966-2-1).
// The tables behind it are worked out at compile time with plain IEEE arithmetic, so they
// are the same on every machine; AusLinear rounds to the nearest sRGB byte value exactly,
// and AusLinear(ZuLinear(b)) == b for every byte.
constexpr uint32_t LinearEins = 1u << 24;
uint32_t ZuLinear(uint8_t srgb);
uint8_t AusLinear(uint32_t linear);

// The average of `anzahl` colours in linear light, rounded to the nearest byte; in integer
// arithmetic, so it is the same whatever the order of work. One colour comes back bit for
// bit; equal colours give that colour. Throws Fehler for anzahl < 1 or nullptr.
Farbe Mittel(const Farbe* proben, int32_t anzahl);

// Mittel of every n x n block of a sample area into `breite` colours: n rows of
// n * breite samples from `proben`, `schritt` Farbe from one row to the next. Throws
// Fehler for n < 1, breite < 0 or missing memory where breite > 0.
void MittleZeilen(const Farbe* proben, std::ptrdiff_t schritt, int32_t breite, int32_t n,
                  Farbe* ziel);

}  // namespace rechnen
