// The main window's status bar and the panel widths the window gives it.
#include "statusleiste.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "hauptfenster/fensterstil.h"
#include "hauptfenster/spiralis.h"
#include "plattform/fehler.h"
#include "rechnen/abbildung.h"

using plattform::Sicher;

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

void TSpiralis::Panelbreiten() {
  const long double breite = rechnen::Runde(width() / 2.0L - 20);
  StatusBar->SetzeBreite(0, int(breite));
  StatusBar->SetzeBreite(1, int(breite));
  StatusBar->SetzeBreite(2, 40);
}
