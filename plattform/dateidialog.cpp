// The file-save dialog.
#include "dateidialog.h"

#include <QFileDialog>
#include <QSettings>
#include <algorithm>

namespace plattform {

namespace {

Dateidialog& Ersatz() {
  static Dateidialog ersatz;
  return ersatz;
}

// Qt's file dialog keeps its history, last folder and looks in the user's settings
// file; this program keeps no state between runs. Pointing the user settings below a
// path that can never be a folder makes every write fail quietly, for root too, while
// the dialog still remembers the folder within the run.
void KeineEinstellungsdatei() {
  static const bool einmal = [] {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    return true;
  }();
  (void)einmal;
}

// "*.bmp" -> "bmp"
QString Endung(const QString& muster) { return muster.mid(muster.lastIndexOf('.') + 1); }

}  // namespace

void SetzeDateidialog(Dateidialog ersatz) { Ersatz() = std::move(ersatz); }

bool Ausfuehren(QWidget* eltern, Speicherdialog& dialog) {
  if (Ersatz()) return Ersatz()(eltern, dialog);

  QStringList namen, muster;
  for (const QString& eintrag : dialog.Filter) {
    const QStringList teile = eintrag.split('|');
    namen << teile.value(0);
    muster << teile.value(1);
  }
  QStringList qt_filter;
  for (int i = 0; i < namen.size(); ++i) qt_filter << QStringLiteral("%1 (%2)").arg(namen[i], muster[i]);

  KeineEinstellungsdatei();
  QFileDialog d(eltern, dialog.Title);
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setOption(QFileDialog::HideNameFilterDetails);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setNameFilters(qt_filter);
  const int index = std::clamp(dialog.FilterIndex, 1, int(qt_filter.size())) - 1;
  d.selectNameFilter(qt_filter.value(index));
  // A name typed without an extension gets the chosen file type's.
  d.setDefaultSuffix(index < muster.size() ? Endung(muster[index]) : dialog.DefaultExt.mid(1));
  // With the details hidden Qt names a filter by its name alone; accept both forms.
  const auto nummer = [&](const QString& f) {
    for (int i = 0; i < qt_filter.size(); ++i)
      if (f == qt_filter[i] || f == namen[i]) return i;
    return -1;
  };
  QObject::connect(&d, &QFileDialog::filterSelected, &d, [&](const QString& f) {
    const int i = nummer(f);
    if (i >= 0) d.setDefaultSuffix(Endung(muster[i]));
  });
  if (!dialog.FileName.isEmpty()) d.selectFile(dialog.FileName);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  dialog.FileName = d.selectedFiles().front();
  dialog.FilterIndex = std::max(nummer(d.selectedNameFilter()), 0) + 1;
  return true;
}

}  // namespace plattform
