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

bool BrauchtPunkt(const QString& meldung) {
  return !meldung.isEmpty() && meldung.back() > QLatin1Char('.');
}

// One UTF-16 unit as UTF-8; half of a surrogate pair, which cannot stand alone, as "?".
void SchreibeUtf8(QChar c, FILE* datei) {
  const unsigned u = c.unicode();
  if (u < 0x80) {
    std::fputc(int(u), datei);
  } else if (u < 0x800) {
    std::fputc(int(0xC0 | (u >> 6)), datei);
    std::fputc(int(0x80 | (u & 0x3F)), datei);
  } else if (c.isSurrogate()) {
    std::fputc('?', datei);
  } else {
    std::fputc(int(0xE0 | (u >> 12)), datei);
    std::fputc(int(0x80 | ((u >> 6) & 0x3F)), datei);
    std::fputc(int(0x80 | (u & 0x3F)), datei);
  }
}

}  // namespace

QString MitPunkt(const QString& meldung) {
  return BrauchtPunkt(meldung) ? meldung + QLatin1Char('.') : meldung;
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
    // reaches the terminal, written character by character, which needs no memory.
    for (const QChar c : meldung) SchreibeUtf8(c, stderr);
    if (BrauchtPunkt(meldung)) std::fputc('.', stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace plattform
