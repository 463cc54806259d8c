// The main window itself: the program's view state, the layout of render area and
// status bar, the timer of the delayed re-render, the keys, and closing.
#include "spiralis.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "hauptfenster/fensterstil.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"

rechnen::Ansicht Ansicht;
plattform::Bitmap puffer;
rechnen::Zufallsgenerator Zufall;
TSpiralis* spiralis = nullptr;

using plattform::Sicher;

void SofortBeenden() {
  std::fflush(nullptr);
  std::_Exit(0);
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

  BaueMenues();

  new plattform::Tastenvorschau(this, [this](char16_t& Key) { FormKeyPress(Key); });

  // The render area is 500 x 500 at the start.
  resize(500, MainMenu->sizeHint().height() + 500 + 22);
  Flaeche->setFocus();
  Sicher([&] { FormCreate(); });
}

int32_t TSpiralis::RenderBreite() const { return Flaeche->width(); }
int32_t TSpiralis::RenderHoehe() const { return Flaeche->height(); }

void TSpiralis::FormKeyPress(char16_t& Key) {
  if (Key == 27) SofortBeenden();
  if (Key == 13) VorBerechnen();
}

void TSpiralis::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Sicher([&] { FormResize(); });
}

void TSpiralis::closeEvent(QCloseEvent* e) {
  // Closing the main window ends the program, whatever tool windows are open.
  e->accept();
  QCoreApplication::quit();
}
