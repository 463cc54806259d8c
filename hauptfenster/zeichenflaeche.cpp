// The main window's render area: the backing image, the screen-only pixels, and the
// pointer and wheel events handed to the main window's handlers.
#include "zeichenflaeche.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "plattform/bitmap.h"
#include "plattform/fehler.h"

using plattform::Sicher;

Zeichenflaeche::Zeichenflaeche(TSpiralis* fenster) : QWidget(fenster), fenster_(fenster) {
  setObjectName("Flaeche");
  Hintergrund(this, Qt::black);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void Zeichenflaeche::SetzeBildschirmpixel(int32_t x, int32_t y, rechnen::Farbe farbe) {
  if (bildschirm_.size() != size()) {
    bildschirm_ = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_ARGB32_Premultiplied);
    bildschirm_.fill(Qt::transparent);
  }
  if (x < 0 || y < 0 || x >= bildschirm_.width() || y >= bildschirm_.height()) return;
  bildschirm_.setPixel(x, y, plattform::ZuQRgb(farbe));
}

void Zeichenflaeche::Zeige(const QRegion& bereich) {
  eigene_pixel_ = true;
  repaint(bereich);
  eigene_pixel_ = false;
}

void Zeichenflaeche::paintEvent(QPaintEvent* e) {
  Sicher([&] {
    QPainter painter(this);
    fenster_->FormPaint(painter);
    if (bildschirm_.isNull()) return;
    if (eigene_pixel_) {
      painter.drawImage(0, 0, bildschirm_);
    } else {
      // Repainted from the backing image: what was set on the screen alone is gone.
      QPainter loeschen(&bildschirm_);
      loeschen.setCompositionMode(QPainter::CompositionMode_Clear);
      for (const QRect& r : e->region()) loeschen.fillRect(r, Qt::transparent);
    }
  });
}

void Zeichenflaeche::contextMenuEvent(QContextMenuEvent* e) {
  Sicher([&] { fenster_->Rechtsklick->popup(e->globalPos()); });
}

void Zeichenflaeche::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::mouseMoveEvent(QMouseEvent* e) {
  // While a button is held Qt keeps sending moves from outside the window too.
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseMove(e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseUp(e->button(), e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::wheelEvent(QWheelEvent* e) {
  // Fine-grained wheels and touchpads add up to whole steps of 120, like a notched
  // wheel: one handler call per step.
  // With Alt held, X11 turns a vertical wheel step into a horizontal one; it is still
  // the same step of the same wheel.
  int schritt = e->angleDelta().y();
  if (schritt == 0 && (e->modifiers() & Qt::AltModifier)) schritt = e->angleDelta().x();
  rad_ += schritt;
  const QPoint p = e->position().toPoint();
  while (rad_ >= 120) {
    rad_ -= 120;
    Sicher([&] { fenster_->FormMouseWheelUp(e->modifiers(), p); });
  }
  while (rad_ <= -120) {
    rad_ += 120;
    Sicher([&] { fenster_->FormMouseWheelDown(e->modifiers(), p); });
  }
  e->accept();
}
