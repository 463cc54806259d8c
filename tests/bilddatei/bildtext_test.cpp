// The parameter text inside pictures: where PNG and JPEG files carry it, that the
// codec libraries see it there and the pixels stay the same, that it comes back byte for
// byte, and that foreign, cut or damaged files never give a wrong text.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "bilddatei/bilddatei.h"
#include "bilddatei/bildtext.h"
#include "bilddatei/kodierer.h"
#include "bilddatei/parameter.h"
#include "hilfen.h"

namespace {

using namespace bilddatei_test;
using bilddatei::Format;
using bilddatei::JpegKommentarGroesse;
using bilddatei::ParameterAusBild;
using bilddatei::Parameterkennung;

// What ParameterAusBild gave: the text, nothing ("-"), or the error's message.
std::string Ergebnis(std::string_view daten) {
  // The prefixes keep the three outcomes apart, so a picture whose text happened to be "-" would
  // still show as "text:-". Only rechnen::Fehler is turned into a result; an exception of another
  // type leaves this function and fails the test.
  try {
    const std::optional<std::string> text = ParameterAusBild(daten);
    return text ? "text:" + *text : "-";
  } catch (const rechnen::Fehler& e) {
    return std::string("error:") + e.what();
  }
}
std::string AlsText(const std::string& text) { return "text:" + text; }
const std::string Nichts = "-";
std::string Schaden(const std::string& warum) {
  // The fixed front part is shared by the damage messages, so a case below names just the reason
  // that follows it.
  return "error:The parameter text in the picture is damaged: " + warum;
}

// The picture's bytes with the text, written row by row as the layer writes them.
std::string MitText(Format format, const Bild& bild, std::string_view text) {
  // An empty text gives the plain picture, which the tests use as the baseline that the file with
  // a text is compared against.
  return bilddatei::Kodiere(format, bild.breite, bild.hoehe, bild.Quelle(), text);
}

// A parameter text of exactly `laenge` bytes: our first line, then lines of digits,
// bytes outside ASCII, carriage returns and JPEG marker bytes (FF D9, FF DA), which
// inside a segment are data like any other.
std::string Parametertext(size_t laenge) {
  // The marker is followed by ": test" here, so for a length equal to the marker's own size the
  // loop does not run and the resize below cuts the line back to the bare marker.
  std::string t = std::string(Parameterkennung) + ": test\n";
  // The counter and its multiple make each line different from the others, so segments that were
  // swapped, repeated or dropped change the text and cannot go unnoticed.
  for (int k = 0; t.size() < laenge; ++k)
    t += "x" + std::to_string(k) + " = \"" + std::to_string(k * 7919) +
         "\" # Grüße \xFF\xD9\xFF\xDA\r\n";
  // The loop overshoots by up to one line and this cuts the rest off, possibly inside a line. The
  // lower bound keeps the marker whole, because a text without it is refused by the encoder.
  t.resize(std::max(laenge, Parameterkennung.size()));
  return t;
}

// Overwrites four bytes at offset o with the number, most significant byte first, as PNG stores
// its numbers. The string must already hold o + 4 bytes. With 313 the shifts 24, 16, 8 and 0 give
// 00 00 01 39.
void Gross32(std::string& d, size_t o, uint32_t wert) {
  for (int k = 0; k < 4; ++k) d[o + size_t(k)] = char(wert >> (24 - 8 * k));
}

// A PNG chunk with its length and checksum.
std::string Pngchunk(const std::string& typ, const std::string& daten) {
  std::string c(4, '\0');
  // The length counts the data alone, not the type or the checksum: 13 bytes of fields and 300 of
  // text are stored as 313, although the chunk takes 325 bytes in the file.
  Gross32(c, 0, uint32_t(daten.size()));
  c += typ + daten;
  // The checksum covers the type and the data but not the length, hence the start at offset 4. It
  // has to be taken before the four bytes for it are appended.
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 4));
  c += std::string(4, '\0');
  Gross32(c, c.size() - 4, uint32_t(crc));
  return c;
}

// A JPEG marker segment with its length.
std::string Segment(uint8_t marker, const std::string& inhalt) {
  // The length field counts its own two bytes but not the marker's: 300 bytes of content are
  // stored as 302, that is 01 2E. Two bytes hold at most 65535, so the content must not exceed
  // 65533 bytes.
  const size_t l = inhalt.size() + 2;
  return std::string{'\xFF', char(marker), char(l >> 8), char(l & 0xFF)} + inhalt;
}

// Where our text goes: after the PNG signature and the header chunk, after the JPEG
// start marker and the JFIF segment.
constexpr size_t PngNachKopf = 8 + 12 + 13;
size_t JpegNachJfif(const std::string& d) {
  // Needs the JFIF segment directly after the start marker. Its length, high byte first, is at
  // offsets 4 and 5 and counts itself, so the two markers before it add 4: a length of 16 puts the
  // text at offset 20. The casts to uint8_t keep bytes from 0x80 up from turning negative.
  return 4 + (size_t(uint8_t(d[4])) << 8 | uint8_t(d[5]));
}

// Where the scan header ends and the compressed data begins.
size_t NachScankopf(const std::string& d) {
  // Starts behind the start marker, which has no length, and steps from segment to segment by two
  // marker bytes plus the stored length until it meets the scan marker DA. The file must have a
  // scan header, as a complete one from the encoder does.
  size_t p = 2;
  while (uint8_t(d[p + 1]) != 0xDA) p += 2 + (size_t(uint8_t(d[p + 2])) << 8 | uint8_t(d[p + 3]));
  // The scan header has a length like the segments before it; the compressed data after it has
  // none, which is why the walk cannot go on from here.
  return p + 2 + (size_t(uint8_t(d[p + 2])) << 8 | uint8_t(d[p + 3]));
}

// The text's segments as the JPEG format keeps it: full ones, then one that is not full.
std::vector<std::string> Stuecke(const std::string& text) {
  std::vector<std::string> s;
  size_t p = 0;
  // The body runs at least once and goes on after a full piece, so a text of exactly two full
  // pieces gives a third, empty one. That empty piece tells a reader that the text is over. At
  // that point p equals the text's size, for which substr still returns an empty string.
  do {
    s.push_back(text.substr(p, JpegKommentarGroesse));
    p += JpegKommentarGroesse;
  } while (s.back().size() == JpegKommentarGroesse);
  return s;
}

// Adds a jump target to libjpeg's error manager. The manager has to stay the first member: libjpeg
// hands back only a pointer to it, and the error handler casts that pointer to the whole struct.
struct Jpegfehler {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
};

// The comment segments libjpeg reads before the image; nothing when it cannot read
// the header.
std::optional<std::vector<std::string>> JpegKommentare(const std::string& d) {
  jpeg_decompress_struct cinfo{};
  Jpegfehler fehler{};
  // The error manager has to be in place before the decompressor is created, since creation
  // reports its own errors through it.
  cinfo.err = jpeg_std_error(&fehler.pub);
  // libjpeg's standard handler ends the process, and a replacement must not return to the library.
  // Jumping back turns a file that cannot be read into an empty result.
  fehler.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<Jpegfehler*>(c->err)->sprung, 1);
  };
  std::optional<std::vector<std::string>> kommentare;
  jpeg_create_decompress(&cinfo);
  if (setjmp(fehler.sprung) == 0) {
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(d.data()), d.size());
    // Has to come before the header is read, because libjpeg skips comments it was not told to
    // keep. The limit 0xFFFF is above the longest possible content, 65533 bytes, so no comment is
    // cut short.
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    // Stops at the first scan, so comments behind the scan header are not in the list.
    jpeg_read_header(&cinfo, TRUE);
    // Set only once the header has been read. No libjpeg call that could jump back follows, so
    // after an error the optional is still empty, while a file without comments gives an empty
    // list.
    kommentare.emplace();
    // The list is in file order. Its memory belongs to the decompressor, so the contents are
    // copied into strings before it is destroyed.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
      kommentare->emplace_back(reinterpret_cast<const char*>(m->data), m->data_length);
  }
  // Reached on both ways, after a normal read and after a jump, so the decompressor is released in
  // either case.
  jpeg_destroy_decompress(&cinfo);
  return kommentare;
}

// Decodes with the named format instead of letting Qt guess it, and brings the result to one pixel
// layout so that two images can be compared directly. Data that cannot be decoded gives a null
// image, so callers check for that first.
QImage Dekodiert(const std::string& d, const char* format) {
  return QImage::fromData(QByteArray::fromStdString(d), format)
      .convertToFormat(QImage::Format_RGB32);
}

// Texts around the size of a comment segment and far beyond it.
const size_t Laengen[] = {Parameterkennung.size(),
                          300,
                          JpegKommentarGroesse - 1,
                          JpegKommentarGroesse,
                          JpegKommentarGroesse + 1,
                          2 * JpegKommentarGroesse,
                          150001};

TEST(Bildtext, PngCarriesOneItxtChunkBeforeTheImageData) {
  const Bild bild = Muster(37, 23);
  const std::string ohne = MitText(Format::Png, bild, {});
  EXPECT_EQ(Ergebnis(ohne), Nichts);
  for (const size_t laenge : Laengen) {
    SCOPED_TRACE(laenge);
    const std::string text = Parametertext(laenge);
    const std::string mit = MitText(Format::Png, bild, text);
    // Exactly the old bytes with the chunk after the header: keyword, no compression,
    // no language, no translated keyword, the text.
    std::string erwartet = ohne;
    // The literal holds zero bytes, so its length has to be given: 8 letters and 5 zeros, namely
    // the end of the keyword, the compression flag, the compression method, and the ends of the
    // empty language tag and the empty translated keyword.
    erwartet.insert(PngNachKopf, Pngchunk("iTXt", std::string("spiralis\0\0\0\0\0", 13) + text));
    EXPECT_TRUE(mit == erwartet) << "not the old bytes with the text's chunk after the header";
    EXPECT_EQ(Ergebnis(mit), AlsText(text));
    // Qt reads it through libpng as the text of the keyword, and the same pixels.
    const QImage qt = QImage::fromData(QByteArray::fromStdString(mit), "PNG");
    // The test text holds bytes such as FF that are not valid UTF-8, and Qt replaces them when it
    // decodes. Sending the expected text through the same conversion gives both sides the same
    // replacements; the exact bytes are checked above through ParameterAusBild.
    EXPECT_EQ(qt.text("spiralis").toUtf8().toStdString(),
              QString::fromUtf8(text).toUtf8().toStdString());
    ASSERT_FALSE(qt.isNull());
    const QImage rgb = qt.convertToFormat(QImage::Format_RGB32);
    // PNG loses nothing, so each pixel must equal the source picture. The check stops at the first
    // difference instead of reporting hundreds.
    for (int32_t y = 0; y < bild.hoehe; ++y)
      for (int32_t x = 0; x < bild.breite; ++x)
        ASSERT_EQ(uint32_t(rgb.pixel(x, y)), bild(x, y)) << x << "," << y;
  }
}

TEST(Bildtext, JpegCarriesCommentSegmentsAfterTheJfifHeader) {
  const Bild bild = Muster(40, 24);
  const std::string ohne = MitText(Format::Jpeg, bild, {});
  EXPECT_EQ(Ergebnis(ohne), Nichts);
  // Comparing the optional with an empty list also fails when libjpeg could not read the header,
  // since an empty optional equals no list.
  ASSERT_EQ(JpegKommentare(ohne), std::vector<std::string>{});
  // JPEG changes the pixels, so the reference is the decoded file without a text and not the
  // source picture.
  const QImage pixel_ohne = Dekodiert(ohne, "JPEG");
  ASSERT_FALSE(pixel_ohne.isNull());
  for (const size_t laenge : Laengen) {
    SCOPED_TRACE(laenge);
    const std::string text = Parametertext(laenge);
    const std::string mit = MitText(Format::Jpeg, bild, text);
    const std::vector<std::string> stuecke = Stuecke(text);
    std::string segmente;
    for (const std::string& s : stuecke) segmente += Segment(0xFE, s);
    std::string erwartet = ohne;
    // One insertion must explain the whole difference: the segments stand together directly behind
    // JFIF, and each byte before and after them is that of the file without a text.
    erwartet.insert(JpegNachJfif(ohne), segmente);
    EXPECT_TRUE(mit == erwartet) << "not the old bytes with the text's comments after JFIF";
    EXPECT_EQ(Ergebnis(mit), AlsText(text));
    // libjpeg reads the same segments, and the same pixels.
    EXPECT_EQ(JpegKommentare(mit), stuecke);
    EXPECT_TRUE(Dekodiert(mit, "JPEG") == pixel_ohne) << "the pixels differ";
  }
}

// The bitmap encoder accepts a text and leaves it out without an error, so a caller may pass the
// same text whatever the format is.
TEST(Bildtext, BitmapsCarryNoTextAndTheirBytesStay) {
  const Bild bild = Muster(13, 7);
  const std::string mit = MitText(Format::Bitmap, bild, Parametertext(300));
  EXPECT_TRUE(mit == MitText(Format::Bitmap, bild, {}));
  EXPECT_EQ(Ergebnis(mit), Nichts);
}

// The text ParameterText writes is one a picture carries, and reads back to the same
// parameters from either format.
TEST(Bildtext, ParameterTextRoundTripsThroughPictures) {
  bilddatei::Parameter p;
  p.formel = rechnen::Formel::hoch3;
  p.julia = true;
  p.mag_j = "-0.4";
  p.imag_j = "0.6";
  // A corner of 400 decimals and one with the exponent -300 show that the numbers travel as text:
  // a conversion to a floating point number on the way would lose the digits.
  p.ansicht = bilddatei::Ansichtstext{"-1." + std::string(400, '3'), "1.5", "-1E-300", "2.5"};
  p.iterationen = "5000";
  p.breite = "64";
  p.hoehe = "48";
  const std::string text = bilddatei::ParameterText(p);
  ASSERT_EQ(text.substr(0, Parameterkennung.size()), Parameterkennung);
  for (Format format : {Format::Png, Format::Jpeg}) {
    SCOPED_TRACE(Formatname(format));
    const std::optional<std::string> gelesen =
        ParameterAusBild(MitText(format, Muster(8, 8), text));
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(bilddatei::LiesParameter(*gelesen, "bild"), p);
  }
}

TEST(Bildtext, TextsAPictureCannotCarryAreRefused) {
  const struct {
    const char* name;
    // The case with a zero byte needs a string with an explicit length; a plain literal would end
    // at the zero and the case would pass as an acceptable text.
    std::string text;
    std::string meldung;
  } faelle[] = {
      {"without our first line", "format = 1\n",
       "A picture's parameter text must begin with \"# spiralis-render parameters\""},
      {"our first line later", "\n# spiralis-render parameters\n",
       "A picture's parameter text must begin with \"# spiralis-render parameters\""},
      {"a zero byte", std::string(Parameterkennung) + std::string("\nx\0y", 4),
       "A picture's parameter text cannot hold a zero byte"},
  };
  for (const auto& f : faelle) {
    for (Format format : {Format::Png, Format::Jpeg}) {
      SCOPED_TRACE(testing::Message() << f.name << ", " << Formatname(format));
      // The 4x4 picture itself is fine for both formats, so the text alone is the reason for the
      // refusal.
      EXPECT_EQ(Meldung([&] { MitText(format, Muster(4, 4), f.text); }),
                QString::fromStdString(f.meldung));
    }
  }
}

// Comments and text chunks of other programs are never taken for ours, wherever they
// stand; ours is found among them.
TEST(Bildtext, ForeignTextIsNotTaken) {
  const Bild bild = Muster(16, 16);
  const std::string text = Parametertext(300);
  const std::string png_ohne = MitText(Format::Png, bild, {});
  const std::string jpeg_ohne = MitText(Format::Jpeg, bild, {});
  const std::string jpeg_mit = MitText(Format::Jpeg, bild, text);
  const std::string voll = Parametertext(JpegKommentarGroesse);
  // A text that fills one segment exactly is stored as that full segment and an empty one of four
  // bytes behind it. The case with a foreign comment after both relies on this.
  const std::string jpeg_voll = MitText(Format::Jpeg, bild, voll);
  const size_t jfif = JpegNachJfif(jpeg_ohne);
  // Puts the chunks where the encoder puts ours, between the header chunk and the image data.
  const auto png = [&](const std::string& chunks) {
    std::string d = png_ohne;
    return d.insert(PngNachKopf, chunks);
  };
  const auto jpeg = [&](const std::string& d, size_t wo, const std::string& segmente) {
    std::string e = d;
    return e.insert(wo, segmente);
  };
  const std::string fremd = Segment(0xFE, "Created with another program");
  // Begins with our marker too. Standing after our text it must not be appended: a segment that is
  // not full has already ended the text.
  const std::string fremd_wie_wir = Segment(0xFE, std::string(Parameterkennung) + "?");
  // The offsets follow from the layout. A JPEG segment is its content plus 4 bytes, so ours ends
  // at jfif + text.size() + 4, and the full text with its empty segment ends 4 bytes further on.
  // The last 12 bytes of a PNG are the empty IEND chunk, so inserting before them places a chunk
  // behind the image data. The lengths of the literals count the keyword and its zeros:
  // "spiralis2" and five zeros are 14.
  const struct {
    const char* name;
    std::string daten;
    std::string erwartet;
  } faelle[] = {
      {"PNG: tEXt of our keyword", png(Pngchunk("tEXt", std::string("spiralis\0", 9) + text)),
       Nichts},
      {"PNG: zTXt of our keyword", png(Pngchunk("zTXt", std::string("spiralis\0\0", 10) + "x")),
       Nichts},
      {"PNG: iTXt of another keyword with our text",
       png(Pngchunk("iTXt", std::string("Comment\0\0\0\0\0", 12) + text)), Nichts},
      {"PNG: iTXt of a longer keyword",
       png(Pngchunk("iTXt", std::string("spiralis2\0\0\0\0\0", 14) + text)), Nichts},
      {"PNG: iTXt of a keyword that ends early",
       png(Pngchunk("iTXt", std::string("spiral\0\0\0\0\0", 11) + text)), Nichts},
      {"PNG: ours after foreign chunks",
       png(Pngchunk("tEXt", std::string("Comment\0hello", 13)) +
           Pngchunk("iTXt", std::string("Comment\0\0\0\0\0", 12) + "other") +
           Pngchunk("iTXt", std::string("spiralis\0\0\0\0\0", 13) + text)),
       AlsText(text)},
      {"PNG: ours after the image data",
       png_ohne.substr(0, png_ohne.size() - 12) +
           Pngchunk("iTXt", std::string("spiralis\0\0\0en\0x\0", 16) + text) +
           png_ohne.substr(png_ohne.size() - 12),
       AlsText(text)},
      {"PNG: after IEND nothing counts",
       png_ohne + Pngchunk("iTXt", std::string("spiralis\0\0\0\0\0", 13) + text), Nichts},
      {"JPEG: a foreign comment", jpeg(jpeg_ohne, jfif, fremd), Nichts},
      {"JPEG: a foreign comment beginning like ours, not at its start",
       jpeg(jpeg_ohne, jfif, Segment(0xFE, " " + text)), Nichts},
      {"JPEG: ours after a foreign comment", jpeg(jpeg_mit, jfif, fremd), AlsText(text)},
      {"JPEG: ours before a foreign comment", jpeg(jpeg_mit, jfif + text.size() + 4, fremd),
       AlsText(text)},
      {"JPEG: a comment after ours that begins like ours",
       jpeg(jpeg_mit, jfif + text.size() + 4, fremd_wie_wir), AlsText(text)},
      {"JPEG: a foreign comment after a full one and the empty one that ends it",
       jpeg(jpeg_voll, jfif + voll.size() + 4 + 4, fremd), AlsText(voll)},
      {"JPEG: our comment before the JFIF header, and fill bytes",
       jpeg(jpeg_ohne, 2, "\xFF\xFF" + Segment(0xFE, text)), AlsText(text)},
      {"JPEG: ours right after the scan header is not looked for",
       jpeg(jpeg_ohne, NachScankopf(jpeg_ohne), Segment(0xFE, text)), Nichts},
      {"neither PNG nor JPEG", "GIF89a" + text, Nichts},
      {"a bitmap", MitText(Format::Bitmap, bild, {}), Nichts},
      {"nothing", "", Nichts},
      {"a PNG signature alone", png_ohne.substr(0, 8), Nichts},
      {"a JPEG start marker alone", "\xFF\xD8", Nichts},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Ergebnis(f.daten), f.erwartet);
  }
}

// Whatever is done to a file, ParameterAusBild gives the whole text, nothing, or an
// error that says the text is damaged: never a part of it or other bytes.
TEST(Bildtext, DamagedFilesGiveNothingOrAnError) {
  const Bild bild = Muster(16, 16);
  const std::string text = Parametertext(300);
  const std::string png = MitText(Format::Png, bild, text);
  const std::string jpeg = MitText(Format::Jpeg, bild, text);
  // Three full comments and one of 1000 bytes, so there are borders between comments to damage.
  const std::string lang = Parametertext(3 * JpegKommentarGroesse + 1000);
  const std::string jpeg_lang = MitText(Format::Jpeg, bild, lang);
  const std::string voll = Parametertext(JpegKommentarGroesse);
  const std::string jpeg_voll = MitText(Format::Jpeg, bild, voll);
  const size_t jfif = JpegNachJfif(jpeg);
  // The chunk begins at 33, after the signature of 8 bytes and the header chunk of 25. Its length
  // and type take 8 bytes and the fields 13, so the text begins at 54, and the checksum follows at
  // 354.
  const size_t chunk = PngNachKopf, text_im_chunk = chunk + 8 + 13;

  // Overwrites as many bytes as it is given, so the file keeps its size and the offsets behind the
  // change stay valid. It works on a copy, which leaves the intact file for the next case.
  const auto geaendert = [](std::string d, size_t o, const std::string& bytes) {
    return d.replace(o, bytes.size(), bytes);
  };
  // Our chunk with other fields and a checksum that fits them.
  const auto png_mit = [&](const std::string& daten) {
    // Replaces the whole chunk: 12 bytes of length, type and checksum, 13 of fields, and the text.
    // The new checksum is right, so an error must come from the fields or the packed data and not
    // from the checksum.
    std::string d = png;
    return d.replace(chunk, 12 + 13 + text.size(), Pngchunk("iTXt", daten));
  };
  std::string gepackt(compressBound(uLong(text.size())), '\0');
  // In and out: compress takes the room available from it and stores the size it used, to which
  // the buffer is then cut. Left-over bytes would count as data after the stream, which is a case
  // of its own below.
  uLongf gepackt_laenge = uLongf(gepackt.size());
  compress(reinterpret_cast<Bytef*>(gepackt.data()), &gepackt_laenge,
           reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  gepackt.resize(gepackt_laenge);
  // 65 MB of spaces in a small zlib stream.
  std::string riesig(size_t(65) << 20, ' ');
  // 65 MB is 68157440 bytes, just above the limit of 67108864, while the packed stream itself
  // stays small. The limit must therefore be applied to what comes out, not to the size of the
  // chunk.
  std::string bombe(compressBound(uLong(riesig.size())), '\0');
  uLongf bombe_laenge = uLongf(bombe.size());
  compress(reinterpret_cast<Bytef*>(bombe.data()), &bombe_laenge,
           reinterpret_cast<const Bytef*>(riesig.data()), uLong(riesig.size()));
  bombe.resize(bombe_laenge);
  riesig = {};

  // The keyword with its closing zero. The cases append the remaining fields: compression flag,
  // compression method, language tag and translated keyword, the last two each closed by a zero.
  const std::string kopf("spiralis\0", 9);
  // What is expected depends on whether our text was recognised before the damage is met. A length
  // of 00 10 00 00 is valid but runs past the end, so the chunk is seen as ours and reported; FF
  // FF FF F0 is beyond what PNG allows, so nothing is found. A restart marker has no length and is
  // stepped over before our first comment, but between two of them it breaks the chain, because
  // the comments of one text must follow each other directly.
  const struct {
    const char* name;
    std::string daten;
    std::string erwartet;
  } faelle[] = {
      {"PNG: a byte of the text changed", geaendert(png, text_im_chunk + 40, "?"),
       Schaden("its PNG chunk's checksum is wrong")},
      {"PNG: the checksum changed",
       geaendert(png, text_im_chunk + text.size(), std::string(4, '\0')),
       Schaden("its PNG chunk's checksum is wrong")},
      {"PNG: our chunk's length past the end",
       geaendert(png, chunk, std::string("\x00\x10\x00\x00", 4)),
       Schaden("the file ends inside its PNG chunk")},
      {"PNG: our chunk's length beyond 2^31", geaendert(png, chunk, "\xFF\xFF\xFF\xF0"), Nichts},
      {"PNG: the header chunk's length past the end", geaendert(png, 8, "\x7F\xFF\xFF\xFF"),
       Nichts},
      {"PNG: a chunk type that is no name", geaendert(png, chunk + 4, "iT1t"), Nichts},
      {"PNG: a compressed text", png_mit(kopf + std::string("\x01\x00\0\0", 4) + gepackt),
       AlsText(text)},
      {"PNG: a compressed text cut short",
       png_mit(kopf + std::string("\x01\x00\0\0", 4) + gepackt.substr(0, gepackt.size() / 2)),
       Schaden("its compressed text cannot be unpacked")},
      {"PNG: a compressed text that is no zlib stream",
       png_mit(kopf + std::string("\x01\x00\0\0", 4) + text),
       Schaden("its compressed text cannot be unpacked")},
      {"PNG: a compressed text with bytes after it",
       png_mit(kopf + std::string("\x01\x00\0\0", 4) + gepackt + "x"),
       Schaden("its compressed text cannot be unpacked")},
      {"PNG: a compressed text that unpacks beyond 64 MB",
       png_mit(kopf + std::string("\x01\x00\0\0", 4) + bombe),
       Schaden("its compressed text unpacks beyond 64 MB")},
      {"PNG: an unknown compression method",
       png_mit(kopf + std::string("\x01\x01\0\0", 4) + gepackt),
       Schaden("its PNG chunk names an unknown compression")},
      {"PNG: an unknown compression flag", png_mit(kopf + std::string("\x02\x00\0\0", 4) + text),
       Schaden("its PNG chunk names an unknown compression")},
      {"PNG: no end to the language tag", png_mit(kopf + std::string("\0\0en", 4)),
       Schaden("its PNG chunk ends inside its fields")},
      {"PNG: no end to the translated keyword", png_mit(kopf + std::string("\0\0\0ab", 5)),
       Schaden("its PNG chunk ends inside its fields")},
      {"PNG: no compression fields", png_mit(kopf),
       Schaden("its PNG chunk ends inside its fields")},
      {"JPEG: our segment's length past the end", geaendert(jpeg, jfif + 2, "\xFF\xF0"),
       Schaden("its JPEG comments end before the text does")},
      {"JPEG: our segment's length below 2", geaendert(jpeg, jfif + 2, std::string("\0\1", 2)),
       Nichts},
      {"JPEG: a byte that is no marker before ours", geaendert(jpeg, jfif, std::string(1, '\0')),
       Nichts},
      {"JPEG: a zero marker before ours", geaendert(jpeg, jfif + 1, std::string("\0", 1)), Nichts},
      {"JPEG: a restart marker before ours", std::string(jpeg).insert(jfif, "\xFF\xD0"),
       AlsText(text)},
      {"JPEG: the end of the image before ours", geaendert(jpeg, jfif + 1, "\xD9"), Nichts},
      {"JPEG: the second of a long text's comments is another segment",
       geaendert(jpeg_lang, jfif + 4 + JpegKommentarGroesse + 1, "\xE1"),
       Schaden("its JPEG comments end before the text does")},
      {"JPEG: a restart marker amid a long text's comments",
       std::string(jpeg_lang).insert(jfif + 4 + JpegKommentarGroesse, "\xFF\xD0"),
       Schaden("its JPEG comments end before the text does")},
      {"JPEG: a full comment without the empty one after it",
       std::string(jpeg_voll).erase(jfif + 4 + JpegKommentarGroesse, 4),
       Schaden("its JPEG comments end before the text does")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Ergebnis(f.daten), f.erwartet);
  }
}

// A file cut anywhere: before our text is in sight nothing, inside it an error, after it
// the whole text.
// Bytes that are no text are told from text of any encoding: by a picture format's
// signature, a zero byte, or the share of control characters or of bytes that form no
// UTF-8 in the first 4096 bytes; what lies beyond those decides nothing.
TEST(Bildtext, BytesThatAreNoTextAreToldFromText) {
  const auto mal = [](const std::string& stueck, size_t n) {
    std::string t;
    for (size_t k = 0; k < n; ++k) t += stueck;
    return t;
  };
  // 128 of these lines are exactly 4096 bytes, so what is appended to them lies just outside the
  // part that is examined. The check on the size guards that sum.
  const std::string zeile = "format = 1 # a line of 32 bytes\n";
  ASSERT_EQ(zeile.size(), 32u);
  // Pairs of cases fix the limits from both sides: one control character in 32 bytes passes and
  // two do not; 50 stray bytes of 100 pass and 51 of 101 do not. The literal "\xFF" "a" is split
  // because the letter would otherwise be read as another hexadecimal digit of the escape.
  const struct {
    const char* name;
    std::string bytes;
    bool kein_text;
  } faelle[] = {
      {"empty", "", false},
      {"a parameter text", std::string(Parameterkennung) + ": ...\nformat = 1\n", false},
      {"a location file with Windows line ends and a byte order mark",
       "\xEF\xBB\xBFRe: 0\r\nIm: 0\r\nZoom: 1\r\n\x1A", false},
      {"UTF-8 of two, three and four bytes", "# \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\n", false},
      {"Latin-1 in a comment", "# Sch\xF6ne Stelle\nformat = 1\n", false},
      {"a UTF-8 sequence cut at the end", "# \xE2\x82", false},
      {"\"BM\" beginning a line", "BMW = 1\n", false},
      {"PNG", "\x89PNG\r\n\x1A\n", true},
      {"JPEG", "\xFF\xD8\xFF\xE0", true},
      {"BMP", std::string("BM\x46\0\0\0\0\0\0\0", 10), true},
      {"GIF87a", "GIF87a text after it", true},
      {"GIF89a", "GIF89a text after it", true},
      {"TIFF, little-endian", std::string("II*\0", 4), true},
      {"TIFF, big-endian", std::string("MM\0*", 4), true},
      {"WebP", "RIFFabcdWEBPVP8 ", true},
      {"RIFF of another kind", "RIFFabcdWAVEfmt ", false},
      {"a zero byte", std::string("format = 1\0", 11), true},
      {"a zero byte past the first 4096 bytes", mal(zeile, 128) + std::string(1, '\0'), false},
      {"one control character in 32 bytes", "format = \x01 # a line of 32 bytes\n", false},
      {"two control characters in 32 bytes", "format = \x01\x7F # a line of 32 byte\n", true},
      {"control characters past the first 4096 bytes", mal(zeile, 128) + mal("\x01", 100), false},
      {"half the bytes no UTF-8", mal("\xFF" "a", 50), false},
      {"more than half the bytes no UTF-8", mal("\xFF" "a", 50) + "\xFF", true},
      {"overlong forms and surrogates", mal("\xC0\x80\xED\xA0\x80", 10), true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    // The share depends on the length, so a case whose name promises 32 bytes has to have them; an
    // edit to the line would otherwise move it across the limit unnoticed.
    if (std::string_view(f.name).find("in 32 bytes") != std::string_view::npos) {
      ASSERT_EQ(f.bytes.size(), 32u);
    }
    EXPECT_EQ(bilddatei::KeinText(f.bytes), f.kein_text);
  }
}

TEST(Bildtext, CutFilesGiveNothingOrAnErrorOrTheWholeText) {
  const Bild bild = Muster(16, 16);
  // Short texts are cut at each byte. The long ones use a stride, since each cut copies and reads
  // the file again.
  const struct {
    const char* name;
    Format format;
    size_t laenge;
    size_t schritt;
  } faelle[] = {
      {"PNG, a short text", Format::Png, 300, 1},
      {"PNG, a long text", Format::Png, 100000, 97},
      {"JPEG, a short text", Format::Jpeg, 300, 1},
      {"JPEG, a full comment and the empty one", Format::Jpeg, JpegKommentarGroesse, 89},
      {"JPEG, a long text in four comments", Format::Jpeg, 3 * JpegKommentarGroesse + 1000, 97},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string text = Parametertext(f.laenge);
    const std::string d = MitText(f.format, bild, text);
    // From where our text is recognised, to where it is whole.
    size_t sichtbar = 0, ganz = 0;
    std::string schaden;
    if (f.format == Format::Png) {
      sichtbar = PngNachKopf + 8 + 9;  // length, type, keyword and its zero
      // Includes the checksum: a text whose bytes are all there but whose checksum is cut still
      // counts as damaged. For 300 bytes the text is whole from 33 + 12 + 13 + 300 = 358 on.
      ganz = PngNachKopf + 12 + 13 + text.size();
      schaden = Schaden("the file ends inside its PNG chunk");
    } else {
      // A comment is known as ours only when the whole marker is there; a cut inside the marker
      // leaves what could be any program's comment.
      sichtbar = JpegNachJfif(d) + 4 + Parameterkennung.size();
      // Each segment adds 4 bytes, the empty one after a full comment included: without it the end
      // of the text is not known. The image data behind is not needed for reading the text.
      ganz = JpegNachJfif(d) + 4 * Stuecke(text).size() + text.size();
      schaden = Schaden("its JPEG comments end before the text does");
    }
    // Every cut near the edges, and one every few bytes between them.
    std::vector<size_t> schnitte;
    for (size_t c = 0; c <= d.size(); c += f.schritt) schnitte.push_back(c);
    // The third edge is where the content of the last JPEG comment begins; for a text of exactly
    // one full comment the remainder is 0 and it falls together with the end. All three lie well
    // above 6, so the subtraction cannot wrap.
    for (size_t rand : {sichtbar, ganz, ganz - text.size() % JpegKommentarGroesse})
      for (size_t c = rand - 6; c <= rand + 6; ++c) schnitte.push_back(c);
    // Adds the cuts around the end of each full comment, where a reader has to decide whether
    // another one follows. For PNG, and past the end of the text, the inner loop adds nothing.
    for (size_t k = 1; k <= 4; ++k)
      for (size_t c = JpegNachJfif(d) + k * (4 + JpegKommentarGroesse) - 6;
           f.format == Format::Jpeg && c < JpegNachJfif(d) + k * (4 + JpegKommentarGroesse) + 6 &&
           c < ganz;
           ++c)
        schnitte.push_back(c);
    for (const size_t c : schnitte) {
      // The edges reach a few bytes to each side and may pass the end of the file.
      if (c > d.size()) continue;
      // A cut at c keeps the bytes 0 to c - 1, so each limit is the first cut with the new result.
      // For the short PNG text 49 gives nothing, 50 to 357 give the error, and 358 gives the text.
      const std::string erwartet = c < sichtbar ? Nichts : c < ganz ? schaden : AlsText(text);
      // A copy of exactly the bytes kept, so that a read beyond them is caught.
      const std::vector<char> kopie(d.begin(), d.begin() + std::ptrdiff_t(c));
      const std::string ergebnis = Ergebnis(std::string_view(kopie.data(), kopie.size()));
      // Reported by hand and shortened to 80 characters, because the results can be longer than
      // 100000 bytes. One failure ends the case, as the neighbouring cuts would mostly repeat it.
      if (ergebnis != erwartet) {
        ADD_FAILURE() << "cut at " << c << " of " << d.size() << ": " << ergebnis.substr(0, 80)
                      << " instead of " << erwartet.substr(0, 80);
        break;
      }
    }
  }
}

// The text reaches the file on every road that writes a picture of a view or of bands.
class BildtextDatei : public Testordner {};

TEST_F(BildtextDatei, TheBandWriterAndTheViewsCarryTheText) {
  const std::string text = Parametertext(500);
  rechnen::Ansicht ansicht;
  ansicht.iterationen = 50;
  ansicht.mag_min = -2;
  ansicht.mag_max = 1;
  ansicht.imag_min = -1.5;
  ansicht.imag_max = 1.5;
  const rechnen::tief::Tiefansicht tief;
  const rechnen::Modus modus;
  const Bild bild = Muster(24, 16);
  const struct {
    const char* name;
    std::function<void(const std::string&, Format, std::string_view)> schreiben;
  } wege[] = {
      {"bands",
       [&](const std::string& name, Format format, std::string_view t) {
         // With at most 5 rows to a band the 16 rows need at least four bands; the size check
         // below shows that the text is still written only once.
         bilddatei::SchreibeInBaendern(
             name, format, bild.breite, bild.hoehe, [&] { return Zeichner(bild); }, {}, 5, t);
       }},
      {"view on the walk",
       [&](const std::string& name, Format format, std::string_view t) {
         bilddatei::SchreibeAnsicht(name, format, ansicht, tief, modus, 24, 16,
                                    bilddatei::Weg::Walk, {}, {}, {}, 0, t);
       }},
      {"view of any depth",
       [&](const std::string& name, Format format, std::string_view t) {
         bilddatei::SchreibeAnsicht(name, format, ansicht, tief, modus, 24, 16,
                                    bilddatei::Weg::Selbst, {}, {}, {}, 0, t);
       }},
  };
  for (const auto& w : wege) {
    for (Format format : {Format::Bitmap, Format::Jpeg, Format::Png}) {
      SCOPED_TRACE(testing::Message() << w.name << ", " << Formatname(format));
      const QString ohne = Pfad("ohne"), mit = Pfad("mit");
      w.schreiben(Name(ohne), format, {});
      w.schreiben(Name(mit), format, text);
      const std::string alt = Inhalt(ohne).toStdString(), neu = Inhalt(mit).toStdString();
      // Without this check two empty files would count as equal bitmaps.
      ASSERT_FALSE(alt.empty());
      EXPECT_EQ(Ergebnis(alt), Nichts);
      if (format == Format::Bitmap) {
        EXPECT_TRUE(neu == alt) << "a bitmap changed";
        EXPECT_EQ(Ergebnis(neu), Nichts);
      } else {
        EXPECT_EQ(Ergebnis(neu), AlsText(text));
        // 25 bytes are the chunk's 12 of length, type and checksum and its 13 of fields; 4 are the
        // marker and length of the single comment that 500 bytes need. The files thus grow by 525
        // and 504 bytes.
        EXPECT_EQ(neu.size(), alt.size() + text.size() + (format == Format::Png ? 25 : 4));
      }
    }
  }
  // A text no picture can carry is refused before anything is drawn or written.
  bool vorbereitet = false;
  EXPECT_EQ(Meldung([&] {
              bilddatei::SchreibeInBaendern(
                  Name(Pfad("nie.png")), Format::Png, 4, 4,
                  [&] {
                    // Runs when the writer asks for the drawing function, which comes before the
                    // first band. The flag staying false shows that the text is checked even
                    // earlier.
                    vorbereitet = true;
                    return Zeichner(bild);
                  },
                  {}, 0, "format = 1\n");
            }),
            QStringLiteral("A picture's parameter text must begin with \"# spiralis-render "
                           "parameters\""));
  EXPECT_FALSE(vorbereitet);
  EXPECT_FALSE(QFileInfo::exists(Pfad("nie.png")));
}

}  // namespace
