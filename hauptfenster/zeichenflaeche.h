// The main window's render area: shows the backing image and the pixels set on the
// screen alone, and turns pointer and wheel events into the main window's handlers.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

#include "rechnen/bild.h"

class TSpiralis;

// The render area between menu bar and status bar. Pointer positions are relative
// to its top-left corner. Besides the backing image it shows single pixels set on the
// screen alone (the zoom outline and the pixels restored over it), which never reach
// the backing image; a repaint from outside removes them, as it would on any screen.
class Zeichenflaeche : public QWidget {
  Q_OBJECT
 public:
  explicit Zeichenflaeche(TSpiralis* fenster);

  // Sets one screen pixel; pixels outside the area are skipped.
  void SetzeBildschirmpixel(int32_t x, int32_t y, rechnen::Farbe farbe);
  // Puts the screen pixels set in the region on the screen now.
  void Zeige(const QRegion& bereich);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  TSpiralis* fenster_;
  QImage bildschirm_;        // transparent where the backing image shows
  bool eigene_pixel_ = false;  // painting the screen pixels, not repainting
  int rad_ = 0;              // wheel movement not yet making a whole step
};
