// The file-save dialog, reached through a replaceable function so that tests can name
// the file without a modal dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace plattform {

// What the dialog shows and what the user chose; it keeps the last choice for the
// next time.
struct Speicherdialog {
  QString Title;
  QStringList Filter;    // "name|pattern" pairs, e.g. "Windows Bitmap (.bmp)|*.bmp"
  QString DefaultExt;    // ".bmp"
  QString FileName;      // the full name chosen last, or empty
  int FilterIndex = 1;   // 1 for the first file type
};

// Runs the dialog; true when the user chose a name, which is then in FileName.
bool Ausfuehren(QWidget* eltern, Speicherdialog& dialog);

using Dateidialog = std::function<bool(QWidget* eltern, Speicherdialog& dialog)>;
// Replaces the real dialog; an empty function puts it back.
void SetzeDateidialog(Dateidialog ersatz);

}  // namespace plattform
