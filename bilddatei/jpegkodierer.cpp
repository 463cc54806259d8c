// The JPEG encoding: libjpeg behind a row-by-row encoder that reports its errors as Fehler.
#include "jpegkodierer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "bildtext.h"
#include "rechnen/fehler.h"

namespace bilddatei {

namespace {

// libjpeg reports errors through error_exit, which must not return; it jumps back to
// the setjmp of the one small function that made the libjpeg call. No C++ object with
// a destructor lives in the frames it jumps over.
struct Fehlerziel {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
};

void FehlerAusgang(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Fehlerziel*>(cinfo->err)->sprung, 1);
}

void KeineAusgabe(j_common_ptr) {}

// Compressed data goes to an Ausgabe through a buffer of this size. What reaches the
// Ausgabe does not depend on it.
constexpr size_t JpegPuffer = 1 << 16;

struct Jpegziel {
  jpeg_destination_mgr pub;
  Ausgabe* ausgabe;
  std::vector<JOCTET>* puffer;
  std::exception_ptr* fehler;  // what the Ausgabe threw
};

// Hands bytes to the Ausgabe; an error is kept, never thrown through libjpeg's frames.
bool Weitergeben(Jpegziel* ziel, size_t anzahl) noexcept {
  try {
    ziel->ausgabe->Schreibe(reinterpret_cast<const char*>(ziel->puffer->data()), int64_t(anzahl));
    return true;
  } catch (...) {
    *ziel->fehler = std::current_exception();
    return false;
  }
}

void ZielBeginn(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  ziel->pub.next_output_byte = ziel->puffer->data();
  ziel->pub.free_in_buffer = ziel->puffer->size();
}

boolean ZielVoll(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  if (!Weitergeben(ziel, ziel->puffer->size()))
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  ZielBeginn(cinfo);
  return TRUE;
}

void ZielEnde(j_compress_ptr cinfo) {
  auto* ziel = reinterpret_cast<Jpegziel*>(cinfo->dest);
  const size_t rest = ziel->puffer->size() - ziel->pub.free_in_buffer;
  if (rest > 0 && !Weitergeben(ziel, rest))
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

// The three libjpeg steps, each behind its own setjmp; true when it succeeded.
bool JpegBeginne(jpeg_compress_struct* cinfo, Fehlerziel* fehler, JDIMENSION breite,
                 JDIMENSION hoehe, const char* parameter, size_t laenge) {
  if (setjmp(fehler->sprung)) return false;
  cinfo->image_width = breite;
  cinfo->image_height = hoehe;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 100, TRUE);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_start_compress(cinfo, TRUE);
  // The text in segments of at most JpegKommentarGroesse bytes, each full but the last;
  // a text that fills its last segment gets an empty one after it, so that the run
  // ends at a segment that is not full (see bildtext.h).
  if (laenge > 0) {
    size_t stelle = 0;
    size_t stueck = 0;
    do {
      stueck = std::min(JpegKommentarGroesse, laenge - stelle);
      jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(parameter + stelle),
                        unsigned(stueck));
      stelle += stueck;
    } while (stueck == JpegKommentarGroesse);
  }
  return true;
}

bool JpegZeile(jpeg_compress_struct* cinfo, Fehlerziel* fehler, JSAMPROW zeile) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_write_scanlines(cinfo, &zeile, 1);
  return true;
}

bool JpegEnde(jpeg_compress_struct* cinfo, Fehlerziel* fehler) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_finish_compress(cinfo);
  return true;
}

// libjpeg's compression object, released whatever happens after it is made.
struct Kompressor {
  jpeg_compress_struct cinfo{};
  Fehlerziel fehler{};
  Kompressor() {
    cinfo.err = jpeg_std_error(&fehler.pub);
    fehler.pub.error_exit = FehlerAusgang;
    fehler.pub.output_message = KeineAusgabe;
    jpeg_create_compress(&cinfo);
  }
  ~Kompressor() { jpeg_destroy_compress(&cinfo); }
  Kompressor(const Kompressor&) = delete;
  Kompressor& operator=(const Kompressor&) = delete;
};

}  // namespace

struct Jpegkodierer::Zustand {
  Zustand(Ausgabe& ausgabe, int32_t breite, int32_t hoehe)
      : breite(breite), hoehe(hoehe), puffer(JpegPuffer) {
    ziel.pub.init_destination = ZielBeginn;
    ziel.pub.empty_output_buffer = ZielVoll;
    ziel.pub.term_destination = ZielEnde;
    ziel.ausgabe = &ausgabe;
    ziel.puffer = &puffer;
    ziel.fehler = &ausgabefehler;
    k.cinfo.dest = &ziel.pub;
  }

  void Pruefe(bool gelungen) {
    if (gelungen) return;
    if (ausgabefehler) std::rethrow_exception(ausgabefehler);
    throw rechnen::Fehler("JPEG error #" + std::to_string(k.fehler.pub.msg_code));
  }

  int64_t breite;
  int32_t hoehe;
  Kompressor k;
  Jpegziel ziel{};
  std::vector<JOCTET> puffer;
  std::exception_ptr ausgabefehler;
};

Jpegkodierer::Jpegkodierer(Ausgabe& ausgabe, int32_t breite, int32_t hoehe,
                           std::string_view parameter) {
  PruefeParametertext(parameter);
  z_ = std::make_unique<Zustand>(ausgabe, breite, hoehe);
  z_->Pruefe(JpegBeginne(&z_->k.cinfo, &z_->k.fehler, JDIMENSION(breite), JDIMENSION(hoehe),
                         parameter.data(), parameter.size()));
}

Jpegkodierer::~Jpegkodierer() = default;

// The samples reach the encoder in red, green, blue order, packed where the row lies.
void Jpegkodierer::Zeile(uint32_t* xrgb) {
  z_->Pruefe(JpegZeile(&z_->k.cinfo, &z_->k.fehler, PackeRgb(xrgb, z_->breite)));
}

void Jpegkodierer::Ende() { z_->Pruefe(JpegEnde(&z_->k.cinfo, &z_->k.fehler)); }

bool JpegZuGross(int32_t breite, int32_t hoehe) {
  return breite > 0 && hoehe > 0 && (breite > JPEG_MAX_DIMENSION || hoehe > JPEG_MAX_DIMENSION);
}

void PruefeJpegGroesse(int32_t breite, int32_t hoehe) {
  if (JpegZuGross(breite, hoehe))
    throw rechnen::Fehler("JPEG error #" + std::to_string(int(JERR_IMAGE_TOO_BIG)));
}

}  // namespace bilddatei
