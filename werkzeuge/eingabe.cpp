// The export window and the save sequence.
#include "eingabe.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "plattform/bildspeichern.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"
#include "plattform/zahltext.h"

Tgroesse* groesse = nullptr;

bool IstBitmapName(const QString& name) { return name.right(3) == QLatin1String("bmp"); }

using plattform::Sicher;

Tgroesse::Tgroesse(QWidget* eltern)
    : QDialog(eltern, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("groesse");
  setWindowTitle(QStringLiteral("Größe"));
  setFixedSize(240, 74);
  Hintergrund(this, Qt::white);
  Schrift(this);

  const auto beschriftung = [this](const char* name, const QString& text, QRect ort) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(ort);
    return l;
  };
  Label1 = beschriftung("Label1", QStringLiteral("Breite:"), QRect(10, 10, 44, 16));
  Label2 = beschriftung("Label2", QStringLiteral("Höhe:"), QRect(15, 42, 39, 16));
  warten = beschriftung("warten", QStringLiteral("speichern..."), QRect(81, 29, 78, 16));
  warten->hide();
  breite = new QLineEdit(QStringLiteral("0"), this);
  breite->setObjectName("breite");
  breite->setGeometry(64, 8, 57, 24);
  hoehe = new QLineEdit(QStringLiteral("0"), this);
  hoehe->setObjectName("hoehe");
  hoehe->setGeometry(64, 40, 57, 24);
  ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("ok");
  ok->setGeometry(136, 40, 89, 25);
  abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
  abbrechen->setObjectName("abbrechen");
  abbrechen->setGeometry(136, 8, 89, 25);
  // Neither button is the window's default: Enter goes where the focus is.
  for (QPushButton* k : {ok, abbrechen}) {
    k->setAutoDefault(false);
    k->setDefault(false);
  }
  setTabOrder(breite, hoehe);
  setTabOrder(hoehe, ok);
  setTabOrder(ok, abbrechen);

  SaveDialog.Title = QStringLiteral("Speichern");
  SaveDialog.Filter = {QStringLiteral("Windows Bitmap (.bmp)|*.bmp"),
                       QStringLiteral("JPEG Image (.jpg)|*.jpg")};
  SaveDialog.DefaultExt = QStringLiteral(".bmp");

  connect(ok, &QPushButton::clicked, this, [this] { Sicher([&] { okClick(ok); }); });
  connect(abbrechen, &QPushButton::clicked, this,
          [this] { Sicher([&] { abbrechenClick(abbrechen); }); });
  auto* vorschau = new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });
  vorschau->Steuerelement(breite, [this](char16_t& Key) { breiteKeyPress(Key); });
  vorschau->Steuerelement(hoehe, [this](char16_t& Key) { breiteKeyPress(Key); });
}

void Tgroesse::FormActivate() { ok->setFocus(); }

void Tgroesse::FormKeyPress(char16_t& Key) {
  // While a deep view is written the window waits: no key starts or ends anything.
  if (schreibt_) {
    Key = 0;
    return;
  }
  if (Key == 27) done(1);
  if (Key == 13) okClick(this);
}

void Tgroesse::breiteKeyPress(char16_t& Key) {
  if (schreibt_) {
    Key = 0;
    return;
  }
  if (Key != 8 && (Key < u'0' || Key > u'9')) Key = 0;
}

void Tgroesse::abbrechenClick(QObject*) {
  if (!schreibt_) done(1);
}

void Tgroesse::Eingabeansicht(bool eingabe) {
  if (eingabe) {
    warten->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{breite, hoehe, Label1, Label2, abbrechen, ok})
      w->show();
    setWindowTitle(QStringLiteral("Größe"));
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{breite, hoehe, Label1, Label2, abbrechen, ok})
      w->hide();
    setWindowTitle(QStringLiteral("Speichern"));
    warten->show();
    repaint();
  }
}

void Tgroesse::okClick(QObject*) {
  if (schreibt_) return;
  for (QLineEdit* feld : {breite, hoehe})
    if (feld->text().isEmpty() || feld->text() == QLatin1String("0")) feld->setText(QStringLiteral("1"));
  Eingabeansicht(false);
  // Whatever fails on the way, the window returns to its input look and closes before
  // the error is shown.
  std::exception_ptr fehler;
  try {
    if (plattform::Ausfuehren(this, SaveDialog)) {
      Sanduhr sanduhr(spiralis);
      plattform::Bitmap bild;
      // Height first, then width: when both texts are bad, the message names the
      // height's text, and users and tests see that same message every time.
      const int32_t h = plattform::StrToInt(hoehe->text());
      const int32_t w = plattform::StrToInt(breite->text());
      const bilddatei::Format format =
          IstBitmapName(SaveDialog.FileName) ? bilddatei::Format::Bitmap : bilddatei::Format::Jpeg;
      // A size the chosen format cannot hold fails now, not after the render.
      bilddatei::PruefeGroesse(format, w, h);
      if (Tiefe.an || spiralis->Farbig()) {
        // A deep or coloured view goes the picture layer's way, as spiralis-render writes it.
        setEnabled(false);
        schreibt_ = true;
        struct Wieder {
          Tgroesse* w;
          ~Wieder() {
            w->schreibt_ = false;
            w->setEnabled(true);
          }
        } wieder{this};
        spiralis->SpeichereTief(plattform::Dateiname(SaveDialog.FileName), format, w, h);
      } else {
        spiralis->Berechnen(w, h, bild);
        plattform::SpeichereBild(bild, SaveDialog.FileName, format);
      }
    }
  } catch (...) {
    fehler = std::current_exception();
  }
  Eingabeansicht(true);
  done(1);
  if (fehler) std::rethrow_exception(fehler);
}

bool Tgroesse::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Sicher([&] { FormActivate(); });
  return QDialog::event(e);
}

void Tgroesse::closeEvent(QCloseEvent* e) {
  if (schreibt_) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void Tgroesse::reject() {
  if (!schreibt_) QDialog::reject();
}

void Tgroesse::showEvent(QShowEvent* e) {
  // Centred the first time; afterwards it comes back where it was.
  if (!gezeigt_) {
    gezeigt_ = true;
    Zentriere(this, frameGeometry().size());
  }
  QDialog::showEvent(e);
}
