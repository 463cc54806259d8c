// The kinds of deep views the truth hunt draws.
#include "jagd/klassen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "jagd/bahn.h"

namespace jagd {

const char* Klassenname(Klasse k) {
  switch (k) {
    case Klasse::minibrot: return "minibrot";
    case Klasse::misiurewicz: return "misiurewicz";
    case Klasse::niveau: return "niveau";
    case Klasse::rand2: return "rand2";
    case Klasse::julia: return "julia";
    case Klasse::trig: return "trig";
    case Klasse::typwechsel: return "typwechsel";
  }
  return "?";
}

std::optional<Klasse> KlasseNamens(const std::string& name) {
  for (const Klasse k : kKlassen)
    if (name == Klassenname(k)) return k;
  return std::nullopt;
}

Zufall::Zufall(uint64_t saat, uint64_t klasse) {
  // Both words through the seed sequence, so that neighbouring seeds start far apart.
  std::seed_seq folge{uint32_t(saat), uint32_t(saat >> 32), uint32_t(klasse)};
  g_.seed(folge);
}

double Zufall::Gleich(double a, double b) {
  const double u = double(g_() >> 11) * 0x1p-53;
  return a + (b - a) * u;
}

double Zufall::LogGleich(double a, double b) {
  return std::exp(Gleich(std::log(a), std::log(b)));
}

int64_t Zufall::Ganz(int64_t a, int64_t b) {
  const uint64_t n = uint64_t(b - a) + 1;
  return a + int64_t(g_() % n);
}

namespace {

// The formulas the kinds of views draw from.
const std::vector<Formel> kPolynome = {Formel::hoch2, Formel::hoch3, Formel::hoch4};
const std::vector<Formel> kAlle = {Formel::hoch2, Formel::hoch3, Formel::hoch4, Formel::sinus,
                                   Formel::kosinus};

constexpr double kLog2Von10 = 3.321928094887362;
constexpr double kPi = 3.14159265358979323846;

// The bits of the truth for a view at spacing 2^log2_abstand whose coordinates stay below
// 2^kopf (at least 2): as wahrheit::Wahrheitsbits counts them.
long Wahrheitsbits(double log2_abstand, double kopf) {
  return long(std::ceil(std::max(kopf, 1.0) + 1 - log2_abstand)) + 64;
}

// The reference orbits the deep road makes for a view: the critical points' and, in Julia
// mode and for sine and cosine, the middle pixel's; and a couple of further references.
int Bahnen(Formel f, bool julia) {
  const int kritisch = f == Formel::sinus ? 2 : 1;
  return kritisch + (Polynom(f) && !julia ? 0 : 1) + 2;
}

double KostenSchaetzung(Formel f, bool julia, long bits, int64_t pixel, double schritte) {
  return (2.0 * double(pixel) + Bahnen(f, julia)) * schritte * Schrittkosten(f, bits) * 1e-6;
}

struct Form {
  int32_t b = 1, h = 1;
};

// 1 x N, N x 1 (N >= 3: a pixel alone is the deep road's reference and proves nothing)
// or any size up to 32 a side; `gerade`: both sides even.
Form ZieheForm(Zufall& z, bool gerade) {
  const double r = z.Gleich(0, 1);
  Form f;
  if (r < 0.12)
    f = {1, int32_t(z.Ganz(3, 32))};
  else if (r < 0.24)
    f = {int32_t(z.Ganz(3, 32)), 1};
  else
    f = {int32_t(z.Ganz(2, 32)), int32_t(z.Ganz(2, 32))};
  if (gerade) {
    f.b += f.b % 2;
    f.h += f.h % 2;
  }
  return f;
}

// The form shrunk until the view keeps the budget, or down to its least size (a line of
// three, or 2 x 2: one pixel alone is the deep road's reference and proves nothing); the
// estimate it reaches.
double Passe(Form& form, Formel f, bool julia, long bits, double schritte, bool gerade) {
  for (;;) {
    const double k = KostenSchaetzung(f, julia, bits, int64_t(form.b) * form.h, schritte);
    if (k <= kBudgetSekunden) return k;
    int32_t& lang = form.b >= form.h ? form.b : form.h;
    int32_t& kurz = form.b >= form.h ? form.h : form.b;
    // The longer side down first, to the shorter one's length or to 3 for a line.
    const int32_t boden = kurz == 1 ? 3 : 2;
    if (lang > boden && (lang > kurz || kurz == 1)) {
      int32_t neu = std::max(boden, lang * 3 / 4);
      if (gerade) neu += neu % 2;
      if (neu >= lang) return k;
      lang = neu;
    } else if (kurz > 2) {
      int32_t neu = std::max(2, kurz * 3 / 4);
      if (gerade) neu += neu % 2;
      if (neu >= kurz) return k;
      kurz = neu;
    } else {
      return k;
    }
  }
}

std::string Zahltext(double v, int stellen) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.*f", stellen, v);
  std::string s = puffer;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string Kurz(double v) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.3g", v);
  return puffer;
}

// 10^x for |x| past the double range, as text.
std::string Zehnerpotenz(double log10) {
  const double e = std::floor(log10);
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.2fe%.0f", std::pow(10.0, log10 - e), e);
  return puffer;
}

Komplex Punkt(long bits, double re, double im) { return Komplex(bits, re, im); }

// The set's box in the plane of view points.
struct Kasten {
  double re0, re1, im0, im1;
};
Kasten Standardkasten(Formel f) {
  switch (f) {
    case Formel::hoch2: return {-2.1, 0.6, -1.2, 1.2};
    case Formel::hoch3:
    case Formel::hoch4: return {-1.3, 1.3, -1.3, 1.3};
    case Formel::sinus:
    case Formel::kosinus: return {-4, 4, -3, 3};
  }
  return {-2, 2, -2, 2};
}

Komplex ImKasten(Zufall& z, const Kasten& k, long bits) {
  const double re = z.Gleich(k.re0, k.re1);
  const double im = z.Gleich(k.im0, k.im1);
  return Punkt(bits, re, im);
}

// Two points of the box, one whose count stays below `schwelle` and one that reaches it.
bool Paar(const Dynamik& d, Zufall& z, const Kasten& k, int32_t schwelle, Komplex& aussen,
          Komplex& innen) {
  bool a = false, i = false;
  for (int versuch = 0; versuch < 600 && !(a && i); ++versuch) {
    const Komplex p = ImKasten(z, k, 96);
    const int32_t n = Zaehlung(d, p, schwelle, 96);
    if (n >= schwelle && !i) {
      innen = p;
      i = true;
    } else if (n < schwelle && n >= 1 && !a) {
      aussen = p;
      a = true;
    }
  }
  return a && i;
}

// A point on the boundary of the standard set of a polynomial formula, to about 1e-14: by
// bisection between a point that escapes within 1000 steps and one that does not.
std::optional<Komplex> Randpunkt(Formel f, Zufall& z) {
  Dynamik d;
  d.formel = f;
  Komplex a(96), b(96);
  if (!Paar(d, z, Standardkasten(f), 1000, a, b)) return std::nullopt;
  if (!Halbiere(d, a, b, 1000, -48)) return std::nullopt;
  return b;
}

// A Julia constant as short exact text: for the polynomial formulas near the boundary of
// their standard set (connected, finely structured Julia sets), else anywhere in a box.
void ZieheKonstante(Formel f, Zufall& z, Dynamik& d) {
  double re = 0, im = 0;
  std::optional<Komplex> r;
  if (Polynom(f) && z.Ja(0.7)) r = Randpunkt(f, z);
  if (r) {
    const double a = std::pow(10.0, -z.Gleich(1, 3.5)), w = z.Gleich(0, 2 * kPi);
    re = r->re.D() + a * std::cos(w);
    im = r->im.D() + a * std::sin(w);
    d.j_re = Zahltext(re, 12);
    d.j_im = Zahltext(im, 12);
    return;
  }
  const Kasten k = Polynom(f) ? Standardkasten(f) : Kasten{-2, 2, -1.5, 1.5};
  d.j_re = Zahltext(z.Gleich(k.re0, k.re1), 6);
  d.j_im = Zahltext(z.Gleich(k.im0, k.im1), 6);
}

std::string Konstantentext(const Dynamik& d) {
  if (!d.julia) return "";
  const bool minus = !d.j_im.empty() && d.j_im[0] == '-';
  return ", Julia constant " + d.j_re + (minus ? " - " : " + ") +
         (minus ? d.j_im.substr(1) : d.j_im) + "i";
}

// The pixel coordinates of point p in the view: (p - min) / spacing.
std::pair<double, double> PixelVon(const Gitter& g, const Komplex& p) {
  const long bits = std::max(p.Bits(), long(double(g.stellen) * kLog2Von10) + 96);
  const Komplex ecke = Pixelpunkt(g, 0, 0, bits);
  Zahl s(bits), zehn(bits), d(bits);
  mpfr_set_z(*s, *g.schritt, MPFR_RNDN);
  mpfr_ui_pow_ui(*zehn, 10, unsigned(std::max(g.stellen, 0L)), MPFR_RNDN);
  mpfr_div(*s, *s, *zehn, MPFR_RNDN);
  mpfr_sub(*d, *p.re, *ecke.re, MPFR_RNDN);
  mpfr_div(*d, *d, *s, MPFR_RNDN);
  const double x = d.D();
  mpfr_sub(*d, *p.im, *ecke.im, MPFR_RNDN);
  mpfr_div(*d, *d, *s, MPFR_RNDN);
  return {x, d.D()};
}

std::string PixelText(const std::pair<double, double>& p) {
  const auto t = [](double v) {
    if (std::fabs(v) > 1e6) return Kurz(v);
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "%.3f", v);
    return std::string(puffer);
  };
  return "(" + t(p.first) + ", " + t(p.second) + ")";
}

int32_t Grenze(double v) { return int32_t(std::clamp(std::llround(v), 1LL, 2'000'000'000LL)); }

// ---- misiurewicz points -------------------------------------------------------------

struct Misiurewiczpunkt {
  Komplex c{128};
  Vorperiodisch m;
};

// A Misiurewicz point of random preperiod and period by Newton's method from a point of
// the boundary or the box, whose cycle repels by at least 2^staerke a step (weaker ones
// lie near parabolic points, where every pixel takes tens of thousands of steps).
std::optional<Misiurewiczpunkt> FindeMisiurewicz(Formel f, Zufall& z, double staerke) {
  for (int versuch = 0; versuch < 60; ++versuch) {
    const int k = int(z.Ganz(1, 10));
    const int p = int(z.Ganz(1, 6));
    Misiurewiczpunkt mp;
    if (z.Ja(0.5)) {
      const std::optional<Komplex> rand = Randpunkt(f, z);
      if (!rand) continue;
      mp.c = *rand;
    } else {
      mp.c = ImKasten(z, Standardkasten(f), 128);
    }
    mp.c.Genauigkeit(128);
    if (!MisiurewiczNewton(f, mp.c, k, p, 128, 100)) continue;
    const std::optional<Vorperiodisch> m = BestimmeMisiurewicz(f, mp.c, k, p);
    if (!m || m->log2_multiplikator < staerke * m->periode) continue;
    // Not the tip c = -2 of z^2 (0 -> -2 -> 2 -> 2): its grid lines hold points on the
    // escape circle, whose count follows the last bit's rounding (rand2 draws the tip).
    if (Log2Betrag(mp.c) > 0.999) continue;
    mp.m = *m;
    return mp;
  }
  return std::nullopt;
}

// ---- minibrot -------------------------------------------------------------------------

struct Minibrot {
  Komplex kern{64};
  int64_t periode = 0;
  Groesse groesse;
};

// A minibrot of about the size 10^log10_ziel: near a Misiurewicz point, the orbit of a
// point 2^-n away follows the cycle until n / log2(multiplier) steps and comes back near
// 0, so the lowest period in a disc of radius r there belongs to a minibrot of size about
// r^(d / (d - 1)). The ball method on such a disc beside the point, and Newton's method.
std::optional<Minibrot> MinibrotDerGroesse(Formel f, Zufall& z, double log10_ziel) {
  const int d = Grad(f);
  const std::optional<Misiurewiczpunkt> mp = FindeMisiurewicz(f, z, 0.3);
  if (!mp) return std::nullopt;
  const double log2_r =
      (log10_ziel * double(d - 1) / double(d) + z.Gleich(-0.3, 0.3)) * kLog2Von10;
  const long bits_r = long(-log2_r) + 96;
  Komplex punkt = mp->c;
  if (!MisiurewiczNewton(f, punkt, mp->m.vor, mp->m.periode, bits_r, 40)) return std::nullopt;
  for (int versuch = 0; versuch < 6; ++versuch) {
    Komplex c = punkt;
    const double w = z.Gleich(0, 2 * kPi), rho = z.Gleich(0, 0.7);
    Zahl v(64);
    mpfr_set_d(*v, rho * std::cos(w), MPFR_RNDN);
    mpfr_mul_2si(*v, *v, long(std::floor(log2_r)), MPFR_RNDN);
    mpfr_mul_d(*v, *v, std::exp2(log2_r - std::floor(log2_r)), MPFR_RNDN);
    mpfr_add(*c.re, *c.re, *v, MPFR_RNDN);
    mpfr_set_d(*v, rho * std::sin(w), MPFR_RNDN);
    mpfr_mul_2si(*v, *v, long(std::floor(log2_r)), MPFR_RNDN);
    mpfr_mul_d(*v, *v, std::exp2(log2_r - std::floor(log2_r)), MPFR_RNDN);
    mpfr_add(*c.im, *c.im, *v, MPFR_RNDN);
    Minibrot m;
    m.periode = Ballperiode(f, c, log2_r, 100000);
    if (m.periode < 1) continue;
    long bits = long(-log2_r * double(d) / double(d - 1)) + 160;
    if (!Kern(f, c, m.periode, bits, log2_r + 2, 80)) continue;
    m.periode = WahrePeriode(f, c, m.periode);
    if (m.periode < 1) continue;
    m.groesse = Minibrotgroesse(f, c, m.periode);
    const long noetig = long(-m.groesse.log10 * kLog2Von10) + 100;
    if (bits < noetig) {
      bits = noetig + 64;
      if (!Kern(f, c, m.periode, bits, log2_r + 2, 30)) continue;
      m.groesse = Minibrotgroesse(f, c, m.periode);
    }
    m.kern = c;
    return m;
  }
  return std::nullopt;
}

std::optional<Zug> ZieheMinibrot(Zufall& z, std::string& warum) {
  const std::vector<Formel>& formeln = kPolynome;
  const Formel f = z.Wahl(formeln);
  // The size aimed at: half of them in the band past the double range.
  const double tiefst = f == Formel::hoch2 ? 600 : f == Formel::hoch3 ? 850 : 1100;
  const double ziel = z.Ja(0.5) ? -z.Gleich(310, tiefst) : -z.LogGleich(5, 300);
  std::optional<Minibrot> m;
  for (int versuch = 0; versuch < 8 && !m; ++versuch) m = MinibrotDerGroesse(f, z, ziel);
  if (!m) {
    warum = "no minibrot of size 1e" + Kurz(ziel);
    return std::nullopt;
  }
  const int64_t p = m->periode;
  const double log10_s = m->groesse.log10;

  // The view: around the nucleus, a few sizes wide down to far inside, or on the edge of
  // the minibrot.
  Form form = ZieheForm(z, false);
  const bool am_rand = z.Ja(0.35);
  const double log10_w = log10_s + (am_rand ? -z.Gleich(0.5, 4) : z.Gleich(-3, 0.7));
  const Abstand a = AbstandZu(log10_w - std::log10(double(std::max(form.b, form.h))));
  const long bits = Wahrheitsbits(a.Log2(), 2);
  if (m->kern.Bits() < bits + 64) {
    if (!Kern(f, m->kern, p, bits + 96, log10_s * kLog2Von10, 20)) {
      warum = "the nucleus did not settle at the view's precision";
      return std::nullopt;
    }
  }
  // The limit: mostly some periods, sometimes below one period (no nucleus reference).
  int32_t grenze = z.Ja(0.1) ? Grenze(double(p) * z.Gleich(0.3, 0.95))
                             : Grenze(double(p) * z.LogGleich(1.5, 40));
  double kosten = Passe(form, f, false, bits, grenze, false);
  while (kosten > kBudgetSekunden && grenze > 2 * p) {
    grenze = Grenze(grenze * 0.7);
    kosten = KostenSchaetzung(f, false, bits, int64_t(form.b) * form.h, grenze);
  }
  if (kosten > kHoechstSekunden) {
    warum = "too costly";
    return std::nullopt;
  }
  Komplex anker = m->kern;
  anker.Genauigkeit(bits + 96);
  std::string wo = "around the nucleus";
  double dx = 0, dy = 0;
  if (am_rand && grenze > p) {
    // Bisection from the nucleus (inside) outwards along a ray to three sizes away.
    Dynamik dyn;
    dyn.formel = f;
    Komplex aussen = anker, schritt(64);
    const double w = z.Gleich(0, 2 * kPi);
    mpfr_hypot(*schritt.re, *m->groesse.wert.re, *m->groesse.wert.im, MPFR_RNDN);
    mpfr_mul_d(*schritt.im, *schritt.re, 3 * std::sin(w), MPFR_RNDN);
    mpfr_mul_d(*schritt.re, *schritt.re, 3 * std::cos(w), MPFR_RNDN);
    mpfr_add(*aussen.re, *aussen.re, *schritt.re, MPFR_RNDN);
    mpfr_add(*aussen.im, *aussen.im, *schritt.im, MPFR_RNDN);
    Komplex innen = anker;
    if (Halbiere(dyn, aussen, innen, grenze, a.Log2() - 4)) {
      const bool drin = z.Ja(0.5);
      anker = drin ? innen : aussen;
      anker.Genauigkeit(bits + 96);
      wo = "on its edge at the limit (the middle pixel beside the bisection's end that " +
           std::string(drin ? "reaches the limit" : "escapes") + ")";
    }
  }
  if (wo == "around the nucleus") {
    // The nucleus inside the view or beside it.
    dx = z.Gleich(-0.8, 0.8) * form.b;
    dy = z.Gleich(-0.8, 0.8) * form.h;
  }
  Zug zug;
  zug.gitter = Platziere(f, false, "0", "0", anker, -dx, -dy, a, form.b, form.h, grenze,
                         int(z.Ganz(4, 12)));
  const std::pair<double, double> kp = PixelVon(zug.gitter, m->kern);
  std::ostringstream o;
  o << Formelbild(f) << " minibrot of period " << p << ", size " << Zehnerpotenz(log10_s)
    << ", view " << Kurz(std::pow(10.0, log10_w - log10_s)) << " sizes wide " << wo
    << "; the nucleus at pixel " << PixelText(kp);
  zug.beschreibung = o.str();
  return zug;
}

// ---- misiurewicz ----------------------------------------------------------------------

std::optional<Zug> ZieheMisiurewicz(Zufall& z, std::optional<double> log10_abstand,
                                    std::string& warum) {
  const std::vector<Formel>& formeln = kPolynome;
  const Formel f = z.Wahl(formeln);
  // Mostly points whose pixels escape soon; some near parabolic ones.
  std::optional<Misiurewiczpunkt> mp = FindeMisiurewicz(f, z, z.Ja(0.8) ? 0.3 : 0);
  if (!mp) {
    warum = "Newton's method found no Misiurewicz point";
    return std::nullopt;
  }
  const Vorperiodisch* m = &mp->m;
  Komplex& c = mp->c;
  const bool exakt = z.Ja(0.35);
  Form form = ZieheForm(z, exakt);
  const double log10_h = log10_abstand ? *log10_abstand
                                       : -z.LogGleich(20, 6000) -
                                             std::log10(double(std::max(form.b, form.h)));
  const Abstand a = AbstandZu(log10_h);
  const long bits = Wahrheitsbits(a.Log2(), 2);
  if (!MisiurewiczNewton(f, c, m->vor, m->periode, bits + 128, 40)) {
    warum = "the Misiurewicz point did not settle at the view's precision";
    return std::nullopt;
  }
  const int64_t n = Fluchtschaetzung(f, c, *m, a.Log2() - 1, 50'000'000);
  int32_t grenze = z.Ja(0.15) ? Grenze(double(n) * z.Gleich(0.3, 0.9))
                              : Grenze(double(n) * z.Gleich(1.0, 3.0) + 10);
  const double kosten =
      Passe(form, f, false, bits, double(std::min<int64_t>(grenze, n + 20)), exakt);
  if (kosten > kHoechstSekunden) {
    warum = "too costly at " + Kurz(a.Log10());
    return std::nullopt;
  }
  double dx = 0, dy = 0;
  if (!exakt) {
    dx = z.Gleich(-0.5, 0.5);
    dy = z.Gleich(-0.5, 0.5);
    if (z.Ja(0.3)) {
      dx += z.Gleich(-0.25, 0.25) * form.b;
      dy += z.Gleich(-0.25, 0.25) * form.h;
    }
  }
  Zug zug;
  zug.gitter = Platziere(f, false, "0", "0", c, -dx, -dy, a, form.b, form.h, grenze,
                         int(z.Ganz(4, 16)));
  std::ostringstream o;
  o << Formelbild(f) << " Misiurewicz point of preperiod " << m->vor << " and period "
    << m->periode << " (multiplier 2^" << Kurz(m->log2_multiplikator) << "), spacing "
    << Zehnerpotenz(a.Log10()) << ", at pixel " << PixelText(PixelVon(zug.gitter, c))
    << (exakt ? ", a pixel on it" : "") << "; pixels there escape after about " << n
    << " steps";
  zug.beschreibung = o.str();
  return zug;
}

// ---- niveau ---------------------------------------------------------------------------

std::optional<Zug> ZieheNiveau(Zufall& z, std::optional<double> log10_abstand,
                               std::string& warum) {
  const std::vector<Formel>& alle = kAlle;
  const std::vector<Formel>& polynome = kPolynome;
  // Sine and cosine cost a thousand times a square at 8000 bits: not past 1e-2500.
  const bool tief = log10_abstand && *log10_abstand < -2500;
  Dynamik d;
  d.formel = z.Wahl(tief ? polynome : alle);
  d.julia = z.Ja(0.2);
  if (d.julia) ZieheKonstante(d.formel, z, d);
  const Form vorlaeufig = ZieheForm(z, false);
  const double log10_h =
      log10_abstand ? *log10_abstand
                    : -z.LogGleich(15, 5000) -
                          std::log10(double(std::max(vorlaeufig.b, vorlaeufig.h)));
  const long bits_h = Wahrheitsbits(log10_h * kLog2Von10, 3);
  // Counts up to 200, fewer where each step of the level's Newton's method costs much.
  const double schritt = Schrittkosten(d.formel, bits_h + 128);
  const int32_t hoechstens = int32_t(std::clamp(0.4e6 / (12 * schritt), 1.0, 200.0));
  const int32_t k = int32_t(z.Ganz(1, hoechstens));
  const Kasten kasten = d.julia ? Kasten{-2, 2, -2, 2} : Standardkasten(d.formel);
  Komplex a(96), b(96);
  if (!Paar(d, z, kasten, k + 1, a, b) || !Halbiere(d, a, b, k + 1, -100)) {
    warum = "no two points of counts either side of " + std::to_string(k);
    return std::nullopt;
  }
  const int32_t i = Zaehlung(d, a, k + 1, 160);
  const int32_t j = Zaehlung(d, b, k + 1, 160);
  if (i > k || j <= k) {
    warum = "the bisection's ends lost their counts";
    return std::nullopt;
  }
  // Along the segment from a to b, onto the level curve |z_i|^2 = 4 at the view's bits.
  const Abstand h = AbstandZu(log10_h);
  const long bits = Wahrheitsbits(h.Log2(), 3) + 64;
  Komplex x(bits), u(bits);
  mpfr_sub(*u.re, *b.re, *a.re, MPFR_RNDN);
  mpfr_sub(*u.im, *b.im, *a.im, MPFR_RNDN);
  {
    Zahl n(bits), t(bits);
    mpfr_hypot(*n, *u.re, *u.im, MPFR_RNDN);
    mpfr_div(*u.re, *u.re, *n, MPFR_RNDN);
    mpfr_div(*u.im, *u.im, *n, MPFR_RNDN);
  }
  mpfr_add(*x.re, *a.re, *b.re, MPFR_RNDN);
  mpfr_add(*x.im, *a.im, *b.im, MPFR_RNDN);
  mpfr_div_2ui(*x.re, *x.re, 1, MPFR_RNDN);
  mpfr_div_2ui(*x.im, *x.im, 1, MPFR_RNDN);
  if (!Niveaupunkt(d, x, u, i, bits, -90)) {
    warum = "Newton's method did not settle on the level curve";
    return std::nullopt;
  }
  // The middle pixel on the side of count i (towards the gradient) or of the higher count.
  const Komplex g = Gradient(d, x, i, 128);
  const double gr = g.re.D(), gi = g.im.D(), gb = std::hypot(gr, gi);
  if (!(gb > 0) || !std::isfinite(gb)) {
    warum = "no gradient on the level curve";
    return std::nullopt;
  }
  const bool frueher = z.Ja(0.5);
  const double anteil = z.Gleich(0.02, 0.48) * (frueher ? 1 : -1);
  Form form = vorlaeufig;
  const int32_t grenze = z.Ja(0.25) ? i + 1 : i + 1 + int32_t(z.Ganz(1, 400));
  const double kosten = Passe(form, d.formel, d.julia, bits - 64, std::min(grenze, i + 3), false);
  if (kosten > kHoechstSekunden) {
    warum = "too costly";
    return std::nullopt;
  }
  Zug zug;
  zug.gitter = Platziere(d.formel, d.julia, d.j_re, d.j_im, x, anteil * gr / gb, anteil * gi / gb,
                         h, form.b, form.h, grenze, int(z.Ganz(4, 12)));
  std::ostringstream o;
  o << Formelbild(d.formel) << Konstantentext(d) << ": the level curve between counts " << i
    << " and " << i + 1 << " (" << j << " at the bisection's inner end), spacing "
    << Zehnerpotenz(h.Log10()) << "; the middle pixel " << Kurz(std::fabs(anteil))
    << " spacings from it on the side of " << (frueher ? "the lower count" : "the higher count");
  zug.beschreibung = o.str();
  return zug;
}

// ---- rand2 ----------------------------------------------------------------------------

std::optional<Zug> ZieheRand2(Zufall& z, std::optional<double> log10_abstand,
                              std::string& warum) {
  const std::vector<Formel>& alle = kAlle;
  const bool tief = log10_abstand && *log10_abstand < -2500;
  const bool spitze = z.Ja(0.4);
  Dynamik d;
  d.formel = spitze ? Formel::hoch2 : z.Wahl(tief ? std::vector<Formel>(alle.begin(), alle.begin() + 3) : alle);
  d.julia = !spitze && z.Ja(0.25);
  if (d.julia) ZieheKonstante(d.formel, z, d);
  const bool exakt = z.Ja(0.3);
  Form form = ZieheForm(z, exakt);
  const double log10_h = log10_abstand ? *log10_abstand
                                       : -z.LogGleich(15, 10000) -
                                             std::log10(double(std::max(form.b, form.h)));
  const Abstand h = AbstandZu(log10_h);
  const long bits = Wahrheitsbits(h.Log2(), 2);
  Komplex anker(bits + 64);
  std::ostringstream o;
  int32_t grenze = 0;
  double schritte = 0;
  if (spitze) {
    mpfr_set_si(*anker.re, -2, MPFR_RNDN);
    Vorperiodisch m;
    m.vor = 2;
    m.periode = 1;
    m.log2_multiplikator = 2;
    const int64_t n = Fluchtschaetzung(Formel::hoch2, anker, m, h.Log2() - 1, 50'000'000);
    grenze = Grenze(double(n) * z.Gleich(0.8, 3) + 5);
    schritte = double(std::min<int64_t>(grenze, n + 5));
    o << "z^2 at the tip c = -2, spacing " << Zehnerpotenz(h.Log10())
      << "; pixels off the axis escape after about " << n << " steps";
  } else {
    const double w = z.Gleich(0, 2 * kPi);
    Zahl t(bits + 64, w);
    mpfr_sin_cos(*anker.im, *anker.re, *t, MPFR_RNDN);
    mpfr_mul_2ui(*anker.re, *anker.re, 1, MPFR_RNDN);
    mpfr_mul_2ui(*anker.im, *anker.im, 1, MPFR_RNDN);
    grenze = int32_t(z.Ganz(1, 1000));
    // What the middle of the circle's view costs: its own count, and a few more.
    const Komplex innen(96, 1.999999 * std::cos(w), 1.999999 * std::sin(w));
    schritte = std::min(double(grenze), double(Zaehlung(d, innen, grenze, 96)) + 5);
    o << Formelbild(d.formel) << Konstantentext(d) << ": the circle |" << (d.julia ? "z" : "c")
      << "| = 2 at angle " << Kurz(w) << ", spacing " << Zehnerpotenz(h.Log10());
  }
  const double kosten = Passe(form, d.formel, d.julia, bits, schritte, exakt);
  if (kosten > kHoechstSekunden) {
    warum = "too costly";
    return std::nullopt;
  }
  // The point on the middle pixel or beside it; the tip left of the middle, so that most
  // pixels lie on the side of the set (Re c > -2), on the axis itself where exact.
  double dx = 0, dy = 0;
  if (spitze) {
    // Never on a column through -2: it holds points (-2, y) whose |c|^2 - 4 = y^2 lies
    // far below the precision, where the escape test follows the last bit's rounding. A row
    // on the axis itself where exact: its pixels are real and stay in the set.
    dx = -(std::floor(z.Gleich(0, 0.45) * form.b) + z.Gleich(0.1, 0.9));
    dy = exakt ? 0 : (z.Ja(0.5) ? 1 : -1) * z.Gleich(0.1, 0.9);
  } else if (!exakt) {
    dx = z.Gleich(-1, 1);
    dy = z.Gleich(-1, 1);
  }
  Zug zug;
  // On the circle a grid point lies about 10^-extra spacings off it: far above the deep
  // road's resolution of a difference, 2^-53 spacings.
  zug.gitter = Platziere(d.formel, d.julia, d.j_re, d.j_im, anker, -dx, -dy, h, form.b, form.h,
                         grenze, int(z.Ganz(4, 8)));
  o << "; the point at pixel " << PixelText(PixelVon(zug.gitter, anker));
  zug.beschreibung = o.str();
  return zug;
}

// ---- julia and trig: bisection onto the edge ------------------------------------------

std::optional<Zug> ZieheKante(Zufall& z, bool julia, std::string& warum) {
  static const std::vector<Formel> julias = {Formel::hoch2, Formel::hoch3, Formel::sinus,
                                             Formel::kosinus};
  static const std::vector<Formel> trigs = {Formel::sinus, Formel::kosinus};
  Dynamik d;
  d.formel = z.Wahl(julia ? julias : trigs);
  d.julia = julia;
  const bool poly = Polynom(d.formel);
  const int32_t grenze = int32_t(poly ? z.LogGleich(100, 3000) : z.LogGleich(30, 500));
  Komplex a(96), b(96);
  bool paar = false;
  for (int versuch = 0; versuch < 8 && !paar; ++versuch) {
    if (julia) ZieheKonstante(d.formel, z, d);
    const Kasten k = julia ? Kasten{-2, 2, -2, 2} : Standardkasten(d.formel);
    paar = Paar(d, z, k, grenze, a, b);
  }
  if (!paar) {
    warum = "no point that stays within the limit";
    return std::nullopt;
  }
  Form form = ZieheForm(z, false);
  const double log10_h = -z.LogGleich(12, poly ? 300 : 80);
  const Abstand h = AbstandZu(log10_h);
  if (!Halbiere(d, a, b, grenze, h.Log2() - 10)) {
    warum = "the bisection lost its ends";
    return std::nullopt;
  }
  const long bits = Wahrheitsbits(h.Log2(), 2);
  const double kosten = Passe(form, d.formel, d.julia, bits, grenze, false);
  if (kosten > kHoechstSekunden) {
    warum = "too costly";
    return std::nullopt;
  }
  const bool innen = z.Ja(0.5);
  const Komplex& anker = innen ? b : a;
  Zug zug;
  zug.gitter = Platziere(d.formel, d.julia, d.j_re, d.j_im, anker, z.Gleich(-0.2, 0.2),
                         z.Gleich(-0.2, 0.2), h, form.b, form.h, grenze, int(z.Ganz(4, 12)));
  std::ostringstream o;
  o << Formelbild(d.formel) << Konstantentext(d) << ": the edge of the "
    << (julia ? "Julia set" : "standard set") << " by bisection at the limit " << grenze
    << ", spacing " << Zehnerpotenz(h.Log10()) << "; the middle pixel beside the end that "
    << (innen ? "reaches the limit" : "escapes") << " (" << Zaehlung(d, innen ? b : a, grenze, bits + 64)
    << " steps)";
  zug.beschreibung = o.str();
  return zug;
}

// ---- typwechsel -----------------------------------------------------------------------

std::optional<Zug> ZieheTypwechsel(Zufall& z, std::string& warum) {
  struct Band {
    double von, bis;  // log10 of the pixel spacing
    const char* name;
  };
  static const Band baender[] = {
      {-310, -300, "the double differences' end (1e-304)"},
      {-910 * 0.30102999566, -890 * 0.30102999566, "2^-900"},
      {-2475, -2380, "the 80-bit squares' end (1e-2466)"},
      {-4932, -4816, "the wide exponent's start (2^-16000)"},
      {-12000, -10000, "beyond 1e-10000"},
  };
  const Band& band = baender[z.Ganz(0, 4)];
  const double log10_h = z.Gleich(band.von, band.bis);
  std::optional<Zug> zug;
  const int art = int(z.Ganz(0, band.von < -10000 + 1 ? 1 : 2));
  switch (art) {
    case 0: zug = ZieheNiveau(z, log10_h, warum); break;
    case 1: zug = ZieheRand2(z, log10_h, warum); break;
    default: zug = ZieheMisiurewicz(z, log10_h, warum); break;
  }
  if (zug) zug->beschreibung = std::string("around ") + band.name + ": " + zug->beschreibung;
  return zug;
}

}  // namespace

double Kosten(const Gitter& g, double schritte) {
  const wahrheit::Tabellenansicht t = Tabelle(g);
  const long bits = wahrheit::Wahrheitsbits(t.ansicht, t.breite, t.hoehe);
  return KostenSchaetzung(g.formel, g.julia, bits, int64_t(g.breite) * g.hoehe, schritte);
}

std::optional<Zug> Ziehe(Klasse k, Zufall& z, std::string& warum) {
  for (int versuch = 0; versuch < 12; ++versuch) {
    std::optional<Zug> zug;
    switch (k) {
      case Klasse::minibrot: zug = ZieheMinibrot(z, warum); break;
      case Klasse::misiurewicz: zug = ZieheMisiurewicz(z, std::nullopt, warum); break;
      case Klasse::niveau: zug = ZieheNiveau(z, std::nullopt, warum); break;
      case Klasse::rand2: zug = ZieheRand2(z, std::nullopt, warum); break;
      case Klasse::julia: zug = ZieheKante(z, true, warum); break;
      case Klasse::trig: zug = ZieheKante(z, false, warum); break;
      case Klasse::typwechsel: zug = ZieheTypwechsel(z, warum); break;
    }
    if (zug) return zug;
  }
  return std::nullopt;
}

}  // namespace jagd
