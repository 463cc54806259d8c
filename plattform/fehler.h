// Errors of the program and how they reach the user: one error type carrying its
// message, the error display, and the wrapper every event handler runs through.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <new>
#include <string>

namespace plattform {

class Fehler : public std::exception {
 public:
  explicit Fehler(QString meldung) : meldung_(std::move(meldung)), utf8_(meldung_.toStdString()) {}
  const QString& Meldung() const { return meldung_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString meldung_;
  std::string utf8_;
};

// The text the error display shows: a period is appended when the message is not
// empty and its last character comes after "." in character order.
QString MitPunkt(const QString& meldung);

// The title that captions the error display (and the application's windows).
QString Titel();
void SetzeTitel(const QString& titel);

// Shows a message in the error display: a modal box captioned with the title, with the
// error icon and an OK button. Where a sink is set (tests), the formatted text goes
// there instead.
void ZeigeFehler(const QString& meldung);
using Fehlersenke = std::function<void(const QString& text)>;
void SetzeFehlersenke(Fehlersenke senke);

// Runs an event handler. An error leaving it ends the handler, is shown in the error
// display, and the program goes on; no exception ever unwinds into Qt.
template <class Handler>
void Sicher(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const Fehler& e) {
    ZeigeFehler(e.Meldung());
  } catch (const std::bad_alloc&) {
    ZeigeFehler(QStringLiteral("Out of memory"));
  } catch (const std::exception& e) {
    ZeigeFehler(QString::fromUtf8(e.what()));
  }
}

}  // namespace plattform
