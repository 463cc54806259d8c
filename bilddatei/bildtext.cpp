// The parameter text inside a picture: walking PNG chunks and JPEG markers to find it.
#include "bildtext.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <zlib.h>

#include "rechnen/fehler.h"

namespace bilddatei {

namespace {

[[noreturn]] void Beschaedigt(const std::string& warum) {
  throw rechnen::Fehler("The parameter text in the picture is damaged: " + warum);
}

uint32_t Gross32(std::string_view d, size_t o) {
  return uint32_t(uint8_t(d[o])) << 24 | uint32_t(uint8_t(d[o + 1])) << 16 |
         uint32_t(uint8_t(d[o + 2])) << 8 | uint32_t(uint8_t(d[o + 3]));
}

// --- PNG ------------------------------------------------------------------------------

constexpr std::string_view PngSignatur("\x89PNG\r\n\x1A\n", 8);

// A compressed text is inflated up to this size: far beyond any parameter text, and a
// small chunk that claims to unpack into gigabytes stops here.
constexpr size_t HoechstensEntpackt = size_t(64) << 20;

std::string Entpacke(std::string_view gepackt) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gepackt.data()));
  z.avail_in = uInt(gepackt.size());  // a chunk holds less than 2^31 bytes
  std::string text;
  int ergebnis = Z_OK;
  while (ergebnis == Z_OK) {
    if (text.size() >= HoechstensEntpackt) break;
    const size_t alt = text.size();
    text.resize(std::min(HoechstensEntpackt, alt + (size_t(1) << 16)));
    z.next_out = reinterpret_cast<Bytef*>(text.data() + alt);
    z.avail_out = uInt(text.size() - alt);
    ergebnis = inflate(&z, Z_NO_FLUSH);
    text.resize(text.size() - z.avail_out);
  }
  const bool ganz = ergebnis == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!ganz) {
    if (text.size() >= HoechstensEntpackt) Beschaedigt("its compressed text unpacks beyond 64 MB");
    Beschaedigt("its compressed text cannot be unpacked");
  }
  return text;
}

// iTXt: keyword, 0, compression flag, compression method, language tag, 0, translated
// keyword, 0, text. Called for our keyword only.
std::string PngText(std::string_view daten) {
  size_t p = PngSchluessel.size() + 1;
  if (daten.size() < p + 2) Beschaedigt("its PNG chunk ends inside its fields");
  const uint8_t gepackt = uint8_t(daten[p]), methode = uint8_t(daten[p + 1]);
  p += 2;
  for (int feld = 0; feld < 2; ++feld) {  // language tag, translated keyword
    const size_t null = daten.find('\0', p);
    if (null == std::string_view::npos) Beschaedigt("its PNG chunk ends inside its fields");
    p = null + 1;
  }
  const std::string_view text = daten.substr(p);
  if (gepackt == 0) return std::string(text);
  if (gepackt != 1 || methode != 0) Beschaedigt("its PNG chunk names an unknown compression");
  return Entpacke(text);
}

std::optional<std::string> AusPng(std::string_view d) {
  size_t p = PngSignatur.size();
  // Length, type, data, checksum: 12 bytes around the data.
  while (d.size() - p >= 12) {
    const uint32_t laenge = Gross32(d, p);
    const std::string_view typ = d.substr(p + 4, 4);
    for (const char c : typ)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    if (laenge > 0x7FFFFFFFu) return std::nullopt;
    const std::string_view rest = d.substr(p + 8);
    const bool unserer = typ == "iTXt" && rest.size() > PngSchluessel.size() &&
                         rest.substr(0, PngSchluessel.size()) == PngSchluessel &&
                         rest[PngSchluessel.size()] == '\0' && laenge > PngSchluessel.size();
    if (rest.size() < size_t(laenge) + 4) {
      if (unserer) Beschaedigt("the file ends inside its PNG chunk");
      return std::nullopt;
    }
    if (unserer) {
      const std::string_view typ_und_daten = d.substr(p + 4, 4 + size_t(laenge));
      const uLong crc =
          crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typ_und_daten.data()),
                uInt(typ_und_daten.size()));
      if (crc != Gross32(d, p + 8 + laenge)) Beschaedigt("its PNG chunk's checksum is wrong");
      return PngText(rest.substr(0, laenge));
    }
    if (typ == "IEND") break;
    p += 12 + size_t(laenge);
  }
  return std::nullopt;
}

// --- JPEG -----------------------------------------------------------------------------

// Markers without a length: the restart markers and TEM.
bool OhneLaenge(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

std::optional<std::string> AusJpeg(std::string_view d) {
  constexpr uint8_t SOS = 0xDA, EOI = 0xD9, COM = 0xFE;
  std::optional<std::string> text;
  bool voll = false;  // the last segment of our run was full: the next one continues it
  const auto abgebrochen = [&]() -> std::optional<std::string> {
    if (voll) Beschaedigt("its JPEG comments end before the text does");
    return std::nullopt;
  };
  size_t p = 2;
  while (true) {
    if (p >= d.size() || uint8_t(d[p]) != 0xFF) return abgebrochen();
    while (p < d.size() && uint8_t(d[p]) == 0xFF) ++p;  // fill bytes before a marker
    if (p >= d.size()) return abgebrochen();
    const uint8_t marker = uint8_t(d[p++]);
    if (marker == 0x00) return abgebrochen();
    if (OhneLaenge(marker)) {
      if (voll) return abgebrochen();
      continue;
    }
    if (marker == SOS || marker == EOI || d.size() - p < 2) return abgebrochen();
    const size_t laenge = size_t(uint8_t(d[p])) << 8 | uint8_t(d[p + 1]);
    if (laenge < 2) return abgebrochen();
    if (d.size() - p < laenge) {
      // A file cut inside the first of our comments: what is there shows it is ours.
      if (marker == COM && d.substr(p + 2, Parameterkennung.size()) == Parameterkennung)
        Beschaedigt("its JPEG comments end before the text does");
      return abgebrochen();
    }
    const std::string_view inhalt = d.substr(p + 2, laenge - 2);
    p += laenge;
    if (voll) {
      if (marker != COM) return abgebrochen();
      *text += inhalt;
    } else if (marker == COM && inhalt.substr(0, Parameterkennung.size()) == Parameterkennung) {
      text = std::string(inhalt);
    } else {
      continue;
    }
    voll = inhalt.size() == JpegKommentarGroesse;
    if (!voll) return text;
  }
}

}  // namespace

void PruefeParametertext(std::string_view parameter) {
  if (parameter.empty()) return;
  if (parameter.substr(0, Parameterkennung.size()) != Parameterkennung)
    throw rechnen::Fehler("A picture's parameter text must begin with \"" +
                          std::string(Parameterkennung) + "\"");
  if (parameter.find('\0') != std::string_view::npos)
    throw rechnen::Fehler("A picture's parameter text cannot hold a zero byte");
}

std::optional<std::string> ParameterAusBild(std::string_view d) {
  if (d.substr(0, PngSignatur.size()) == PngSignatur) return AusPng(d);
  if (d.size() >= 2 && uint8_t(d[0]) == 0xFF && uint8_t(d[1]) == 0xD8) return AusJpeg(d);
  return std::nullopt;
}

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at d[p], or 0. A
// sequence cut by the end of the bytes counts as well-formed: the end may cut a text.
size_t Utf8Laenge(std::string_view d, size_t p) {
  const uint8_t b = uint8_t(d[p]);
  size_t n = 0;
  uint8_t tief = 0x80, hoch = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) tief = 0xA0;  // no overlong forms
    if (b == 0xED) hoch = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) tief = 0x90;
    if (b == 0xF4) hoch = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if (p + k >= d.size()) return d.size() - p;
    const uint8_t f = uint8_t(d[p + k]);
    if (f < (k == 1 ? tief : 0x80) || f > (k == 1 ? hoch : 0xBF)) return 0;
  }
  return n;
}

bool Steuerzeichen(uint8_t b) {
  if (b == 0x7F) return true;
  if (b >= 0x20) return false;
  return b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A && b != 0x1B;
}

}  // namespace

bool KeinText(std::string_view d) {
  const auto beginnt = [&](std::string_view signatur, size_t stelle = 0) {
    return d.size() >= stelle + signatur.size() && d.substr(stelle, signatur.size()) == signatur;
  };
  // BMP: "BM", then the file's size and two reserved fields of 0 ("BM" alone may begin a
  // line of text).
  const bool bmp = beginnt("BM") && beginnt(std::string_view("\0\0\0\0", 4), 6);
  if (beginnt(PngSignatur) || beginnt("\xFF\xD8\xFF") || bmp || beginnt("GIF87a") ||
      beginnt("GIF89a") || beginnt(std::string_view("II*\0", 4)) ||
      beginnt(std::string_view("MM\0*", 4)) || (beginnt("RIFF") && beginnt("WEBP", 8)))
    return true;
  const std::string_view probe = d.substr(0, 4096);
  size_t steuer = 0, fremd = 0;
  for (size_t p = 0; p < probe.size();) {
    const uint8_t b = uint8_t(probe[p]);
    if (b == 0) return true;
    if (b < 0x80) {
      steuer += Steuerzeichen(b);
      ++p;
    } else if (const size_t n = Utf8Laenge(probe, p)) {
      p += n;
    } else {
      ++fremd;
      ++p;
    }
  }
  return steuer * 32 > probe.size() || fremd * 2 > probe.size();
}

}  // namespace bilddatei
