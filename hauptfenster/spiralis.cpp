// The main window itself: the program's view state, the layout of render area and
// status bar, the timer of the delayed re-render, the keys, and closing.
#include "spiralis.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "hauptfenster/fensterstil.h"
#include "plattform/fehler.h"
#include "plattform/tasten.h"
#include "plattform/zahltext.h"

rechnen::Ansicht Ansicht;
plattform::Bitmap puffer;
rechnen::Zufallsgenerator Zufall;
rechnen::tief::Tiefzustand Tiefe;
std::optional<rechnen::Farbgebung> Ortsfarbe;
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

  Tief = new Tiefzeichner(this);
  Tief->Referenzstand = [this](int64_t fertig, int64_t gesamt) {
    Sicher([&] {
      const int64_t prozent = gesamt > 0 ? fertig * 100 / gesamt : 100;
      if (!fortschritt_gezeigt_) vor_fortschritt_ = StatusBar->Panels[0]->text();
      StatusBar->Panels[0]->setText(QStringLiteral("Referenzbahn %1 %").arg(prozent));
      fortschritt_gezeigt_ = true;
    });
  };
  Tief->Durchgang = [this](const QImage& bild, int32_t breite, int32_t hoehe) {
    Sicher([&] {
      BeendeFortschritt();
      // The outline of a rectangle being dragged lives on the screen over the picture;
      // the pass waits for the drag to end.
      if (Ansicht.ziehen)
        gehalten_ = Gehalten{bild, breite, hoehe};
      else
        ZeigeDurchgang(bild, breite, hoehe);
    });
  };
  Tief->Fertig = [this] { Flaeche->unsetCursor(); };
  Tief->Fehlschlag = [this](const QString& meldung) {
    Sicher([&] {
      Flaeche->unsetCursor();
      BeendeFortschritt();
      plattform::ZeigeFehler(meldung);
    });
  };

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
