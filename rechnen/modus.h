// The mode settings as the core sees them: the windows read them from their menu
// check marks at the moment of each call and pass them in.
#pragma once

#include <cstdint>

namespace rechnen {

enum class Formel : uint8_t { hoch2, hoch3, hoch4, sinus, kosinus };

enum class Farbschema : uint8_t { Feuer, Eis, Gruen, Grau, Bunt, Monochrom };

struct Modus {
  Formel formel = Formel::hoch2;
  bool julia = false;
  Farbschema schema = Farbschema::Feuer;
};

}  // namespace rechnen
