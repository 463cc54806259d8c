// The preview window.
#include "rueck.h"

#include <QAction>
#include <QCloseEvent>
#include <QPainter>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"
#include "rechnen/tief/zoom.h"
#include "rechnen/umriss.h"

plattform::Bitmap rueckpuffer;
Trueckschau* rueckschau = nullptr;

using plattform::Sicher;

Trueckschau::Trueckschau(QWidget* eltern) : QWidget(eltern, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("rueckschau");
  setWindowTitle(QStringLiteral("Rückschau"));
  Hintergrund(this, Qt::black);
  // With a tool window's narrow frame and small caption bar this is an outer size of
  // about 128 x 146.
  resize(120, 120);
  Zentriere(this, QSize(128, 146));
  new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });
}

void Trueckschau::VorschauAktualisieren() {
  // A deep preview still under way would come after this one.
  spiralis->Tief->HalteVorschau();
  if (Tiefe.an || spiralis->Farbig()) {
    VorschauTief();
    return;
  }
  spiralis->Berechnen(width(), height(), rueckpuffer);
  const int32_t Wb = puffer.Breite(), Hb = puffer.Hoehe();
  const int32_t Wr = rueckpuffer.Breite(), Hr = rueckpuffer.Hoehe();
  // Through the plane: from the backing image's pixels to the preview's.
  const auto abbilden = [&](int32_t v, uint8_t achse) {
    return spiralis->GaussToScreen(spiralis->ScreenToGauss(v, Wb, Hb, achse), Wr, Hr, achse);
  };
  const int32_t ax = abbilden(Ansicht.anker_x, 0);
  const int32_t hx = abbilden(Ansicht.halb_x, 0);
  const int32_t ay = abbilden(Ansicht.anker_y, 1);
  const int32_t hy = abbilden(Ansicht.halb_y, 1);
  // Inverted in place: where two edges meet the same pixels, they cancel out.
  rechnen::Umriss(ax, ay, hx, hy, Wr, Hr, [](int32_t x, int32_t y) {
    rueckpuffer.SetzePixel(x, y, 0xFFFFFF - rueckpuffer.Pixel(x, y));
  });
  repaint();
}

void Trueckschau::VorschauTief() {
  const Tiefauftrag a = spiralis->Auftrag(width(), height());
  const int32_t Wb = puffer.Breite(), Hb = puffer.Hoehe();
  // Through the plane, exactly for a deep view, in the 80-bit numbers as the walk's
  // preview maps it otherwise: from the backing image's pixels to the preview's.
  const auto abbilden = [&](int32_t v, uint8_t achse) {
    if (Tiefe.an) return rechnen::tief::Umrechnen(a.ansicht, v, Wb, Hb, a.breite, a.hoehe);
    return spiralis->GaussToScreen(spiralis->ScreenToGauss(v, Wb, Hb, achse), a.breite, a.hoehe, achse);
  };
  const int32_t ax = abbilden(Ansicht.anker_x, 0), hx = abbilden(Ansicht.halb_x, 0);
  const int32_t ay = abbilden(Ansicht.anker_y, 1), hy = abbilden(Ansicht.halb_y, 1);
  spiralis->Tief->Vorschau(
      a,
      [this, ax, ay, hx, hy](const QImage& bild) { Sicher([&] {
        const int32_t Wr = bild.width(), Hr = bild.height();
        // A preview resized meanwhile has let go of that picture.
        if (Wr != width() || Hr != height()) return;
        rueckpuffer.Kopiere(bild);
        rechnen::Umriss(ax, ay, hx, hy, Wr, Hr, [](int32_t x, int32_t y) {
          rueckpuffer.SetzePixel(x, y, 0xFFFFFF - rueckpuffer.Pixel(x, y));
        });
        repaint();
      }); },
      [](const QString& meldung) { plattform::ZeigeFehler(meldung); });
}

void Trueckschau::FormPaint(QPainter& painter) {
  plattform::ZeichneGestreckt(painter, rect(), rueckpuffer);
}

void Trueckschau::FormResize() {
  spiralis->Tief->HalteVorschau();
  rueckpuffer = plattform::Bitmap();
  repaint();
}

void Trueckschau::FormClose() {
  SetzeHaken(spiralis->Rueckschau1, spiralis->Rueckschau2, false);
}

void Trueckschau::FormKeyPress(char16_t& Key) {
  if (Key != 27) return;
  SetzeHaken(spiralis->Rueckschau1, spiralis->Rueckschau2, false);
  hide();
}

void Trueckschau::paintEvent(QPaintEvent*) {
  Sicher([&] {
    QPainter painter(this);
    FormPaint(painter);
  });
}

void Trueckschau::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Sicher([&] { FormResize(); });
}

void Trueckschau::closeEvent(QCloseEvent* e) {
  Sicher([&] { FormClose(); });
  QWidget::closeEvent(e);
}

