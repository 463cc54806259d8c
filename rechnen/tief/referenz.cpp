// Reference orbits in MPFR, kept as 80-bit values.
#include "referenz.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "helfer.h"
#include "rechnen/raster.h"
#include "weit.h"

namespace rechnen::tief {

uint64_t BytesJeWert(Formel f) {
  const uint64_t z = 2 * sizeof(long double), rest = sizeof(long double);
  switch (f) {
    case Formel::sinus: return 5 * z + rest;
    case Formel::kosinus: return 3 * z + rest;
    default: return z + rest + 2 * sizeof(double);
  }
}

void KritischerPunkt(Formel f, int k, Mpfr& re, Mpfr& im) {
  mpfr_set_zero(*im, 1);
  if (f != Formel::sinus) {
    mpfr_set_zero(*re, 1);
    return;
  }
  mpfr_const_pi(*re, MPFR_RNDN);
  mpfr_div_2ui(*re, *re, 1, MPFR_RNDN);
  if (k == 0) mpfr_neg(*re, *re, MPFR_RNDN);
}

namespace {

// An MPFR number in a cache line of its own: the helpers read and write the numbers of a
// step while the caller writes others beside them, and numbers that shared a line would
// pass it to and fro between the cores with every write.
struct alignas(64) Zahl : Mpfr {
  using Mpfr::Mpfr;
};

constexpr long GeteiltAb = GeteiltAbBits;

// One task of a round: r = a b, r = a^2, an exact half of a b (b's upper k bits or the
// rest: h1 and h2 hold the half), sin and cos of a into r and r2 (sinh and cosh), or
// r = a b - c d and r = a b + c d (h1 and h2 hold the products), then perhaps
// r2 = r k, r2 = r k + 1 or r2 = r + e (the step's own operations after its products,
// done where r was computed).
struct Produkt {
  enum Art : uint8_t { mal, quadrat, oben, unten, sin_cos, sinh_cosh, minus, plus };
  enum Danach : uint8_t { nichts, mal_k, mal_k_plus_1, plus_e };
  Art art = mal;
  Danach danach = nichts;
  unsigned k = 0;
  mpfr_ptr r = nullptr, r2 = nullptr;
  mpfr_srcptr a = nullptr, b = nullptr, c = nullptr, d = nullptr, e = nullptr;
  mpfr_ptr h1 = nullptr, h2 = nullptr;
  bool operator==(const Produkt&) const = default;
};

// The significand of x into the cache, to be read or written.
inline void Vorab(mpfr_srcptr x, bool schreiben) {
  if (!x) return;
  const char* p = static_cast<const char*>(mpfr_custom_get_significand(x));
  const size_t bytes = mpfr_custom_get_size(mpfr_get_prec(x));
  for (size_t k = 0; k < bytes; k += 64) {
    if (schreiben)
      __builtin_prefetch(p + k, 1, 3);
    else
      __builtin_prefetch(p + k, 0, 3);
  }
}

[[gnu::always_inline]] inline void Rechne(const Produkt& p) {
  switch (p.art) {
    case Produkt::mal: mpfr_mul(p.r, p.a, p.b, MPFR_RNDN); break;
    case Produkt::quadrat: mpfr_sqr(p.r, p.a, MPFR_RNDN); break;
    case Produkt::oben:
      // b cut to h1's precision, and the product to r's, both exact.
      mpfr_set(p.h1, p.b, MPFR_RNDZ);
      mpfr_mul(p.r, p.a, p.h1, MPFR_RNDN);
      break;
    case Produkt::unten:
      mpfr_set(p.h1, p.b, MPFR_RNDZ);
      mpfr_sub(p.h2, p.b, p.h1, MPFR_RNDN);
      mpfr_mul(p.r, p.a, p.h2, MPFR_RNDN);
      break;
    case Produkt::sin_cos: mpfr_sin_cos(p.r, p.r2, p.a, MPFR_RNDN); break;
    case Produkt::sinh_cosh: mpfr_sinh_cosh(p.r, p.r2, p.a, MPFR_RNDN); break;
    case Produkt::minus:
    case Produkt::plus:
      mpfr_mul(p.h1, p.a, p.b, MPFR_RNDN);
      mpfr_mul(p.h2, p.c, p.d, MPFR_RNDN);
      if (p.art == Produkt::minus)
        mpfr_sub(p.r, p.h1, p.h2, MPFR_RNDN);
      else
        mpfr_add(p.r, p.h1, p.h2, MPFR_RNDN);
      break;
  }
  switch (p.danach) {
    case Produkt::nichts: break;
    case Produkt::mal_k: mpfr_mul_ui(p.r2, p.r, p.k, MPFR_RNDN); break;
    case Produkt::mal_k_plus_1:
      mpfr_mul_ui(p.r2, p.r, p.k, MPFR_RNDN);
      mpfr_add_ui(p.r2, p.r2, 1, MPFR_RNDN);
      break;
    case Produkt::plus_e: mpfr_add(p.r2, p.r, p.e, MPFR_RNDN); break;
  }
}

// The rounds of one orbit: on the helpers where the step's products are worth it, else
// on the calling thread, task by task; the same operations either way. Each kind of
// round (the first or second of a step, for Newton's steps on either of the two places
// of z and dz) keeps its table of tasks, written only where a task changes: the helpers
// keep it in their caches from step to step.
class Runden {
 public:
  static constexpr int Arten = 6;

  explicit Runden(long bits) : bits_(bits) {}
  // Tasks added after Leere and before Beginne form the round of this kind.
  void Leere(int art) {
    art_ = art;
    anzahl_ = 0;
  }
  // Alone, the task is done at once.
  [[gnu::always_inline]] void Neu(const Produkt& p) {
    if (!gemeinsam_) {
      Rechne(p);
      return;
    }
    Produkt& platz = tafel_[art_][anzahl_++];
    if (!(platz == p)) platz = p;
  }
  [[gnu::always_inline]] void Mal(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
    Produkt p;
    p.art = Produkt::mal;
    p.r = r;
    p.a = a;
    p.b = b;
    Neu(p);
  }
  [[gnu::always_inline]] void Quadrat(mpfr_ptr r, mpfr_srcptr a) {
    Produkt p;
    p.art = Produkt::quadrat;
    p.r = r;
    p.a = a;
    Neu(p);
  }
  // r = a b -/+ c d, then `danach` into r2.
  void Paar(Produkt::Art art, mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr c,
            mpfr_srcptr d, Mpfr& h1, Mpfr& h2, Produkt::Danach danach, mpfr_ptr r2,
            unsigned k, mpfr_srcptr e) {
    Produkt p;
    p.art = art;
    p.danach = danach;
    p.k = k;
    p.r = r;
    p.r2 = r2;
    p.a = a;
    p.b = b;
    p.c = c;
    p.d = d;
    p.e = e;
    p.h1 = *h1;
    p.h2 = *h2;
    Neu(p);
  }
  void Zwei(Produkt::Art art, mpfr_ptr r, mpfr_ptr r2, mpfr_srcptr a) {
    Produkt p;
    p.art = art;
    p.r = r;
    p.r2 = r2;
    p.a = a;
    Neu(p);
  }
  // r = a b: as two exact halves on two cores where the round has them (then Summe gives
  // r once the round is done), else as one product. Its first task or two.
  void MalGeteilt(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
    geteilt_ = gemeinsam_ && teile_ && helfer_->Anzahl() >= 3 && Teilbar(a, b);
    if (!geteilt_) {
      Mal(r, a, b);
      return;
    }
    if (!teil_) teil_ = std::make_unique<Teil>(bits_);
    ziel_ = r;
    Produkt o;
    o.art = Produkt::oben;
    o.r = *teil_->oben;
    o.a = a;
    o.b = b;
    o.h1 = *teil_->oben_b;
    Neu(o);
    Produkt u;
    u.art = Produkt::unten;
    u.r = *teil_->unten;
    u.a = a;
    u.b = b;
    u.h1 = *teil_->unten_hoch;
    u.h2 = *teil_->unten_b;
    Neu(u);
  }
  // The product of MalGeteilt, rounded once from its exact halves.
  void Summe() {
    if (geteilt_) mpfr_add(ziel_, *teil_->oben, *teil_->unten, MPFR_RNDN);
    geteilt_ = false;
  }

  // Whether helpers are allowed at all (Gemeinsam can say yes).
  bool Moeglich() const { return gewuenscht_ > 0; }
  // Whether this step's rounds go to the helpers; they start with the first round that
  // does.
  void Gemeinsam(bool ja) {
    if (ja && !helfer_ && gewuenscht_ > 0) helfer_.emplace(gewuenscht_);
    gemeinsam_ = ja && helfer_ && helfer_->Anzahl() > 0;
  }
  void Beginne() {
    if (gemeinsam_) helfer_->Beginne(anzahl_, &Aus, tafel_[art_]);
  }
  void Beende() {
    if (!gemeinsam_) return;
    helfer_->Beende();
    // What the helpers wrote, all at once.
    for (int i = 0; i < std::min(anzahl_, helfer_->Anzahl()); ++i) {
      Vorab(tafel_[art_][i].r, false);
      Vorab(tafel_[art_][i].r2, false);
    }
  }
  void Runde() {
    Beginne();
    Beende();
  }
  // Helpers (up to `gewuenscht`) for an orbit of this precision and of `schritte` steps:
  // where the products are worth them, more than one core is allowed and the orbit is
  // long enough to pay for starting threads. `teilen`: a product may be split.
  void Erlaube(int gewuenscht, int64_t schritte, bool teilen, long ab) {
    schwelle_ = ab;
    teile_ = teilen && bits_ >= GeteiltAb;
    const int kerne = bits_ >= ab && schritte >= 256 ? Kerne() : 1;
    gewuenscht_ = kerne > 1 ? std::min(gewuenscht, kerne - 1) : 0;
  }
  // Every few thousand steps, between rounds.
  void Passe() {
    if (helfer_) helfer_->Passe();
  }
  // Whether a value makes the products it is in cost about what a product of the
  // orbit's precision costs: a value with few bits (the first steps from 0, an orbit of
  // exactly representable points) is multiplied in a fraction of that. (A value of the
  // whole precision may end in zeros.)
  bool Gross(mpfr_srcptr a) const {
    return mpfr_regular_p(a) && mpfr_min_prec(a) >= schwelle_ / 2;
  }

 private:
  // A task on another core than the one that wrote its numbers: all the cache lines it
  // reads and writes asked for at once instead of one after the other.
  static void Aus(const void* tafel, int i) {
    const Produkt& p = static_cast<const Produkt*>(tafel)[i];
    Vorab(p.a, false);
    Vorab(p.b, false);
    Vorab(p.c, false);
    Vorab(p.d, false);
    Vorab(p.r, true);
    Vorab(p.r2, true);
    Rechne(p);
  }

  // Both factors nonzero and their product far inside the exponent range: the halves and
  // their sum are exact there.
  bool Teilbar(mpfr_srcptr a, mpfr_srcptr b) const {
    if (!mpfr_regular_p(a) || !mpfr_regular_p(b)) return false;
    const mpfr_exp_t e = mpfr_get_exp(a) + mpfr_get_exp(b);
    return e > mpfr_get_emin() + 2 * bits_ + 8 && e < mpfr_get_emax() - 8;
  }

  // The halves of a product: b's upper k bits and the rest, and the exact products of a
  // with each.
  struct Teil {
    explicit Teil(long bits)
        : k(bits / 2),
          oben_b(k),
          unten_hoch(k),
          unten_b(bits - k),
          oben(bits + k),
          unten(2 * bits - k) {}
    long k;
    Zahl oben_b, unten_hoch, unten_b, oben, unten;
  };

  const long bits_;
  Produkt tafel_[Arten][Helfer::Plaetze];
  int art_ = 0, anzahl_ = 0;
  int gewuenscht_ = 0;
  long schwelle_ = 0;
  bool gemeinsam_ = false, teile_ = false, geteilt_ = false;
  mpfr_ptr ziel_ = nullptr;
  std::unique_ptr<Teil> teil_;
  // Last: the helpers are joined before what their tasks work on goes.
  std::optional<Helfer> helfer_;
};

// Equal values with the same sign, zeros too: the orbit goes on from both alike. Values
// that differ mostly differ in their exponent or their first limb, which are looked at
// first (each step compares one).
inline bool Gleich(mpfr_srcptr a, mpfr_srcptr b) {
  if (mpfr_custom_get_exp(a) != mpfr_custom_get_exp(b)) return false;
  if (mpfr_regular_p(a) && mpfr_regular_p(b) && mpfr_get_prec(a) == mpfr_get_prec(b)) {
    const size_t oben = size_t(mpfr_get_prec(a) - 1) / GMP_NUMB_BITS;
    if (static_cast<const mp_limb_t*>(mpfr_custom_get_significand(a))[oben] !=
        static_cast<const mp_limb_t*>(mpfr_custom_get_significand(b))[oben])
      return false;
  }
  return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

// What an orbit keeps of each value, and where its values come back.
class Ablage {
 public:
  Ablage(Bahn& b, Formel f, long bits, int64_t laenge, const Bahnmeldung& melden)
      : b_(b),
        trig_(f == Formel::sinus || f == Formel::kosinus),
        kritische_(f == Formel::sinus ? 2 : 0),
        laenge_(laenge),
        melden_(melden),
        e1_(bits),
        e2_(bits),
        kr_{Zahl(bits), Zahl(bits)},
        ki_{Zahl(bits), Zahl(bits)},
        merk_x_(bits),
        merk_y_(bits) {
    for (int k = 0; k < kritische_; ++k) KritischerPunkt(f, k, kr_[k], ki_[k]);
    const size_t vorab = size_t(std::min<int64_t>(laenge, int64_t(1) << 20));
    b.re.reserve(vorab);
    b.im.reserve(vorab);
    b.rest.reserve(vorab);
  }

  // The orbit's last value exactly, where it is computed (not repeated from an earlier
  // one): an orbit computed in two parts goes on from it.
  void Behalte(Mpfr* re, Mpfr* im, bool* da) {
    ende_re_ = re;
    ende_im_ = im;
    ende_da_ = da;
  }

  // z_n's own values.
  void Wert(const Mpfr& x, const Mpfr& y) {
    b_.re.push_back(x.Lang());
    b_.im.push_back(y.Lang());
    if (ende_da_ && int64_t(b_.re.size()) == laenge_) {
      mpfr_set(**ende_re_, *x, MPFR_RNDN);
      mpfr_set(**ende_im_, *y, MPFR_RNDN);
      *ende_da_ = true;
    }
    if (!trig_) {
      b_.re_d.push_back(double(b_.re.back()));
      b_.im_d.push_back(double(b_.im.back()));
    }
    for (int k = 0; k < kritische_; ++k) {
      mpfr_sub(*e1_, *x, *kr_[k], MPFR_RNDN);
      mpfr_sub(*e2_, *y, *ki_[k], MPFR_RNDN);
      b_.ab_re[k].push_back(e1_.Lang());
      b_.ab_im[k].push_back(e2_.Lang());
    }
  }
  void Trig(const Mpfr& sr, const Mpfr& si, const Mpfr& cr, const Mpfr& ci) {
    b_.sin_re.push_back(sr.Lang());
    b_.sin_im.push_back(si.Lang());
    b_.cos_re.push_back(cr.Lang());
    b_.cos_im.push_back(ci.Lang());
  }
  // |z_n|^2 - 4 from betrag = |z_n|^2; true where z_n lies on or outside the circle, which
  // ends the orbit as it ends a pixel's.
  bool Rest(const Mpfr& betrag) {
    mpfr_sub_ui(*e2_, *betrag, 4, MPFR_RNDN);
    // Below 2^-16300 the 80-bit value loses digits and then its whole value.
    if (!mpfr_zero_p(*e2_) && mpfr_get_exp(*e2_) < -16300) {
      long e = 0;
      const long double m = mpfr_get_ld_2exp(&e, *e2_, MPFR_RNDN);
      b_.rest_klein.emplace_back(b_.rest.size(), Weit(m, e));
      b_.rest.push_back(0);
    } else {
      b_.rest.push_back(e2_.Lang());
    }
    if (mpfr_cmp_ui(*betrag, 4) < 0) return false;
    b_.entkommen = true;
    return true;
  }

  // An orbit of exactly representable points (c = i, the tip) and one that rounding has
  // caught on a cycle repeat their values exactly from some step on: where z_n equals
  // an earlier z_m bit for bit, every later value is the one the period before (each
  // value follows from the one before alone). Brent's method: the value at each power of
  // two of steps is kept, and the values after it are compared with it. True where z_n
  // (not stored yet) is the kept one: the orbit is then complete.
  bool Kommtwieder(int64_t n, const Mpfr& x, const Mpfr& y) {
    if (!Gleich(*x, *merk_x_) || !Gleich(*y, *merk_y_)) return false;
    const int64_t periode = n - merk_n_;
    for (int64_t m = n; m < laenge_; ++m) Wiederhole(size_t(m - periode), m);
    return true;
  }
  // After z_n is stored.
  void Merke(int64_t n, const Mpfr& x, const Mpfr& y) {
    if (n - merk_n_ == fenster_) {
      mpfr_set(*merk_x_, *x, MPFR_RNDN);
      mpfr_set(*merk_y_, *y, MPFR_RNDN);
      merk_n_ = n;
      fenster_ *= 2;
    }
    if (melden_ && (n & 4095) == 0) melden_(n);
  }
  // The first value is kept from the start.
  void Anfang(const Mpfr& x, const Mpfr& y) {
    mpfr_set(*merk_x_, *x, MPFR_RNDN);
    mpfr_set(*merk_y_, *y, MPFR_RNDN);
    Wert(x, y);
  }

 private:
  // Value m as value q.
  void Wiederhole(size_t q, int64_t m) {
    const long double r = b_.re[q], i = b_.im[q], rest = b_.rest[q];
    b_.re.push_back(r);
    b_.im.push_back(i);
    if (!trig_) {
      const double rd = b_.re_d[q], id = b_.im_d[q];
      b_.re_d.push_back(rd);
      b_.im_d.push_back(id);
    } else {
      const long double a = b_.sin_re[q], c = b_.sin_im[q], d = b_.cos_re[q], e = b_.cos_im[q];
      b_.sin_re.push_back(a);
      b_.sin_im.push_back(c);
      b_.cos_re.push_back(d);
      b_.cos_im.push_back(e);
    }
    for (int k = 0; k < kritische_; ++k) {
      const long double a = b_.ab_re[k][q], c = b_.ab_im[k][q];
      b_.ab_re[k].push_back(a);
      b_.ab_im[k].push_back(c);
    }
    if (rest == 0 && !b_.rest_klein.empty()) {
      const Weit klein = b_.RestWeit(q);
      if (!klein.IstNull()) b_.rest_klein.emplace_back(b_.rest.size(), klein);
    }
    b_.rest.push_back(rest);
    if (melden_ && (m & 4095) == 0) melden_(m);
  }

  Bahn& b_;
  const bool trig_;
  const int kritische_;
  const int64_t laenge_;
  const Bahnmeldung& melden_;
  Zahl e1_, e2_;
  Zahl kr_[2], ki_[2];  // the critical points of sin
  Zahl merk_x_, merk_y_;
  int64_t merk_n_ = 0, fenster_ = 1;
  Mpfr *ende_re_ = nullptr, *ende_im_ = nullptr;
  bool* ende_da_ = nullptr;
};

}  // namespace

long GemeinsamAbBits(Formel f) {
  // Measured (tief_bench Bahn/..., us a step on one core against four) where the shared
  // road is faster: the rounds of z^2 from about 8000 bits (17.9 against 16.6 ms for the
  // bench's orbit there, 25.7 against 21.6 at 10100, 158 against 75 at 33300), of z^3
  // from 7000 (13.8 against 11.6) and of z^4 from 10000 (16.7 against 14.3 at 10100: two
  // rounds a step, the second of products of different lengths), sin_cos beside
  // sinh_cosh from 3000 (74 against 44). Rounds give a helper's task to the caller when
  // the helper does not run within microseconds; a pipeline of z^2 over three threads,
  // each waiting for the values of the others, was faster on a quiet machine (from 5000
  // bits) but stood for whole time slices on a busy one (an 8 x 8 view at 1e-3000 beside
  // 15 busy processes: 7.8 s, against 0.8 s in rounds), and went.
  switch (f) {
    case Formel::hoch2: return 8000;
    case Formel::hoch3: return 7000;
    case Formel::hoch4: return 10000;
    default: return 3000;
  }
}

Bahn BerechneBahn(Formel f, const Mpfr& start_re, const Mpfr& start_im, const Mpfr& c_re,
                  const Mpfr& c_im, int64_t laenge, long bits, const Bahnmeldung& melden,
                  Mpfr* ende_re, Mpfr* ende_im, bool* ende) {
  Bahn b;
  Ablage ablage(b, f, bits, laenge, melden);
  if (ende) {
    *ende = false;
    ablage.Behalte(ende_re, ende_im, ende);
  }
  const long ab = GemeinsamAbBits(f);
  Zahl x(bits), y(bits), nx(bits), ny(bits), t(bits), u(bits), v(bits), w(bits);
  Zahl xx(bits), yy(bits), e1(bits);
  Zahl p(bits), q1(bits), q2(bits), q3(bits), q4(bits);
  Zahl sx(bits), cx(bits), sh(bits), ch(bits);
  const bool trig = f == Formel::sinus || f == Formel::kosinus;
  mpfr_set(*x, *start_re, MPFR_RNDN);
  mpfr_set(*y, *start_im, MPFR_RNDN);
  // z^2 (where its own road has no cores): x^2, y^2 and x y; z^3: those (x y in exact
  // halves from GeteiltAbBits on), then four products of z^2 and z; z^4: the same, then
  // three of z^2 squared. sin and cos: sin_cos of x on a helper beside sinh_cosh of y
  // (each costs some hundred products; the four products after them are not worth
  // handing over).
  Runden runden(bits);
  runden.Erlaube(trig ? 1 : 3, laenge, !trig, ab);
  ablage.Anfang(x, y);
  for (int64_t n = 0;; ++n) {
    if ((n & 4095) == 4095) runden.Passe();
    runden.Leere(0);
    if (trig) {
      // sin(x + iy) = sin x cosh y + i cos x sinh y, cos(x + iy) = cos x cosh y - i sin x sinh y
      runden.Gemeinsam(runden.Moeglich() && mpfr_regular_p(*x) && mpfr_regular_p(*y));
      runden.Zwei(Produkt::sin_cos, *sx, *cx, *x);
      runden.Zwei(Produkt::sinh_cosh, *sh, *ch, *y);
    } else {
      runden.Gemeinsam(runden.Moeglich() && runden.Gross(*x) && runden.Gross(*y));
      runden.MalGeteilt(*p, *x, *y);
    }
    runden.Quadrat(*xx, *x);
    runden.Quadrat(*yy, *y);
    runden.Runde();
    if (trig) {
      runden.Gemeinsam(false);
      runden.Leere(1);
      runden.Mal(*t, *sx, *ch);
      runden.Mal(*u, *cx, *sh);
      runden.Mal(*v, *cx, *ch);
      runden.Mal(*w, *sx, *sh);
      runden.Runde();
      mpfr_neg(*w, *w, MPFR_RNDN);
      ablage.Trig(t, u, v, w);
    }
    mpfr_add(*e1, *xx, *yy, MPFR_RNDN);
    if (ablage.Rest(e1) || n + 1 == laenge) break;
    runden.Summe();
    switch (f) {
      case Formel::hoch2:
        mpfr_sub(*nx, *xx, *yy, MPFR_RNDN);
        mpfr_mul_2ui(*ny, *p, 1, MPFR_RNDN);
        break;
      case Formel::hoch3:
      case Formel::hoch4: {
        // z^2, then times z once or squared again.
        mpfr_sub(*t, *xx, *yy, MPFR_RNDN);
        mpfr_mul_2ui(*u, *p, 1, MPFR_RNDN);
        runden.Leere(2);
        if (f == Formel::hoch3) {
          runden.Mal(*q1, *t, *x);
          runden.Mal(*q2, *u, *y);
          runden.Mal(*q3, *t, *y);
          runden.Mal(*q4, *u, *x);
          runden.Runde();
          mpfr_sub(*nx, *q1, *q2, MPFR_RNDN);
          mpfr_add(*ny, *q3, *q4, MPFR_RNDN);
        } else {
          runden.MalGeteilt(*q3, *t, *u);
          runden.Quadrat(*q1, *t);
          runden.Quadrat(*q2, *u);
          runden.Runde();
          runden.Summe();
          mpfr_sub(*nx, *q1, *q2, MPFR_RNDN);
          mpfr_mul_2ui(*ny, *q3, 1, MPFR_RNDN);
        }
        break;
      }
      case Formel::sinus:
        mpfr_set(*nx, *t, MPFR_RNDN);
        mpfr_set(*ny, *u, MPFR_RNDN);
        break;
      case Formel::kosinus:
        mpfr_set(*nx, *v, MPFR_RNDN);
        mpfr_set(*ny, *w, MPFR_RNDN);
        break;
    }
    mpfr_add(*x, *nx, *c_re, MPFR_RNDN);
    mpfr_add(*y, *ny, *c_im, MPFR_RNDN);
    if (ablage.Kommtwieder(n + 1, x, y)) break;
    ablage.Wert(x, y);
    ablage.Merke(n + 1, x, y);
  }
  return b;
}

void Verlaengere(Bahn& b, const Bahn& weiter) {
  if (weiter.Laenge() < 2) return;
  const size_t versatz = b.Laenge() - 1;
  const auto an = [](auto& ziel, const auto& quelle) {
    if (quelle.size() > 1) ziel.insert(ziel.end(), quelle.begin() + 1, quelle.end());
  };
  an(b.re, weiter.re);
  an(b.im, weiter.im);
  an(b.re_d, weiter.re_d);
  an(b.im_d, weiter.im_d);
  an(b.rest, weiter.rest);
  an(b.sin_re, weiter.sin_re);
  an(b.sin_im, weiter.sin_im);
  an(b.cos_re, weiter.cos_re);
  an(b.cos_im, weiter.cos_im);
  for (int k = 0; k < 2; ++k) {
    an(b.ab_re[k], weiter.ab_re[k]);
    an(b.ab_im[k], weiter.ab_im[k]);
  }
  for (const auto& [n, wert] : weiter.rest_klein)
    if (n > 0) b.rest_klein.emplace_back(n + versatz, wert);
  b.entkommen = weiter.entkommen;
}

Weit Bahn::RestWeit(size_t n) const {
  if (rest[n] != 0 || rest_klein.empty()) return Weit(rest[n]);
  const auto it = std::lower_bound(rest_klein.begin(), rest_klein.end(), n,
                                   [](const std::pair<size_t, Weit>& e, size_t k) { return e.first < k; });
  return it != rest_klein.end() && it->first == n ? it->second : Weit();
}

namespace {

constexpr int Grad(Formel f) { return f == Formel::hoch2 ? 2 : f == Formel::hoch3 ? 3 : 4; }

}  // namespace

int64_t Periode(Formel f, const Bahn& bahn, const Mpfr& r) {
  if (f == Formel::sinus || f == Formel::kosinus) return 0;
  const int grad = Grad(f);
  long e = 0;
  const long double rm = mpfr_get_ld_2exp(&e, *r, MPFR_RNDN);
  const Weit radius(rm, e);
  // dz/dc along the orbit, in the wide type: it grows as the view shrinks.
  Weit dr, di;
  for (size_t n = 0; n + 1 < bahn.Laenge(); ++n) {
    const long double zr = bahn.re[n], zi = bahn.im[n];
    // dz' = grad z^(grad - 1) dz + 1
    long double pr = grad, pi = 0;
    for (int k = 1; k < grad; ++k) {
      const long double t = pr * zr - pi * zi;
      pi = pr * zi + pi * zr;
      pr = t;
    }
    const Weit ar(pr), ai(pi);
    const Weit nr = ar * dr - ai * di + Weit(1.0L);
    di = ar * di + ai * dr;
    dr = nr;
    const long double wr = bahn.re[n + 1], wi = bahn.im[n + 1];
    const Weit z(std::hypot(wr, wi));
    if (Kleiner(z, Wurzel(dr * dr + di * di) * radius)) return int64_t(n + 1);
  }
  return 0;
}

bool Kern(Formel f, Mpfr& c_re, Mpfr& c_im, int64_t p, long bits, const Mpfr& genau,
          const Mpfr& weite, int schritte_hoechstens) {
  if (f == Formel::sinus || f == Formel::kosinus || p < 1) return false;
  const int grad = Grad(f);
  Zahl cr(bits), ci(bits), t(bits), u(bits);
  Zahl pr(bits), pi(bits), nr(bits), ni(bits), q(bits);
  // z and dz of this orbit step and of the next: the tasks of a step write the next.
  Zahl z_re[2] = {Zahl(bits), Zahl(bits)}, z_im[2] = {Zahl(bits), Zahl(bits)};
  Zahl d_re[2] = {Zahl(bits), Zahl(bits)}, d_im[2] = {Zahl(bits), Zahl(bits)};
  // One orbit step's products: z^(grad - 1) as four products, then it times dz and
  // times z as four pairs of two, each pair's difference or sum and what follows it in
  // its task.
  Zahl h[8] = {Zahl(bits), Zahl(bits), Zahl(bits), Zahl(bits),
               Zahl(bits), Zahl(bits), Zahl(bits), Zahl(bits)};
  Zahl ndr(bits), ndi(bits), nzr(bits), nzi(bits);
  // (nr, ni) = (ar, ai) (br, bi)
  const auto mal = [&](const Mpfr& ar, const Mpfr& ai, const Mpfr& br, const Mpfr& bi) {
    mpfr_mul(*t, *ar, *br, MPFR_RNDN);
    mpfr_mul(*u, *ai, *bi, MPFR_RNDN);
    mpfr_sub(*nr, *t, *u, MPFR_RNDN);
    mpfr_mul(*t, *ar, *bi, MPFR_RNDN);
    mpfr_mul(*u, *ai, *br, MPFR_RNDN);
    mpfr_add(*ni, *t, *u, MPFR_RNDN);
  };
  Runden runden(bits);
  runden.Erlaube(3, p * int64_t(std::max(schritte_hoechstens, 0)), false, KernGemeinsamAbBits);
  mpfr_set(*cr, *c_re, MPFR_RNDN);
  mpfr_set(*ci, *c_im, MPFR_RNDN);
  // Near a nucleus the steps shrink quadratically; where from the second step on one is
  // not at most half the one before, the steps wander (a Misiurewicz point's
  // neighbourhood, no nucleus near): each costs p orbit steps, so it gives up there.
  Mpfr vorher(64);
  mpfr_set_inf(*vorher, 1);
  for (int schritt = 0; schritt < schritte_hoechstens; ++schritt) {
    mpfr_set_zero(*z_re[0], 1);
    mpfr_set_zero(*z_im[0], 1);
    mpfr_set_zero(*d_re[0], 1);
    mpfr_set_zero(*d_im[0], 1);
    for (int64_t n = 0; n < p; ++n) {
      const int j = int(n & 1);
      Zahl &zr = z_re[j], &zi = z_im[j], &dr = d_re[j], &di = d_im[j];
      if ((n & 4095) == 4095) runden.Passe();
      runden.Gemeinsam(runden.Moeglich() && (runden.Gross(*zr) || runden.Gross(*zi)));
      // p = z^(grad - 1), z itself for z^2
      mpfr_srcptr ar = *zr, ai = *zi;
      for (int k = 2; k < grad; ++k) {
        runden.Leere(3 * j + k - 2);
        runden.Mal(*h[0], ar, *zr);
        runden.Mal(*h[1], ai, *zi);
        runden.Mal(*h[2], ar, *zi);
        runden.Mal(*h[3], ai, *zr);
        runden.Runde();
        mpfr_sub(*pr, *h[0], *h[1], MPFR_RNDN);
        mpfr_add(*pi, *h[2], *h[3], MPFR_RNDN);
        ar = *pr;
        ai = *pi;
      }
      // dz' = grad p dz + 1, z' = p z + c
      runden.Leere(3 * j + 2);
      runden.Paar(Produkt::minus, *ndr, ar, *dr, ai, *di, h[0], h[1], Produkt::mal_k_plus_1,
                  *d_re[j ^ 1], unsigned(grad), nullptr);
      runden.Paar(Produkt::plus, *ndi, ar, *di, ai, *dr, h[2], h[3], Produkt::mal_k,
                  *d_im[j ^ 1], unsigned(grad), nullptr);
      runden.Paar(Produkt::minus, *nzr, ar, *zr, ai, *zi, h[4], h[5], Produkt::plus_e,
                  *z_re[j ^ 1], 0, *cr);
      runden.Paar(Produkt::plus, *nzi, ar, *zi, ai, *zr, h[6], h[7], Produkt::plus_e,
                  *z_im[j ^ 1], 0, *ci);
      runden.Runde();
      if (!mpfr_number_p(*z_re[j ^ 1]) || !mpfr_number_p(*z_im[j ^ 1])) return false;
    }
    Zahl &zr = z_re[p & 1], &zi = z_im[p & 1], &dr = d_re[p & 1], &di = d_im[p & 1];
    // c -= z / dz = z conj(dz) / |dz|^2
    mpfr_sqr(*t, *dr, MPFR_RNDN);
    mpfr_sqr(*u, *di, MPFR_RNDN);
    mpfr_add(*q, *t, *u, MPFR_RNDN);
    if (mpfr_zero_p(*q)) return false;
    mpfr_neg(*di, *di, MPFR_RNDN);
    mal(zr, zi, dr, di);
    mpfr_div(*nr, *nr, *q, MPFR_RNDN);
    mpfr_div(*ni, *ni, *q, MPFR_RNDN);
    mpfr_sub(*cr, *cr, *nr, MPFR_RNDN);
    mpfr_sub(*ci, *ci, *ni, MPFR_RNDN);
    if (!mpfr_number_p(*cr) || !mpfr_number_p(*ci)) return false;
    mpfr_sub(*t, *cr, *c_re, MPFR_RNDN);
    mpfr_sub(*u, *ci, *c_im, MPFR_RNDN);
    if (mpfr_cmpabs(*t, *weite) > 0 || mpfr_cmpabs(*u, *weite) > 0) return false;
    mpfr_abs(*nr, *nr, MPFR_RNDN);
    mpfr_abs(*ni, *ni, MPFR_RNDN);
    if (mpfr_lessequal_p(*nr, *genau) && mpfr_lessequal_p(*ni, *genau)) {
      mpfr_set(*c_re, *cr, MPFR_RNDN);
      mpfr_set(*c_im, *ci, MPFR_RNDN);
      return true;
    }
    mpfr_max(*t, *nr, *ni, MPFR_RNDN);
    mpfr_mul_2ui(*u, *t, 1, MPFR_RNDN);
    if (schritt >= 1 && mpfr_greater_p(*u, *vorher)) return false;
    mpfr_set(*vorher, *t, MPFR_RNDN);
  }
  return false;
}

}  // namespace rechnen::tief
