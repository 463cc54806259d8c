// The info window: the borderless info picture shown while the program starts and on
// the Info command.
#pragma once

#include <QDialog>

class QLabel;

class Tloading : public QDialog {
  Q_OBJECT
 public:
  Tloading();

  QLabel* bild;

  void bildClick(QObject* Sender);
  void FormKeyPress(char16_t& Key);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* ziel, QEvent* e) override;
};

extern Tloading* loading;
