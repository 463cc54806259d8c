// The truth hunt: random deep views of the kinds where the deep road is fragile (deep
// minibrots, Misiurewicz points, level curves, the escape circle and the tip, Julia sets,
// the edges of the sine and cosine sets, the number types' switches) held to the MPFR
// walk at P and P + 64 bits. Each view that fails is shrunk to the smallest crop or limit
// that still fails and printed as a table view (tests/tief/ansichten/), ready to save.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "jagd/klassen.h"
#include "jagd/pruefung.h"
#include "rechnen/fehler.h"

namespace {

using namespace jagd;

constexpr int kSchrumpfVersuche = 48;

struct Argumentfehler {
  std::string meldung;
};

[[noreturn]] void Falsch(const std::string& option, const std::string& grund) {
  throw Argumentfehler{option + ": " + grund};
}

struct Optionen {
  uint64_t saat = 1;
  bool saat_gegeben = false;
  std::optional<int64_t> ansichten;
  std::optional<double> minuten;
  std::optional<Klasse> klasse;
  std::optional<std::string> ausgabe;
  std::optional<std::string> ansicht;
  bool hilfe = false;
};

std::string Hilfe() {
  std::string klassen;
  for (const Klasse k : kKlassen) klassen += std::string(klassen.empty() ? "" : ", ") + Klassenname(k);
  return "Usage: wahrheitsjagd [OPTION]...\n"
         "Draws random deep views where the deep road is fragile, holds its counts (with and\n"
         "without the bilinear approximation) to the MPFR walk at P and P + 64 bits, and\n"
         "shrinks each view that fails to the smallest crop or limit that still fails,\n"
         "printed as a view file for tests/tief/ansichten/.\n"
         "\n"
         "  --seed S        the first view's seed (default 1); view k of a run is drawn from\n"
         "                  seed S + k, so --seed T --ansichten 1 --klasse K draws again the\n"
         "                  view that a run reported with seed T and class K\n"
         "  --ansichten N   views to try (default 70 unless --minuten is given)\n"
         "  --minuten M     start no view after M minutes\n"
         "  --klasse K      views of one class only: " + klassen + "\n"
         "                  (default: all classes in turn, by the view's seed)\n"
         "  --ausgabe DIR   also write each shrunk failing view into DIR\n"
         "  --ansicht FILE  judge one view file and print the judgement\n"
         "  --help          this text\n"
         "\n"
         "Exit status: 0 when no view failed, 1 when any failed (or could not be judged),\n"
         "2 for a bad argument.\n";
}

uint64_t Ganzzahl(const std::string& option, const std::string& wert, uint64_t kleinste,
                  uint64_t groesste) {
  const auto falsch = [&] {
    Falsch(option, "'" + wert + "' is not a whole number from " + std::to_string(kleinste) +
                       " to " + std::to_string(groesste));
  };
  if (wert.empty() || wert.size() > 20) falsch();
  uint64_t v = 0;
  for (const char c : wert) {
    if (c < '0' || c > '9') falsch();
    const uint64_t ziffer = uint64_t(c - '0');
    if (v > (UINT64_MAX - ziffer) / 10) falsch();
    v = v * 10 + ziffer;
  }
  if (v < kleinste || v > groesste) falsch();
  return v;
}

double Minuten(const std::string& option, const std::string& wert) {
  size_t ende = 0;
  double v = 0;
  try {
    v = std::stod(wert, &ende);
  } catch (const std::exception&) {
    ende = 0;
  }
  if (wert.empty() || ende != wert.size() || !(v > 0) || v > 1e6)
    Falsch(option, "'" + wert + "' is not a number of minutes above 0");
  return v;
}

Optionen LiesOptionen(int argc, char** argv) {
  Optionen o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.hilfe = true;
      continue;
    }
    if (arg.compare(0, 2, "--") != 0) Falsch(arg, "unexpected argument (see --help)");
    std::string name = arg, wert;
    bool hat_wert = false;
    if (const size_t gleich = arg.find('='); gleich != std::string::npos) {
      name = arg.substr(0, gleich);
      wert = arg.substr(gleich + 1);
      hat_wert = true;
    }
    static const char* const kMitWert[] = {"--seed",   "--ansichten", "--minuten",
                                           "--klasse", "--ausgabe",   "--ansicht"};
    bool bekannt = false;
    for (const char* k : kMitWert) bekannt = bekannt || name == k;
    if (!bekannt) Falsch(name, "unknown option (see --help)");
    if (!hat_wert) {
      if (i + 1 >= argc) Falsch(name, "needs a value");
      wert = argv[++i];
    }
    if (name == "--seed") {
      o.saat = Ganzzahl(name, wert, 0, UINT64_MAX);
      o.saat_gegeben = true;
    } else if (name == "--ansichten") {
      o.ansichten = int64_t(Ganzzahl(name, wert, 1, 1'000'000'000));
    } else if (name == "--minuten") {
      o.minuten = Minuten(name, wert);
    } else if (name == "--klasse") {
      o.klasse = KlasseNamens(wert);
      if (!o.klasse) {
        std::string klassen;
        for (const Klasse k : kKlassen)
          klassen += std::string(klassen.empty() ? "" : ", ") + Klassenname(k);
        Falsch(name, "'" + wert + "' is none of " + klassen);
      }
    } else if (name == "--ausgabe") {
      if (wert.empty()) Falsch(name, "needs a folder");
      o.ausgabe = wert;
    } else {
      if (wert.empty()) Falsch(name, "needs a file");
      o.ansicht = wert;
    }
  }
  if (o.ansicht && (o.saat_gegeben || o.ansichten || o.minuten || o.klasse || o.ausgabe))
    Falsch("--ansicht", "judges one view file and takes none of --seed, --ansichten, "
                        "--minuten, --klasse, --ausgabe");
  return o;
}

// --ansicht: one view file judged.
int BeurteileDatei(const std::string& pfad) {
  wahrheit::Tabellenansicht t;
  try {
    t = wahrheit::LiesAnsicht(pfad);
  } catch (const rechnen::Fehler& e) {
    std::cerr << "wahrheitsjagd: --ansicht: " << e.what() << "\n";
    return 2;
  }
  Befund b;
  try {
    b = Beurteile(t);
  } catch (const rechnen::Fehler& e) {
    std::cerr << "wahrheitsjagd: --ansicht: " << pfad << ": " << e.what() << "\n";
    return 2;
  }
  std::cout << pfad << ": " << t.breite << " x " << t.hoehe << ", limit " << t.ansicht.iterationen
            << "\n  " << b.Zeile() << "\n";
  for (const Befund::Lauf* l : {&b.mit, &b.ohne})
    if (!l->zaehlungen.empty())
      std::cout << "  " << (l->naeherung ? "with the approximation: " : "every step: ")
                << l->urteil.bericht << "\n";
  if (b.zu_chaotisch) std::cout << "  too chaotic to judge\n";
  if (b.gescheitert) {
    const std::string rand = Randbericht(t, b, 6);
    if (!rand.empty()) std::cout << "  the truth's orbits there: " << rand << "\n";
  }
  std::cout << (b.gescheitert ? "FAILS" : "holds to the truth") << "\n";
  return b.gescheitert ? 1 : 0;
}

struct Zaehler {
  int64_t versucht = 0, gescheitert = 0, chaotisch = 0, ungezogen = 0, fehler = 0;
};

std::string Zusammenfassung(const std::map<Klasse, Zaehler>& z) {
  std::ostringstream o;
  Zaehler summe;
  o << "summary:";
  bool erste = true;
  for (const Klasse k : kKlassen) {
    const auto it = z.find(k);
    if (it == z.end()) continue;
    const Zaehler& c = it->second;
    o << (erste ? " " : ", ") << Klassenname(k) << " " << c.versucht << " tried " << c.gescheitert
      << " failed";
    erste = false;
    summe.versucht += c.versucht;
    summe.gescheitert += c.gescheitert;
    summe.chaotisch += c.chaotisch;
    summe.ungezogen += c.ungezogen;
    summe.fehler += c.fehler;
  }
  o << "; in all " << summe.versucht << " tried, " << summe.gescheitert << " failed, "
    << summe.chaotisch << " skipped as too chaotic to judge";
  if (summe.ungezogen) o << ", " << summe.ungezogen << " not drawn";
  if (summe.fehler) o << ", " << summe.fehler << " the truth could not take";
  return o.str();
}

int Jagd(const Optionen& o) {
  if (o.ausgabe) {
    std::error_code fehler;
    std::filesystem::create_directories(*o.ausgabe, fehler);
    if (fehler || !std::filesystem::is_directory(*o.ausgabe)) {
      std::cerr << "wahrheitsjagd: --ausgabe: cannot make the folder '" << *o.ausgabe
                << "': " << fehler.message() << "\n";
      return 2;
    }
  }
  const int64_t ansichten = o.ansichten ? *o.ansichten : o.minuten ? INT64_MAX : 70;
  const auto anfang = std::chrono::steady_clock::now();
  std::map<Klasse, Zaehler> zaehler;
  for (int64_t i = 0; i < ansichten; ++i) {
    if (o.minuten && std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang)
                             .count() >= *o.minuten * 60)
      break;
    const uint64_t saat = o.saat + uint64_t(i);
    const Klasse klasse = o.klasse ? *o.klasse : kKlassen[saat % kAnzahlKlassen];
    Zaehler& z = zaehler[klasse];
    Zufall zufall(saat, uint64_t(klasse));
    std::string warum;
    const auto gezogen = std::chrono::steady_clock::now();
    std::optional<Zug> zug;
    try {
      zug = Ziehe(klasse, zufall, warum);
    } catch (const std::exception& e) {
      warum = std::string("the drawing stopped: ") + e.what();
    }
    const double ziehzeit =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - gezogen).count();
    const std::string kopf = "seed " + std::to_string(saat) + " " + Klassenname(klasse);
    if (!zug) {
      ++z.ungezogen;
      std::cout << kopf << ": no view drawn (" << warum << ")\n" << std::flush;
      continue;
    }
    const Gitter& g = zug->gitter;
    std::cout << kopf << ": " << g.breite << " x " << g.hoehe << ", limit " << g.iterationen
              << " (drawn in " << std::setprecision(3) << ziehzeit << " s): " << zug->beschreibung
              << "\n" << std::flush;
    Befund b;
    try {
      b = Beurteile(Tabelle(g));
    } catch (const std::exception& e) {
      ++z.fehler;
      std::cout << "  the truth cannot take this view: " << e.what() << "\n" << std::flush;
      continue;
    }
    ++z.versucht;
    std::cout << "  " << (b.gescheitert ? "FAILS: " : b.zu_chaotisch ? "skipped: " : "ok: ")
              << b.Zeile() << "\n" << std::flush;
    if (b.zu_chaotisch && !b.gescheitert) ++z.chaotisch;
    if (!b.gescheitert) continue;
    ++z.gescheitert;

    const Befund vorher = b;
    Gitter klein = g;
    try {
      klein = Schrumpfe(g, b, kSchrumpfVersuche);
    } catch (const std::exception& e) {
      // The view as drawn, with its own judgement.
      std::cout << "  the shrinking stopped: " << e.what() << "\n";
      klein = g;
      b = vorher;
    }
    std::vector<std::string> kommentar = {
        "found by the truth hunt, seed " + std::to_string(saat) + ", class " + Klassenname(klasse),
        "drawn as " + std::to_string(g.breite) + " x " + std::to_string(g.hoehe) + ", limit " +
            std::to_string(g.iterationen) + ": " + zug->beschreibung};
    if (klein.breite != g.breite || klein.hoehe != g.hoehe || klein.iterationen != g.iterationen) {
      // The crop's corner on the drawn view's grid.
      Ganz s, z;
      mpz_sub(*s, *klein.mag_min, *g.mag_min);
      mpz_divexact(*s, *s, *g.schritt);
      mpz_sub(*z, *klein.imag_min, *g.imag_min);
      mpz_divexact(*z, *z, *g.schritt);
      kommentar.push_back("shrunk to this " + std::to_string(klein.breite) + " x " +
                          std::to_string(klein.hoehe) + " crop on the same grid, its pixel (0, 0) the "
                          "drawn view's (" + std::to_string(mpz_get_si(*s)) + ", " +
                          std::to_string(mpz_get_si(*z)) + "), limit " +
                          std::to_string(klein.iterationen));
    }
    kommentar.push_back("the deep road: " + b.Zeile());
    std::string rand;
    try {
      rand = Randbericht(Tabelle(klein), b);
    } catch (const std::exception& e) {
      rand = e.what();
    }
    if (!rand.empty()) kommentar.push_back("the truth's orbits there: " + rand);
    const std::string name = std::string(Klassenname(klasse)) + "_" + Formelname(klein.formel) +
                             "_seed" + std::to_string(saat) + ".txt";
    const std::string text = Dateitext(klein, kommentar);
    std::cout << "FAILURE: seed " << saat << ", class " << Klassenname(klasse)
              << " (again: wahrheitsjagd --seed " << saat << " --ansichten 1 --klasse "
              << Klassenname(klasse) << ")\n"
              << "  shrunk to " << klein.breite << " x " << klein.hoehe << ", limit "
              << klein.iterationen << ": " << b.Zeile() << "\n"
              << "----- " << name << "\n"
              << text << "-----\n"
              << std::flush;
    if (o.ausgabe) {
      const std::filesystem::path pfad = std::filesystem::path(*o.ausgabe) / name;
      std::ofstream datei(pfad);
      datei << text;
      datei.close();
      if (!datei) {
        std::cerr << "wahrheitsjagd: cannot write '" << pfad.string() << "'\n";
      } else {
        // The file reads back as the view that was judged.
        const wahrheit::Tabellenansicht soll = Tabelle(klein);
        bool gleich = false;
        try {
          const wahrheit::Tabellenansicht t = wahrheit::LiesAnsicht(pfad.string());
          gleich = t.ansicht.mag_min == soll.ansicht.mag_min &&
                   t.ansicht.mag_max == soll.ansicht.mag_max &&
                   t.ansicht.imag_min == soll.ansicht.imag_min &&
                   t.ansicht.imag_max == soll.ansicht.imag_max &&
                   t.ansicht.mag_j == soll.ansicht.mag_j && t.ansicht.imag_j == soll.ansicht.imag_j &&
                   t.ansicht.iterationen == soll.ansicht.iterationen && t.breite == soll.breite &&
                   t.hoehe == soll.hoehe && t.modus.formel == soll.modus.formel &&
                   t.modus.julia == soll.modus.julia;
        } catch (const std::exception& e) {
          std::cerr << "wahrheitsjagd: " << e.what() << "\n";
        }
        if (!gleich) std::cerr << "wahrheitsjagd: '" << pfad.string() << "' reads back otherwise\n";
        std::cout << "  written to " << pfad.string() << "\n" << std::flush;
      }
    }
  }
  std::cout << Zusammenfassung(zaehler) << "\n";
  for (const auto& [k, z] : zaehler)
    if (z.gescheitert || z.fehler) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Optionen o;
  try {
    o = LiesOptionen(argc, argv);
  } catch (const Argumentfehler& e) {
    std::cerr << "wahrheitsjagd: " << e.meldung << "\n";
    return 2;
  }
  if (o.hilfe) {
    std::cout << Hilfe();
    return 0;
  }
  if (o.ansicht) return BeurteileDatei(*o.ansicht);
  return Jagd(o);
}
