// The preview window.
#include "rueck.h"

#include <QAction>
#include <QCloseEvent>

#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"

plattform::Bitmap rueckpuffer;
Trueckschau* rueckschau = nullptr;

Trueckschau::Trueckschau(QWidget* eltern)
    : QWidget(eltern, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("rueckschau");
  setWindowTitle(QStringLiteral("Rückschau"));
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  resize(128, 146);
}

void Trueckschau::FormClose() {
  spiralis->Rueckschau1->setChecked(false);
  spiralis->Rueckschau2->setChecked(false);
}

void Trueckschau::closeEvent(QCloseEvent* e) {
  plattform::Sicher([&] { FormClose(); });
  QWidget::closeEvent(e);
}
