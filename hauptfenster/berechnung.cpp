// The main window's render driver: the render of the view into the backing image, in
// one pass or ten, the default view, the manual input window kept up to date, and the
// delayed re-render after a resize or a turn of the wheel; deep views rendered off this
// thread, their passes shown as they come.
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <mpfr.h>

#include <cmath>
#include <exception>
#include <thread>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "bilddatei/bilddatei.h"
#include "bilddatei/parameter.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/abbildung.h"
#include "rechnen/berechnen.h"
#include "rechnen/gleitkomma.h"
#include "rechnen/raster.h"
#include "rechnen/reset.h"
#include "werkzeuge/manuell.h"

void TSpiralis::Berechnen(int32_t width, int32_t height, rechnen::Bild& bild) {
  rechnen::Berechnen(Ansicht, Modus(), width, height, bild);
}

long double TSpiralis::ScreenToGauss(int32_t pixel, int32_t width, int32_t height, uint8_t Achse) {
  return rechnen::ScreenToGauss(Ansicht, pixel, width, height, Achse);
}

int32_t TSpiralis::GaussToScreen(long double value, long double width, long double height,
                                 uint8_t Achse) {
  return rechnen::GaussToScreen(Ansicht, value, width, height, Achse);
}

void TSpiralis::Reset() {
  Panelbreiten();
  rechnen::Reset(Ansicht, Modus(), Zufall);
  Tiefe.an = false;
}

void TSpiralis::SendToManuell() {
  werte->Anzeigen(Ansicht, Juliamenge1->isChecked(), Tiefe.an ? &Tiefe.grenzen : nullptr);
}

rechnen::tief::Tiefansicht TSpiralis::Tiefsicht() const { return rechnen::tief::Tiefsicht(Tiefe, Ansicht); }

rechnen::tief::Tiefansicht TSpiralis::ZeichenbareTiefsicht() const {
  // A Julia constant beyond the numbers has no decimal text: the walk's message for it.
  if (Juliamenge1->isChecked())
    for (const long double c : {Ansicht.mag_j, Ansicht.imag_j})
      if (!std::isfinite(c))
        throw plattform::Fehler(std::isnan(c) ? QStringLiteral("Invalid floating point operation")
                                              : QStringLiteral("Floating point overflow"));
  return Tiefsicht();
}

const rechnen::Farbgebung* TSpiralis::Farbig() const { return Ortsfarbe ? &*Ortsfarbe : nullptr; }

Tiefauftrag TSpiralis::Auftrag(int32_t breite, int32_t hoehe) const {
  Tiefauftrag a;
  a.ansicht = ZeichenbareTiefsicht();
  a.modus = Modus();
  a.breite = breite;
  a.hoehe = hoehe;
  a.zufall = Ansicht.zufall;
  a.farbe = Ortsfarbe;
  a.walkansicht = Ansicht;
  return a;
}

bool TSpiralis::Rechnet() const { return Tief->Laeuft(); }

bool TSpiralis::WalkLoestAuf() const {
  // As spiralis-render picks its road for the view: the walk where it gives every column
  // and row of this size a place of its own (a smaller window may get there).
  try {
    return rechnen::Raster(Ansicht, Modus(), RenderBreite(), RenderHoehe()).Aufgeloest();
  } catch (const rechnen::Gleitkommafehler&) {
    return false;
  }
}

void TSpiralis::HalteTief() {
  Tief->Halte();
  Flaeche->unsetCursor();
  BeendeFortschritt();
  gehalten_.reset();
}

void TSpiralis::BeendeFortschritt() {
  if (!fortschritt_gezeigt_) return;
  StatusBar->Panels[0]->setText(vor_fortschritt_);
  fortschritt_gezeigt_ = false;
}

void TSpiralis::Durchlauf(int32_t breite, int32_t hoehe) {
  Berechnen(breite, hoehe, puffer);
  // A pass without pixels has nothing to show: the screen keeps the picture it has.
  if (breite > 0 && hoehe > 0) Flaeche->repaint();
  emit Durchgang(breite, hoehe);
}

void TSpiralis::ZeigeDurchgang(const QImage& bild, int32_t breite, int32_t hoehe) {
  // A pass without pixels has a null image, and its size as the walk's pass leaves it.
  if (bild.isNull()) {
    puffer.SetzeGroesse(breite, hoehe);
  } else {
    puffer.Kopiere(bild);
    Flaeche->repaint();
  }
  emit Durchgang(breite, hoehe);
}

void TSpiralis::StarteTief() {
  Tiefauftrag a = Auftrag(RenderBreite(), RenderHoehe());
  a.mehrfach = Multipass1->isChecked();
  Flaeche->setCursor(Qt::BusyCursor);
  Tief->Starte(a);
}

void TSpiralis::SpeichereTief(const std::string& name, bilddatei::Format format, int32_t breite,
                              int32_t hoehe) {
  const rechnen::Ansicht ansicht = Ansicht;
  const rechnen::tief::Tiefansicht tief = ZeichenbareTiefsicht();
  const rechnen::Modus modus = Modus();
  const std::optional<rechnen::Farbgebung> farbe = Ortsfarbe;
  // A coloured picture carries every setting that draws it again, as spiralis-render's do.
  std::string parameter;
  if (farbe && format != bilddatei::Format::Bitmap) {
    bilddatei::Parameter p;
    p.formel = modus.formel;
    p.julia = modus.julia;
    if (modus.julia) {
      p.mag_j = tief.mag_j;
      p.imag_j = tief.imag_j;
    }
    p.ansicht = bilddatei::Ansichtstext{tief.mag_min, tief.mag_max, tief.imag_min, tief.imag_max};
    p.iterationen = std::to_string(ansicht.iterationen);
    p.schema = modus.schema;
    p.zufall = std::to_string(ansicht.zufall);
    p.breite = std::to_string(breite);
    p.hoehe = std::to_string(hoehe);
    p.farbe = bilddatei::AlsFarbtext(*farbe);
    parameter = bilddatei::ParameterText(p);
  }
  // The picture layer writes it on a thread of its own; this one goes on answering.
  std::exception_ptr fehler;
  std::atomic<bool> fertig{false};
  QEventLoop schleife;
  std::thread schreiber([&] {
    try {
      bilddatei::SchreibeAnsicht(name, format, ansicht, tief, modus, breite, hoehe,
                                 bilddatei::Weg::Selbst, {}, {}, {}, 0, parameter, {},
                                 farbe ? &*farbe : nullptr);
    } catch (...) {
      fehler = std::current_exception();
    }
    // What MPFR kept for this thread goes with it.
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    fertig = true;
    QMetaObject::invokeMethod(&schleife, "quit", Qt::QueuedConnection);
  });
  if (!fertig) schleife.exec();
  schreiber.join();
  if (fehler) std::rethrow_exception(fehler);
}

void TSpiralis::VorBerechnen() {
  // Whatever a deep render was doing is no longer wanted.
  HalteTief();
  // A view that the walk does not resolve at this size (a larger render area than the one
  // it was zoomed in) is taken exactly from here on, as a zoom to it would be.
  if (!Tiefe.an) {
    using rechnen::tief::Walkurteil;
    const Walkurteil u = rechnen::tief::Fensterurteil(Ansicht, Modus(), RenderBreite(), RenderHoehe());
    if (u == Walkurteil::steht || u == Walkurteil::treibt)
      rechnen::tief::SetzeTief(Tiefe, Ansicht, rechnen::tief::Grenzen(Ansicht));
  }
  SendToManuell();
  // A coloured view is drawn as spiralis-render draws it in that colouring, off this thread.
  if (Ortsfarbe || (Tiefe.an && !WalkLoestAuf())) {
    StarteTief();
    return;
  }
  Sanduhr sanduhr(this);
  const int32_t W = RenderBreite(), H = RenderHoehe();
  if (Multipass1->isChecked()) {
    for (int32_t n = 10; n >= 1; --n) Durchlauf(W / n, H / n);
  } else {
    Durchlauf(W, H);
  }
}

void TSpiralis::FormCreate() {
  puffer = plattform::Bitmap();
  Reset();
}

void TSpiralis::FormPaint(QPainter& painter) {
  plattform::ZeichneGestreckt(painter, QRect(0, 0, RenderBreite(), RenderHoehe()), puffer);
}

void TSpiralis::FormResize() {
  HalteTief();
  puffer = plattform::Bitmap();
  Flaeche->repaint();
  Timer->stop();
  Timer->start();
  Panelbreiten();
}

void TSpiralis::TimerTimer() {
  // The timer stops after the render, also when the render fails.
  struct Stopp {
    QTimer* t;
    ~Stopp() { t->stop(); }
  } stopp{Timer};
  VorBerechnen();
}
