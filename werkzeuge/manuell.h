// The manual input window: the numbers behind the current view.
#pragma once

#include <QWidget>

class Twerte : public QWidget {
  Q_OBJECT
 public:
  explicit Twerte(QWidget* eltern);

  void FormClose();

 protected:
  void closeEvent(QCloseEvent* e) override;
};

extern Twerte* werte;
