// The manual input window.
#include "manuell.h"

#include <QAction>
#include <QCloseEvent>

#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"

Twerte* werte = nullptr;

Twerte::Twerte(QWidget* eltern)
    : QWidget(eltern, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setObjectName("werte");
  setWindowTitle(QStringLiteral("Manuelle Eingabe"));
  setFixedSize(331, 275);
}

void Twerte::FormClose() {
  spiralis->ManuelleEingabe1->setChecked(false);
  spiralis->ManuelleEingabe2->setChecked(false);
}

void Twerte::closeEvent(QCloseEvent* e) {
  plattform::Sicher([&] { FormClose(); });
  QWidget::closeEvent(e);
}
