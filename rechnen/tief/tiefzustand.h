// The window's deep state: the exact bounds of a view the 80-bit walk cannot draw, kept
// beside the 80-bit view whose fields hold their nearest values, and the rules by which a
// view enters and leaves that state.
#pragma once

#include <cstdint>
#include <string>

#include "rechnen/ansicht.h"
#include "rechnen/modus.h"
#include "tiefansicht.h"

namespace rechnen::tief {

// A view's four bounds as exact decimal text (the deep road's grammar).
struct Tiefgrenzen {
  std::string mag_min, mag_max, imag_min, imag_max;
  bool operator==(const Tiefgrenzen&) const = default;
};

// The bounds' texts carry every digit of the view, so its precision follows from them.
struct Tiefzustand {
  bool an = false;
  Tiefgrenzen grenzen;
  // The standard view that Julia mode puts aside, where it was deep.
  bool gesichert_an = false;
  Tiefgrenzen gesichert;
};

// What the walk makes of a view in a W x H picture: it draws it (or gives one of its
// errors as its answer), it stands before the next column or row, or the view's 80-bit
// bounds have no extent (the walk's division by zero). `treibt` only from Fensterurteil.
enum class Walkurteil : uint8_t { zeichnet, steht, ohne_ausdehnung, fehler, treibt };
Walkurteil Beurteile(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe);

// The window's verdict, by the rule spiralis-render picks its road with: as Beurteile,
// but a view of finite bounds whose walk reaches the picture's end without giving every
// column and row a position of its own, one step beyond the one before
// (Raster::Aufgeloest), drifts: its points share pixels and skip others, which would keep
// what the picture before left there. `zeichnet` is then a view the walk resolves.
Walkurteil Fensterurteil(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe);

// Whether a view in the deep state leaves it for the 80-bit numbers alone (a zoom out, a
// view typed): the walk resolves it at this size, and its step is so far above the
// spacing of the numbers that no rounding of its positions could make them drift. Deep
// views that the walk resolves by chance (their rounding happens to cancel) keep their
// exact bounds, whose digits the 80-bit text could not show.
bool VerlaesstDieTiefe(const Ansicht& a, const Modus& m, int32_t breite, int32_t hoehe);

// Whether a view with these exact bounds has an extent the deep road can draw.
bool HatAusdehnung(const Tiefgrenzen& g, int32_t breite, int32_t hoehe);

// Whether a view that arrives from outside the deep state (typed, opened, zoomed to in
// 80-bit numbers) belongs to the deep road: the walk stands or drifts, or its bounds
// round to no extent while the exact ones have one. Other errors stay the walk's answer.
bool GehoertInDieTiefe(Walkurteil u, const Tiefgrenzen& g, int32_t breite, int32_t hoehe);

// The exact bounds of the 80-bit view.
Tiefgrenzen Grenzen(const Ansicht& a);

// The deep state on with these bounds, and the 80-bit fields their nearest values.
void SetzeTief(Tiefzustand& z, Ansicht& a, const Tiefgrenzen& g);

// The view with these bounds, the rest of it as it was; and the bounds of a view.
Tiefansicht MitGrenzen(Tiefansicht t, const Tiefgrenzen& g);
Tiefgrenzen GrenzenVon(const Tiefansicht& t);

// The deep road's view of the window's state: the exact bounds where the state is on
// (else the 80-bit ones), the 80-bit Julia constant exactly, and the limit.
Tiefansicht Tiefsicht(const Tiefzustand& z, const Ansicht& a);

// Julia mode's save and restore beside rechnen::Sichern and rechnen::Wiederherstellen:
// the restore takes the 80-bit fields as Wiederherstellen left them, and the exact
// bounds where the saved view was deep.
void SichereTief(Tiefzustand& z);
void StelleTiefWiederHer(Tiefzustand& z, Ansicht& a);

}  // namespace rechnen::tief
