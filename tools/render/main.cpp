// spiralis-render: renders one view into a picture file from the command line, through
// the same picture layer as the windowed program's export.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bilddatei/bilddatei.h"
#include "bilddatei/bildtext.h"
#include "bilddatei/dateischreiben.h"
#include "bilddatei/parameter.h"
#include "bilddatei/video.h"
#include "fortschritt.h"
#include "optionen.h"
#include "rechnen/fehler.h"
#include "rechnen/raster.h"
#include "rechnen/tief/film.h"
#include "rechnen/tief/tiefraster.h"
#include "rechnen/zahltext.h"

namespace {

void Melde(const std::string& meldung) {
  std::fprintf(stderr, "spiralis-render: %s\n", rechnen::MitPunkt(meldung).c_str());
}

// Ctrl-C or a kill during a long render: ffmpeg and the half-made temporary file go, the
// target stays as it was, and the program ends as the signal says.
void Unterbrochen(int signal) {
  if (!bilddatei::BeendeVideoprozess(signal)) return;
  bilddatei::VerwirfTemporaereDatei();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The settings a PNG or JPEG picture carries, so that --params renders it again; a
// bitmap carries none.
std::string Bildtext(const render::Auftrag& a) {
  if (a.format == bilddatei::Format::Bitmap) return {};
  return bilddatei::ParameterText(render::AlsParameter(a));
}

// The file name of frame k: "film.png" gives "film-00007.png".
std::string Bildname(const std::string& ausgabe, int32_t k) {
  const std::string stamm = ausgabe.substr(0, ausgabe.size() - 4);
  char nummer[16];
  std::snprintf(nummer, sizeof nummer, "-%05d", int(k));
  return stamm + nummer + ausgabe.substr(ausgabe.size() - 4);
}

// Frame k of the movie as a picture of its own: its view, computed from the start view
// and the target with every digit, and the 80-bit numbers of that view for the walk.
render::Auftrag Bildauftrag(const render::Auftrag& a, int32_t k) {
  render::Auftrag bild = a;
  bild.bilder = 0;
  bild.tiefansicht =
      rechnen::tief::Bildansicht(a.startansicht, a.tiefansicht, a.bilder, k, a.breite, a.hoehe);
  bild.ansicht.mag_min = rechnen::StrToFloat(bild.tiefansicht.mag_min);
  bild.ansicht.mag_max = rechnen::StrToFloat(bild.tiefansicht.mag_max);
  bild.ansicht.imag_min = rechnen::StrToFloat(bild.tiefansicht.imag_min);
  bild.ansicht.imag_max = rechnen::StrToFloat(bild.tiefansicht.imag_max);
  return bild;
}

// The reference orbits every frame on the deep road shares: those of the deepest frame,
// the target, whichever frames a run renders, so that a frame is the same alone or in
// the sequence. Computed when the first frame needs them.
bilddatei::GemeinsameReferenz Gemeinsam(const render::Auftrag& a) {
  auto referenz = std::make_shared<std::shared_ptr<const rechnen::tief::Referenz>>();
  return [a, referenz]() {
    // At the size of the samples, where each pixel takes several.
    const int32_t n = bilddatei::Reich(&a.farbgebung) ? a.farbgebung.proben : 1;
    if (!*referenz)
      *referenz = std::make_shared<const rechnen::tief::Referenz>(
          a.tiefansicht, a.modus, int32_t(std::min<int64_t>(int64_t(a.breite) * n, INT32_MAX)),
          int32_t(std::min<int64_t>(int64_t(a.hoehe) * n, INT32_MAX)));
    return *referenz;
  };
}

// What a picture's render tells, on standard error once the picture is written: the
// share of its pixels that reached the limit (a picture of nothing but the limit is
// where a higher one is wanted), and on the deep road the share that went on with further
// references, where any did. `vor` names the frame of a movie, whose progress line on a
// terminal is cleared first.
void MeldeBild(const bilddatei::Bildbericht& b, int32_t limit, const std::string& vor = {}) {
  if (b.pixel <= 0) return;
  if (!vor.empty() && isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%70s\r", "");
  std::fprintf(stderr, "spiralis-render: %s%.2f %% of the %s reached the limit of %d\n",
               vor.c_str(), 100.0 * double(b.am_limit) / double(b.pixel),
               b.proben > 1 ? "samples" : "pixels", int(limit));
  if (b.tief && b.nach.pixel > 0)
    std::fprintf(stderr,
                 "spiralis-render: %sdeep road: %.2f %% of the pixels on %lld further references\n",
                 vor.c_str(), 100.0 * double(b.nach.pixel) / double(std::max<int64_t>(b.nach.gezaehlt, 1)),
                 static_cast<long long>(b.nach.referenzen));
}

std::string Bildvorsatz(int32_t k) { return "frame " + std::to_string(k) + ": "; }

// On a terminal: the frame being rendered, and from the second frame on, the time the
// rest of the run's frames will take at the pace of those before.
class Filmanzeige {
 public:
  Filmanzeige(int32_t bilder, int32_t zu_rendern)
      : zeigen_(isatty(STDERR_FILENO) != 0),
        bilder_(bilder),
        offen_(zu_rendern),
        anfang_(std::chrono::steady_clock::now()) {}
  ~Filmanzeige() {
    if (zeigen_) std::fprintf(stderr, "\r%70s\r", "");
  }
  Filmanzeige(const Filmanzeige&) = delete;
  Filmanzeige& operator=(const Filmanzeige&) = delete;

  // Frame k starts: every frame shown before is done.
  void Bild(int32_t k) {
    if (zeigen_) {
      std::string rest;
      if (fertig_ > 0) {
        const double je_bild =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang_).count() /
            fertig_;
        const long s = std::lround(je_bild * (offen_ - fertig_));
        char text[48];
        if (s >= 3600)
          std::snprintf(text, sizeof text, ", %ld h %02ld min left", s / 3600, s / 60 % 60);
        else
          std::snprintf(text, sizeof text, ", %ld min %02ld s left", s / 60, s % 60);
        rest = text;
      }
      std::fprintf(stderr, "\rspiralis-render: frame %d of %d%s ", int(k), int(bilder_),
                   rest.c_str());
    }
    ++fertig_;
  }

 private:
  bool zeigen_;
  int32_t bilder_, offen_, fertig_ = 0;
  std::chrono::steady_clock::time_point anfang_;
};

// The parameter text of a picture file, read from its first 16 MB (this program writes
// it before the image data, and a frame's text with every digit of a deep view stays far
// below that); empty where there is none.
std::string TextDerDatei(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return {};
  struct stat info {};
  const size_t groesse = ::fstat(fileno(f), &info) == 0 ? size_t(info.st_size) : 0;
  std::string inhalt(std::min(groesse, size_t(16) << 20), '\0');
  inhalt.resize(std::fread(inhalt.data(), 1, inhalt.size(), f));
  std::fclose(f);
  try {
    return bilddatei::ParameterAusBild(inhalt).value_or(std::string());
  } catch (const std::exception&) {
    return {};
  }
}

// The frames of a zoom movie, each written safely on its own. A frame whose file exists
// is complete (it only ever appears whole) and is skipped, so a run started again goes
// on where it stopped, but only where the frame carries the settings this run would
// give it: frames that a run with other settings made stop the run before anything is
// rendered, the first of them named (exit 2), unless --redo-mismatched renders them
// again. A bitmap carries no settings to compare.
int Film(const render::Auftrag& a) {
  const bilddatei::GemeinsameReferenz gemeinsam = Gemeinsam(a);
  std::vector<int32_t> zu_rendern;
  for (int32_t k = a.erstes; k <= a.letztes; ++k) {
    const std::string name = Bildname(a.ausgabe, k);
    struct stat da {};
    if (::stat(name.c_str(), &da) != 0 || !S_ISREG(da.st_mode)) {
      zu_rendern.push_back(k);
      continue;
    }
    if (a.format == bilddatei::Format::Bitmap) continue;
    if (TextDerDatei(name) == Bildtext(Bildauftrag(a, k))) continue;
    if (!a.erneuern) {
      Melde(name +
            ": made with other settings than this run's; delete the movie's frames, or "
            "give --redo-mismatched to render such frames again");
      return 2;
    }
    zu_rendern.push_back(k);
  }
  Filmanzeige anzeige(a.bilder, int32_t(zu_rendern.size()));
  for (const int32_t k : zu_rendern) {
    const render::Auftrag bild = Bildauftrag(a, k);
    anzeige.Bild(k);
    bilddatei::Bildbericht bericht;
    bilddatei::SchreibeAnsicht(
        Bildname(a.ausgabe, k), a.format, bild.ansicht, bild.tiefansicht, a.modus, a.breite,
        a.hoehe, a.weg, {}, {}, gemeinsam, 0, Bildtext(bild),
        [&](const bilddatei::Bildbericht& b) { bericht = b; }, &a.farbgebung);
    MeldeBild(bericht, a.ansicht.iterationen, Bildvorsatz(k));
  }
  return 0;
}

// The same frames piped into ffmpeg, which makes one video of them.
int Video(const render::Auftrag& a) {
  const bilddatei::GemeinsameReferenz gemeinsam = Gemeinsam(a);
  Filmanzeige anzeige(a.bilder, a.letztes - a.erstes + 1);
  bilddatei::SchreibeVideo(
      a.video, a.breite, a.hoehe, a.bildrate, a.letztes - a.erstes + 1, [&](int32_t i) {
        const render::Auftrag bild = Bildauftrag(a, a.erstes + i);
        anzeige.Bild(a.erstes + i);
        const int32_t k = a.erstes + i;
        return bilddatei::Ansichtszeichner(
            bild.ansicht, bild.tiefansicht, a.modus, a.breite, a.hoehe, a.weg, {}, gemeinsam,
            [k, limit = a.ansicht.iterationen](const bilddatei::Bildbericht& b) {
              MeldeBild(b, limit, Bildvorsatz(k));
            },
            &a.farbgebung);
      });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away while the picture is written to a pipe makes that write
  // fail, not the program end.
  std::signal(SIGPIPE, SIG_IGN);
  // The end of ffmpeg must reach us as its exit status, whatever the parent left ignored.
  std::signal(SIGCHLD, SIG_DFL);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, Unterbrochen);
  render::Befehl befehl;
  try {
    befehl = render::LiesArgumente(argc, argv);
  } catch (const render::Argumentfehler& e) {
    std::fprintf(stderr, "spiralis-render: %s\n", e.text.c_str());
    return 2;
  }
  if (befehl.art == render::Befehl::Art::Hilfe) {
    std::fputs(render::Hilfe().c_str(), stdout);
    return 0;
  }
  if (befehl.art == render::Befehl::Art::Version) {
    std::printf("spiralis-render %s\n", SPIRALIS_VERSION);
    return 0;
  }
  for (const std::string& hinweis : befehl.hinweise) Melde(hinweis);
  render::Auftrag& a = befehl.auftrag;
  try {
    if (a.grenze_auto) {
      rechnen::SetzeKerne(a.kerne);
      bilddatei::Grenzwahl w;
      {
        // On a terminal the passes show as the picture's rows do, the line cleared before
        // the limit is told.
        render::Fortschritt fortschritt(0, isatty(STDERR_FILENO) ? stderr : nullptr);
        w = bilddatei::WaehleGrenze(
            a.ansicht, a.tiefansicht, a.modus, a.breite, a.hoehe, a.weg,
            [&](int32_t limit, int64_t fertig, int64_t gesamt) {
              fortschritt.MeldeStufe("--iterations auto: pass at limit " + std::to_string(limit),
                                     fertig, gesamt);
            });
      }
      a.ansicht.iterationen = a.tiefansicht.iterationen = w.grenze;
      Melde("--iterations auto: the limit is " + std::to_string(w.grenze) + " (" + w.grund + ")");
    }
    // The settings first: a run that fails still leaves the file that repeats it.
    if (!a.parameterdatei.empty())
      bilddatei::SchreibeDatei(a.parameterdatei, bilddatei::ParameterText(render::AlsParameter(a)));
    rechnen::SetzeKerne(a.kerne);
    if (!a.video.empty()) return Video(a);
    if (a.ausgabe.empty()) return 0;
    if (a.bilder > 0) return Film(a);
    bilddatei::Bildbericht bericht;
    {
      render::Fortschritt fortschritt(a.hoehe, isatty(STDERR_FILENO) ? stderr : nullptr);
      bilddatei::SchreibeAnsicht(
          a.ausgabe, a.format, a.ansicht, a.tiefansicht, a.modus, a.breite, a.hoehe, a.weg,
          [&](int64_t fertig) { fortschritt.Melde(fertig); },
          [&](int64_t fertig, int64_t gesamt) { fortschritt.MeldeReferenz(fertig, gesamt); }, {}, 0,
          Bildtext(a), [&](const bilddatei::Bildbericht& b) { bericht = b; }, &a.farbgebung);
    }
    MeldeBild(bericht, a.ansicht.iterationen);
  } catch (const std::bad_alloc&) {
    Melde("Out of memory");
    return 1;
  } catch (const std::exception& e) {
    // The picture layer's errors and the rasteriser's floating-point errors, with
    // their own messages.
    Melde(e.what());
    return 1;
  }
  return 0;
}
