// The manual input window.
#include "manuell.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"
#include "plattform/zahltext.h"
#include "rechnen/tief/zoom.h"
#include "rechnen/zahltext.h"

Twerte* werte = nullptr;

using plattform::Sicher;

namespace {

QLineEdit* Feld(QWidget* eltern, const char* name, int x, int y, int breite) {
  auto* f = new QLineEdit(QStringLiteral("0"), eltern);
  f->setObjectName(QString::fromLatin1(name));
  f->setGeometry(x, y, breite, 24);
  return f;
}

QLabel* Beschriftung(QWidget* eltern, const char* name, const QString& text, int x, int y,
                     int breite) {
  auto* l = new QLabel(text, eltern);
  l->setObjectName(QString::fromLatin1(name));
  // Labels fit their text: wider where the font in use runs wider than designed.
  l->setGeometry(x, y, std::max(breite, l->sizeHint().width()), 16);
  return l;
}

QPushButton* Knopf(QWidget* eltern, const char* name, const QString& text, int x, int y) {
  auto* k = new QPushButton(text, eltern);
  k->setObjectName(QString::fromLatin1(name));
  k->setGeometry(x, y, 153, 25);
  k->setAutoDefault(false);
  return k;
}

}  // namespace

Twerte::Twerte(QWidget* eltern)
    : QWidget(eltern, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("werte");
  setWindowTitle(QStringLiteral("Manuelle Eingabe"));
  setFixedSize(331, 275);
  Hintergrund(this, Qt::white);
  Schrift(this);

  iterationen = Feld(this, "iterationen", 8, 8, 57);
  mag_min = Feld(this, "mag_min", 8, 40, 153);
  mag_max = Feld(this, "mag_max", 8, 72, 153);
  imag_min = Feld(this, "imag_min", 8, 104, 153);
  imag_max = Feld(this, "imag_max", 8, 136, 153);
  mag_j = Feld(this, "mag_j", 8, 168, 153);
  imag_j = Feld(this, "imag_j", 8, 200, 153);
  ok = Knopf(this, "ok", QStringLiteral("Übernehmen"), 8, 240);
  schliessen = Knopf(this, "schliessen", QStringLiteral("Schließen"), 168, 240);
  Label1 = Beschriftung(this, "Label1", QStringLiteral("Iterationen"), 168, 10, 73);
  Label2 = Beschriftung(this, "Label2", QStringLiteral("Maginärteil minimum"), 168, 42, 131);
  Label3 = Beschriftung(this, "Label3", QStringLiteral("Maginärteil maximum"), 168, 74, 135);
  Label4 = Beschriftung(this, "Label4", QStringLiteral("Imaginärteil minimum"), 168, 106, 136);
  Label5 = Beschriftung(this, "Label5", QStringLiteral("Imaginärteil maximum"), 168, 138, 140);
  Label6 = Beschriftung(this, "Label6", QStringLiteral("Juliamenge Maginärteil"), 168, 170, 147);
  Label7 = Beschriftung(this, "Label7", QStringLiteral("Juliamenge Imaginärteil"), 168, 202, 152);
  for (QWidget* w : std::initializer_list<QWidget*>{mag_j, imag_j, Label6, Label7})
    w->setEnabled(false);

  setTabOrder(schliessen, iterationen);
  setTabOrder(iterationen, mag_min);
  setTabOrder(mag_min, mag_max);
  setTabOrder(mag_max, imag_min);
  setTabOrder(imag_min, imag_max);
  setTabOrder(imag_max, mag_j);
  setTabOrder(mag_j, imag_j);
  setTabOrder(imag_j, ok);

  connect(ok, &QPushButton::clicked, this, [this] { Sicher([&] { okClick(ok); }); });
  connect(schliessen, &QPushButton::clicked, this,
          [this] { Sicher([&] { schliessenClick(schliessen); }); });
  new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });
}

void Twerte::okClick(QObject*) {
  if (iterationen->text() == QLatin1String("0")) iterationen->setText(QStringLiteral("1"));
  // Each value is taken as soon as it converts: a bad edit stops the apply there, and
  // what was taken before it shows at the next render.
  Ansicht.iterationen = plattform::StrToInt(iterationen->text());
  // A bound: in the deep state decimal text of any size, kept exactly with its nearest
  // number beside it; otherwise the number, its text kept for a view that turns out to
  // be deep.
  rechnen::tief::Tiefgrenzen text;
  const auto grenze = [&](QLineEdit* feld, long double& wert, std::string& genau) {
    const QString t = feld->text();
    const std::u16string_view u(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
    const bool dezimal = rechnen::IstDezimalzahl(u, plattform::Dezimaltrenner().unicode());
    std::string exakt;
    if (dezimal) {
      exakt = QString(t).replace(plattform::Dezimaltrenner(), QLatin1Char('.')).toStdString();
      // The deep road's grammar: no spaces around, no leading plus.
      exakt.erase(0, exakt.find_first_not_of(' '));
      exakt.erase(exakt.find_last_not_of(' ') + 1);
      if (!exakt.empty() && exakt.front() == '+') exakt.erase(0, 1);
    }
    if (Tiefe.an && !dezimal)
      throw plattform::Fehler(QString::fromStdString(rechnen::KeineGleitkommazahl(t.toStdString())));
    wert = Tiefe.an ? rechnen::tief::NaechsteZahl(exakt) : plattform::StrToFloat(t);
    genau = exakt;
  };
  grenze(mag_min, Ansicht.mag_min, Tiefe.an ? Tiefe.grenzen.mag_min : text.mag_min);
  grenze(mag_max, Ansicht.mag_max, Tiefe.an ? Tiefe.grenzen.mag_max : text.mag_max);
  grenze(imag_min, Ansicht.imag_min, Tiefe.an ? Tiefe.grenzen.imag_min : text.imag_min);
  grenze(imag_max, Ansicht.imag_max, Tiefe.an ? Tiefe.grenzen.imag_max : text.imag_max);
  // The four bounds read: whether the view belongs to the deep road is settled now, so
  // that a bad Julia constant below leaves a view that renders as it is.
  const int32_t W = spiralis->RenderBreite(), H = spiralis->RenderHoehe();
  const rechnen::tief::Walkurteil u = rechnen::tief::Fensterurteil(Ansicht, spiralis->Modus(), W, H);
  if (Tiefe.an) {
    // Typed back to where the walk resolves the view: the 80-bit numbers alone.
    if (rechnen::tief::VerlaesstDieTiefe(Ansicht, spiralis->Modus(), W, H)) Tiefe.an = false;
  } else if (rechnen::tief::GehoertInDieTiefe(u, text, W, H)) {
    rechnen::tief::SetzeTief(Tiefe, Ansicht, text);
  }
  Ansicht.mag_j = plattform::StrToFloat(mag_j->text());
  Ansicht.imag_j = plattform::StrToFloat(imag_j->text());
  spiralis->VorBerechnen();
}

void Twerte::Anzeigen(const rechnen::Ansicht& a, bool julia, const rechnen::tief::Tiefgrenzen* tief) {
  iterationen->setText(plattform::IntToStr(a.iterationen));
  const auto zeige = [&](QLineEdit* feld, long double wert, const std::string* genau) {
    feld->setText(genau ? QString::fromStdString(*genau).replace(QLatin1Char('.'),
                                                                 plattform::Dezimaltrenner())
                        : plattform::FloatToStr(wert));
    // Long text shows from its start.
    feld->setCursorPosition(0);
  };
  zeige(mag_min, a.mag_min, tief ? &tief->mag_min : nullptr);
  zeige(mag_max, a.mag_max, tief ? &tief->mag_max : nullptr);
  zeige(imag_min, a.imag_min, tief ? &tief->imag_min : nullptr);
  zeige(imag_max, a.imag_max, tief ? &tief->imag_max : nullptr);
  mag_j->setText(plattform::FloatToStr(a.mag_j));
  imag_j->setText(plattform::FloatToStr(a.imag_j));
  for (QWidget* w : std::initializer_list<QWidget*>{mag_j, imag_j, Label6, Label7})
    w->setEnabled(julia);
}

void Twerte::schliessenClick(QObject*) {
  hide();
  SetzeHaken(spiralis->ManuelleEingabe1, spiralis->ManuelleEingabe2, false);
}

void Twerte::FormClose() {
  SetzeHaken(spiralis->ManuelleEingabe1, spiralis->ManuelleEingabe2, false);
}

void Twerte::FormActivate() { schliessen->setFocus(); }

void Twerte::FormKeyPress(char16_t& Key) {
  if (Key == 27) schliessenClick(this);
  if (Key == 13) okClick(this);
}

bool Twerte::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Sicher([&] { FormActivate(); });
  return QWidget::event(e);
}

void Twerte::closeEvent(QCloseEvent* e) {
  Sicher([&] { FormClose(); });
  QWidget::closeEvent(e);
}

void Twerte::showEvent(QShowEvent* e) {
  // Centred the first time; afterwards it comes back where it was.
  if (!gezeigt_) {
    gezeigt_ = true;
    Zentriere(this, frameGeometry().size());
  }
  QWidget::showEvent(e);
}
