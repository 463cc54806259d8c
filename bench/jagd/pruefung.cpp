// The truth hunt's judge and the shrinking of failing views.
#include "jagd/pruefung.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "jagd/bahn.h"
#include "rechnen/tief/tiefraster.h"

namespace jagd {

std::vector<int64_t> Befund::Falsche() const {
  std::vector<int64_t> f;
  for (size_t k = 0; k < wahr.size(); ++k) {
    if (wahr[k] != wahr64[k]) continue;
    const bool mit_falsch = k < mit.zaehlungen.size() && mit.zaehlungen[k] != wahr[k];
    const bool ohne_falsch = k < ohne.zaehlungen.size() && ohne.zaehlungen[k] != wahr[k];
    if (mit_falsch || ohne_falsch) f.push_back(int64_t(k));
  }
  return f;
}

std::string Befund::Zeile() const {
  std::ostringstream o;
  o.precision(6);
  if (!ausnahme.empty()) o << "the deep road threw: " << ausnahme << "; ";
  const auto lauf = [&](const Lauf& l, const char* name) {
    if (l.zaehlungen.empty()) return;
    o << name << " " << l.urteil.anteil << " (" << l.urteil.gleich << "/" << l.urteil.verglichen
      << ")" << (l.urteil.glitch ? " glitch" : "") << (l.faellt ? " FAILS" : "") << "; ";
  };
  lauf(mit, "with the approximation");
  lauf(ohne, "every step");
  const int64_t verglichen = int64_t(std::count_if(
      wahr.begin(), wahr.end(), [&, k = size_t(0)](int32_t) mutable {
        const bool s = wahr[k] == wahr64[k];
        ++k;
        return s;
      }));
  if (!wahr.empty()) {
    const auto [klein, gross] = std::minmax_element(wahr.begin(), wahr.end());
    o << "counts " << *klein << ".." << *gross << ", the middle pixel's "
      << wahr[size_t(hoehe / 2) * size_t(breite) + size_t(breite / 2)] << "; ";
  }
  o << int64_t(wahr.size()) - verglichen << " of " << wahr.size() << " chaotic"
    << (zu_chaotisch ? " (too chaotic to judge)" : "") << "; P = " << bits << "; ";
  o.precision(3);
  o << sekunden << " s (" << cpu_sekunden << " s on all cores)";
  // Where the failing run went wrong, from its report.
  const Lauf* falsch = mit.faellt ? &mit : ohne.faellt ? &ohne : nullptr;
  if (falsch) {
    const std::string& b = falsch->urteil.bericht;
    const size_t ab = b.find("Abweichungen");
    if (ab != std::string::npos) o << "; " << b.substr(ab, std::min<size_t>(240, b.size() - ab));
  }
  return o.str();
}

Befund Beurteile(const wahrheit::Tabellenansicht& t) {
  const auto anfang = std::chrono::steady_clock::now();
  const std::clock_t cpu_anfang = std::clock();
  Befund b;
  b.breite = t.breite;
  b.hoehe = t.hoehe;
  b.bits = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe);
  b.wahr = wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, b.bits);
  b.wahr64 = wahrheit::Zaehlungen(t.ansicht, t.modus, t.breite, t.hoehe, b.bits + 64);
  int64_t stabil = 0;
  for (size_t k = 0; k < b.wahr.size(); ++k) stabil += b.wahr[k] == b.wahr64[k];
  b.zu_chaotisch = 2 * stabil <= int64_t(t.breite) * t.hoehe;
  b.mit.naeherung = true;
  b.ohne.naeherung = false;
  try {
    // One set of reference orbits for both runs, as the frames of a movie share them.
    const auto referenz =
        std::make_shared<const rechnen::tief::Referenz>(t.ansicht, t.modus, t.breite, t.hoehe);
    for (Befund::Lauf* l : {&b.mit, &b.ohne}) {
      const rechnen::tief::Tiefraster raster(t.ansicht, t.modus, t.breite, t.hoehe, referenz,
                                             l->naeherung);
      l->zaehlungen = raster.Zaehlungen(0, t.hoehe);
      l->urteil = wahrheit::Vergleiche(l->zaehlungen, b.wahr, b.wahr64, t.breite, t.hoehe);
      l->faellt = l->urteil.anteil < 0.999 || l->urteil.glitch;
    }
  } catch (const std::exception& e) {
    b.ausnahme = e.what();
  } catch (...) {
    b.ausnahme = "an exception that is no std::exception";
  }
  b.gescheitert = !b.ausnahme.empty() || (!b.zu_chaotisch && (b.mit.faellt || b.ohne.faellt));
  b.sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
  b.cpu_sekunden = double(std::clock() - cpu_anfang) / CLOCKS_PER_SEC;
  return b;
}

std::string Randbericht(const wahrheit::Tabellenansicht& t, const Befund& b, int hoechstens) {
  const std::vector<int64_t> falsch = b.Falsche();
  if (falsch.empty()) return "";
  const long bits = b.bits + 64;
  const wahrheit::Raster raster(t.ansicht, t.breite, t.hoehe, bits);
  Bahnrechner r(t.modus.formel, bits);
  Komplex konstante(bits);
  mpfr_set_str(*konstante.re, t.ansicht.mag_j.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(*konstante.im, t.ansicht.imag_j.c_str(), 10, MPFR_RNDN);
  std::ostringstream o;
  o.precision(3);
  // The first, the last and some evenly between.
  std::vector<int64_t> wahl;
  const size_t n = std::min(falsch.size(), size_t(std::max(hoechstens, 1)));
  for (size_t i = 0; i < n; ++i)
    wahl.push_back(falsch[n == 1 ? 0 : i * (falsch.size() - 1) / (n - 1)]);
  for (size_t i = 0; i < wahl.size(); ++i) {
    const int64_t k = wahl[i];
    const int32_t s = int32_t(k % t.breite), zeile = int32_t(k / t.breite);
    Komplex p(bits), z(bits);
    raster.Punkt(s, zeile, *p.re, *p.im);
    const Komplex& c = t.modus.julia ? konstante : p;
    const int32_t wahr = b.wahr[size_t(k)];
    int32_t tief = wahr;
    for (const Befund::Lauf* l : {&b.mit, &b.ohne})
      if (size_t(k) < l->zaehlungen.size() && l->zaehlungen[size_t(k)] != wahr) tief = l->zaehlungen[size_t(k)];
    // The walk to the first step where the counts differ: the lower of the two.
    const int32_t bis = std::min(wahr, tief);
    mpfr_set(*z.re, *p.re, MPFR_RNDN);
    mpfr_set(*z.im, *p.im, MPFR_RNDN);
    for (int32_t n = 0; n < bis; ++n) r.Schritt(z, c);
    Zahl q(bits), u(bits);
    mpfr_sqr(*q, *z.re, MPFR_RNDN);
    mpfr_sqr(*u, *z.im, MPFR_RNDN);
    mpfr_add(*q, *q, *u, MPFR_RNDN);
    mpfr_sub_ui(*q, *q, 4, MPFR_RNDN);
    o << (i ? "; " : "") << "pixel (" << s << ", " << zeile << "): " << tief << " instead of "
      << wahr << ", |z_" << bis << "|^2 - 4 = " << (mpfr_sgn(*q) < 0 ? "-" : "") << "2^"
      << Log2(*q);
  }
  return o.str();
}

namespace {

struct Fenster {
  int32_t s0, z0, b, h;
};

// The window of n pixels on an axis of `anzahl` that keeps the middle pixel anzahl / 2 as
// its own middle (s0 + n / 2), or nothing where it would leave the axis.
std::optional<int32_t> MitteBleibt(int32_t anzahl, int32_t n) {
  const int32_t s0 = anzahl / 2 - n / 2;
  if (s0 < 0 || s0 + n > anzahl) return std::nullopt;
  return s0;
}

// The least such window that holds pixel w.
std::optional<std::pair<int32_t, int32_t>> MitteUnd(int32_t anzahl, int32_t w) {
  for (int32_t n = 1; n <= anzahl; ++n) {
    const std::optional<int32_t> s0 = MitteBleibt(anzahl, n);
    if (s0 && *s0 <= w && w < *s0 + n) return std::make_pair(*s0, n);
  }
  return std::nullopt;
}

std::vector<Fenster> Ausschnitte(const Gitter& g, const Befund& b) {
  const int32_t B = g.breite, H = g.hoehe;
  const std::vector<int64_t> falsch = b.Falsche();
  std::vector<Fenster> f;
  const auto um = [&](int32_t s, int32_t z, int32_t kb, int32_t kh) {
    kb = std::min(kb, B);
    kh = std::min(kh, H);
    f.push_back({std::clamp(s - kb / 2, 0, B - kb), std::clamp(z - kh / 2, 0, H - kh), kb, kh});
  };
  // Wrong pixels to crop around: the first, the last and the one nearest the middle.
  std::vector<int64_t> wahl;
  if (!falsch.empty()) {
    wahl.push_back(falsch.front());
    wahl.push_back(falsch.back());
    const auto abstand = [&](int64_t k) {
      const int64_t ds = k % B - B / 2, dz = k / B - H / 2;
      return ds * ds + dz * dz;
    };
    wahl.push_back(*std::min_element(falsch.begin(), falsch.end(),
                                     [&](int64_t x, int64_t y) { return abstand(x) < abstand(y); }));
  }
  for (const int64_t k : wahl) {
    const int32_t s = int32_t(k % B), z = int32_t(k / B);
    for (const int32_t n : {1, 2, 3, 4, 6, 9, 13}) um(s, z, n, n);
    const auto ms = MitteUnd(B, s), mz = MitteUnd(H, z);
    if (ms && mz) f.push_back({ms->first, mz->first, ms->second, mz->second});
    f.push_back({0, z, B, 1});
    f.push_back({s, 0, 1, H});
  }
  // A glitch's block of nine wrong pixels.
  if (b.mit.urteil.glitch || b.ohne.urteil.glitch) {
    std::vector<uint8_t> ist(size_t(B) * size_t(H), 0);
    for (const int64_t k : falsch) ist[size_t(k)] = 1;
    bool gefunden = false;
    for (int32_t z = 0; z + 3 <= H && !gefunden; ++z)
      for (int32_t s = 0; s + 3 <= B && !gefunden; ++s) {
        bool alle = true;
        for (int32_t dz = 0; dz < 3; ++dz)
          for (int32_t ds = 0; ds < 3; ++ds) alle = alle && ist[size_t(z + dz) * size_t(B) + size_t(s + ds)];
        if (!alle) continue;
        gefunden = true;
        f.push_back({s, z, 3, 3});
        const auto ms = MitteUnd(B, s), mz = MitteUnd(H, z);
        const auto ms2 = MitteUnd(B, s + 2), mz2 = MitteUnd(H, z + 2);
        if (ms && mz && ms2 && mz2) {
          const int32_t n = std::max(ms->second, ms2->second), m = std::max(mz->second, mz2->second);
          f.push_back({*MitteBleibt(B, n), *MitteBleibt(H, m), n, m});
        }
      }
  }
  // Halves, and the middle half of each axis.
  f.push_back({0, 0, (B + 1) / 2, H});
  f.push_back({B / 2, 0, B - B / 2, H});
  f.push_back({0, 0, B, (H + 1) / 2});
  f.push_back({0, H / 2, B, H - H / 2});
  if (const auto s0 = MitteBleibt(B, (B + 1) / 2)) f.push_back({*s0, 0, (B + 1) / 2, H});
  if (const auto z0 = MitteBleibt(H, (H + 1) / 2)) f.push_back({0, *z0, B, (H + 1) / 2});

  // Smaller than the view, holding a wrong pixel (where any are known), each once; the
  // smallest first.
  std::vector<Fenster> gut;
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> gesehen;
  for (const Fenster& w : f) {
    if (w.b < 1 || w.h < 1 || int64_t(w.b) * w.h >= int64_t(B) * H) continue;
    bool haelt = falsch.empty();
    for (const int64_t k : falsch) {
      const int32_t s = int32_t(k % B), z = int32_t(k / B);
      if (s >= w.s0 && s < w.s0 + w.b && z >= w.z0 && z < w.z0 + w.h) haelt = true;
    }
    if (!haelt || !gesehen.insert({w.s0, w.z0, w.b, w.h}).second) continue;
    gut.push_back(w);
  }
  std::stable_sort(gut.begin(), gut.end(), [](const Fenster& x, const Fenster& y) {
    return int64_t(x.b) * x.h < int64_t(y.b) * y.h;
  });
  return gut;
}

// Lower limits where the counts allow: a wrong pixel with counts t (the truth's) and d
// keeps both as they are under any limit above max(t, d). The least such limit of one
// wrong pixel, of all, and one halfway down to it.
std::vector<int32_t> Grenzen(const Gitter& g, const Befund& b) {
  std::vector<int32_t> l;
  int32_t eine = INT32_MAX, alle = 0;
  for (const int64_t k : b.Falsche()) {
    int32_t noetig = b.wahr[size_t(k)];
    for (const Befund::Lauf* r : {&b.mit, &b.ohne})
      if (size_t(k) < r->zaehlungen.size()) noetig = std::max(noetig, r->zaehlungen[size_t(k)]);
    eine = std::min(eine, noetig + 1);
    alle = std::max(alle, noetig + 1);
  }
  if (eine != INT32_MAX) {
    l = {eine, alle, alle + (g.iterationen - alle) / 2};
  } else {
    l.push_back(g.iterationen / 2);
  }
  std::sort(l.begin(), l.end());
  l.erase(std::unique(l.begin(), l.end()), l.end());
  l.erase(std::remove_if(l.begin(), l.end(), [&](int32_t x) { return x < 1 || x >= g.iterationen; }),
          l.end());
  return l;
}

}  // namespace

Gitter Schrumpfe(const Gitter& start, Befund& befund, int versuche, const Richter& richter) {
  Gitter g = start;
  // Views already judged, by their place on the first view's grid and limit.
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> geprueft;
  int32_t ab_s = 0, ab_z = 0;  // the current view's corner on the first view's grid
  int geprueft_anzahl = 0;
  // The first view's wrong pixels, by their place on its grid, with the truth's count: a
  // smaller view must keep one of them wrong, so that it shows the same fault and not
  // another one that the crop or the limit brought up.
  std::map<std::pair<int32_t, int32_t>, int32_t> falsch;
  for (const int64_t k : befund.Falsche())
    falsch[{int32_t(k % start.breite), int32_t(k / start.breite)}] = befund.wahr[size_t(k)];
  const auto versuche_ansicht = [&](const Gitter& kandidat, int32_t s0, int32_t z0) {
    if (!geprueft.insert({ab_s + s0, ab_z + z0, kandidat.breite, kandidat.hoehe, kandidat.iterationen})
             .second)
      return false;
    ++geprueft_anzahl;
    Befund b = richter(Tabelle(kandidat));
    if (!b.gescheitert) return false;
    if (!falsch.empty()) {
      bool derselbe = false;
      for (const int64_t k : b.Falsche()) {
        const auto it = falsch.find({ab_s + s0 + int32_t(k % kandidat.breite),
                                     ab_z + z0 + int32_t(k / kandidat.breite)});
        derselbe = derselbe || (it != falsch.end() && it->second == b.wahr[size_t(k)]);
      }
      if (!derselbe) return false;
    }
    g = kandidat;
    befund = std::move(b);
    ab_s += s0;
    ab_z += z0;
    return true;
  };
  bool weiter = true;
  while (weiter && geprueft_anzahl < versuche) {
    weiter = false;
    for (const Fenster& w : Ausschnitte(g, befund)) {
      if (geprueft_anzahl >= versuche) break;
      if (versuche_ansicht(Ausschnitt(g, w.s0, w.z0, w.b, w.h), w.s0, w.z0)) {
        weiter = true;
        break;
      }
    }
    if (weiter) continue;
    for (const int32_t grenze : Grenzen(g, befund)) {
      if (geprueft_anzahl >= versuche) break;
      Gitter k = g;
      k.iterationen = grenze;
      if (versuche_ansicht(k, 0, 0)) {
        weiter = true;
        break;
      }
    }
  }
  return g;
}

}  // namespace jagd
