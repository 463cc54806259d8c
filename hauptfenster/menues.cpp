// The main window's menus: the main menu and the context menu with their twin items,
// the single-key shortcuts, and the handlers of every item.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <utility>

#include "hauptfenster/spiralis.h"
#include "hauptfenster/splash.h"
#include "plattform/bitmap.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "rechnen/reset.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

using plattform::Sicher;

namespace {

// A Qt line edit claims plain letter keys for itself, which would keep the menu's
// single-key shortcuts from working while a tool window's edit has the focus. This
// filter takes the claim back for exactly the keys the menu items carry without a
// modifier; the shortcut then eats the key, so it never reaches the edit. Windows
// behind a modal one get no shortcut anyway.
class Kuerzelfilter : public QObject {
 public:
  Kuerzelfilter(QObject* eltern, QList<int> tasten) : QObject(eltern), tasten_(std::move(tasten)) {}

 protected:
  bool eventFilter(QObject* ziel, QEvent* e) override {
    if (e->type() != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier || !tasten_.contains(k->key())) return false;
    auto* w = qobject_cast<QWidget*>(ziel);
    if (w == nullptr || QApplication::activeModalWidget() != nullptr) return false;
    k->ignore();
    return true;
  }

 private:
  QList<int> tasten_;
};

}  // namespace

void SetzeHaken(QAction* eins, QAction* zwei, bool haken) {
  eins->setChecked(haken);
  zwei->setChecked(haken);
}

QAction* TSpiralis::Punkt(QMenu* menu, const char* name, const QString& text, bool haken,
                          void (TSpiralis::*handler)(QObject*), int taste) {
  auto* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  a->setCheckable(true);
  a->setChecked(haken);
  if (taste != 0) {
    a->setShortcut(QKeySequence(taste));
    a->setShortcutContext(Qt::ApplicationShortcut);
  }
  connect(a, &QAction::triggered, this, [this, a, handler] {
    // Qt flips a checkable item's mark on a click; here only the handlers set marks.
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    Sicher([&] { (this->*handler)(a); });
  });
  return a;
}

QAction* TSpiralis::Trenner(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

void TSpiralis::BaueMenues() {
  MainMenu = menuBar();
  MainMenu->setObjectName("MainMenu");
  using T = TSpiralis;
  Steuerung1 = MainMenu->addMenu(QStringLiteral("Steuerung"));
  Steuerung1->setObjectName("Steuerung1");
  Reset1 = Punkt(Steuerung1, "Reset1", "Reset", false, &T::standard1Click, Qt::Key_X);
  Juliamenge2 = Punkt(Steuerung1, "Juliamenge2", "Juliamenge", false, &T::Juliamenge2Click, Qt::Key_J);
  N4 = Trenner(Steuerung1, "N4");
  Beenden1 = Punkt(Steuerung1, "Beenden1", "Beenden", false, &T::Beenden1Click, Qt::Key_Q);

  Haupt1 = MainMenu->addMenu(QStringLiteral("Farbschema"));
  Haupt1->setObjectName("Haupt1");
  Feuer2 = Punkt(Haupt1, "Feuer2", "Feuer", true, &T::Feuer1Click, Qt::Key_F1);
  Eis2 = Punkt(Haupt1, "Eis2", "Eis", false, &T::Eis1Click, Qt::Key_F2);
  Gruen2 = Punkt(Haupt1, "Gruen2", QStringLiteral("Grün"), false, &T::Gruen1Click, Qt::Key_F3);
  Grau2 = Punkt(Haupt1, "Grau2", "Grau", false, &T::Grau1Click, Qt::Key_F4);
  Bunt2 = Punkt(Haupt1, "Bunt2", "Random", false, &T::Bunt1Click, Qt::Key_F5);
  Monochrom2 = Punkt(Haupt1, "Monochrom2", "Monochrom", false, &T::Monochrom1Click, Qt::Key_F6);

  Optionen1 = MainMenu->addMenu(QStringLiteral("Optionen"));
  Optionen1->setObjectName("Optionen1");
  Bildspeichern1 =
      Punkt(Optionen1, "Bildspeichern1", "Bild speichern", false, &T::Speichern1Click, Qt::Key_S);
  ManuelleEingabe2 = Punkt(Optionen1, "ManuelleEingabe2", "Manuelle Eingabe", false,
                           &T::ManuelleEingabe1Click, Qt::Key_M);
  Rueckschau2 = Punkt(Optionen1, "Rueckschau2", QStringLiteral("Rückschau"), false,
                      &T::Rueckschau1Click, Qt::Key_R);
  Multipass2 = Punkt(Optionen1, "Multipass2", "Multi Pass Rendering", false, &T::Multipass1Click,
                     Qt::Key_P);
  N1 = Trenner(Optionen1, "N1");
  Info2 = Punkt(Optionen1, "Info2", "Info", false, &T::Info1Click, Qt::Key_I);

  Formel1 = MainMenu->addMenu(QStringLiteral("Formel"));
  Formel1->setObjectName("Formel1");
  hoch21 = Punkt(Formel1, "hoch21", "z(n+1)=z(n)^2+c", true, &T::hoch21Click, Qt::Key_F7);
  hoch31 = Punkt(Formel1, "hoch31", "z(n+1)=z(n)^3+c", false, &T::hoch31Click, Qt::Key_F8);
  hoch41 = Punkt(Formel1, "hoch41", "z(n+1)=z(n)^4+c", false, &T::hoch41Click, Qt::Key_F9);
  sin1 = Punkt(Formel1, "sin1", "z(n+1)=sin[z(n)]+c", false, &T::sin1Click, Qt::Key_F10);
  cos1 = Punkt(Formel1, "cos1", "z(n+1)=cos[z(n)]+c", false, &T::cos1Click, Qt::Key_F11);

  Rechtsklick = new QMenu(this);
  Rechtsklick->setObjectName("Rechtsklick");
  Farbschema1 = Rechtsklick->addMenu(QStringLiteral("Farbschema"));
  Farbschema1->setObjectName("Farbschema1");
  Feuer1 = Punkt(Farbschema1, "Feuer1", "Feuer", true, &T::Feuer1Click);
  Eis1 = Punkt(Farbschema1, "Eis1", "Eis", false, &T::Eis1Click);
  Gruen1 = Punkt(Farbschema1, "Gruen1", QStringLiteral("Grün"), false, &T::Gruen1Click);
  Grau1 = Punkt(Farbschema1, "Grau1", "Grau", false, &T::Grau1Click);
  Bunt1 = Punkt(Farbschema1, "Bunt1", "Random", false, &T::Bunt1Click);
  Monochrom1 = Punkt(Farbschema1, "Monochrom1", "Monochrom", false, &T::Monochrom1Click);
  Formel2 = Rechtsklick->addMenu(QStringLiteral("Formel"));
  Formel2->setObjectName("Formel2");
  hoch22 = Punkt(Formel2, "hoch22", "z(n+1)=z(n)^2+c", true, &T::hoch21Click);
  hoch32 = Punkt(Formel2, "hoch32", "z(n+1)=z(n)^3+c", false, &T::hoch31Click);
  hoch42 = Punkt(Formel2, "hoch42", "z(n+1)=z(n)^4+c", false, &T::hoch41Click);
  sin2 = Punkt(Formel2, "sin2", "z(n+1)=sin[z(n)]+c", false, &T::sin1Click);
  cos2 = Punkt(Formel2, "cos2", "z(n+1)=cos[z(n)]+c", false, &T::cos1Click);
  Juliamenge1 = Punkt(Rechtsklick, "Juliamenge1", "Juliamenge", false, &T::Juliamenge1Click);
  standard1 = Punkt(Rechtsklick, "standard1", "Reset", false, &T::standard1Click);
  N3 = Trenner(Rechtsklick, "N3");
  Speichern1 = Punkt(Rechtsklick, "Speichern1", "Bild speichern", false, &T::Speichern1Click);
  ManuelleEingabe1 = Punkt(Rechtsklick, "ManuelleEingabe1", "Manuelle Eingabe", false,
                           &T::ManuelleEingabe1Click);
  Rueckschau1 =
      Punkt(Rechtsklick, "Rueckschau1", QStringLiteral("Rückschau"), false, &T::Rueckschau1Click);
  Multipass1 =
      Punkt(Rechtsklick, "Multipass1", "Multi Pass Rendering", false, &T::Multipass1Click);
  N2 = Trenner(Rechtsklick, "N2");
  Info1 = Punkt(Rechtsklick, "Info1", "Info", false, &T::Info1Click);
  Beenden2 = Punkt(Rechtsklick, "Beenden2", "Beenden", false, &T::Beenden1Click);

  // Commands carry no check mark; only the settings' items are checkable.
  for (QAction* befehl : {Reset1, Beenden1, Bildspeichern1, Info2, standard1, Speichern1, Info1,
                          Beenden2})
    befehl->setCheckable(false);

  // The keys the line edits must leave to the menu: every shortcut without a modifier.
  QList<int> tasten;
  for (const QAction* a : findChildren<QAction*>()) {
    const QKeySequence k = a->shortcut();
    if (k.count() == 1 && k[0].keyboardModifiers() == Qt::NoModifier) tasten << int(k[0].key());
  }
  qApp->installEventFilter(new Kuerzelfilter(this, tasten));
}

rechnen::Modus TSpiralis::Modus() const {
  using rechnen::Farbschema;
  using rechnen::Formel;
  rechnen::Modus m;
  // Should several items ever be checked, the later test wins, as in the rasteriser.
  if (hoch21->isChecked()) m.formel = Formel::hoch2;
  if (sin1->isChecked()) m.formel = Formel::sinus;
  if (cos1->isChecked()) m.formel = Formel::kosinus;
  if (hoch31->isChecked()) m.formel = Formel::hoch3;
  if (hoch41->isChecked()) m.formel = Formel::hoch4;
  m.julia = Juliamenge1->isChecked();
  if (Feuer1->isChecked() || Eis1->isChecked() || Gruen1->isChecked())
    m.schema = Feuer1->isChecked() ? Farbschema::Feuer
               : Gruen1->isChecked() ? Farbschema::Gruen
                                     : Farbschema::Eis;
  if (Bunt1->isChecked()) m.schema = Farbschema::Bunt;
  if (Grau1->isChecked()) m.schema = Farbschema::Grau;
  if (Monochrom1->isChecked()) m.schema = Farbschema::Monochrom;
  return m;
}

std::array<std::pair<QAction*, QAction*>, 6> TSpiralis::Schemapaare() const {
  return {{{Feuer1, Feuer2}, {Eis1, Eis2}, {Gruen1, Gruen2}, {Grau1, Grau2}, {Bunt1, Bunt2},
           {Monochrom1, Monochrom2}}};
}

std::array<std::pair<QAction*, QAction*>, 5> TSpiralis::Formelpaare() const {
  return {{{hoch21, hoch22}, {hoch31, hoch32}, {hoch41, hoch42}, {sin1, sin2}, {cos1, cos2}}};
}

void TSpiralis::MenuWechsel(QAction* first, QAction* second) {
  // A colour scheme chosen ends the colouring of the place opened.
  Ortsfarbe.reset();
  for (auto [eins, zwei] : Schemapaare()) SetzeHaken(eins, zwei, false);
  SetzeHaken(first, second, true);
  VorBerechnen();
}

void TSpiralis::MenuWechsel2(QAction* first, QAction* second) {
  for (auto [eins, zwei] : Formelpaare()) SetzeHaken(eins, zwei, false);
  SetzeHaken(first, second, true);
  Reset();
  VorBerechnen();
}

void TSpiralis::Feuer1Click(QObject*) { MenuWechsel(Feuer1, Feuer2); }
void TSpiralis::Eis1Click(QObject*) { MenuWechsel(Eis1, Eis2); }
void TSpiralis::Gruen1Click(QObject*) { MenuWechsel(Gruen1, Gruen2); }
void TSpiralis::Grau1Click(QObject*) { MenuWechsel(Grau1, Grau2); }
void TSpiralis::Monochrom1Click(QObject*) { MenuWechsel(Monochrom1, Monochrom2); }

void TSpiralis::Bunt1Click(QObject*) {
  Zufall.Randomize();
  Ansicht.zufall = rechnen::NeuerZufall(Zufall);
  MenuWechsel(Bunt1, Bunt2);
}

void TSpiralis::hoch21Click(QObject*) { MenuWechsel2(hoch21, hoch22); }
void TSpiralis::hoch31Click(QObject*) { MenuWechsel2(hoch31, hoch32); }
void TSpiralis::hoch41Click(QObject*) { MenuWechsel2(hoch41, hoch42); }
void TSpiralis::sin1Click(QObject*) { MenuWechsel2(sin1, sin2); }
void TSpiralis::cos1Click(QObject*) { MenuWechsel2(cos1, cos2); }

void TSpiralis::Juliamenge1Click(QObject*) {
  SetzeHaken(Juliamenge1, Juliamenge2, !Juliamenge1->isChecked());
  if (Juliamenge1->isChecked()) {
    rechnen::Sichern(Ansicht);
    rechnen::tief::SichereTief(Tiefe);
    Reset();
  } else {
    rechnen::Wiederherstellen(Ansicht);
    rechnen::tief::StelleTiefWiederHer(Tiefe, Ansicht);
  }
  VorBerechnen();
}

void TSpiralis::Juliamenge2Click(QObject* Sender) { Juliamenge1Click(Sender); }

void TSpiralis::standard1Click(QObject*) {
  Reset();
  VorBerechnen();
}

void TSpiralis::Speichern1Click(QObject*) {
  // Each opening starts from the size of the picture on screen.
  groesse->breite->setText(plattform::IntToStr(RenderBreite()));
  groesse->hoehe->setText(plattform::IntToStr(RenderHoehe()));
  groesse->exec();
}

void TSpiralis::ManuelleEingabe1Click(QObject*) {
  if (!ManuelleEingabe1->isChecked())
    werte->show();
  else
    werte->hide();
  SetzeHaken(ManuelleEingabe1, ManuelleEingabe2, !ManuelleEingabe1->isChecked());
}

void TSpiralis::Rueckschau1Click(QObject*) {
  SetzeHaken(Rueckschau1, Rueckschau2, !Rueckschau1->isChecked());
  if (Rueckschau1->isChecked()) {
    rueckpuffer = plattform::Bitmap();
    rueckschau->show();
  } else {
    rueckschau->hide();
  }
}

void TSpiralis::Multipass1Click(QObject*) {
  SetzeHaken(Multipass1, Multipass2, !Multipass1->isChecked());
}

void TSpiralis::Info1Click(QObject*) { loading->exec(); }

void TSpiralis::Beenden1Click(QObject*) { SofortBeenden(); }
