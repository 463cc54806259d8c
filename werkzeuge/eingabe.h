// The export window: asks for the picture's size, then for the file, and saves the
// current view there as a bitmap or JPEG file.
#pragma once

#include <QDialog>

#include "plattform/dateidialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class Tgroesse : public QDialog {
  Q_OBJECT
 public:
  explicit Tgroesse(QWidget* eltern);

  QLabel *Label1, *Label2, *warten;
  QLineEdit *breite, *hoehe;
  QPushButton *ok, *abbrechen;
  plattform::Speicherdialog SaveDialog;

  void FormActivate();
  void FormKeyPress(char16_t& Key);
  void breiteKeyPress(char16_t& Key);
  void abbrechenClick(QObject* Sender);
  void okClick(QObject* Sender);

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // While a deep view is being written the window stays open.
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void Eingabeansicht(bool eingabe);
  bool gezeigt_ = false;
  bool schreibt_ = false;  // a deep view is being written
};

extern Tgroesse* groesse;

// The export's format rule: a name whose last three characters (the whole name when
// shorter) are exactly "bmp" gets a Windows bitmap, every other name JPEG data.
bool IstBitmapName(const QString& name);
