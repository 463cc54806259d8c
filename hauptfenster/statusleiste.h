// The main window's status bar: three panels whose widths the program sets.
#pragma once

#include <QWidget>

class QLabel;

// 22 pixels high, three panels side by side from the left; they never make the window
// wider. A right click anywhere on it opens the main window's context menu.
class Statusleiste : public QWidget {
  Q_OBJECT
 public:
  explicit Statusleiste(QWidget* eltern);
  QLabel* Panels[3];
  void SetzeBreite(int panel, int breite);
  int Breite(int panel) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Anordnen();
  int breiten_[3] = {140, 140, 40};
};
