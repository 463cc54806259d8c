// The parameter text inside a picture: how PNG and JPEG files carry it, and finding it
// again in a file's bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bilddatei {

// The first line of every parameter text (ParameterText writes it first). A JPEG
// comment is ours when it begins with it: the comment then holds the text exactly as
// a parameter file holds it, for any tool that shows comments, with no prefix of ours.
constexpr std::string_view Parameterkennung = "# spiralis-render parameters";

// PNG: one uncompressed iTXt chunk with this keyword, before the image data.
constexpr std::string_view PngSchluessel = "spiralis";

// JPEG: comment (COM) segments right after the JFIF header. One segment holds at most
// this many bytes; a longer text goes into consecutive segments, each full but the
// last, and a text whose length is a multiple of it ends with an empty segment. So a
// run of our segments ends at the first one that is not full: a foreign comment after
// it is never joined, and a file cut inside the run is seen to be cut.
constexpr size_t JpegKommentarGroesse = 65533;

// Throws rechnen::Fehler unless a picture can carry the text so that ParameterAusBild
// finds exactly it again: it begins with Parameterkennung and holds no zero byte (PNG
// text never does). An empty text passes: it is no text.
void PruefeParametertext(std::string_view parameter);

// The parameter text that a PNG or JPEG file carries, byte for byte as it was written.
// Nothing for other files and for pictures without a text of ours (PNG text chunks of
// other keywords, foreign JPEG comments), also when the file is cut or malformed
// before our text. rechnen::Fehler "The parameter text in the picture is damaged: ..."
// when our text is there but cannot be read whole: a PNG chunk whose checksum or
// fields are wrong, JPEG comments cut short. Reads only inside the bytes it is given,
// whatever they hold.
std::optional<std::string> ParameterAusBild(std::string_view datei_bytes);

// Whether a file's bytes are no text at all, so that neither a parameter file nor a
// location file can be what they are: they begin with a picture format's signature
// (PNG, JPEG, BMP, GIF, TIFF, WebP), or their first 4096 bytes hold a zero byte (which no
// text of one byte a character holds, and UTF-16 text holds everywhere), or more than one
// in 32 of them are control characters that text does not hold (all below 0x20 but tab,
// the line ends, form feed, escape and the old end-of-file mark 0x1A; and 0x7F), or more
// than half of them are bytes outside ASCII that form no UTF-8. Text in a legacy 8-bit
// encoding, a comment of accents or a stray control character stays text: its keys and
// numbers are ASCII, and its faults are told by their lines.
bool KeinText(std::string_view datei_bytes);

}  // namespace bilddatei
