// The PNG encoding: libpng behind a row-by-row encoder that reports its errors as Fehler.
#include "pngkodierer.h"

#include <csetjmp>
#include <exception>
#include <string>

#include <png.h>

#include "bildtext.h"
#include "rechnen/fehler.h"

namespace bilddatei {

namespace {

// How hard the rows are deflated. The program's pictures are mostly wide areas of one
// colour and stretches of a few: the fastest level with the "up" filter keeps writing
// far below the render's own time and still packs them well (see bench/).
constexpr int Stufe = 1;

// libpng reports errors through a function that must not return; it jumps back to the
// setjmp of the one small function that made the libpng call. No C++ object with a
// destructor lives in the frames it jumps over.
struct Fehlerziel {
  std::jmp_buf sprung;
  std::string meldung;
  Ausgabe* ausgabe = nullptr;
  std::exception_ptr ausgabefehler;  // what the Ausgabe threw
};

Fehlerziel* Ziel(png_structp png) { return static_cast<Fehlerziel*>(png_get_error_ptr(png)); }

[[noreturn]] void FehlerAusgang(png_structp png, png_const_charp text) {
  Fehlerziel* ziel = Ziel(png);
  // Assigning a short message cannot fail in practice; if it does, the message is lost,
  // never the jump.
  try {
    ziel->meldung = text ? text : "";
  } catch (...) {
  }
  std::longjmp(ziel->sprung, 1);
}

void KeineWarnung(png_structp, png_const_charp) {}

// Hands bytes to the Ausgabe. What it throws is kept, and libpng's error exit jumps only
// once the handler is left: never out of a catch block, never through libpng's frames.
void Schreiben(png_structp png, png_bytep daten, png_size_t laenge) {
  Fehlerziel* ziel = Ziel(png);
  try {
    ziel->ausgabe->Schreibe(reinterpret_cast<const char*>(daten), int64_t(laenge));
    return;
  } catch (...) {
    ziel->ausgabefehler = std::current_exception();
  }
  png_error(png, "write");
}

void Leeren(png_structp) {}

// `parameter` is empty or a zero-terminated text for the iTXt chunk.
bool PngBeginne(png_structp png, png_infop info, Fehlerziel* fehler, png_uint_32 breite,
                png_uint_32 hoehe, const char* parameter) {
  if (setjmp(fehler->sprung)) return false;
  png_set_write_fn(png, fehler, Schreiben, Leeren);
  // libpng's own default refuses sides above a million pixels.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_IHDR(png, info, breite, hoehe, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, Stufe);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  // Uncompressed: the text is small beside the picture (a few hundred bytes, a few KB at
  // the deepest views), any tool shows it as it stands, and our own pictures are read
  // back without inflating anything.
  if (parameter[0] != '\0') {
    png_text text{};
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    // libpng copies key and text; the keyword is a zero-terminated literal.
    text.key = const_cast<char*>(PngSchluessel.data());
    text.text = const_cast<char*>(parameter);
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  return true;
}

bool PngZeile(png_structp png, Fehlerziel* fehler, png_bytep zeile) {
  if (setjmp(fehler->sprung)) return false;
  png_write_row(png, zeile);
  return true;
}

bool PngEnde(png_structp png, png_infop info, Fehlerziel* fehler) {
  if (setjmp(fehler->sprung)) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

struct Pngkodierer::Zustand {
  explicit Zustand(Ausgabe& ausgabe, int32_t breite) : breite(breite) {
    fehler.ausgabe = &ausgabe;
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fehler, FehlerAusgang, KeineWarnung);
    if (png) info = png_create_info_struct(png);
    if (!png || !info) {
      png_destroy_write_struct(&png, &info);
      throw std::bad_alloc();
    }
  }
  ~Zustand() { png_destroy_write_struct(&png, &info); }
  Zustand(const Zustand&) = delete;
  Zustand& operator=(const Zustand&) = delete;

  void Pruefe(bool gelungen) {
    if (gelungen) return;
    if (fehler.ausgabefehler) std::rethrow_exception(fehler.ausgabefehler);
    throw rechnen::Fehler("PNG error: " + fehler.meldung);
  }

  int64_t breite;
  Fehlerziel fehler;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

Pngkodierer::Pngkodierer(Ausgabe& ausgabe, int32_t breite, int32_t hoehe,
                         std::string_view parameter) {
  PruefeParametertext(parameter);
  z_ = std::make_unique<Zustand>(ausgabe, breite);
  const std::string text(parameter);  // zero-terminated for libpng
  z_->Pruefe(PngBeginne(z_->png, z_->info, &z_->fehler, png_uint_32(breite), png_uint_32(hoehe),
                        text.c_str()));
}

Pngkodierer::~Pngkodierer() = default;

// Red, green and blue packed where the row lies.
void Pngkodierer::Zeile(uint32_t* xrgb) {
  z_->Pruefe(PngZeile(z_->png, &z_->fehler, PackeRgb(xrgb, z_->breite)));
}

void Pngkodierer::Ende() { z_->Pruefe(PngEnde(z_->png, z_->info, &z_->fehler)); }

}  // namespace bilddatei
