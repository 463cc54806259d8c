// The main window: the render area with its backing image, the render driver, the
// delayed re-render, the status bar and both menus with the mode switching. Each
// feature has its own source file: the window itself (spiralis.cpp), the render area
// (zeichenflaeche.cpp), the status bar (statusleiste.cpp), the menus and their
// handlers (menues.cpp), zoom and wheel (zoom.cpp), the render driver (berechnung.cpp).
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "bilddatei/kodierer.h"
#include "hauptfenster/statusleiste.h"
#include "hauptfenster/tiefzeichner.h"
#include "hauptfenster/zeichenflaeche.h"
#include "plattform/bitmap.h"
#include "rechnen/ansicht.h"
#include "rechnen/farbgebung.h"
#include "rechnen/modus.h"
#include "rechnen/tief/tiefzustand.h"
#include "rechnen/zufall.h"

class QAction;
class QMenu;
class QTimer;

// The one view state of the program, its backing image and the generator behind the
// Random scheme's base.
extern rechnen::Ansicht Ansicht;
extern plattform::Bitmap puffer;
extern rechnen::Zufallsgenerator Zufall;
// Beside the view: its exact bounds where the walk cannot draw it.
extern rechnen::tief::Tiefzustand Tiefe;
// The colouring of the place the window opened (a gradient, samples or shading), while no
// colour-scheme command has ended it: every picture of the window is then drawn in it.
extern std::optional<rechnen::Farbgebung> Ortsfarbe;

class TSpiralis : public QMainWindow {
  Q_OBJECT
 public:
  TSpiralis();

  Zeichenflaeche* Flaeche;
  Statusleiste* StatusBar;
  QTimer* Timer;
  // The renders of deep views.
  Tiefzeichner* Tief;

  QMenuBar* MainMenu;
  QMenu *Steuerung1, *Haupt1, *Optionen1, *Formel1;
  QAction *Reset1, *Juliamenge2, *N4, *Beenden1;
  QAction *Feuer2, *Eis2, *Gruen2, *Grau2, *Bunt2, *Monochrom2;
  QAction *Bildspeichern1, *ManuelleEingabe2, *Rueckschau2, *Multipass2, *N1, *Info2;
  QAction *hoch21, *hoch31, *hoch41, *sin1, *cos1;

  QMenu *Rechtsklick, *Farbschema1, *Formel2;
  QAction *Feuer1, *Eis1, *Gruen1, *Grau1, *Bunt1, *Monochrom1;
  QAction *hoch22, *hoch32, *hoch42, *sin2, *cos2;
  QAction *Juliamenge1, *standard1, *N3, *Speichern1, *ManuelleEingabe1, *Rueckschau1,
      *Multipass1, *N2, *Info1, *Beenden2;

  // The mode settings as the check marks hold them at this moment.
  rechnen::Modus Modus() const;
  // The render area's size, read anew at every use.
  int32_t RenderBreite() const;
  int32_t RenderHoehe() const;

  void Berechnen(int32_t width, int32_t height, rechnen::Bild& bild);
  void VorBerechnen();
  void Reset();
  long double ScreenToGauss(int32_t pixel, int32_t width, int32_t height, uint8_t Achse);
  int32_t GaussToScreen(long double value, long double width, long double height, uint8_t Achse);
  void MenuWechsel(QAction* first, QAction* second);
  // The twin items of the colour schemes and of the formulas, in the order of
  // rechnen::Farbschema and rechnen::Formel.
  std::array<std::pair<QAction*, QAction*>, 6> Schemapaare() const;
  std::array<std::pair<QAction*, QAction*>, 5> Formelpaare() const;
  void MenuWechsel2(QAction* first, QAction* second);
  void SendToManuell();
  // The view as the deep road reads it: its exact bounds, Julia constant and limit.
  rechnen::tief::Tiefansicht Tiefsicht() const;
  // The same for a picture of it; throws the walk's message (plattform::Fehler) where
  // Julia mode's constant is beyond the numbers.
  rechnen::tief::Tiefansicht ZeichenbareTiefsicht() const;
  // The place's colouring where one is on, else null.
  const rechnen::Farbgebung* Farbig() const;
  // A render of the view as the window shows it, w x h: the deep road's view, the mode,
  // the 80-bit view beside it and the colouring; throws as ZeichenbareTiefsicht.
  Tiefauftrag Auftrag(int32_t breite, int32_t hoehe) const;
  // Whether a render of a deep view is under way.
  bool Rechnet() const;
  // Abandons a deep render under way.
  void HalteTief();
  // Whether the walk resolves the view at the render area's size, as spiralis-render
  // decides its road: a deep view is then drawn by the walk.
  bool WalkLoestAuf() const;
  // Writes the deep view (or a coloured one) as a w x h picture in the format, as
  // spiralis-render writes it, rendered off this thread while the windows go on answering;
  // a JPEG of a coloured view carries the view's parameter text, so that it opens again in
  // its colours. Throws rechnen::Fehler.
  void SpeichereTief(const std::string& name, bilddatei::Format format, int32_t breite,
                    int32_t hoehe);
  // Opens the window at the place a file holds (a parameter file, a picture of
  // spiralis-render, a location file): its view, formula, mode, Julia constant, limit
  // and scheme. The view keeps its bounds and fits the window by the scale rule of every
  // view; nothing is rendered until the window's first resize. rechnen::Fehler for a
  // file that cannot be read, and then nothing has changed.
  void OeffneOrt(const std::string& pfad);

  void FormCreate();
  void FormPaint(QPainter& painter);
  void FormResize();
  void TimerTimer();
  void FormKeyPress(char16_t& Key);
  void FormMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void FormMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void FormMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void FormMouseWheelDown(Qt::KeyboardModifiers Shift, QPoint MousePos);
  void FormMouseWheelUp(Qt::KeyboardModifiers Shift, QPoint MousePos);
  void ClipApfel(int32_t x, int32_t y);

  void Feuer1Click(QObject* Sender);
  void Eis1Click(QObject* Sender);
  void Gruen1Click(QObject* Sender);
  void Grau1Click(QObject* Sender);
  void Bunt1Click(QObject* Sender);
  void Monochrom1Click(QObject* Sender);
  void hoch21Click(QObject* Sender);
  void hoch31Click(QObject* Sender);
  void hoch41Click(QObject* Sender);
  void sin1Click(QObject* Sender);
  void cos1Click(QObject* Sender);
  void Juliamenge1Click(QObject* Sender);
  void Juliamenge2Click(QObject* Sender);
  void standard1Click(QObject* Sender);
  void Speichern1Click(QObject* Sender);
  void ManuelleEingabe1Click(QObject* Sender);
  void Rueckschau1Click(QObject* Sender);
  void Multipass1Click(QObject* Sender);
  void Info1Click(QObject* Sender);
  void Beenden1Click(QObject* Sender);

 signals:
  // After each pass of a render has reached the screen, with the pass's size.
  void Durchgang(int breite, int hoehe);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Builds both menus, the shortcuts and the shortcut filter.
  void BaueMenues();
  QAction* Punkt(QMenu* menu, const char* name, const QString& text, bool haken,
                 void (TSpiralis::*handler)(QObject*), int taste = 0);
  QAction* Trenner(QMenu* menu, const char* name);
  void Durchlauf(int32_t breite, int32_t hoehe);
  // A deep render's pass on the screen, as the walk's passes reach it.
  void ZeigeDurchgang(const QImage& bild, int32_t breite, int32_t hoehe);
  // The backing image stretched to the render area's size, as the screen shows it.
  void Strecke();
  void StarteTief();
  // A pass that arrived while a zoom rectangle was being dragged, shown when the drag
  // ends without a zoom.
  struct Gehalten {
    QImage bild;
    int32_t breite = 0, hoehe = 0;
  };
  std::optional<Gehalten> gehalten_;
  // Whether panel 0 shows the reference orbits' progress, and what it showed before.
  bool fortschritt_gezeigt_ = false;
  QString vor_fortschritt_;
  void BeendeFortschritt();
  // Panels 0 and 1 share the client width less 40; panel 2 is 40 wide.
  void Panelbreiten();
};

extern TSpiralis* spiralis;

// The twin items of one setting, in the main menu and in the context menu, always
// carry the same check mark.
void SetzeHaken(QAction* eins, QAction* zwei, bool haken);

// Ends the process at once with exit code 0: no question, no window's close handling.
[[noreturn]] void SofortBeenden();
