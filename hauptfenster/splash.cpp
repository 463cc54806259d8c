// The info window.
#include "splash.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "plattform/fehler.h"
#include "plattform/tasten.h"

Tloading* loading = nullptr;

Tloading::Tloading() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("loading");
  setWindowTitle(QStringLiteral("Spiralis"));
  setFixedSize(400, 300);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setAutoFillBackground(true);
  bild = new QLabel(this);
  bild->setObjectName("bild");
  bild->setGeometry(0, 0, 400, 300);
  bild->setPixmap(QPixmap(QStringLiteral(":/bilder/info.bmp")));
  bild->installEventFilter(this);
  // Centred on the desktop once; it keeps that place afterwards.
  if (const QScreen* schirm = QGuiApplication::primaryScreen()) {
    const QRect flaeche = schirm->geometry();
    move(flaeche.x() + std::max(0, (flaeche.width() - 400) / 2),
         flaeche.y() + std::max(0, (flaeche.height() - 300) / 2));
  }
}

void Tloading::bildClick(QObject*) { done(QDialog::Accepted); }

void Tloading::FormKeyPress(char16_t&) { bildClick(this); }

void Tloading::keyPressEvent(QKeyEvent* e) {
  // Keys that type a character close the window; arrows, function keys and the like
  // leave it open.
  const auto zeichen = plattform::Zeichen(*e);
  if (!zeichen) return;
  plattform::Sicher([&] {
    char16_t Key = *zeichen;
    FormKeyPress(Key);
  });
}

bool Tloading::eventFilter(QObject* ziel, QEvent* e) {
  if (ziel == bild && e->type() == QEvent::MouseButtonRelease) {
    plattform::Sicher([&] { bildClick(bild); });
    return true;
  }
  return QDialog::eventFilter(ziel, e);
}
