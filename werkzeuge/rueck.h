// The preview window: the view before the latest zoom.
#pragma once

#include <QWidget>

#include "plattform/bitmap.h"

extern plattform::Bitmap rueckpuffer;

class Trueckschau : public QWidget {
  Q_OBJECT
 public:
  explicit Trueckschau(QWidget* eltern);

  void FormClose();

 protected:
  void closeEvent(QCloseEvent* e) override;
};

extern Trueckschau* rueckschau;
