// The renders of deep views, off the user-interface thread: the reference orbits once
// per view, then the passes from coarse to fine, each handed to the window as it is
// done; a new render abandons the one in hand, whose results never reach the window.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <optional>

#include "rechnen/ansicht.h"
#include "rechnen/farbgebung.h"
#include "rechnen/modus.h"
#include "rechnen/tief/tiefansicht.h"

namespace rechnen::tief {
class Referenz;
}

// One render: the view, the mode, the picture's size, ten passes or one, the Random
// scheme's base. With a colouring every pass is the picture layer's picture of the view
// at the pass's size, as spiralis-render draws it with that colouring: the road it picks
// from the 80-bit view beside the exact one.
struct Tiefauftrag {
  rechnen::tief::Tiefansicht ansicht;
  rechnen::Modus modus;
  int32_t breite = 0, hoehe = 0;
  bool mehrfach = false;
  int32_t zufall = 0;
  std::optional<rechnen::Farbgebung> farbe;
  rechnen::Ansicht walkansicht;
};

class Tiefzeichner : public QObject {
  Q_OBJECT
 public:
  explicit Tiefzeichner(QObject* eltern);
  // Abandons every render and waits for them.
  ~Tiefzeichner() override;

  // What the window is told, on its own thread, and only of the render started last:
  // how far its reference orbits are, each pass (a null image where the pass has no
  // pixels), the end, and the message of a render that failed.
  std::function<void(int64_t fertig, int64_t gesamt)> Referenzstand;
  std::function<void(const QImage& bild, int32_t breite, int32_t hoehe)> Durchgang;
  std::function<void()> Fertig;
  std::function<void(const QString& meldung)> Fehlschlag;

  // Abandons the render in hand and starts this one.
  void Starte(const Tiefauftrag& a);
  // Abandons the render in hand: nothing more of it reaches the window.
  void Halte();
  // The same for the preview in hand.
  void HalteVorschau();
  // Whether a render started last is still under way.
  bool Laeuft() const { return laeuft_; }

  // The preview of a view, rendered in one pass against the reference orbits of the
  // main render where that render was of the same view; `fertig` gets the picture on
  // the window's thread, `fehlschlag` the message. A new preview abandons the one in
  // hand; the main render's Starte and Halte leave it alone.
  void Vorschau(const Tiefauftrag& a, std::function<void(const QImage&)> fertig,
                std::function<void(const QString&)> fehlschlag);

  // Waits until every render started so far, abandoned ones too, has stopped.
  void Warte();

 private:
  struct Lauf;
  struct Kanal;
  void Poste(const std::shared_ptr<Lauf>& lauf, std::function<void()> was);
  // A pass for the window's Durchgang.
  void Melde(const std::shared_ptr<Lauf>& lauf, QImage bild, int32_t breite, int32_t hoehe);
  // Runs the work on a waiting thread, or on a new one.
  void Beginne(std::function<void()> arbeit);
  // The passes of a coloured render: each the picture layer's picture at its size.
  void Farbig(const Tiefauftrag& a, const std::shared_ptr<Lauf>& lauf);
  // The reference orbits' progress for the status bar, a hundredth at a time; stops the
  // orbits where the run is held.
  std::function<void(int64_t, int64_t)> Referenzmelder(const std::shared_ptr<Lauf>& lauf);
  // The ten passes of a render, coarse to fine, each pixel of the picture counted once.
  void Mehrfach(const Tiefauftrag& a, const std::shared_ptr<const rechnen::tief::Referenz>& referenz,
                const std::shared_ptr<Lauf>& lauf);
  // The reference orbits made last, where they were of the same view (and, with
  // `groesse`, of the same picture size).
  std::shared_ptr<const rechnen::tief::Referenz> Gemerkt(const Tiefauftrag& a, bool groesse) const;
  void Merke(const Tiefauftrag& a, std::shared_ptr<const rechnen::tief::Referenz> r);

  std::shared_ptr<Kanal> kanal_;
  std::shared_ptr<Lauf> haupt_, vorschau_;
  bool laeuft_ = false;
  mutable std::mutex merken_;
  Tiefauftrag gemerkt_auftrag_;
  std::shared_ptr<const rechnen::tief::Referenz> gemerkt_;
};
