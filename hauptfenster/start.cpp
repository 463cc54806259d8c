// Creating the program's windows.
#include "start.h"

#include "hauptfenster/spiralis.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

// Builds the windows into global pointers; spiralis must be set first, since the other three
// constructors receive it.
void ErzeugeFenster() {
  spiralis = new TSpiralis();
  groesse = new Tgroesse(spiralis);
  werte = new Twerte(spiralis);
  rueckschau = new Trueckschau(spiralis);
}
