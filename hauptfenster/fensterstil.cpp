// What the program's windows share in look and placement.
#include "fensterstil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void Hintergrund(QWidget* w, const QColor& farbe) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, farbe);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void Schrift(QWidget* w) {
  QFont schrift(QStringLiteral("Verdana"));
  schrift.setPixelSize(13);
  schrift.setStyleHint(QFont::SansSerif);
  w->setFont(schrift);
}

Sanduhr::Sanduhr(QWidget* w) : w_(w) { w_->setCursor(Qt::WaitCursor); }
Sanduhr::~Sanduhr() { w_->unsetCursor(); }

void Zentriere(QWidget* fenster, QSize aussen) {
  const QScreen* schirm = QGuiApplication::primaryScreen();
  if (schirm == nullptr) return;
  const QRect f = schirm->geometry();
  fenster->move(f.x() + std::max(0, (f.width() - aussen.width()) / 2),
                f.y() + std::max(0, (f.height() - aussen.height()) / 2));
}
