// The preview window: the view before the latest zoom, with the chosen rectangle
// marked in it.
#pragma once

#include <QWidget>

#include "plattform/bitmap.h"

// The preview's picture: empty, or exactly the size of the window's client area.
extern plattform::Bitmap rueckpuffer;

class Trueckschau : public QWidget {
  Q_OBJECT
 public:
  explicit Trueckschau(QWidget* eltern);

  // Renders the view being zoomed from at the client size and inverts the outline of
  // the zoom rectangle in it, mapped from the backing image's scale to the preview's.
  void VorschauAktualisieren();

  void FormPaint(QPainter& painter);
  // The same for a deep or coloured view, rendered off the window's thread and shown when
  // done.
  void VorschauTief();
  void FormResize();
  void FormClose();
  void FormKeyPress(char16_t& Key);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

extern Trueckschau* rueckschau;
