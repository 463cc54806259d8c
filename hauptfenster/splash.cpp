// The info window.
#include "splash.h"

#include <QLabel>
#include <QMouseEvent>

#include "hauptfenster/fensterstil.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"

Tloading* loading = nullptr;

Tloading::Tloading() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("loading");
  setWindowTitle(QStringLiteral("Spiralis"));
  setFixedSize(400, 300);
  Hintergrund(this, Qt::white);
  bild = new QLabel(this);
  bild->setObjectName("bild");
  bild->setGeometry(0, 0, 400, 300);
  bild->setPixmap(QPixmap(QStringLiteral(":/bilder/info.bmp")));
  bild->installEventFilter(this);
  // Centred on the desktop once; it keeps that place afterwards.
  Zentriere(this, size());
  // Every character typed closes the window; keys that type none leave it open.
  new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });
}

void Tloading::bildClick(QObject*) { done(QDialog::Accepted); }

void Tloading::FormKeyPress(char16_t&) { bildClick(this); }

bool Tloading::eventFilter(QObject* ziel, QEvent* e) {
  if (ziel != bild) return QDialog::eventFilter(ziel, e);
  // A click is a press and a release of the primary button, both on the picture.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::LeftButton) gedrueckt_ = true;
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return true;
    const bool klick = gedrueckt_ && bild->rect().contains(m->position().toPoint());
    gedrueckt_ = false;
    if (klick) plattform::Sicher([&] { bildClick(bild); });
    return true;
  }
  return false;
}
