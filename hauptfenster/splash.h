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
  bool eventFilter(QObject* ziel, QEvent* e) override;

 private:
  bool gedrueckt_ = false;  // the primary button went down on the picture
};

extern Tloading* loading;
