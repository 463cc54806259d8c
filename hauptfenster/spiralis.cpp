// The main window: render driver, delayed re-render, status bar, menus.
#include "spiralis.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/splash.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"
#include "plattform/zahltext.h"
#include "rechnen/abbildung.h"
#include "rechnen/berechnen.h"
#include "rechnen/reset.h"
#include "rechnen/umriss.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

rechnen::Ansicht Ansicht;
plattform::Bitmap puffer;
rechnen::Zufallsgenerator Zufall;
TSpiralis* spiralis = nullptr;

using plattform::Sicher;

void SofortBeenden() {
  std::fflush(nullptr);
  std::_Exit(0);
}

namespace {

// A Qt line edit claims plain letter keys for itself, which would keep the menu's
// single-key shortcuts from working while a tool window's edit has the focus. This
// filter takes the claim back for exactly those keys; the shortcut then eats the key,
// so it never reaches the edit. Windows behind a modal one get no shortcut anyway.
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

// --- render area ------------------------------------------------------------------

Zeichenflaeche::Zeichenflaeche(TSpiralis* fenster) : QWidget(fenster), fenster_(fenster) {
  setObjectName("Flaeche");
  Hintergrund(this, Qt::black);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

void Zeichenflaeche::SetzeBildschirmpixel(int32_t x, int32_t y, rechnen::Farbe farbe) {
  if (bildschirm_.size() != size()) {
    bildschirm_ = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_ARGB32_Premultiplied);
    bildschirm_.fill(Qt::transparent);
  }
  if (x < 0 || y < 0 || x >= bildschirm_.width() || y >= bildschirm_.height()) return;
  bildschirm_.setPixel(x, y, plattform::ZuQRgb(farbe));
}

void Zeichenflaeche::Zeige(const QRegion& bereich) {
  eigene_pixel_ = true;
  repaint(bereich);
  eigene_pixel_ = false;
}

void Zeichenflaeche::paintEvent(QPaintEvent* e) {
  Sicher([&] {
    QPainter painter(this);
    fenster_->FormPaint(painter);
    if (bildschirm_.isNull()) return;
    if (eigene_pixel_) {
      painter.drawImage(0, 0, bildschirm_);
    } else {
      // Repainted from the backing image: what was set on the screen alone is gone.
      QPainter loeschen(&bildschirm_);
      loeschen.setCompositionMode(QPainter::CompositionMode_Clear);
      for (const QRect& r : e->region()) loeschen.fillRect(r, Qt::transparent);
    }
  });
}

void Zeichenflaeche::contextMenuEvent(QContextMenuEvent* e) {
  Sicher([&] { fenster_->Rechtsklick->popup(e->globalPos()); });
}

void Zeichenflaeche::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::mouseMoveEvent(QMouseEvent* e) {
  // While a button is held Qt keeps sending moves from outside the window too.
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseMove(e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Sicher([&] { fenster_->FormMouseUp(e->button(), e->modifiers(), p.x(), p.y()); });
}

void Zeichenflaeche::wheelEvent(QWheelEvent* e) {
  // Fine-grained wheels and touchpads add up to whole steps of 120, like a notched
  // wheel: one handler call per step.
  // With Alt held, X11 turns a vertical wheel step into a horizontal one; it is still
  // the same step of the same wheel.
  int schritt = e->angleDelta().y();
  if (schritt == 0 && (e->modifiers() & Qt::AltModifier)) schritt = e->angleDelta().x();
  rad_ += schritt;
  const QPoint p = e->position().toPoint();
  while (rad_ >= 120) {
    rad_ -= 120;
    Sicher([&] { fenster_->FormMouseWheelUp(e->modifiers(), p); });
  }
  while (rad_ <= -120) {
    rad_ += 120;
    Sicher([&] { fenster_->FormMouseWheelDown(e->modifiers(), p); });
  }
  e->accept();
}

// --- status bar -------------------------------------------------------------------

Statusleiste::Statusleiste(QWidget* eltern) : QWidget(eltern) {
  setObjectName("StatusBar");
  setFixedHeight(22);
  // Grey like any status bar, not the black of the client area behind it.
  Hintergrund(this, QApplication::palette().color(QPalette::Window));
  for (int i = 0; i < 3; ++i) {
    Panels[i] = new QLabel(this);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panels[i]->setIndent(2);
  }
  Anordnen();
}

void Statusleiste::contextMenuEvent(QContextMenuEvent* e) {
  // The context menu belongs to the whole main window, the status bar included.
  if (auto* fenster = qobject_cast<TSpiralis*>(window()))
    Sicher([&] { fenster->Rechtsklick->popup(e->globalPos()); });
}

void Statusleiste::SetzeBreite(int panel, int breite) {
  breiten_[panel] = breite;
  Anordnen();
}

int Statusleiste::Breite(int panel) const { return breiten_[panel]; }

void Statusleiste::Anordnen() {
  int x = 0;
  for (int i = 0; i < 3; ++i) {
    Panels[i]->setGeometry(x, 2, std::max(breiten_[i] - 2, 0), height() - 2);
    x += breiten_[i];
  }
}

// --- main window ------------------------------------------------------------------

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

TSpiralis::TSpiralis() {
  setObjectName("spiralis");
  setWindowTitle(QStringLiteral("Spiralis"));
  Schrift(this);

  // The client area: the render area above, the status bar below it.
  auto* client = new QWidget(this);
  client->setObjectName("Client");
  Hintergrund(client, Qt::black);
  auto* spalte = new QVBoxLayout(client);
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  Flaeche = new Zeichenflaeche(this);
  Flaeche->setParent(client);
  StatusBar = new Statusleiste(client);
  spalte->addWidget(Flaeche, 1);
  spalte->addWidget(StatusBar);
  setCentralWidget(client);
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(500);
  Timer->setSingleShot(true);
  // A coarse timer may tick up to 5 % early; the re-render waits the full 500 ms.
  Timer->setTimerType(Qt::PreciseTimer);
  connect(Timer, &QTimer::timeout, this, [this] { Sicher([&] { TimerTimer(); }); });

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

  new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });
  qApp->installEventFilter(new Kuerzelfilter(
      this, {Qt::Key_X, Qt::Key_J, Qt::Key_Q, Qt::Key_S, Qt::Key_M, Qt::Key_R, Qt::Key_P,
             Qt::Key_I}));

  // The render area is 500 x 500 at the start.
  resize(500, MainMenu->sizeHint().height() + 500 + 22);
  Flaeche->setFocus();
  Sicher([&] { FormCreate(); });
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

int32_t TSpiralis::RenderBreite() const { return Flaeche->width(); }
int32_t TSpiralis::RenderHoehe() const { return Flaeche->height(); }

void TSpiralis::Berechnen(int32_t width, int32_t height, rechnen::Bild& bild) {
  rechnen::Berechnen(Ansicht, Modus(), width, height, bild);
}

long double TSpiralis::ScreenToGauss(int32_t pixel, int32_t width, int32_t height, uint8_t Achse) {
  return rechnen::ScreenToGauss(Ansicht, pixel, width, height, Achse);
}

int32_t TSpiralis::GaussToScreen(long double value, long double width, long double height,
                                 uint8_t Achse) {
  return rechnen::GaussToScreen(Ansicht, value, width, height, Achse);
}

void TSpiralis::Panelbreiten() {
  const long double breite = rechnen::Runde(width() / 2.0L - 20);
  StatusBar->SetzeBreite(0, int(breite));
  StatusBar->SetzeBreite(1, int(breite));
  StatusBar->SetzeBreite(2, 40);
}

void TSpiralis::Reset() {
  Panelbreiten();
  rechnen::Reset(Ansicht, Modus(), Zufall);
}

void TSpiralis::SendToManuell() {
  werte->iterationen->setText(plattform::IntToStr(Ansicht.iterationen));
  werte->mag_min->setText(plattform::FloatToStr(Ansicht.mag_min));
  werte->mag_max->setText(plattform::FloatToStr(Ansicht.mag_max));
  werte->imag_min->setText(plattform::FloatToStr(Ansicht.imag_min));
  werte->imag_max->setText(plattform::FloatToStr(Ansicht.imag_max));
  werte->mag_j->setText(plattform::FloatToStr(Ansicht.mag_j));
  werte->imag_j->setText(plattform::FloatToStr(Ansicht.imag_j));
  const bool julia = Juliamenge1->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{werte->mag_j, werte->imag_j, werte->Label6,
                                                    werte->Label7})
    w->setEnabled(julia);
}

void TSpiralis::Durchlauf(int32_t breite, int32_t hoehe) {
  Berechnen(breite, hoehe, puffer);
  // A pass without pixels has nothing to show: the screen keeps the picture it has.
  if (breite > 0 && hoehe > 0) Flaeche->repaint();
  emit Durchgang(breite, hoehe);
}

void TSpiralis::VorBerechnen() {
  SendToManuell();
  Sanduhr sanduhr(this);
  const int32_t W = RenderBreite(), H = RenderHoehe();
  if (Multipass1->isChecked()) {
    for (int32_t n = 10; n >= 1; --n) Durchlauf(W / n, H / n);
  } else {
    Durchlauf(W, H);
  }
}

void TSpiralis::MenuWechsel(QAction* first, QAction* second) {
  for (QAction* a : {Feuer1, Eis1, Bunt1, Grau1, Gruen1, Monochrom1, Feuer2, Eis2, Bunt2, Grau2,
                     Gruen2, Monochrom2})
    a->setChecked(false);
  first->setChecked(true);
  second->setChecked(true);
  VorBerechnen();
}

void TSpiralis::MenuWechsel2(QAction* first, QAction* second) {
  for (QAction* a : {hoch21, hoch31, hoch41, sin1, cos1, hoch22, hoch32, hoch42, sin2, cos2})
    a->setChecked(false);
  first->setChecked(true);
  second->setChecked(true);
  Reset();
  VorBerechnen();
}

void TSpiralis::FormCreate() {
  puffer = plattform::Bitmap();
  Reset();
}

void TSpiralis::FormPaint(QPainter& painter) {
  plattform::ZeichneGestreckt(painter, QRect(0, 0, RenderBreite(), RenderHoehe()), puffer);
}

void TSpiralis::FormResize() {
  puffer = plattform::Bitmap();
  Flaeche->repaint();
  Timer->stop();
  Timer->start();
  Panelbreiten();
}

void TSpiralis::TimerTimer() {
  // The timer stops after the render, also when the render fails.
  struct Stopp {
    QTimer* t;
    ~Stopp() { t->stop(); }
  } stopp{Timer};
  VorBerechnen();
}

void TSpiralis::FormKeyPress(char16_t& Key) {
  if (Key == 27) SofortBeenden();
  if (Key == 13) VorBerechnen();
}

namespace {

// The screen rectangles an outline covers: its four edges, one pixel thick.
QRegion UmrissBereich(int64_t ax, int64_t ay, int64_t hx, int64_t hy, const QRect& flaeche) {
  const auto rechteck = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t l = std::max<int64_t>(x0, flaeche.left()), r = std::min<int64_t>(x1, flaeche.right());
    const int64_t o = std::max<int64_t>(y0, flaeche.top()), u = std::min<int64_t>(y1, flaeche.bottom());
    if (l > r || o > u) return QRect();
    return QRect(QPoint(int(l), int(o)), QPoint(int(r), int(u)));
  };
  QRegion bereich;
  bereich += rechteck(ax - hx, ay - hy, ax + hx, ay - hy);
  bereich += rechteck(ax - hx, ay + hy, ax + hx, ay + hy);
  bereich += rechteck(ax - hx, ay - hy, ax - hx, ay + hy);
  bereich += rechteck(ax + hx, ay - hy, ax + hx, ay + hy);
  return bereich;
}

int32_t Pixelzahl(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TSpiralis::ClipApfel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= puffer.Breite() || y >= puffer.Hoehe()) return;
  Flaeche->SetzeBildschirmpixel(x, y, puffer.Pixel(x, y));
}

void TSpiralis::FormMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (Button == Qt::LeftButton) {
    Ansicht.anker_x = X;
    Ansicht.anker_y = Y;
    Ansicht.alt_halb_x = 0;
    Ansicht.alt_halb_y = 0;
    Ansicht.ziehen = true;
  } else if (Button == Qt::RightButton && !Juliamenge1->isChecked()) {
    Ansicht.mag_j = ScreenToGauss(X, RenderBreite(), RenderHoehe(), 0);
    Ansicht.imag_j = ScreenToGauss(Y, RenderBreite(), RenderHoehe(), 1);
  }
}

void TSpiralis::FormMouseMove(Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  const int32_t W = RenderBreite(), H = RenderHoehe();
  StatusBar->Panels[0]->setText(plattform::FloatToStr(ScreenToGauss(X, W, H, 0)));
  StatusBar->Panels[1]->setText(plattform::FloatToStr(-ScreenToGauss(Y, W, H, 1)));
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
  if (!Ansicht.ziehen) return;

  auto& a = Ansicht;
  const QRect flaeche = Flaeche->rect();
  // Erase the outline drawn last from the backing image.
  QRegion bereich = UmrissBereich(a.anker_x, a.anker_y, a.alt_halb_x, a.alt_halb_y, flaeche);
  rechnen::Umriss(a.anker_x, a.anker_y, a.alt_halb_x, a.alt_halb_y, puffer.Breite(), puffer.Hoehe(),
                  [&](int32_t x, int32_t y) { ClipApfel(x, y); });

  // The rectangle keeps the proportions of the whole client area, status bar included.
  const int64_t dx = std::llabs(int64_t(a.anker_x) - X), dy = std::llabs(int64_t(a.anker_y) - Y);
  const int32_t Hc = H + StatusBar->height();
  if (dy < dx) {
    a.halb_x = Pixelzahl(dx);
    a.halb_y = rechnen::ZuPixel(static_cast<long double>(Hc) / W * a.halb_x);
  } else {
    a.halb_y = Pixelzahl(dy);
    a.halb_x = rechnen::ZuPixel(static_cast<long double>(W) / Hc * a.halb_y);
  }

  // The new outline, each pixel the inverse of the backing image's.
  rechnen::Umriss(a.anker_x, a.anker_y, a.halb_x, a.halb_y, puffer.Breite(), puffer.Hoehe(),
                  [&](int32_t x, int32_t y) {
                    Flaeche->SetzeBildschirmpixel(x, y, 0xFFFFFF - puffer.Pixel(x, y));
                  });
  bereich += UmrissBereich(a.anker_x, a.anker_y, a.halb_x, a.halb_y, flaeche);

  a.neu_mag_min = ScreenToGauss(Pixelzahl(int64_t(a.anker_x) - a.halb_x), W, H, 0);
  a.neu_mag_max = ScreenToGauss(Pixelzahl(int64_t(a.anker_x) + a.halb_x), W, H, 0);
  a.neu_imag_min = ScreenToGauss(Pixelzahl(int64_t(a.anker_y) - a.halb_y), W, H, 1);
  a.neu_imag_max = ScreenToGauss(Pixelzahl(int64_t(a.anker_y) + a.halb_y), W, H, 1);
  a.alt_halb_x = a.halb_x;
  a.alt_halb_y = a.halb_y;
  Flaeche->Zeige(bereich);
}

void TSpiralis::FormMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (Button != Qt::LeftButton || !Ansicht.ziehen) return;
  // The drag ends here whatever happens below, also when the render fails.
  struct Ende {
    ~Ende() { Ansicht.ziehen = false; }
  } ende;
  if (X == Ansicht.anker_x || Y == Ansicht.anker_y) return;
  // Bounds beyond the number range would leave a view nothing can show or read back.
  for (long double grenze : {Ansicht.neu_mag_min, Ansicht.neu_mag_max, Ansicht.neu_imag_min,
                             Ansicht.neu_imag_max})
    if (!std::isfinite(grenze)) throw plattform::Fehler(QStringLiteral("Floating point overflow"));
  if (Rueckschau1->isChecked()) rueckschau->VorschauAktualisieren();
  Ansicht.mag_min = Ansicht.neu_mag_min;
  Ansicht.mag_max = Ansicht.neu_mag_max;
  Ansicht.imag_min = Ansicht.neu_imag_min;
  Ansicht.imag_max = Ansicht.neu_imag_max;
  VorBerechnen();
}

void TSpiralis::FormMouseWheelDown(Qt::KeyboardModifiers, QPoint) {
  Timer->stop();
  Timer->start();
  if (Ansicht.iterationen > 1) Ansicht.iterationen = Ansicht.iterationen - 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
}

void TSpiralis::FormMouseWheelUp(Qt::KeyboardModifiers, QPoint) {
  Timer->stop();
  Timer->start();
  // No upper bound, but the count itself must not wrap around.
  if (Ansicht.iterationen < std::numeric_limits<int32_t>::max()) Ansicht.iterationen = Ansicht.iterationen + 1;
  StatusBar->Panels[2]->setText(plattform::IntToStr(Ansicht.iterationen));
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
  Juliamenge1->setChecked(!Juliamenge1->isChecked());
  Juliamenge2->setChecked(!Juliamenge2->isChecked());
  if (Juliamenge1->isChecked()) {
    rechnen::Sichern(Ansicht);
    Reset();
  } else {
    rechnen::Wiederherstellen(Ansicht);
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
  ManuelleEingabe1->setChecked(!ManuelleEingabe1->isChecked());
  ManuelleEingabe2->setChecked(!ManuelleEingabe2->isChecked());
}

void TSpiralis::Rueckschau1Click(QObject*) {
  Rueckschau1->setChecked(!Rueckschau1->isChecked());
  Rueckschau2->setChecked(!Rueckschau2->isChecked());
  if (Rueckschau1->isChecked()) {
    rueckpuffer = plattform::Bitmap();
    rueckschau->show();
  } else {
    rueckschau->hide();
  }
}

void TSpiralis::Multipass1Click(QObject*) {
  Multipass1->setChecked(!Multipass1->isChecked());
  Multipass2->setChecked(!Multipass2->isChecked());
}

void TSpiralis::Info1Click(QObject*) { loading->exec(); }

void TSpiralis::Beenden1Click(QObject*) { SofortBeenden(); }

void TSpiralis::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Sicher([&] { FormResize(); });
}

void TSpiralis::closeEvent(QCloseEvent* e) {
  // Closing the main window ends the program, whatever tool windows are open.
  e->accept();
  QCoreApplication::quit();
}
