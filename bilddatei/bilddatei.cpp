// The road from a picture to its file: format, bands, encoder, safe writing.
#include "bilddatei.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "bildtext.h"
#include "dateischreiben.h"
#include "rechnen/fehler.h"
#include "rechnen/gleitkomma.h"
#include "rechnen/pixelfarbe.h"
#include "rechnen/raster.h"
#include "rechnen/speicher.h"
#include "rechnen/tief/tiefraster.h"

namespace bilddatei {

namespace {

constexpr uint64_t Bandbytes = uint64_t(16) << 20;

// A band drawn faster than this was too small: the next is twice as high. Every band
// ends in a wait for the slowest core, which on a busy machine is a whole time slice of
// another program; slow pictures keep their small bands, and their progress.
constexpr auto KurzesBand = std::chrono::milliseconds(10);

// The rows of a picture in the format's order onto the Ausgabe: `zeichnen(erste,
// anzahl)` draws those rows, top row first, and gives the memory that holds them. The
// bands are `bandhoehe` rows high, or with `wachsen` from that height on as high as they
// can be drawn fast, up to `hoechstens`.
void Kodiere(Ausgabe& ausgabe, Format format, int32_t breite, int32_t hoehe, int32_t bandhoehe,
             int32_t hoechstens, bool wachsen,
             const std::function<uint32_t*(int32_t, int32_t)>& zeichnen,
             const Bandmeldung& melden, std::string_view parameter = {}) {
  const std::unique_ptr<Kodierer> kodierer =
      NeuerKodierer(format, ausgabe, breite, hoehe, parameter);
  const std::ptrdiff_t schritt = breite;
  int64_t fertig = 0;
  const auto band = [&](int32_t erste, int32_t anzahl) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t* speicher = zeichnen(erste, anzahl);
    if (wachsen && std::chrono::steady_clock::now() - start < KurzesBand)
      bandhoehe = int32_t(std::min<int64_t>(int64_t(bandhoehe) * 2, hoechstens));
    return speicher;
  };
  const auto gemeldet = [&](int32_t anzahl) {
    fertig += anzahl;
    if (melden) melden(fertig);
  };
  if (Folge(format) == Zeilenfolge::VonUnten) {
    for (int32_t ende = hoehe; ende > 0;) {
      const int32_t erste = std::max(0, ende - bandhoehe), anzahl = ende - erste;
      uint32_t* speicher = band(erste, anzahl);
      for (int32_t k = anzahl - 1; k >= 0; --k) kodierer->Zeile(speicher + k * schritt);
      gemeldet(anzahl);
      ende = erste;
    }
  } else {
    for (int32_t erste = 0; erste < hoehe;) {
      const int32_t anzahl = std::min(bandhoehe, hoehe - erste);
      uint32_t* speicher = band(erste, anzahl);
      for (int32_t k = 0; k < anzahl; ++k) kodierer->Zeile(speicher + k * schritt);
      gemeldet(anzahl);
      erste += anzahl;
    }
  }
  kodierer->Ende();
}

}  // namespace

std::unique_ptr<uint32_t[]> Bandspeicher(int32_t breite, int32_t zeilen) {
  const uint64_t pixel = uint64_t(breite) * uint64_t(zeilen);
  std::unique_ptr<uint32_t[]> band;
  if (pixel * 4 <= rechnen::VerfuegbarerSpeicher() && pixel <= PTRDIFF_MAX / 4)
    band.reset(new (std::nothrow) uint32_t[size_t(pixel)]);
  if (!band) throw rechnen::Fehler(Systemgrund(ENOMEM));
  return band;
}

Format FormatFuerName(std::string_view name) {
  const std::string_view ende = name.substr(name.size() - std::min<size_t>(3, name.size()));
  if (ende == "bmp") return Format::Bitmap;
  if (ende == "png") return Format::Png;
  return Format::Jpeg;
}

int32_t Bandhoehe(int32_t breite, int32_t hoehe) {
  if (breite <= 0 || hoehe <= 0) return 1;
  const uint64_t nach_speicher = std::max<uint64_t>(1, Bandbytes / (4 * uint64_t(breite)));
  // Some bands even for small pictures, so that progress can show; the rasteriser
  // shares out the pieces of even a single row among the cores.
  const uint64_t gewuenscht = std::max<uint64_t>((uint64_t(hoehe) + 99) / 100, 8);
  return int32_t(std::min({nach_speicher, gewuenscht, uint64_t(hoehe)}));
}

void SchreibeInBaendern(const std::string& name, Format format, int32_t breite, int32_t hoehe,
                        const std::function<Bandzeichner()>& vorbereiten, const Bandmeldung& melden,
                        int32_t bandhoehe, std::string_view parameter) {
  PruefeGroesse(format, breite, hoehe);
  PruefeParametertext(parameter);
  if (breite <= 0 || hoehe <= 0) {
    vorbereiten();
    SchreibeDatei(name, std::string_view());
    return;
  }
  const bool wachsen = bandhoehe <= 0;
  if (wachsen) bandhoehe = Bandhoehe(breite, hoehe);
  bandhoehe = std::min(bandhoehe, hoehe);
  // Growing bands stay within the memory of one band of Bandbytes.
  const int32_t hoechstens =
      wachsen ? int32_t(std::clamp<uint64_t>(Bandbytes / (4 * uint64_t(breite)), uint64_t(bandhoehe),
                                             uint64_t(hoehe)))
              : bandhoehe;
  std::unique_ptr<uint32_t[]> band = Bandspeicher(breite, bandhoehe);
  int32_t zeilen = bandhoehe;
  const Bandzeichner zeichnen = vorbereiten();
  const std::ptrdiff_t schritt = breite;
  SchreibeDatei(name, [&](Ausgabe& ausgabe) {
    Kodiere(
        ausgabe, format, breite, hoehe, bandhoehe, hoechstens, wachsen,
        [&](int32_t erste, int32_t anzahl) -> uint32_t* {
          if (anzahl > zeilen) {
            band.reset();
            band = Bandspeicher(breite, anzahl);
            zeilen = anzahl;
          }
          std::fill_n(band.get(), size_t(schritt) * size_t(anzahl), 0xFFFFFFFFu);
          zeichnen(band.get(), schritt, erste, anzahl);
          return band.get();
        },
        melden, parameter);
  });
}

namespace {

// Where a picture's last band is drawn (the bands come top first or bottom first, as the
// format keeps its rows): the tally of its rows, and the report then.
struct Tally {
  std::mutex mutex;
  int64_t zeilen = 0;
  Bildbericht bericht;

  // A band of `anzahl` of the picture's `hoehe` rows is drawn, with `pixel` pixels or
  // samples, `am_limit` of them at the limit.
  void Band(int32_t anzahl, int32_t hoehe, int64_t pixel, int64_t am_limit, int32_t proben,
            const rechnen::tief::Tiefraster* tief, const Berichtmeldung& melden) {
    const std::lock_guard<std::mutex> sperre(mutex);
    bericht.pixel += pixel;
    bericht.am_limit += am_limit;
    bericht.proben = proben;
    zeilen += anzahl;
    if (zeilen < hoehe || !melden) return;
    bericht.tief = tief != nullptr;
    if (tief) bericht.nach = tief->Nachreferenzen();
    melden(bericht);
  }
};

// The walk's positions where the walk draws the picture (asked for, or resolving it), else
// null: the deep road's. Bounds whose 80-bit mapping overflows or divides by zero give the
// walk's own error where it was asked for, the deep road otherwise.
std::shared_ptr<const rechnen::Raster> Walk(const rechnen::Ansicht& ansicht, const rechnen::Modus& modus,
                                            int32_t breite, int32_t hoehe, Weg weg) {
  if (weg == Weg::Tief) return nullptr;
  try {
    auto raster = std::make_shared<const rechnen::Raster>(ansicht, modus, breite, hoehe);
    if (weg == Weg::Walk || raster->Aufgeloest()) return raster;
  } catch (const rechnen::Gleitkommafehler&) {
    if (weg == Weg::Walk) throw;
  }
  return nullptr;
}

// The sample grid of a picture: n x n samples a pixel.
int32_t Probenseite(int32_t seite, int32_t n) {
  const int64_t v = int64_t(seite) * n;
  if (v > INT32_MAX)
    throw rechnen::Fehler("Supersampling " + std::to_string(n) + " x " + std::to_string(n) +
                          " makes a side of " + std::to_string(v) + " samples, more than " +
                          std::to_string(INT32_MAX));
  return int32_t(v);
}

// A sample's colour: the colouring's, or the scheme's shaded by the distance.
rechnen::Farbe Probenfarbe(const rechnen::Pixelwert& w, const rechnen::Farbgebung& g,
                           const rechnen::Zuordnung& z, int32_t limit, int32_t zufall,
                           rechnen::Farbschema schema) {
  if (!g.verlauf.farben.empty()) return rechnen::Einfaerben(w, g, z, limit);
  if (w.n < 0) return rechnen::Weiss;
  const rechnen::Farbe f = rechnen::Pixelfarbe(w.n, limit, zufall, schema);
  return w.n < limit ? rechnen::Schattiere(f, w.abstand, g.abstand) : f;
}

// Samples a band of values holds at most (12 bytes each).
constexpr int64_t Probenband = int64_t(1) << 22;

Bandzeichner Wertzeichner(const rechnen::Ansicht& ansicht, const rechnen::tief::Tiefansicht& tief,
                          const rechnen::Modus& modus, int32_t breite, int32_t hoehe, Weg weg,
                          const Referenzmeldung& referenz, const GemeinsameReferenz& gemeinsam,
                          const Berichtmeldung& bericht, const rechnen::Farbgebung& g) {
  rechnen::PruefeFarbgebung(g);
  const int32_t n = g.proben;
  const int32_t pb = Probenseite(breite, n), ph = Probenseite(hoehe, n);
  // One row of pixels takes n rows of samples, each with its value, its colour and (on
  // the deep road) its count: refused before any work where the memory cannot hold them.
  const uint64_t je_pixelzeile = uint64_t(pb) * uint64_t(n) * (sizeof(rechnen::Pixelwert) + 8);
  if (je_pixelzeile > (uint64_t(64) << 20) && je_pixelzeile > rechnen::VerfuegbarerSpeicher())
    throw rechnen::Fehler(Systemgrund(ENOMEM));
  const std::shared_ptr<const rechnen::Raster> raster = Walk(ansicht, modus, pb, ph, weg);
  std::shared_ptr<const rechnen::tief::Tiefraster> tiefraster;
  if (!raster)
    tiefraster =
        gemeinsam
            ? std::make_shared<const rechnen::tief::Tiefraster>(tief, modus, pb, ph, gemeinsam())
            : std::make_shared<const rechnen::tief::Tiefraster>(tief, modus, pb, ph, referenz);
  const bool ableitung = g.abstand > 0;
  // The values of sample rows [erste, erste + anzahl); a sample the walk does not reach
  // stays white.
  const auto werte = [raster, tiefraster, pb, ableitung](rechnen::Pixelwert* speicher,
                                                         int32_t erste, int32_t anzahl) {
    std::fill_n(speicher, size_t(pb) * size_t(anzahl),
                rechnen::Pixelwert{-1, 0, std::numeric_limits<float>::infinity()});
    const rechnen::Wertziel ziel{speicher, pb, erste, anzahl};
    if (raster)
      raster->Werte(ziel, ableitung);
    else
      tiefraster->Werte(ziel);
  };
  const int32_t limit = ansicht.iterationen;
  // The range of a colouring that reads it off the picture: from whole sample rows spread
  // evenly down the picture, some quarter of a million samples, so that the same view
  // gives the same colours however it is cut into bands.
  auto zuordnung = std::make_shared<rechnen::Zuordnung>();
  if (!g.verlauf.farben.empty() && g.bereich != rechnen::Bereich::fest) {
    // At most every fourth row, so that a small picture is not counted twice over.
    const int64_t zeilen = std::clamp<int64_t>((int64_t(1) << 18) / pb, 1, std::max<int64_t>(1, ph / 4));
    std::vector<rechnen::Pixelwert> probe(static_cast<size_t>(zeilen * pb));
    std::vector<rechnen::Pixelwert> zeile(static_cast<size_t>(pb));
    for (int64_t k = 0; k < zeilen; ++k) {
      const int32_t z = int32_t(int64_t(ph) * (2 * k + 1) / (2 * zeilen));
      werte(zeile.data(), z, 1);
      std::copy(zeile.begin(), zeile.end(), probe.begin() + k * pb);
    }
    *zuordnung = rechnen::Zuordne(g, probe.data(), probe.size(), limit);
  }
  auto tally = std::make_shared<Tally>();
  const int32_t zufall = ansicht.zufall;
  const rechnen::Farbschema schema = modus.schema;
  return [=](uint32_t* speicher, std::ptrdiff_t schritt, int32_t erste, int32_t anzahl) {
    const int64_t je_zeile = int64_t(pb) * n;
    const int32_t stueck = int32_t(std::clamp<int64_t>(Probenband / je_zeile, 1, anzahl));
    std::vector<rechnen::Pixelwert> w(size_t(stueck) * size_t(je_zeile));
    std::vector<rechnen::Farbe> f(w.size());
    int64_t am_limit = 0;
    for (int32_t z0 = 0; z0 < anzahl; z0 += stueck) {
      const int32_t k = std::min(stueck, anzahl - z0);
      const int64_t proben = int64_t(k) * je_zeile;
      werte(w.data(), (erste + z0) * n, k * n);
      std::atomic<int64_t> limitiert{0};
      rechnen::GemeinsamStueckweise(
          proben,
          [&](int64_t j0, int64_t j1) {
            int64_t hier = 0;
            for (int64_t j = j0; j < j1; ++j) {
              f[size_t(j)] = Probenfarbe(w[size_t(j)], g, *zuordnung, limit, zufall, schema);
              hier += w[size_t(j)].n >= limit;
            }
            limitiert.fetch_add(hier, std::memory_order_relaxed);
          },
          rechnen::Kerne(), rechnen::GleicheStuecke(proben, rechnen::Kerne()));
      am_limit += limitiert.load(std::memory_order_relaxed);
      for (int32_t r = 0; r < k; ++r) {
        uint32_t* zeile = speicher + std::ptrdiff_t(z0 + r) * schritt;
        rechnen::MittleZeilen(f.data() + size_t(r) * size_t(je_zeile), pb, breite, n, zeile);
        for (int32_t s = 0; s < breite; ++s) zeile[s] = rechnen::ZuXRGB(zeile[s]);
      }
    }
    tally->Band(anzahl, hoehe, int64_t(anzahl) * je_zeile, am_limit, n, tiefraster.get(), bericht);
  };
}

}  // namespace

Grenzwahl WaehleGrenze(const rechnen::Ansicht& ansicht, const rechnen::tief::Tiefansicht& tief,
                       const rechnen::Modus& modus, int32_t breite, int32_t hoehe, Weg weg) {
  const int32_t seite = std::max(breite, hoehe);
  const int32_t b = std::max<int32_t>(1, int32_t(int64_t(breite) * 48 / std::max(seite, 1)));
  const int32_t h = std::max<int32_t>(1, int32_t(int64_t(hoehe) * 48 / std::max(seite, 1)));
  constexpr int32_t Hoechste = int32_t(1) << 22;
  for (int32_t limit = 1024;; limit *= 4) {
    rechnen::Ansicht a = ansicht;
    rechnen::tief::Tiefansicht t = tief;
    a.iterationen = t.iterationen = limit;
    std::vector<int32_t> zaehlung;
    if (const auto raster = Walk(a, modus, b, h, weg)) {
      std::vector<rechnen::Pixelwert> w(size_t(b) * size_t(h), rechnen::Pixelwert{-1, 0, 0});
      raster->Werte({w.data(), b, 0, h}, false);
      for (const rechnen::Pixelwert& p : w)
        if (p.n >= 0) zaehlung.push_back(p.n);
    } else {
      zaehlung = rechnen::tief::Tiefraster(t, modus, b, h).Zaehlungen(0, h);
    }
    int64_t entkommen = 0, spaet = 0;
    int32_t hoechste = 0;
    for (const int32_t n : zaehlung) {
      if (n >= limit) continue;
      ++entkommen;
      spaet += n >= limit / 2;
      hoechste = std::max(hoechste, n);
    }
    const std::string bei = " of a " + std::to_string(b) + " x " + std::to_string(h) +
                            " pass at limit " + std::to_string(limit);
    if (entkommen > 0 && spaet * 1000 <= entkommen)
      return {std::max(1000, 2 * hoechste),
              "twice the highest escaped count, " + std::to_string(hoechste) + "," + bei};
    if (limit >= Hoechste) {
      if (entkommen == 0) return {1000, "nothing escaped" + bei};
      return {limit, "pixels still escaping near the top" + bei};
    }
  }
}

bool Reich(const rechnen::Farbgebung* g) {
  return g && (!g->verlauf.farben.empty() || g->proben > 1 || g->abstand > 0);
}

Bandzeichner Ansichtszeichner(const rechnen::Ansicht& ansicht,
                              const rechnen::tief::Tiefansicht& tief, const rechnen::Modus& modus,
                              int32_t breite, int32_t hoehe, Weg weg,
                              const Referenzmeldung& referenz, const GemeinsameReferenz& gemeinsam,
                              const Berichtmeldung& bericht,
                              const rechnen::Farbgebung* farbgebung) {
  if (Reich(farbgebung))
    return Wertzeichner(ansicht, tief, modus, breite, hoehe, weg, referenz, gemeinsam, bericht,
                        *farbgebung);
  auto tally = std::make_shared<Tally>();
  // Adds a band's rows to the tally, and reports once the picture is complete.
  const auto gezaehlt = [tally, bericht, breite, hoehe](int32_t anzahl, int64_t am_limit,
                                                        const rechnen::tief::Tiefraster* t) {
    tally->Band(anzahl, hoehe, int64_t(anzahl) * breite, am_limit, 1, t, bericht);
  };
  if (const auto raster = Walk(ansicht, modus, breite, hoehe, weg))
    return [raster, gezaehlt](uint32_t* speicher, std::ptrdiff_t schritt, int32_t erste,
                              int32_t anzahl) {
      gezaehlt(anzahl,
               raster->Zeichne({speicher, schritt, erste, anzahl, rechnen::Pixelformat::XRGB}),
               nullptr);
    };
  const auto tiefraster = gemeinsam ? std::make_shared<const rechnen::tief::Tiefraster>(
                                          tief, modus, breite, hoehe, gemeinsam())
                                    : std::make_shared<const rechnen::tief::Tiefraster>(
                                          tief, modus, breite, hoehe, referenz);
  const int32_t zufall = ansicht.zufall;
  return [tiefraster, zufall, gezaehlt](uint32_t* speicher, std::ptrdiff_t schritt, int32_t erste,
                                        int32_t anzahl) {
    gezaehlt(
        anzahl,
        tiefraster->Zeichne({speicher, schritt, erste, anzahl, rechnen::Pixelformat::XRGB}, zufall),
        tiefraster.get());
  };
}

void SchreibeAnsicht(const std::string& name, Format format, const rechnen::Ansicht& ansicht,
                     const rechnen::tief::Tiefansicht& tief, const rechnen::Modus& modus,
                     int32_t breite, int32_t hoehe, Weg weg, const Bandmeldung& melden,
                     const Referenzmeldung& referenz, const GemeinsameReferenz& gemeinsam,
                     int32_t bandhoehe, std::string_view parameter, const Berichtmeldung& bericht,
                     const rechnen::Farbgebung* farbgebung) {
  // The road is chosen once the band memory is had: the walk's positions first, and
  // where they do not resolve the picture, the deep road's reference orbits.
  SchreibeInBaendern(
      name, format, breite, hoehe,
      [&]() {
        return Ansichtszeichner(ansicht, tief, modus, breite, hoehe, weg, referenz, gemeinsam,
                                bericht, farbgebung);
      },
      melden, bandhoehe, parameter);
}

namespace {

// A picture from memory: one row at a time copied into scratch memory for the encoder.
void KodiereAusSpeicher(Ausgabe& ausgabe, Format format, int32_t breite, int32_t hoehe,
                        const Zeilenquelle& zeile, std::string_view parameter = {}) {
  std::vector<uint32_t> kopie(static_cast<size_t>(breite));
  Kodiere(
      ausgabe, format, breite, hoehe, 1, 1, false,
      [&](int32_t y, int32_t) {
        std::memcpy(kopie.data(), zeile(y), kopie.size() * sizeof(uint32_t));
        return kopie.data();
      },
      {}, parameter);
}

}  // namespace

void SchreibeBild(const std::string& name, Format format, int32_t breite, int32_t hoehe,
                  const Zeilenquelle& zeile) {
  PruefeGroesse(format, breite, hoehe);
  if (breite <= 0 || hoehe <= 0) {
    SchreibeDatei(name, std::string_view());
    return;
  }
  SchreibeDatei(
      name, [&](Ausgabe& ausgabe) { KodiereAusSpeicher(ausgabe, format, breite, hoehe, zeile); });
}

std::string Kodiere(Format format, int32_t breite, int32_t hoehe, const Zeilenquelle& zeile,
                    std::string_view parameter) {
  PruefeGroesse(format, breite, hoehe);
  struct Speicher final : Ausgabe {
    std::string daten;
    void Schreibe(const char* p, int64_t n) override { daten.append(p, size_t(n)); }
  } speicher;
  if (breite > 0 && hoehe > 0)
    KodiereAusSpeicher(speicher, format, breite, hoehe, zeile, parameter);
  return speicher.daten;
}

}  // namespace bilddatei
