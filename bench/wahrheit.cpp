// The yardstick of the deep road: the plain per-pixel MPFR walk, its judge and the
// reader of the deep views.
#include "wahrheit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "rechnen/fehler.h"

namespace wahrheit {

using rechnen::Fehler;
using rechnen::Formel;
using rechnen::tief::Tiefansicht;

namespace {

// Exponents past this are refused: the bits for such a view could not be had anyway,
// and the digit positions below stay far from overflow.
constexpr long kGroessterExponent = 100'000'000;

// A number in the real-number grammar with ".": spaces around, a sign, digits with an
// optional point, an exponent. What the bit estimate needs of it: the decimal positions
// of its first and last non-zero digit (10^hoch and 10^tief), or null for zero.
struct Dezimal {
  std::string text;  // without the spaces, for mpfr_set_str
  bool null = true;
  long hoch = 0, tief = 0;
};

Dezimal LiesDezimal(const std::string& roh, const char* name) {
  const auto falsch = [&] {
    return Fehler(std::string(name) + ": '" + roh + "' ist keine gültige Dezimalzahl");
  };
  size_t i = 0;
  const size_t n = roh.size();
  while (i < n && roh[i] == ' ') ++i;
  Dezimal d;
  if (i < n && (roh[i] == '+' || roh[i] == '-')) d.text += roh[i++];
  // Digit k of the significand (counting from 0) stands at 10^(vorKomma - 1 - k).
  std::string ziffern;
  long vor_komma = 0;
  while (i < n && roh[i] >= '0' && roh[i] <= '9') {
    ziffern += roh[i];
    d.text += roh[i++];
    ++vor_komma;
  }
  if (i < n && roh[i] == '.') {
    d.text += roh[i++];
    while (i < n && roh[i] >= '0' && roh[i] <= '9') {
      ziffern += roh[i];
      d.text += roh[i++];
    }
  }
  if (ziffern.empty()) throw falsch();
  long exponent = 0;
  if (i < n && (roh[i] == 'e' || roh[i] == 'E')) {
    d.text += roh[i++];
    bool negativ = false;
    if (i < n && (roh[i] == '+' || roh[i] == '-')) {
      negativ = roh[i] == '-';
      d.text += roh[i++];
    }
    const size_t anfang = i;
    while (i < n && roh[i] >= '0' && roh[i] <= '9') {
      d.text += roh[i];
      // Saturates instead of overflowing; anything this large is refused below.
      if (exponent <= kGroessterExponent) exponent = exponent * 10 + (roh[i] - '0');
      ++i;
    }
    if (i == anfang) throw falsch();
    if (exponent > kGroessterExponent)
      throw Fehler(std::string(name) + ": der Exponent von '" + roh + "' ist zu groß");
    if (negativ) exponent = -exponent;
  }
  while (i < n && roh[i] == ' ') ++i;
  if (i != n) throw falsch();
  const size_t erste = ziffern.find_first_not_of('0');
  if (erste == std::string::npos) return d;
  const size_t letzte = ziffern.find_last_not_of('0');
  d.null = false;
  d.hoch = vor_komma - 1 - static_cast<long>(erste) + exponent;
  d.tief = vor_komma - 1 - static_cast<long>(letzte) + exponent;
  return d;
}

// An mpfr_t that frees itself.
class Zahl {
 public:
  explicit Zahl(long bits) { mpfr_init2(x_, bits); }
  ~Zahl() { mpfr_clear(x_); }
  Zahl(const Zahl&) = delete;
  Zahl& operator=(const Zahl&) = delete;
  operator mpfr_ptr() { return x_; }
  operator mpfr_srcptr() const { return x_; }

 private:
  mpfr_t x_;
};

void PruefeBits(long bits) {
  if (bits < MPFR_PREC_MIN || bits > MPFR_PREC_MAX)
    throw Fehler("Die Genauigkeit von " + std::to_string(bits) +
                 " Bits liegt außerhalb dessen, was MPFR kann");
}

void PruefeGroesse(int32_t breite, int32_t hoehe) {
  if (breite < 0 || hoehe < 0)
    throw Fehler("Die Bildgröße " + std::to_string(breite) + " x " + std::to_string(hoehe) +
                 " ist negativ");
}

// Whether the real extent is strictly the larger, decided on the bounds' decimal values:
// two extents that differ, differ by at least 10^tief of the lowest digit any bound has,
// and read at bits that hold every digit position down to below that, the rounding
// errors stay far below half of it. Equal decimal extents tie, whatever their bits.
bool ReellGroesser(const Dezimal (&d)[4]) {
  long hoch = std::numeric_limits<long>::min(), tief = std::numeric_limits<long>::max();
  for (const Dezimal& z : d) {
    if (z.null) continue;
    hoch = std::max(hoch, z.hoch);
    tief = std::min(tief, z.tief);
  }
  if (hoch < tief) return false;  // every bound 0: no extent at all
  const long bits = static_cast<long>(std::ceil((hoch - tief + 2) * 3.3219281)) + 64;
  PruefeBits(bits);
  Zahl w[4] = {Zahl(bits), Zahl(bits), Zahl(bits), Zahl(bits)};
  for (int k = 0; k < 4; ++k) mpfr_set_str(w[k], d[k].text.c_str(), 10, MPFR_RNDN);
  Zahl e_re(bits), e_im(bits), halbe(bits);
  mpfr_sub(e_re, w[1], w[0], MPFR_RNDN);
  mpfr_abs(e_re, e_re, MPFR_RNDN);
  mpfr_sub(e_im, w[3], w[2], MPFR_RNDN);
  mpfr_abs(e_im, e_im, MPFR_RNDN);
  mpfr_sub(e_re, e_re, e_im, MPFR_RNDN);
  // Half a unit of the lowest digit: 10^tief / 2.
  mpfr_set_ui(halbe, 10, MPFR_RNDN);
  mpfr_pow_si(halbe, halbe, tief, MPFR_RNDN);
  mpfr_div_2ui(halbe, halbe, 1, MPFR_RNDN);
  return mpfr_greater_p(e_re, halbe);
}

// The four bounds read at `bits`, and the scale M from them; Fehler when the deciding
// axis has no extent at that precision.
void LiesRahmen(const Tiefansicht& a, int32_t breite, int32_t hoehe, long bits, mpfr_t mag_min,
                mpfr_t imag_min, mpfr_t m) {
  const Dezimal d[4] = {LiesDezimal(a.mag_min, "mag_min"), LiesDezimal(a.mag_max, "mag_max"),
                        LiesDezimal(a.imag_min, "imag_min"), LiesDezimal(a.imag_max, "imag_max")};
  Zahl mag_max(bits), imag_max(bits), e_re(bits), e_im(bits);
  mpfr_set_str(mag_min, d[0].text.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(mag_max, d[1].text.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(imag_min, d[2].text.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(imag_max, d[3].text.c_str(), 10, MPFR_RNDN);
  mpfr_sub(e_re, mag_max, mag_min, MPFR_RNDN);
  mpfr_abs(e_re, e_re, MPFR_RNDN);
  mpfr_sub(e_im, imag_max, imag_min, MPFR_RNDN);
  mpfr_abs(e_im, e_im, MPFR_RNDN);
  // As the walk's scale: the strictly larger extent decides, on a tie the height.
  if (ReellGroesser(d))
    mpfr_si_div(m, breite, e_re, MPFR_RNDN);
  else
    mpfr_si_div(m, hoehe, e_im, MPFR_RNDN);
  if (!mpfr_number_p(m) || mpfr_sgn(m) <= 0)
    throw Fehler("Die Ansicht hat auf der entscheidenden Achse keine Ausdehnung (bei " +
                 std::to_string(bits) + " Bits)");
}

}  // namespace

long Wahrheitsbits(const Tiefansicht& a, int32_t breite, int32_t hoehe) {
  PruefeGroesse(breite, hoehe);
  if (breite == 0 || hoehe == 0) throw Fehler("Ein Bild ohne Pixel braucht keine Genauigkeit");
  // Read at a precision that holds every digit position the four bounds use, so that
  // their differences (the extents) come out right to 64 bits however deep the view.
  const Dezimal d[4] = {LiesDezimal(a.mag_min, "mag_min"), LiesDezimal(a.mag_max, "mag_max"),
                        LiesDezimal(a.imag_min, "imag_min"), LiesDezimal(a.imag_max, "imag_max")};
  long hoch = std::numeric_limits<long>::min(), tief = std::numeric_limits<long>::max();
  for (const Dezimal& z : d) {
    if (z.null) continue;
    hoch = std::max(hoch, z.hoch);
    tief = std::min(tief, z.tief);
  }
  long genau = 128;
  if (hoch >= tief) genau = static_cast<long>(std::ceil((hoch - tief + 2) * 3.3219281)) + 64;
  PruefeBits(genau);
  Zahl mag_min(genau), imag_min(genau), m(genau);
  LiesRahmen(a, breite, hoehe, genau, mag_min, imag_min, m);

  // The largest coordinate of the picture: the bounds, and the far pixels of the axis
  // that the scale does not fit (they may lie past its bound).
  Zahl groesste(64), t(64), u(genau);
  mpfr_set_ui(groesste, 2, MPFR_RNDN);
  const auto nimm = [&](mpfr_srcptr x) {
    mpfr_abs(t, x, MPFR_RNDU);
    mpfr_max(groesste, groesste, t, MPFR_RNDU);
  };
  for (const Dezimal& z : d) {
    mpfr_set_str(t, z.text.c_str(), 10, MPFR_RNDN);
    nimm(t);
  }
  mpfr_si_div(u, breite, m, MPFR_RNDN);
  mpfr_add(u, u, mag_min, MPFR_RNDN);
  nimm(u);
  mpfr_si_div(u, hoehe, m, MPFR_RNDN);
  mpfr_add(u, u, imag_min, MPFR_RNDN);
  nimm(u);
  mpfr_mul(t, groesste, m, MPFR_RNDU);
  mpfr_log2(t, t, MPFR_RNDU);
  mpfr_ceil(t, t);
  const long bits = std::max(0L, mpfr_get_si(t, MPFR_RNDU)) + 64;
  PruefeBits(bits);
  return bits;
}

Raster::Raster(const Tiefansicht& a, int32_t breite, int32_t hoehe, long bits) : bits_(bits) {
  PruefeGroesse(breite, hoehe);
  PruefeBits(bits);
  mpfr_inits2(bits, mag_min_, imag_min_, m_, static_cast<mpfr_ptr>(nullptr));
  try {
    LiesRahmen(a, breite, hoehe, bits, mag_min_, imag_min_, m_);
  } catch (...) {
    mpfr_clears(mag_min_, imag_min_, m_, static_cast<mpfr_ptr>(nullptr));
    throw;
  }
}

Raster::~Raster() { mpfr_clears(mag_min_, imag_min_, m_, static_cast<mpfr_ptr>(nullptr)); }

void Raster::Punkt(int32_t s, int32_t z, mpfr_t re, mpfr_t im) const {
  mpfr_set_prec(re, bits_);
  mpfr_set_prec(im, bits_);
  mpfr_si_div(re, s, m_, MPFR_RNDN);
  mpfr_add(re, mag_min_, re, MPFR_RNDN);
  mpfr_si_div(im, z, m_, MPFR_RNDN);
  mpfr_add(im, imag_min_, im, MPFR_RNDN);
}

namespace {

// The walk of one thread: its variables are made once and reused for every pixel and
// step, so no step allocates.
class Gaenger {
 public:
  Gaenger(long bits, const rechnen::Modus& modus, int32_t grenze)
      : modus_(modus),
        grenze_(grenze),
        cr_(bits),
        ci_(bits),
        zr_(bits),
        zi_(bits),
        a_(bits),
        b_(bits),
        t_(bits),
        u_(bits),
        sinus_(bits),
        kosinus_(bits),
        sinh_(bits),
        cosh_(bits) {}

  // Julia mode: the constant, set once.
  void SetzeKonstante(mpfr_srcptr re, mpfr_srcptr im) {
    mpfr_set(cr_, re, MPFR_RNDN);
    mpfr_set(ci_, im, MPFR_RNDN);
  }

  int32_t Zaehle(mpfr_srcptr x, mpfr_srcptr y) {
    mpfr_set(zr_, x, MPFR_RNDN);
    mpfr_set(zi_, y, MPFR_RNDN);
    if (!modus_.julia) SetzeKonstante(x, y);
    int32_t i = 0;
    for (;;) {
      mpfr_sqr(a_, zr_, MPFR_RNDN);
      mpfr_sqr(b_, zi_, MPFR_RNDN);
      mpfr_add(t_, a_, b_, MPFR_RNDN);
      if (mpfr_cmp_ui(t_, 4) >= 0 || mpfr_nan_p(t_)) break;
      if (i >= grenze_) break;
      Schritt();
      i = i + 1;
    }
    return i;
  }

 private:
  // z = f(z) + c; a_ and b_ hold zr^2 and zi^2 from the escape test.
  void Schritt() {
    switch (modus_.formel) {
      case Formel::hoch2:
        mpfr_mul(zi_, zr_, zi_, MPFR_RNDN);
        mpfr_mul_2ui(zi_, zi_, 1, MPFR_RNDN);
        mpfr_sub(zr_, a_, b_, MPFR_RNDN);
        break;
      case Formel::hoch3:
        // (zr^2 - 3 zi^2) zr + i (3 zr^2 - zi^2) zi
        mpfr_mul_ui(t_, b_, 3, MPFR_RNDN);
        mpfr_sub(t_, a_, t_, MPFR_RNDN);
        mpfr_mul_ui(u_, a_, 3, MPFR_RNDN);
        mpfr_sub(u_, u_, b_, MPFR_RNDN);
        mpfr_mul(zr_, t_, zr_, MPFR_RNDN);
        mpfr_mul(zi_, u_, zi_, MPFR_RNDN);
        break;
      case Formel::hoch4:
        // (z^2)^2 with z^2 = (zr^2 - zi^2) + i 2 zr zi
        mpfr_mul(u_, zr_, zi_, MPFR_RNDN);
        mpfr_mul_2ui(u_, u_, 1, MPFR_RNDN);
        mpfr_sub(t_, a_, b_, MPFR_RNDN);
        mpfr_sqr(a_, t_, MPFR_RNDN);
        mpfr_sqr(b_, u_, MPFR_RNDN);
        mpfr_mul(zi_, t_, u_, MPFR_RNDN);
        mpfr_mul_2ui(zi_, zi_, 1, MPFR_RNDN);
        mpfr_sub(zr_, a_, b_, MPFR_RNDN);
        break;
      case Formel::sinus:
        // sin(x + iy) = sin x cosh y + i cos x sinh y
        mpfr_sin_cos(sinus_, kosinus_, zr_, MPFR_RNDN);
        mpfr_sinh_cosh(sinh_, cosh_, zi_, MPFR_RNDN);
        mpfr_mul(zr_, sinus_, cosh_, MPFR_RNDN);
        mpfr_mul(zi_, kosinus_, sinh_, MPFR_RNDN);
        break;
      case Formel::kosinus:
        // cos(x + iy) = cos x cosh y - i sin x sinh y
        mpfr_sin_cos(sinus_, kosinus_, zr_, MPFR_RNDN);
        mpfr_sinh_cosh(sinh_, cosh_, zi_, MPFR_RNDN);
        mpfr_mul(zr_, kosinus_, cosh_, MPFR_RNDN);
        mpfr_mul(zi_, sinus_, sinh_, MPFR_RNDN);
        mpfr_neg(zi_, zi_, MPFR_RNDN);
        break;
    }
    mpfr_add(zr_, zr_, cr_, MPFR_RNDN);
    mpfr_add(zi_, zi_, ci_, MPFR_RNDN);
  }

  rechnen::Modus modus_;
  int32_t grenze_;
  Zahl cr_, ci_, zr_, zi_, a_, b_, t_, u_, sinus_, kosinus_, sinh_, cosh_;
};

}  // namespace

std::vector<int32_t> Zaehlungen(const Tiefansicht& a, const rechnen::Modus& modus, int32_t breite,
                                int32_t hoehe, long bits) {
  PruefeGroesse(breite, hoehe);
  PruefeBits(bits);
  const Dezimal j_re = LiesDezimal(a.mag_j, "mag_j");
  const Dezimal j_im = LiesDezimal(a.imag_j, "imag_j");
  if (breite == 0 || hoehe == 0) return {};
  const Raster raster(a, breite, hoehe, bits);
  const int64_t anzahl = int64_t{breite} * hoehe;
  std::vector<int32_t> zaehlungen(static_cast<size_t>(anzahl), 0);
  if (a.iterationen <= 0) return zaehlungen;
  Zahl jr(bits), ji(bits);
  mpfr_set_str(jr, j_re.text.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(ji, j_im.text.c_str(), 10, MPFR_RNDN);

  // Pixels differ in cost by orders of magnitude (inside ones run to the limit), so
  // they are handed out one at a time.
#pragma omp parallel
  {
    Gaenger gaenger(bits, modus, a.iterationen);
    if (modus.julia) gaenger.SetzeKonstante(jr, ji);
    Zahl x(bits), y(bits);
#pragma omp for schedule(dynamic, 1)
    for (int64_t k = 0; k < anzahl; ++k) {
      raster.Punkt(static_cast<int32_t>(k % breite), static_cast<int32_t>(k / breite), x, y);
      zaehlungen[static_cast<size_t>(k)] = gaenger.Zaehle(x, y);
    }
  }
  return zaehlungen;
}

Urteil Vergleiche(const std::vector<int32_t>& tief, const std::vector<int32_t>& wahr_p,
                  const std::vector<int32_t>& wahr_p64, int32_t breite, int32_t hoehe) {
  PruefeGroesse(breite, hoehe);
  const size_t anzahl = static_cast<size_t>(int64_t{breite} * hoehe);
  if (tief.size() != anzahl || wahr_p.size() != anzahl || wahr_p64.size() != anzahl)
    throw Fehler("Vergleich von " + std::to_string(tief.size()) + ", " +
                 std::to_string(wahr_p.size()) + " und " + std::to_string(wahr_p64.size()) +
                 " Zählungen für ein Bild von " + std::to_string(breite) + " x " +
                 std::to_string(hoehe) + " Pixeln");
  Urteil u;
  // 0: left out (chaotic), 1: equal, 2: differs.
  std::vector<uint8_t> art(anzahl);
  std::ostringstream abweichungen;
  int gezeigt = 0;
  for (size_t k = 0; k < anzahl; ++k) {
    if (wahr_p[k] != wahr_p64[k]) {
      ++u.chaotisch;
      continue;
    }
    ++u.verglichen;
    if (tief[k] == wahr_p[k]) {
      ++u.gleich;
      art[k] = 1;
      continue;
    }
    art[k] = 2;
    if (gezeigt++ < 12)
      abweichungen << " (" << k % static_cast<size_t>(breite) << ", "
                   << k / static_cast<size_t>(breite) << "): " << tief[k] << " statt " << wahr_p[k]
                   << ";";
  }
  u.anteil = u.verglichen > 0 ? double(u.gleich) / double(u.verglichen) : 0.0;

  std::ostringstream bericht;
  bericht << u.gleich << " von " << u.verglichen << " verglichenen Pixeln gleich ("
          << 100.0 * u.anteil << " %), " << u.chaotisch << " chaotisch ausgelassen";
  if (u.verglichen == 0) bericht << "; kein Pixel zu vergleichen";
  int bloecke = 0;
  for (int32_t z = 0; z + 3 <= hoehe; ++z) {
    for (int32_t s = 0; s + 3 <= breite; ++s) {
      bool alle = true;
      for (int32_t dz = 0; dz < 3 && alle; ++dz)
        for (int32_t ds = 0; ds < 3 && alle; ++ds)
          alle = art[static_cast<size_t>(z + dz) * static_cast<size_t>(breite) +
                     static_cast<size_t>(s + ds)] == 2;
      if (!alle) continue;
      u.glitch = true;
      if (bloecke++ < 4)
        bericht << "; Glitch: 3 x 3 Pixel ab (" << s << ", " << z << ") alle falsch";
    }
  }
  if (bloecke > 4) bericht << "; " << bloecke << " falsche 3 x 3 Blöcke in allem";
  if (gezeigt > 0)
    bericht << "; " << gezeigt << " Abweichungen (s, z), die ersten:" << abweichungen.str();
  u.bericht = bericht.str();
  return u;
}

namespace {

std::string OhneRand(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

Tabellenansicht LiesAnsicht(const std::string& pfad) {
  std::ifstream datei(pfad);
  if (!datei) throw Fehler("Die Ansicht '" + pfad + "' lässt sich nicht öffnen");
  std::map<std::string, std::pair<std::string, int>> werte;  // value, line
  static const char* const kSchluessel[] = {"formel",      "julia",    "mag_min", "mag_max",
                                            "imag_min",    "imag_max", "mag_j",   "imag_j",
                                            "iterationen", "breite",   "hoehe",   "nur_bench"};
  Tabellenansicht t;
  std::string zeile;
  int nummer = 0;
  while (std::getline(datei, zeile)) {
    ++nummer;
    const std::string inhalt = OhneRand(zeile);
    if (inhalt.empty()) continue;
    if (inhalt[0] == '#') {
      if (!t.beschreibung.empty()) t.beschreibung += ' ';
      t.beschreibung += OhneRand(inhalt.substr(1));
      continue;
    }
    const auto ort = [&] { return pfad + ", Zeile " + std::to_string(nummer) + ": "; };
    const size_t gleich = inhalt.find('=');
    if (gleich == std::string::npos)
      throw Fehler(ort() + "'" + inhalt + "' ist keine Zeile 'Schlüssel = Wert'");
    const std::string schluessel = OhneRand(inhalt.substr(0, gleich));
    const std::string wert = OhneRand(inhalt.substr(gleich + 1));
    if (std::find_if(std::begin(kSchluessel), std::end(kSchluessel),
                     [&](const char* k) { return schluessel == k; }) == std::end(kSchluessel))
      throw Fehler(ort() + "unbekannter Schlüssel '" + schluessel + "'");
    if (!werte.emplace(schluessel, std::make_pair(wert, nummer)).second)
      throw Fehler(ort() + "der Schlüssel '" + schluessel + "' steht zum zweiten Mal da");
  }
  if (datei.bad()) throw Fehler("Die Ansicht '" + pfad + "' lässt sich nicht lesen");

  const auto hole = [&](const std::string& k) -> const std::pair<std::string, int>& {
    const auto it = werte.find(k);
    if (it == werte.end()) throw Fehler(pfad + ": der Schlüssel '" + k + "' fehlt");
    return it->second;
  };
  const auto falsch = [&](const std::string& k, const std::string& was) {
    const auto& [wert, zeile_k] = hole(k);
    return Fehler(pfad + ", Zeile " + std::to_string(zeile_k) + ": " + k + " = '" + wert +
                  "' ist " + was);
  };
  const auto wahrheitswert = [&](const std::string& k) {
    const std::string& w = hole(k).first;
    if (w == "true") return true;
    if (w == "false") return false;
    throw falsch(k, "weder true noch false");
  };
  const auto ganzzahl = [&](const std::string& k, int32_t kleinste, int32_t groesste) {
    const std::string& w = hole(k).first;
    int32_t v = 0;
    const auto [ende, fehler] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (w.empty() || fehler != std::errc() || ende != w.data() + w.size() || v < kleinste ||
        v > groesste)
      throw falsch(k, "keine ganze Zahl von " + std::to_string(kleinste) + " bis " +
                          std::to_string(groesste));
    return v;
  };
  const auto zahl = [&](const std::string& k) {
    const std::string& w = hole(k).first;
    try {
      LiesDezimal(w, k.c_str());
    } catch (const Fehler&) {
      throw falsch(k, "keine Dezimalzahl");
    }
    return w;
  };

  const std::string& formel = hole("formel").first;
  if (formel == "z2")
    t.modus.formel = Formel::hoch2;
  else if (formel == "z3")
    t.modus.formel = Formel::hoch3;
  else if (formel == "z4")
    t.modus.formel = Formel::hoch4;
  else if (formel == "sin")
    t.modus.formel = Formel::sinus;
  else if (formel == "cos")
    t.modus.formel = Formel::kosinus;
  else
    throw falsch("formel", "keine der Formeln z2, z3, z4, sin, cos");
  t.modus.julia = wahrheitswert("julia");
  t.ansicht.mag_min = zahl("mag_min");
  t.ansicht.mag_max = zahl("mag_max");
  t.ansicht.imag_min = zahl("imag_min");
  t.ansicht.imag_max = zahl("imag_max");
  t.ansicht.mag_j = zahl("mag_j");
  t.ansicht.imag_j = zahl("imag_j");
  t.ansicht.iterationen = ganzzahl("iterationen", std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max());
  // A table picture is small by design; the bound keeps a typo from asking for gigabytes.
  t.breite = ganzzahl("breite", 1, 4096);
  t.hoehe = ganzzahl("hoehe", 1, 4096);
  if (werte.count("nur_bench")) t.nur_bench = wahrheitswert("nur_bench");
  return t;
}

std::vector<std::string> Ansichtsdateien(const std::string& ordner) {
  std::vector<std::string> pfade;
  for (const auto& e : std::filesystem::directory_iterator(ordner))
    if (e.path().extension() == ".txt") pfade.push_back(e.path().string());
  std::sort(pfade.begin(), pfade.end());
  return pfade;
}

}  // namespace wahrheit
