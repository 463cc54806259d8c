// What the program's windows share in look and placement.
#pragma once

#include <QColor>
#include <QSize>

class QWidget;

// Fills the widget's background with the colour.
void Hintergrund(QWidget* w, const QColor& farbe);

// Verdana at 13 pixels, or the closest sans-serif font where Verdana is missing.
void Schrift(QWidget* w);

// Places the window so that a window of the given outer size is centred on the
// desktop, never above or left of its top-left corner.
void Zentriere(QWidget* fenster, QSize aussen);
