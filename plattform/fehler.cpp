// Errors of the program and how they reach the user.
#include "fehler.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace plattform {

namespace {

QString& TitelSpeicher() {
  static QString titel = QStringLiteral("Spiralis");
  return titel;
}

Fehlersenke& Senke() {
  static Fehlersenke senke;
  return senke;
}

}  // namespace

QString MitPunkt(const QString& meldung) {
  if (!meldung.isEmpty() && meldung.back() > QLatin1Char('.')) return meldung + QLatin1Char('.');
  return meldung;
}

QString Titel() { return TitelSpeicher(); }
void SetzeTitel(const QString& titel) { TitelSpeicher() = titel; }

void SetzeFehlersenke(Fehlersenke senke) { Senke() = std::move(senke); }

void ZeigeFehler(const QString& meldung) {
  try {
    const QString text = MitPunkt(meldung);
    if (Senke()) {
      Senke()(text);
      return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
      // No windows in this process: the terminal is the display.
      fprintf(stderr, "%s\n", qPrintable(text));
      return;
    }
    QMessageBox box(QMessageBox::Critical, Titel(), text, QMessageBox::Ok);
    box.exec();
  } catch (...) {
    // The display itself failed (no memory left for the box, say): the message still
    // reaches the terminal.
    try {
      std::fprintf(stderr, "%s\n", qPrintable(MitPunkt(meldung)));
    } catch (...) {
      std::fputs("Spiralis: an error occurred that could not be shown.\n", stderr);
    }
  }
}

}  // namespace plattform
