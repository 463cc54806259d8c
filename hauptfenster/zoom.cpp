// The main window's zoom and pointer input: the rectangle dragged over the render
// area and its outline, the Julia constant picked with the right button, the
// coordinates in the status bar, and the wheel that changes the iteration limit.
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/abbildung.h"
#include "rechnen/tief/zoom.h"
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

// Text of the deep road with the user's decimal separator.
QString Anzeigetext(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('.'), plattform::Dezimaltrenner());
}

int32_t Pixelzahl(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TSpiralis::Strecke() {
  const int32_t W = RenderBreite(), H = RenderHoehe();
  QImage bild(W, H, QImage::Format_RGB32);
  {
    QPainter maler(&bild);
    plattform::ZeichneGestreckt(maler, QRect(0, 0, W, H), puffer);
  }
  puffer.Kopiere(bild);
}

void TSpiralis::ClipApfel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= puffer.Breite() || y >= puffer.Hoehe()) return;
  Flaeche->SetzeBildschirmpixel(x, y, puffer.Pixel(x, y));
}

void TSpiralis::FormMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (Button == Qt::LeftButton) {
    // A deep render's coarse pass fills the area stretched; the outline is drawn over
    // the backing image pixel for pixel, so the pass becomes the area's size, as it shows.
    if (Rechnet() && !puffer.Leer() &&
        (puffer.Breite() != RenderBreite() || puffer.Hoehe() != RenderHoehe()))
      Strecke();
    Ansicht.anker_x = X;
    Ansicht.anker_y = Y;
    Ansicht.alt_halb_x = 0;
    Ansicht.alt_halb_y = 0;
    Ansicht.ziehen = true;
  } else if (Button == Qt::RightButton && !Juliamenge1->isChecked()) {
    if (Tiefe.an) {
      // The nearest numbers to the exact point under the pointer.
      const rechnen::tief::Tiefansicht t = Tiefsicht();
      Ansicht.mag_j = rechnen::tief::NaechsterPunkt(t, X, RenderBreite(), RenderHoehe(), 0);
      Ansicht.imag_j = rechnen::tief::NaechsterPunkt(t, Y, RenderBreite(), RenderHoehe(), 1);
      return;
    }
    Ansicht.mag_j = ScreenToGauss(X, RenderBreite(), RenderHoehe(), 0);
    Ansicht.imag_j = ScreenToGauss(Y, RenderBreite(), RenderHoehe(), 1);
  }
}

void TSpiralis::FormMouseMove(Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  const int32_t W = RenderBreite(), H = RenderHoehe();
  if (Tiefe.an) {
    // Every digit that tells the pixel from its neighbours.
    const rechnen::tief::Tiefansicht t = Tiefsicht();
    StatusBar->Panels[0]->setText(Anzeigetext(rechnen::tief::Koordinatentext(t, X, W, H, 0, false)));
    StatusBar->Panels[1]->setText(Anzeigetext(rechnen::tief::Koordinatentext(t, Y, W, H, 1, true)));
  } else {
    StatusBar->Panels[0]->setText(plattform::FloatToStr(ScreenToGauss(X, W, H, 0)));
    StatusBar->Panels[1]->setText(plattform::FloatToStr(-ScreenToGauss(Y, W, H, 1)));
  }
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
  fortschritt_gezeigt_ = false;  // the pointer's place has taken the progress's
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
  // The drag ends here whatever happens below, also when the render fails; a deep pass
  // that waited for it shows unless a new render has taken its place.
  struct Ende {
    TSpiralis* f;
    ~Ende() {
      Ansicht.ziehen = false;
      if (f->gehalten_) {
        const Gehalten g = *f->gehalten_;
        f->gehalten_.reset();
        plattform::Sicher([&] { f->ZeigeDurchgang(g.bild, g.breite, g.hoehe); });
      }
    }
  } ende{this};
  if (X == Ansicht.anker_x || Y == Ansicht.anker_y) return;
  const int32_t W = RenderBreite(), H = RenderHoehe();
  const rechnen::Modus m = Modus();
  // The exact bounds of the new view, where it is one the walk cannot draw.
  std::optional<rechnen::tief::Tiefgrenzen> tief;
  const auto genau = [&] {
    tief = rechnen::tief::GrenzenVon(rechnen::tief::Zoomansicht(
        Tiefsicht(), Ansicht.anker_x, Ansicht.anker_y, Ansicht.halb_x, Ansicht.halb_y, W, H));
  };
  if (Tiefe.an) {
    genau();
  } else {
    // Bounds beyond the number range would leave a view nothing can show or read back.
    for (long double grenze : {Ansicht.neu_mag_min, Ansicht.neu_mag_max, Ansicht.neu_imag_min,
                               Ansicht.neu_imag_max})
      if (!std::isfinite(grenze)) throw plattform::Fehler(QStringLiteral("Floating point overflow"));
    // Where the walk could not draw the rectangle's view, it is taken exactly from the
    // view it was drawn on.
    rechnen::Ansicht neu = Ansicht;
    neu.mag_min = Ansicht.neu_mag_min;
    neu.mag_max = Ansicht.neu_mag_max;
    neu.imag_min = Ansicht.neu_imag_min;
    neu.imag_max = Ansicht.neu_imag_max;
    // A view whose points would drift onto shared pixels is taken exactly too: from the
    // first such view on the deep road draws, as spiralis-render picks its road.
    using rechnen::tief::Walkurteil;
    const Walkurteil u = rechnen::tief::Fensterurteil(neu, m, W, H);
    const bool endlich = std::isfinite(Ansicht.mag_min) && std::isfinite(Ansicht.mag_max) &&
                         std::isfinite(Ansicht.imag_min) && std::isfinite(Ansicht.imag_max);
    if (endlich && (u == Walkurteil::steht || u == Walkurteil::treibt ||
                    u == Walkurteil::ohne_ausdehnung))
      genau();
  }
  if (Rueckschau1->isChecked()) rueckschau->VorschauAktualisieren();
  if (tief) {
    rechnen::tief::SetzeTief(Tiefe, Ansicht, *tief);
    // A rectangle drawn beyond the picture can lead back to where the walk resolves.
    if (rechnen::tief::VerlaesstDieTiefe(Ansicht, m, W, H))
      Tiefe.an = false;
  } else {
    Ansicht.mag_min = Ansicht.neu_mag_min;
    Ansicht.mag_max = Ansicht.neu_mag_max;
    Ansicht.imag_min = Ansicht.neu_imag_min;
    Ansicht.imag_max = Ansicht.neu_imag_max;
  }
  VorBerechnen();
}

void TSpiralis::FormMouseWheelDown(Qt::KeyboardModifiers, QPoint) {
  HalteTief();
  Timer->stop();
  Timer->start();
  if (Ansicht.iterationen > 1) Ansicht.iterationen = Ansicht.iterationen - 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
}

void TSpiralis::FormMouseWheelUp(Qt::KeyboardModifiers, QPoint) {
  HalteTief();
  Timer->stop();
  Timer->start();
  // No upper bound, but the count itself must not wrap around.
  if (Ansicht.iterationen < std::numeric_limits<int32_t>::max()) Ansicht.iterationen = Ansicht.iterationen + 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
}
