// spiralis-render: renders one view into a picture file from the command line, with
// the same core and the same picture writers as the windowed program.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "plattform/bilddatei.h"
#include "plattform/bitmap.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/raster.h"
#include "rechnen/reset.h"

namespace {

using namespace rechnen;

// The names --formula and --scheme take, in the order the help lists them; the first of
// each is the default. The parser, the help text and the message for a name that is
// none of them all read these tables.
template <typename T>
struct Name {
  const char* text;
  T wert;
};

constexpr Name<Formel> Formelnamen[] = {
    {"z2", Formel::hoch2},  {"z3", Formel::hoch3},    {"z4", Formel::hoch4},
    {"sin", Formel::sinus}, {"cos", Formel::kosinus},
};

constexpr Name<Farbschema> Schemanamen[] = {
    {"feuer", Farbschema::Feuer}, {"eis", Farbschema::Eis},
    {"gruen", Farbschema::Gruen}, {"grau", Farbschema::Grau},
    {"random", Farbschema::Bunt}, {"monochrom", Farbschema::Monochrom},
};

static_assert(Formelnamen[0].wert == Modus{}.formel && Schemanamen[0].wert == Modus{}.schema,
              "the help names the program's start as the default");

// The names joined by `trenner`: "z2|z3|..." for the help, "z2, z3, ..." for messages.
template <typename T, size_t N>
std::string Namensliste(const Name<T> (&namen)[N], const char* trenner) {
  std::string liste;
  for (const Name<T>& n : namen) liste += (liste.empty() ? "" : trenner) + std::string(n.text);
  return liste;
}

// One option of the help: its form, then its description from the 32nd column, on the
// next line when the form reaches that far.
std::string Optionzeile(const std::string& form, const std::string& beschreibung) {
  constexpr size_t Spalte = 31;
  std::string zeile = "  " + form;
  zeile += zeile.size() + 3 <= Spalte ? std::string(Spalte - zeile.size(), ' ')
                                      : "\n" + std::string(Spalte, ' ');
  return zeile + beschreibung + "\n";
}

std::string Hilfe() {
  return "Usage: spiralis-render [options] OUTPUT\n"
         "\n"
         "Renders one view of an escape-time fractal into the picture file OUTPUT: a Windows\n"
         "bitmap when the name ends in \"bmp\", JPEG data (quality 100) for any other name.\n"
         "The picture is the one the windowed program's export writes for the same view.\n"
         "\n"
         "Options:\n" +
         Optionzeile("--formula " + Namensliste(Formelnamen, "|"),
                     "iteration formula (default " + std::string(Formelnamen[0].text) + ")") +
         "  --julia RE,IM                Julia mode with the constant RE + IM i\n"
         "                               (default: standard mode, c is each pixel's point)\n"
         "  --view MAGMIN,MAGMAX,IMAGMIN,IMAGMAX\n"
         "                               the plane bounds: real part of the left edge and\n"
         "                               where the real extent reaches to, imaginary part of\n"
         "                               the top row and where the imaginary extent reaches to\n"
         "                               (default: the default view of formula and mode)\n"
         "  --iterations N               iteration limit (default 50)\n" +
         Optionzeile("--scheme " + Namensliste(Schemanamen, "|"),
                     "colour scheme (default " + std::string(Schemanamen[0].text) + ")") +
         "  --random-base N              base of the random scheme, 1 to 16777215\n"
         "                               (default: the value the program starts with)\n"
         "  --size WxH                   picture size in pixels (default 500x500)\n"
         "  --threads N                  cores to render on, 1 to 1024 (default: all)\n"
         "  --help                       show this text and exit\n"
         "  --version                    show the version and exit\n"
         "\n"
         "Numbers use \".\" as the decimal separator whatever the locale and are read to the\n"
         "full 80-bit precision. The picture is rendered and written in bands, so memory\n"
         "grows with its width, not its area: posters of any size the format holds (JPEG\n"
         "up to 65500 pixels a side, bitmaps up to 4 GB) can be made. On a terminal, a\n"
         "render that takes longer than a second shows its progress on standard error.\n"
         "Exit status: 0 written, 1 render or write failed (the target is left as it\n"
         "was), 2 bad arguments (nothing written).\n"
         "\n"
         "Example:\n"
         "  spiralis-render --view=-0.75,-0.74,0.095,0.105 --iterations 1000 \\\n"
         "                  --scheme eis --size 1920x1080 seahorse.jpg\n";
}

struct Argumentfehler {
  std::string text;
};

[[noreturn]] void Falsch(const std::string& option, const QString& grund) {
  throw Argumentfehler{option + ": " + grund.toStdString()};
}

// The value a table gives the name, or the message that lists every name it holds.
template <typename T, size_t N>
T Benannt(const std::string& option, const Name<T> (&namen)[N], const std::string& wert) {
  for (const Name<T>& n : namen)
    if (wert == n.text) return n.wert;
  Falsch(option, QStringLiteral("'%1' is none of %2")
                     .arg(QString::fromLocal8Bit(wert.c_str()),
                          QString::fromStdString(Namensliste(namen, ", "))));
}

long double Zahl(const std::string& option, const QString& text) {
  try {
    return plattform::StrToFloat(text, QLatin1Char('.'));
  } catch (const plattform::Fehler& e) {
    Falsch(option, e.Meldung());
  }
}

std::vector<long double> Zahlen(const std::string& option, const QString& text, int anzahl) {
  const QStringList teile = text.split(QLatin1Char(','));
  if (teile.size() != anzahl)
    Falsch(option, QStringLiteral("expects %1 numbers separated by commas, got '%2'")
                       .arg(anzahl)
                       .arg(text));
  std::vector<long double> werte;
  for (const QString& t : teile) werte.push_back(Zahl(option, t));
  return werte;
}

int32_t Ganzzahl(const std::string& option, const QString& text, int32_t min, int32_t max) {
  int32_t wert = 0;
  try {
    wert = plattform::StrToInt(text);
  } catch (const plattform::Fehler& e) {
    Falsch(option, e.Meldung());
  }
  if (wert < min || wert > max)
    Falsch(option, QStringLiteral("%1 lies outside %2 to %3").arg(wert).arg(min).arg(max));
  return wert;
}

int32_t Seite(const QString& text) {
  bool nur_ziffern = !text.isEmpty();
  for (QChar c : text) nur_ziffern &= c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!nur_ziffern)
    Falsch("--size", QStringLiteral("expects WIDTHxHEIGHT in pixels, e.g. 500x500"));
  return Ganzzahl("--size", text, 1, 2147483647);
}

struct Auftrag {
  Ansicht ansicht;
  Modus modus;
  int32_t breite = 500;
  int32_t hoehe = 500;
  int kerne = 0;  // all
  QString ausgabe;
};

// Rows done and the time left, once a render has taken a second, on a terminal: one
// line overwritten in place, cleared at the end. A clock of its own keeps the line
// alive while a single band takes long.
class Fortschritt {
 public:
  Fortschritt(int64_t gesamt, bool zeigen)
      : gesamt_(gesamt), start_(std::chrono::steady_clock::now()) {
    if (zeigen) uhr_ = std::thread([this] { Laufe(); });
  }
  ~Fortschritt() {
    if (!uhr_.joinable()) return;
    {
      std::lock_guard<std::mutex> sperre(mutex_);
      ende_ = true;
    }
    wecker_.notify_all();
    uhr_.join();
    if (breite_ > 0) std::fprintf(stderr, "\r%*s\r", breite_, "");
  }
  Fortschritt(const Fortschritt&) = delete;
  Fortschritt& operator=(const Fortschritt&) = delete;

  void Melde(int64_t fertig) { fertig_.store(fertig, std::memory_order_relaxed); }

 private:
  static std::string Dauer(double sekunden) {
    const long long s = (long long)(sekunden + 0.5);
    char text[64];
    if (s >= 3600)
      std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
      std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    else
      std::snprintf(text, sizeof text, "%lld s", s);
    return text;
  }

  void Laufe() {
    std::unique_lock<std::mutex> sperre(mutex_);
    while (!wecker_.wait_for(sperre, std::chrono::milliseconds(250), [this] { return ende_; })) {
      const double vergangen =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      if (vergangen < 1) continue;
      const int64_t fertig = fertig_.load(std::memory_order_relaxed);
      std::string rest =
          fertig > 0
              ? "about " + Dauer(vergangen * double(gesamt_ - fertig) / double(fertig)) + " left"
              : Dauer(vergangen) + " so far";
      char zeile[160];
      const int n = std::snprintf(zeile, sizeof zeile, "\rspiralis-render: %lld of %lld rows, %s",
                                  (long long)fertig, (long long)gesamt_, rest.c_str());
      // Blanks cover what a longer line before left.
      std::fprintf(stderr, "%s%*s", zeile, std::max(0, breite_ - (n - 1)), "");
      std::fflush(stderr);
      breite_ = std::max(breite_, n - 1);
    }
  }

  const int64_t gesamt_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<int64_t> fertig_{0};
  std::mutex mutex_;
  std::condition_variable wecker_;
  bool ende_ = false;
  int breite_ = 0;  // the longest line shown
  std::thread uhr_;
};

Auftrag Lies(int argc, char** argv) {
  Auftrag a;
  std::optional<std::vector<long double>> ansicht, julia;
  std::optional<int32_t> iterationen, zufall;
  bool nur_dateien = false;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (nur_dateien || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
      if (!nur_dateien && arg == "--") {
        nur_dateien = true;
        continue;
      }
      if (!nur_dateien && arg.size() > 1 && arg[0] == '-')
        throw Argumentfehler{arg + ": unknown option (see --help)"};
      if (!a.ausgabe.isEmpty())
        throw Argumentfehler{"OUTPUT: only one output file may be given"};
      a.ausgabe = QString::fromLocal8Bit(argv[k]);
      continue;
    }
    std::string option = arg, wert;
    bool hat_wert = false;
    if (const auto gleich = arg.find('='); gleich != std::string::npos) {
      option = arg.substr(0, gleich);
      wert = arg.substr(gleich + 1);
      hat_wert = true;
    }
    if (option == "--help") {
      std::fputs(Hilfe().c_str(), stdout);
      std::exit(0);
    }
    if (option == "--version") {
      std::printf("spiralis-render %s\n", SPIRALIS_VERSION);
      std::exit(0);
    }
    const bool kennt = option == "--formula" || option == "--julia" || option == "--view" ||
                       option == "--iterations" || option == "--scheme" ||
                       option == "--random-base" || option == "--size" || option == "--threads";
    if (!kennt) throw Argumentfehler{option + ": unknown option (see --help)"};
    if (!hat_wert) {
      if (k + 1 >= argc) throw Argumentfehler{option + ": a value is missing"};
      wert = argv[++k];
    }
    const QString text = QString::fromLocal8Bit(wert.c_str());
    if (option == "--formula") {
      a.modus.formel = Benannt(option, Formelnamen, wert);
    } else if (option == "--julia") {
      julia = Zahlen(option, text, 2);
    } else if (option == "--view") {
      ansicht = Zahlen(option, text, 4);
    } else if (option == "--iterations") {
      iterationen = Ganzzahl(option, text, INT32_MIN, INT32_MAX);
    } else if (option == "--scheme") {
      a.modus.schema = Benannt(option, Schemanamen, wert);
    } else if (option == "--random-base") {
      zufall = Ganzzahl(option, text, 1, ZufallMax);
    } else if (option == "--size") {
      const qsizetype x = text.indexOf(QLatin1Char('x'));
      if (x < 0) Falsch(option, QStringLiteral("expects WIDTHxHEIGHT in pixels, e.g. 500x500"));
      a.breite = Seite(text.left(x));
      a.hoehe = Seite(text.mid(x + 1));
    } else if (option == "--threads") {
      a.kerne = Ganzzahl(option, text, 1, 1024);
    }
  }
  if (a.ausgabe.isEmpty()) throw Argumentfehler{"OUTPUT: no output file given (see --help)"};

  a.modus.julia = julia.has_value();
  // The program's first view: the same generator, unseeded, draws the same base.
  Zufallsgenerator generator;
  Reset(a.ansicht, a.modus, generator);
  if (julia) {
    a.ansicht.mag_j = (*julia)[0];
    a.ansicht.imag_j = (*julia)[1];
  }
  if (ansicht) {
    a.ansicht.mag_min = (*ansicht)[0];
    a.ansicht.mag_max = (*ansicht)[1];
    a.ansicht.imag_min = (*ansicht)[2];
    a.ansicht.imag_max = (*ansicht)[3];
  }
  if (iterationen) a.ansicht.iterationen = *iterationen;
  if (zufall) a.ansicht.zufall = *zufall;
  return a;
}

void Melde(const QString& meldung) {
  std::fprintf(stderr, "spiralis-render: %s\n", qPrintable(plattform::MitPunkt(meldung)));
}

// Ctrl-C or a kill during a long render: the half-made temporary file goes, the target
// stays as it was, and the program ends as the signal says.
void Unterbrochen(int signal) {
  plattform::VerwirfTemporaereDatei();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away while the picture is written to a pipe makes that write
  // fail, not the program end.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, Unterbrochen);
  Auftrag auftrag;
  try {
    auftrag = Lies(argc, argv);
  } catch (const Argumentfehler& e) {
    std::fprintf(stderr, "spiralis-render: %s\n", e.text.c_str());
    return 2;
  }
  try {
    // What the format cannot hold is refused before any work.
    plattform::PruefeFormat(auftrag.ausgabe, auftrag.breite, auftrag.hoehe);
    SetzeKerne(auftrag.kerne);
    std::optional<Raster> raster;
    Fortschritt fortschritt(auftrag.hoehe, isatty(STDERR_FILENO) != 0);
    // The positions are worked out once the band memory is had, before the file is
    // touched: a row too wide for memory is refused before that work.
    plattform::SpeichereInBaendern(
        auftrag.ausgabe, auftrag.breite, auftrag.hoehe,
        [&]() -> plattform::Bandzeichner {
          raster.emplace(auftrag.ansicht, auftrag.modus, auftrag.breite, auftrag.hoehe);
          return [&](uint32_t* speicher, std::ptrdiff_t schritt, int32_t erste, int32_t anzahl) {
            raster->Zeichne({speicher, schritt, erste, anzahl, Pixelformat::XRGB});
          };
        },
        [&](int64_t fertig) { fortschritt.Melde(fertig); });
  } catch (const plattform::Fehler& e) {
    Melde(e.Meldung());
    return 1;
  } catch (const std::bad_alloc&) {
    Melde(QStringLiteral("Out of memory"));
    return 1;
  } catch (const std::exception& e) {
    // The rasteriser's floating-point errors, with the unit's own message.
    Melde(QString::fromUtf8(e.what()));
    return 1;
  }
  return 0;
}
