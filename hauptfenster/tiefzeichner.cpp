// The renders of deep views, off the user-interface thread.
#include "tiefzeichner.h"

#include <QMetaObject>
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <new>
#include <thread>
#include <vector>

#include "bilddatei/bilddatei.h"
#include "rechnen/bild.h"
#include "rechnen/fehler.h"
#include "rechnen/pixelfarbe.h"
#include "rechnen/tief/tiefraster.h"
#include "rechnen/tief/zoom.h"

using rechnen::tief::Abgebrochen;
using rechnen::tief::Referenz;
using rechnen::tief::Tiefraster;

// One render's stop flag.
struct Tiefzeichner::Lauf {
  std::atomic<bool> halt{false};
};

// What the threads reach the window through: cleared when the window's side goes. It
// holds the renders not yet taken up and counts those not yet ended; the threads that
// run them stay for the next ones a while, so that each keeps its cores' thread team.
struct Tiefzeichner::Kanal {
  std::mutex m;
  std::condition_variable leer, neu;
  Tiefzeichner* ziel = nullptr;
  int laufend = 0;  // renders given and not yet ended
  int wartend = 0;  // threads waiting for a render
  std::deque<std::function<void()>> auftraege;
};

namespace {

bool GleicheSicht(const Tiefauftrag& a, const Tiefauftrag& b) {
  const auto& x = a.ansicht;
  const auto& y = b.ansicht;
  return x.mag_min == y.mag_min && x.mag_max == y.mag_max && x.imag_min == y.imag_min &&
         x.imag_max == y.imag_max && x.mag_j == y.mag_j && x.imag_j == y.imag_j &&
         x.iterationen == y.iterationen && a.modus.formel == b.modus.formel &&
         a.modus.julia == b.modus.julia;
}

// One pass of the view against the reference orbits: every pixel written.
QImage Zeichne(const Tiefauftrag& a, int32_t breite, int32_t hoehe,
               const std::shared_ptr<const Referenz>& referenz, const std::atomic<bool>& halt) {
  if (breite <= 0 || hoehe <= 0) return {};
  QImage bild(breite, hoehe, QImage::Format_RGB32);
  if (bild.isNull()) throw std::bad_alloc();
  Tiefraster raster(a.ansicht, a.modus, breite, hoehe, referenz);
  raster.SetzeHalt(&halt);
  raster.Zeichne({reinterpret_cast<uint32_t*>(bild.bits()), bild.bytesPerLine() / 4, 0, hoehe,
                  rechnen::Pixelformat::XRGB},
                 a.zufall);
  return bild;
}

// A coloured picture of the view at this size, through the picture layer as spiralis-render
// draws it; the rows in bands, so that an abandoned render stops at the next one.
QImage FarbigesBild(const Tiefauftrag& a, int32_t breite, int32_t hoehe,
                    const std::atomic<bool>& halt, const bilddatei::Referenzmeldung& referenz) {
  if (breite <= 0 || hoehe <= 0) return {};
  QImage bild(breite, hoehe, QImage::Format_RGB32);
  if (bild.isNull()) throw std::bad_alloc();
  // The picture layer's memory arrives white.
  bild.fill(0xFFFFFFFFu);
  const bilddatei::Bandzeichner zeichner =
      bilddatei::Ansichtszeichner(a.walkansicht, a.ansicht, a.modus, breite, hoehe,
                                  bilddatei::Weg::Selbst, referenz, {}, {}, &*a.farbe);
  const int32_t band = std::max(bilddatei::Bandhoehe(breite, hoehe), (hoehe + 15) / 16);
  for (int32_t z = 0; z < hoehe; z += band) {
    if (halt) throw Abgebrochen{};
    zeichner(reinterpret_cast<uint32_t*>(bild.scanLine(z)), bild.bytesPerLine() / 4, z,
             std::min(band, hoehe - z));
  }
  return bild;
}

QString Meldung(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& f) {
    return QString::fromUtf8(f.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

}  // namespace

std::function<void(int64_t, int64_t)> Tiefzeichner::Referenzmelder(
    const std::shared_ptr<Lauf>& lauf) {
  return [this, lauf, gemeldet = int64_t(-1)](int64_t fertig, int64_t gesamt) mutable {
    if (lauf->halt) throw Abgebrochen{};
    // A hundredth at a time is enough for the status bar.
    const int64_t stand = gesamt > 0 ? fertig * 100 / gesamt : 100;
    if (stand == gemeldet) return;
    gemeldet = stand;
    Poste(lauf, [this, fertig, gesamt] {
      if (Referenzstand) Referenzstand(fertig, gesamt);
    });
  };
}

void Tiefzeichner::Farbig(const Tiefauftrag& a, const std::shared_ptr<Lauf>& lauf) {
  const auto referenz = Referenzmelder(lauf);
  // Each pass is spiralis-render's picture of the view at that size, its reference orbits
  // its own.
  for (int32_t n = a.mehrfach ? 10 : 1; n >= 1; --n) {
    const int32_t w = a.breite / n, h = a.hoehe / n;
    Melde(lauf, FarbigesBild(a, w, h, lauf->halt, referenz), w, h);
  }
}

void Tiefzeichner::Mehrfach(const Tiefauftrag& a, const std::shared_ptr<const Referenz>& referenz,
                            const std::shared_ptr<Lauf>& lauf) {
  const int32_t W = a.breite, H = a.hoehe;
  const auto melde = [&](QImage bild, int32_t w, int32_t h) { Melde(lauf, std::move(bild), w, h); };
  if (W <= 0 || H <= 0) {
    for (int32_t n = 10; n >= 1; --n) melde({}, W / n, H / n);
    return;
  }
  // The pixels of the whole picture, each counted once: a coarse pass shows, for each of
  // its pixels, the count of the whole picture's pixel nearest to it, and the last pass
  // the whole picture, exactly as one pass draws it.
  Tiefraster raster(a.ansicht, a.modus, W, H, referenz);
  raster.SetzeHalt(&lauf->halt);
  const size_t alle = size_t(W) * size_t(H);
  const bool reell = rechnen::tief::ReellEntscheidet(a.ansicht);
  std::vector<int32_t> zaehlung(alle, 0);
  std::vector<uint8_t> bekannt(alle, 0);
  // The colour of every count up to the limit, made once: the passes colour more pixels
  // than the picture has.
  const int32_t limit = a.ansicht.iterationen;
  std::vector<uint32_t> tafel;
  if (limit >= 0 && limit <= (1 << 22)) {
    tafel.resize(size_t(limit) + 1);
    for (int32_t n = 0; n <= limit; ++n)
      tafel[size_t(n)] = rechnen::ZuXRGB(rechnen::Pixelfarbe(n, limit, a.zufall, a.modus.schema));
  }
  const auto farbe = [&](int32_t n) {
    return n >= 0 && size_t(n) < tafel.size()
               ? tafel[size_t(n)]
               : rechnen::ZuXRGB(rechnen::Pixelfarbe(n, limit, a.zufall, a.modus.schema));
  };
  for (int32_t n = 10; n >= 1; --n) {
    const int32_t w = W / n, h = H / n;
    if (w <= 0 || h <= 0) {
      melde({}, w, h);
      continue;
    }
    std::vector<int32_t> spalte(static_cast<size_t>(w)), zeile(static_cast<size_t>(h));
    for (int32_t s = 0; s < w; ++s)
      spalte[size_t(s)] = std::min(W - 1, std::max(0, rechnen::tief::Umrechnen(reell, s, w, h, W, H)));
    for (int32_t z = 0; z < h; ++z)
      zeile[size_t(z)] = std::min(H - 1, std::max(0, rechnen::tief::Umrechnen(reell, z, w, h, W, H)));
    std::vector<int64_t> orte;
    for (const int32_t z : zeile)
      for (const int32_t s : spalte) {
        const size_t k = size_t(z) * size_t(W) + size_t(s);
        if (bekannt[k] != 0) continue;
        bekannt[k] = 1;
        orte.push_back(int64_t(k));
      }
    const std::vector<int32_t> neu = raster.Zaehlungen(orte);
    for (size_t i = 0; i < orte.size(); ++i) zaehlung[size_t(orte[i])] = neu[i];
    QImage bild(w, h, QImage::Format_RGB32);
    if (bild.isNull()) throw std::bad_alloc();
    for (int32_t z = 0; z < h; ++z) {
      auto* reihe = reinterpret_cast<uint32_t*>(bild.scanLine(z));
      const size_t basis = size_t(zeile[size_t(z)]) * size_t(W);
      for (int32_t s = 0; s < w; ++s)
        reihe[s] = farbe(zaehlung[basis + size_t(spalte[size_t(s)])]);
    }
    melde(std::move(bild), w, h);
  }
}

Tiefzeichner::Tiefzeichner(QObject* eltern) : QObject(eltern), kanal_(std::make_shared<Kanal>()) {
  kanal_->ziel = this;
}

Tiefzeichner::~Tiefzeichner() {
  Halte();
  HalteVorschau();
  {
    const std::lock_guard<std::mutex> sperre(kanal_->m);
    kanal_->ziel = nullptr;
  }
  Warte();
}

void Tiefzeichner::Poste(const std::shared_ptr<Lauf>& lauf, std::function<void()> was) {
  const std::lock_guard<std::mutex> sperre(kanal_->m);
  if (kanal_->ziel == nullptr || lauf->halt) return;
  // Checked again on the window's thread: a render abandoned after this post is gone.
  QMetaObject::invokeMethod(
      kanal_->ziel,
      [lauf, was = std::move(was)] {
        if (!lauf->halt) was();
      },
      Qt::QueuedConnection);
}

void Tiefzeichner::Melde(const std::shared_ptr<Lauf>& lauf, QImage bild, int32_t breite, int32_t hoehe) {
  Poste(lauf, [this, bild = std::move(bild), breite, hoehe] {
    if (Durchgang) Durchgang(bild, breite, hoehe);
  });
}

void Tiefzeichner::Beginne(std::function<void()> arbeit) {
  const std::lock_guard<std::mutex> sperre(kanal_->m);
  kanal_->auftraege.push_back(std::move(arbeit));
  ++kanal_->laufend;
  // A waiting thread for each render in the queue, or one more thread.
  if (kanal_->auftraege.size() <= size_t(kanal_->wartend)) {
    kanal_->neu.notify_one();
    return;
  }
  try {
    std::thread([kanal = kanal_] {
      std::unique_lock<std::mutex> sperre(kanal->m);
      for (;;) {
        if (kanal->auftraege.empty()) {
          // Idle for a minute: the thread goes.
          ++kanal->wartend;
          const bool da = kanal->neu.wait_for(sperre, std::chrono::seconds(60),
                                              [&] { return !kanal->auftraege.empty(); });
          --kanal->wartend;
          if (!da) return;
        }
        std::function<void()> arbeit = std::move(kanal->auftraege.front());
        kanal->auftraege.pop_front();
        sperre.unlock();
        arbeit();
        arbeit = nullptr;
        // What MPFR keeps for this thread is let go between renders.
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
        sperre.lock();
        if (--kanal->laufend == 0) kanal->leer.notify_all();
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the render is not run, and its error is the caller's.
    kanal_->auftraege.pop_back();
    --kanal_->laufend;
    laeuft_ = false;
    throw;
  }
}

void Tiefzeichner::Warte() {
  std::unique_lock<std::mutex> sperre(kanal_->m);
  kanal_->leer.wait(sperre, [&] { return kanal_->laufend == 0; });
}

void Tiefzeichner::Halte() {
  if (haupt_) haupt_->halt = true;
  haupt_.reset();
  laeuft_ = false;
}

void Tiefzeichner::HalteVorschau() {
  if (vorschau_) vorschau_->halt = true;
  vorschau_.reset();
}

std::shared_ptr<const Referenz> Tiefzeichner::Gemerkt(const Tiefauftrag& a, bool groesse) const {
  const std::lock_guard<std::mutex> sperre(merken_);
  const bool gleich = gemerkt_ && GleicheSicht(a, gemerkt_auftrag_) &&
                      (!groesse || (a.breite == gemerkt_auftrag_.breite && a.hoehe == gemerkt_auftrag_.hoehe));
  return gleich ? gemerkt_ : nullptr;
}

void Tiefzeichner::Merke(const Tiefauftrag& a, std::shared_ptr<const Referenz> r) {
  const std::lock_guard<std::mutex> sperre(merken_);
  gemerkt_auftrag_ = a;
  gemerkt_ = std::move(r);
}

void Tiefzeichner::Starte(const Tiefauftrag& a) {
  Halte();
  auto lauf = std::make_shared<Lauf>();
  haupt_ = lauf;
  laeuft_ = true;
  // The reference orbits of the view at the picture's size, made once: a render of the
  // same view and size again (another scheme, Enter) takes those it made before. The last
  // pass is then exactly the picture spiralis-render makes of the view.
  std::shared_ptr<const Referenz> gemerkt = Gemerkt(a, true);
  Beginne([this, lauf, a, gemerkt] {
    const auto ende = [this, lauf] {
      if (haupt_ == lauf) laeuft_ = false;
    };
    try {
      if (a.farbe) {
        Farbig(a, lauf);
        Poste(lauf, [this, ende] {
          ende();
          if (Fertig) Fertig();
        });
        return;
      }
      const auto referenz = gemerkt ? gemerkt
                                    : std::make_shared<const Referenz>(a.ansicht, a.modus, a.breite,
                                                                       a.hoehe, Referenzmelder(lauf));
      Merke(a, referenz);
      if (a.mehrfach)
        Mehrfach(a, referenz, lauf);
      else
        Melde(lauf, Zeichne(a, a.breite, a.hoehe, referenz, lauf->halt), a.breite, a.hoehe);
      Poste(lauf, [this, ende] {
        ende();
        if (Fertig) Fertig();
      });
    } catch (const Abgebrochen&) {
    } catch (...) {
      try {
        Poste(lauf, [this, ende, meldung = Meldung(std::current_exception())] {
          ende();
          if (Fehlschlag) Fehlschlag(meldung);
        });
      } catch (...) {
        // Not even the message could be had: the render ends without a word.
      }
    }
  });
}

void Tiefzeichner::Vorschau(const Tiefauftrag& a, std::function<void(const QImage&)> fertig,
                            std::function<void(const QString&)> fehlschlag) {
  HalteVorschau();
  auto lauf = std::make_shared<Lauf>();
  vorschau_ = lauf;
  std::shared_ptr<const Referenz> referenz = Gemerkt(a, false);
  Beginne([this, lauf, a, referenz, fertig = std::move(fertig),
                 fehlschlag = std::move(fehlschlag)]() mutable {
    try {
      const auto halt = [&](int64_t, int64_t) {
        if (lauf->halt) throw Abgebrochen{};
      };
      if (!referenz && !a.farbe)
        referenz = std::make_shared<const Referenz>(a.ansicht, a.modus, a.breite, a.hoehe, halt);
      QImage bild = a.farbe ? FarbigesBild(a, a.breite, a.hoehe, lauf->halt, halt)
                            : Zeichne(a, a.breite, a.hoehe, referenz, lauf->halt);
      Poste(lauf, [fertig, bild = std::move(bild)] { fertig(bild); });
    } catch (const Abgebrochen&) {
    } catch (...) {
      try {
        Poste(lauf, [fehlschlag, meldung = Meldung(std::current_exception())] { fehlschlag(meldung); });
      } catch (...) {
      }
    }
  });
}
