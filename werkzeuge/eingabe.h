// The export window: asks for the picture's size before a save.
#pragma once

#include <QDialog>

class Tgroesse : public QDialog {
  Q_OBJECT
 public:
  explicit Tgroesse(QWidget* eltern);
};

extern Tgroesse* groesse;
