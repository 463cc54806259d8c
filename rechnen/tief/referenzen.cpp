// The reference orbits of a deep picture.
#include "referenzen.h"

#include <algorithm>
#include <string>

#include "massstab.h"
#include "rechnen/fehler.h"
#include "rechnen/speicher.h"

namespace rechnen::tief {

Bahnen BerechneBahnen(Formel f, bool julia, const Mpfr& re, const Mpfr& im, const Mpfr& c_re,
                      const Mpfr& c_im, int64_t laenge, long bits, const Bahnen* geteilt,
                      const Bahnmeldung& melden) {
  Bahnen b;
  b.ab_kritisch = Polynom(f) && !julia;
  if (!b.ab_kritisch) b.haupt = BerechneBahn(f, re, im, c_re, c_im, laenge, bits, melden);
  for (int k = 0; k < AnzahlKritische(f); ++k) {
    if (geteilt) {
      b.kritisch[k] = geteilt->kritisch[k];
      continue;
    }
    Mpfr p_re(bits), p_im(bits);
    KritischerPunkt(f, k, p_re, p_im);
    const int64_t vorher = b.ab_kritisch ? 0 : laenge * (k + 1);
    // Pixels that start on the critical orbit start at its value 1: one value more.
    b.kritisch[k] = std::make_shared<const Bahn>(BerechneBahn(
        f, p_re, p_im, c_re, c_im, std::max<int64_t>(laenge + (b.ab_kritisch ? 1 : 0), 2), bits,
        melden ? Bahnmeldung([&, vorher](int64_t n) { melden(vorher + n); }) : Bahnmeldung()));
  }
  return b;
}

uint64_t Bahnbytes(Formel f, int64_t laenge, int bahnen) {
  return uint64_t(bahnen) * (uint64_t(laenge) * BytesJeWert(f) +
                             (Polynom(f) ? Blatafel<Weit>::Bytes(size_t(laenge)) : 0));
}

namespace {

// The main reference where it lives longest: the nucleus of the component of lowest
// period whose disc the view's disc holds, found from the middle pixel's orbit and
// refined by Newton's method, when it lies inside the view. Its orbit is periodic and
// kept for one period; the pixels near it come back to its start every period instead
// of outliving it, and skip whole periods. Where there is no such nucleus the middle
// pixel stays the reference.
void Kernreferenz(Referenz::Daten& d, Formel f, const Massstab& s, int32_t breite, int32_t hoehe,
                  int64_t laenge) {
  const long bits = d.bits;
  Mpfr r(bits), genau(bits), x(bits);
  // The disc around the middle that holds the view: half its diagonal.
  mpfr_set_ui(*r, uint32_t(breite), MPFR_RNDN);
  mpfr_sqr(*r, *r, MPFR_RNDN);
  mpfr_set_ui(*x, uint32_t(hoehe), MPFR_RNDN);
  mpfr_sqr(*x, *x, MPFR_RNDN);
  mpfr_add(*r, *r, *x, MPFR_RNDN);
  mpfr_sqrt(*r, *r, MPFR_RNDN);
  mpfr_div(*r, *r, *s.m, MPFR_RNDN);
  mpfr_div_2ui(*r, *r, 1, MPFR_RNDN);
  const int64_t p = Periode(f, *d.bahnen.kritisch[0], r);
  // A nucleus serves pixels that pass through several of its periods; one whose period
  // comes near the limit would cost Newton's steps of p orbit steps each for nothing
  // (near a Misiurewicz point the ball method finds such periods where the view's pixels
  // escape).
  if (p < 1 || 4 * p > laenge) return;
  // Newton's steps settle far below a pixel.
  mpfr_ui_div(*genau, 1, *s.m, MPFR_RNDN);
  mpfr_div_2ui(*genau, *genau, 48, MPFR_RNDN);
  Mpfr cr(d.c_re), ci(d.c_im);
  // Newton's method costs p orbit steps a step: at most about as many as the main orbit
  // (it settles in a step or two where the middle pixel is the nucleus).
  const int schritte = int(std::min<int64_t>(40, laenge / p));
  if (schritte < 2) return;
  if (!Kern(f, cr, ci, p, bits, genau, r, schritte)) return;
  // Inside the view: pixel coordinates (c - min) M within the picture.
  const auto innen = [&](const Mpfr& c, const Mpfr& referenz, int32_t pixel, int32_t mitte) {
    Mpfr q(bits);
    mpfr_sub(*q, *c, *referenz, MPFR_RNDN);
    mpfr_mul(*q, *q, *s.m, MPFR_RNDN);
    mpfr_add_si(*q, *q, mitte, MPFR_RNDN);
    return mpfr_cmp_si(*q, 0) >= 0 && mpfr_cmp_si(*q, pixel) <= 0;
  };
  if (!innen(cr, d.re, breite, breite / 2) || !innen(ci, d.im, hoehe, hoehe / 2)) return;
  Mpfr p_re(bits), p_im(bits);
  KritischerPunkt(f, 0, p_re, p_im);
  Bahn bahn = BerechneBahn(f, p_re, p_im, cr, ci, p + 1, bits);
  if (bahn.entkommen || int64_t(bahn.Laenge()) != p + 1) return;
  bahn.periodisch = true;
  d.bahnen.kritisch[0] = std::make_shared<const Bahn>(std::move(bahn));
  d.re = cr;
  d.im = ci;
  d.c_re = cr;
  d.c_im = ci;
}

}  // namespace

Referenz::Referenz(const Tiefansicht& a, const Modus& m, int32_t breite, int32_t hoehe,
                   const Referenzmeldung& melden)
    : d_(std::make_unique<Daten>()) {
  Daten& d = *d_;
  const long bits = Genauigkeit(a, std::max(breite, 1), std::max(hoehe, 1)) + Bahnreserve;
  d.bits = bits;
  // Some forty numbers of the precision, and the orbits of the limit: refused before any
  // work when the system has not got the memory.
  const int64_t laenge = int64_t(std::max(a.iterationen, 0)) + 1;
  const int bahnen = (Polynom(m.formel) && !m.julia ? 0 : 1) + AnzahlKritische(m.formel);
  const uint64_t bedarf = uint64_t(bits / 8 + 64) * 64 + Bahnbytes(m.formel, laenge, bahnen) +
                          (uint64_t(std::max(breite, 0)) + uint64_t(std::max(hoehe, 0))) * 48;
  const uint64_t frei = VerfuegbarerSpeicher();
  if (bedarf > frei)
    throw Fehler("The view needs " + std::to_string(bedarf >> 20) + " MB for its " +
                 std::to_string(bits) + "-bit reference orbits of " + std::to_string(laenge) +
                 " values, more than the " + std::to_string(frei >> 20) + " MB available");

  const Massstab s = BerechneMassstab(a, std::max(breite, 1), std::max(hoehe, 1), bits);
  // The reference: the point of the middle pixel, until a nucleus takes its place.
  s.Koordinate(true, std::max(breite, 1) / 2, d.re);
  s.Koordinate(false, std::max(hoehe, 1) / 2, d.im);

  d.c_re = Mpfr(bits);
  d.c_im = Mpfr(bits);
  if (m.julia) {
    LiesZahl(d.c_re, a.mag_j);
    LiesZahl(d.c_im, a.imag_j);
  } else {
    mpfr_set(*d.c_re, *d.re, MPFR_RNDN);
    mpfr_set(*d.c_im, *d.im, MPFR_RNDN);
  }
  const int64_t gesamt = laenge * bahnen;
  const Bahnmeldung gemeldet =
      melden ? Bahnmeldung([&](int64_t n) { melden(n, gesamt); }) : Bahnmeldung();
  // The standard mode's critical orbit first as far as a nucleus can serve (Kernreferenz
  // looks for periods p with 4 p <= laenge only), and on from its last value only where
  // no nucleus takes its place: a nucleus of a long period replaces it after a quarter of
  // the steps. Its values are those of the orbit computed in one go.
  const int64_t ganz = std::max<int64_t>(laenge + 1, 2), vorab = laenge / 4 + 2;
  if (Polynom(m.formel) && !m.julia && vorab < ganz) {
    d.bahnen.ab_kritisch = true;
    Mpfr p_re(bits), p_im(bits), ende_re(bits), ende_im(bits);
    KritischerPunkt(m.formel, 0, p_re, p_im);
    bool ende = false;
    d.bahnen.kritisch[0] = std::make_shared<const Bahn>(BerechneBahn(
        m.formel, p_re, p_im, d.c_re, d.c_im, vorab, bits, gemeldet, &ende_re, &ende_im, &ende));
    Kernreferenz(d, m.formel, s, std::max(breite, 1), std::max(hoehe, 1), laenge);
    const Bahn& teil = *d.bahnen.kritisch[0];
    if (!teil.periodisch && !teil.entkommen && int64_t(teil.Laenge()) == vorab) {
      Bahn bahn = teil;
      if (ende) {
        Verlaengere(bahn, BerechneBahn(m.formel, ende_re, ende_im, d.c_re, d.c_im,
                                       ganz - vorab + 1, bits,
                                       gemeldet ? Bahnmeldung([&](int64_t n) {
                                         gemeldet(vorab - 1 + n);
                                       })
                                                : Bahnmeldung()));
      } else {
        // The part ended on a value repeated from an earlier one: the orbit once more.
        bahn = BerechneBahn(m.formel, p_re, p_im, d.c_re, d.c_im, ganz, bits, gemeldet);
      }
      d.bahnen.kritisch[0] = std::make_shared<const Bahn>(std::move(bahn));
    }
  } else {
    d.bahnen = BerechneBahnen(m.formel, m.julia, d.re, d.im, d.c_re, d.c_im, laenge, bits,
                              nullptr, gemeldet);
    if (d.bahnen.ab_kritisch)
      Kernreferenz(d, m.formel, s, std::max(breite, 1), std::max(hoehe, 1), laenge);
  }
  if (melden) melden(gesamt, gesamt);
}

Referenz::~Referenz() = default;

template <class T>
std::shared_ptr<const Blatafeln<T>> GeteilteBla(const Referenz::Daten& r, Formel f, T dc_max) {
  if (!Polynom(f)) return nullptr;
  const int art = std::is_same_v<T, double> ? 0 : std::is_same_v<T, long double> ? 1 : 2;
  int64_t stufe = INT64_MIN;
  T oben{};
  if constexpr (std::is_same_v<T, Weit>) {
    if (!dc_max.IstNull()) {
      stufe = dc_max.Exponent();
      oben = Weit(0.5L, stufe + 1);
    }
  } else {
    if (dc_max > 0) {
      stufe = std::ilogb(dc_max) + 1;
      oben = std::scalbn(T(1), int(stufe));
    }
  }
  const std::lock_guard<std::mutex> sperre(r.tafel_mutex);
  for (Referenz::Daten::Tafeln& t : r.tafeln)
    if (t.art == art && t.stufe == stufe) {
      t.zuletzt = ++r.zaehler;
      return std::static_pointer_cast<const Blatafeln<T>>(t.tafeln);
    }
  auto neu = std::make_shared<const Blatafeln<T>>(*BaueBla<T>(r.bahnen, f, oben));
  constexpr size_t behalten = 3;
  if (r.tafeln.size() >= behalten)
    r.tafeln.erase(
        std::min_element(r.tafeln.begin(), r.tafeln.end(),
                         [](const auto& a, const auto& b) { return a.zuletzt < b.zuletzt; }));
  r.tafeln.push_back({art, stufe, ++r.zaehler, neu});
  return neu;
}

template std::shared_ptr<const Blatafeln<double>> GeteilteBla(const Referenz::Daten&, Formel,
                                                              double);
template std::shared_ptr<const Blatafeln<long double>> GeteilteBla(const Referenz::Daten&, Formel,
                                                                   long double);
template std::shared_ptr<const Blatafeln<Weit>> GeteilteBla(const Referenz::Daten&, Formel, Weit);

}  // namespace rechnen::tief
