// The main window's zoom and pointer input: the rectangle dragged over the render
// area and its outline, the Julia constant picked with the right button, the
// coordinates in the status bar, and the wheel that changes the iteration limit.
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/abbildung.h"
#include "rechnen/umriss.h"
#include "werkzeuge/rueck.h"

namespace {

// The screen rectangles an outline covers: its four edges, one pixel thick.
QRegion UmrissBereich(int64_t ax, int64_t ay, int64_t hx, int64_t hy, const QRect& flaeche) {
  const auto rechteck = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t l = std::max<int64_t>(x0, flaeche.left()), r = std::min<int64_t>(x1, flaeche.right());
    const int64_t o = std::max<int64_t>(y0, flaeche.top()), u = std::min<int64_t>(y1, flaeche.bottom());
    if (l > r || o > u) return QRect();
    return QRect(QPoint(int(l), int(o)), QPoint(int(r), int(u)));
  };
  QRegion bereich;
  bereich += rechteck(ax - hx, ay - hy, ax + hx, ay - hy);
  bereich += rechteck(ax - hx, ay + hy, ax + hx, ay + hy);
  bereich += rechteck(ax - hx, ay - hy, ax - hx, ay + hy);
  bereich += rechteck(ax + hx, ay - hy, ax + hx, ay + hy);
  return bereich;
}

int32_t Pixelzahl(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TSpiralis::ClipApfel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= puffer.Breite() || y >= puffer.Hoehe()) return;
  Flaeche->SetzeBildschirmpixel(x, y, puffer.Pixel(x, y));
}

void TSpiralis::FormMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (Button == Qt::LeftButton) {
    Ansicht.anker_x = X;
    Ansicht.anker_y = Y;
    Ansicht.alt_halb_x = 0;
    Ansicht.alt_halb_y = 0;
    Ansicht.ziehen = true;
  } else if (Button == Qt::RightButton && !Juliamenge1->isChecked()) {
    Ansicht.mag_j = ScreenToGauss(X, RenderBreite(), RenderHoehe(), 0);
    Ansicht.imag_j = ScreenToGauss(Y, RenderBreite(), RenderHoehe(), 1);
  }
}

void TSpiralis::FormMouseMove(Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  const int32_t W = RenderBreite(), H = RenderHoehe();
  StatusBar->Panels[0]->setText(plattform::FloatToStr(ScreenToGauss(X, W, H, 0)));
  StatusBar->Panels[1]->setText(plattform::FloatToStr(-ScreenToGauss(Y, W, H, 1)));
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
  if (!Ansicht.ziehen) return;

  auto& a = Ansicht;
  const QRect flaeche = Flaeche->rect();
  // Erase the outline drawn last from the backing image.
  QRegion bereich = UmrissBereich(a.anker_x, a.anker_y, a.alt_halb_x, a.alt_halb_y, flaeche);
  rechnen::Umriss(a.anker_x, a.anker_y, a.alt_halb_x, a.alt_halb_y, puffer.Breite(), puffer.Hoehe(),
                  [&](int32_t x, int32_t y) { ClipApfel(x, y); });

  // The rectangle keeps the proportions of the whole client area, status bar included.
  const int64_t dx = std::llabs(int64_t(a.anker_x) - X), dy = std::llabs(int64_t(a.anker_y) - Y);
  const int32_t Hc = H + StatusBar->height();
  if (dy < dx) {
    a.halb_x = Pixelzahl(dx);
    a.halb_y = rechnen::ZuPixel(static_cast<long double>(Hc) / W * a.halb_x);
  } else {
    a.halb_y = Pixelzahl(dy);
    a.halb_x = rechnen::ZuPixel(static_cast<long double>(W) / Hc * a.halb_y);
  }

  // The new outline, each pixel the inverse of the backing image's.
  rechnen::Umriss(a.anker_x, a.anker_y, a.halb_x, a.halb_y, puffer.Breite(), puffer.Hoehe(),
                  [&](int32_t x, int32_t y) {
                    Flaeche->SetzeBildschirmpixel(x, y, 0xFFFFFF - puffer.Pixel(x, y));
                  });
  bereich += UmrissBereich(a.anker_x, a.anker_y, a.halb_x, a.halb_y, flaeche);

  a.neu_mag_min = ScreenToGauss(Pixelzahl(int64_t(a.anker_x) - a.halb_x), W, H, 0);
  a.neu_mag_max = ScreenToGauss(Pixelzahl(int64_t(a.anker_x) + a.halb_x), W, H, 0);
  a.neu_imag_min = ScreenToGauss(Pixelzahl(int64_t(a.anker_y) - a.halb_y), W, H, 1);
  a.neu_imag_max = ScreenToGauss(Pixelzahl(int64_t(a.anker_y) + a.halb_y), W, H, 1);
  a.alt_halb_x = a.halb_x;
  a.alt_halb_y = a.halb_y;
  Flaeche->Zeige(bereich);
}

void TSpiralis::FormMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (Button != Qt::LeftButton || !Ansicht.ziehen) return;
  // The drag ends here whatever happens below, also when the render fails.
  struct Ende {
    ~Ende() { Ansicht.ziehen = false; }
  } ende;
  if (X == Ansicht.anker_x || Y == Ansicht.anker_y) return;
  // Bounds beyond the number range would leave a view nothing can show or read back.
  for (long double grenze : {Ansicht.neu_mag_min, Ansicht.neu_mag_max, Ansicht.neu_imag_min,
                             Ansicht.neu_imag_max})
    if (!std::isfinite(grenze)) throw plattform::Fehler(QStringLiteral("Floating point overflow"));
  if (Rueckschau1->isChecked()) rueckschau->VorschauAktualisieren();
  Ansicht.mag_min = Ansicht.neu_mag_min;
  Ansicht.mag_max = Ansicht.neu_mag_max;
  Ansicht.imag_min = Ansicht.neu_imag_min;
  Ansicht.imag_max = Ansicht.neu_imag_max;
  VorBerechnen();
}

void TSpiralis::FormMouseWheelDown(Qt::KeyboardModifiers, QPoint) {
  Timer->stop();
  Timer->start();
  if (Ansicht.iterationen > 1) Ansicht.iterationen = Ansicht.iterationen - 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
}

void TSpiralis::FormMouseWheelUp(Qt::KeyboardModifiers, QPoint) {
  Timer->stop();
  Timer->start();
  // No upper bound, but the count itself must not wrap around.
  if (Ansicht.iterationen < std::numeric_limits<int32_t>::max()) Ansicht.iterationen = Ansicht.iterationen + 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
}
