// The main window's render driver: the render of the view into the backing image, in
// one pass or ten, the default view, the manual input window kept up to date, and the
// delayed re-render after a resize or a turn of the wheel.
#include <QTimer>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "rechnen/abbildung.h"
#include "rechnen/berechnen.h"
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
}

void TSpiralis::SendToManuell() { werte->Anzeigen(Ansicht, Juliamenge1->isChecked()); }

void TSpiralis::Durchlauf(int32_t breite, int32_t hoehe) {
  Berechnen(breite, hoehe, puffer);
  // A pass without pixels has nothing to show: the screen keeps the picture it has.
  if (breite > 0 && hoehe > 0) Flaeche->repaint();
  emit Durchgang(breite, hoehe);
}

void TSpiralis::VorBerechnen() {
  SendToManuell();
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
