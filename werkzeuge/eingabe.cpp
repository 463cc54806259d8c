// The export window.
#include "eingabe.h"

Tgroesse* groesse = nullptr;

Tgroesse::Tgroesse(QWidget* eltern)
    : QDialog(eltern, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setObjectName("groesse");
  setWindowTitle(QStringLiteral("Größe"));
  setFixedSize(240, 74);
}
