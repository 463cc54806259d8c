// The manual input window: the numbers behind the current view, to read and to type.
#pragma once

#include <QWidget>

#include "rechnen/ansicht.h"
#include "rechnen/tief/tiefzustand.h"

class QLabel;
class QLineEdit;
class QPushButton;

class Twerte : public QWidget {
  Q_OBJECT
 public:
  explicit Twerte(QWidget* eltern);

  QLineEdit *iterationen, *mag_min, *mag_max, *imag_min, *imag_max, *mag_j, *imag_j;
  QPushButton *ok, *schliessen;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;

  // Shows the view's numbers in the edits; the Julia constant's edits and labels are
  // enabled in Julia mode only. A deep view's bounds show exactly, every digit.
  void Anzeigen(const rechnen::Ansicht& a, bool julia,
                const rechnen::tief::Tiefgrenzen* tief = nullptr);

  void okClick(QObject* Sender);
  void schliessenClick(QObject* Sender);
  void FormClose();
  void FormActivate();
  void FormKeyPress(char16_t& Key);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool gezeigt_ = false;
};

extern Twerte* werte;
