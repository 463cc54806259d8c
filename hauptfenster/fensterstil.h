// What the program's windows share in look and placement.
#pragma once

#include <QColor>
#include <QSize>

class QWidget;

// Fills the widget's background with the colour.
void Hintergrund(QWidget* w, const QColor& farbe);

// Verdana at 13 pixels, or the closest sans-serif font where Verdana is missing.
void Schrift(QWidget* w);

// The busy pointer over a window for as long as this lives, back to the default
// whatever way the work ends.
class Sanduhr {
 public:
  explicit Sanduhr(QWidget* w);
  ~Sanduhr();
  Sanduhr(const Sanduhr&) = delete;
  Sanduhr& operator=(const Sanduhr&) = delete;

 private:
  QWidget* w_;
};

// Places the window so that a window of the given outer size is centred on the
// desktop, never above or left of its top-left corner.
void Zentriere(QWidget* fenster, QSize aussen);
