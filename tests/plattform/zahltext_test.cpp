// Numbers as text and back: the general format, the accepted grammars, and the exact
// messages for text that is refused.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plattform/fehler.h"
#include "plattform/zahltext.h"

namespace {

using namespace plattform;

// Exact arithmetic for reading a number's text by its rule, apart from the printf the
// conversion itself uses: whole numbers of any size, 32-bit limbs from the least
// significant, no zero limb on top.
class Ganz {
 public:
  explicit Ganz(uint64_t v) {
    for (; v != 0; v >>= 32) t_.push_back(uint32_t(v));
  }
  Ganz& Mal(uint64_t f) {
    unsigned __int128 uebertrag = 0;
    for (uint32_t& t : t_) {
      const unsigned __int128 p = (unsigned __int128)t * f + uebertrag;
      t = uint32_t(p);
      uebertrag = p >> 32;
    }
    for (; uebertrag != 0; uebertrag >>= 32) t_.push_back(uint32_t(uebertrag));
    while (!t_.empty() && t_.back() == 0) t_.pop_back();
    return *this;
  }
  // Times 2^bits, bits >= 0.
  Ganz& Schiebe(int bits) {
    if (t_.empty()) return *this;
    t_.insert(t_.begin(), size_t(bits / 32), 0u);
    if (const int rest = bits % 32) {
      uint32_t ueber = 0;
      for (uint32_t& t : t_) {
        const uint32_t neu = (t << rest) | ueber;
        ueber = t >> (32 - rest);
        t = neu;
      }
      if (ueber != 0) t_.push_back(ueber);
    }
    return *this;
  }
  friend int Vergleich(const Ganz& a, const Ganz& b) {
    if (a.t_.size() != b.t_.size()) return a.t_.size() < b.t_.size() ? -1 : 1;
    for (size_t k = a.t_.size(); k-- > 0;)
      if (a.t_[k] != b.t_[k]) return a.t_[k] < b.t_[k] ? -1 : 1;
    return 0;
  }
  // |a - b|.
  friend Ganz Abstand(const Ganz& a, const Ganz& b) {
    if (Vergleich(a, b) < 0) return Abstand(b, a);
    Ganz d = a;
    int64_t borg = 0;
    for (size_t k = 0; k < d.t_.size(); ++k) {
      int64_t v = int64_t(d.t_[k]) - borg - (k < b.t_.size() ? int64_t(b.t_[k]) : 0);
      borg = v < 0;
      d.t_[k] = uint32_t(v + (borg << 32));
    }
    while (!d.t_.empty() && d.t_.back() == 0) d.t_.pop_back();
    return d;
  }

 private:
  std::vector<uint32_t> t_;
};

const Ganz& FuenfHoch(int k) {
  static std::vector<Ganz> potenzen{Ganz(1)};
  while (int(potenzen.size()) <= k) potenzen.push_back(Ganz(potenzen.back()).Mal(5));
  return potenzen[size_t(k)];
}

// a * 2^zwei * 5^fuenf.
struct Term {
  uint64_t a;
  int zwei, fuenf;
};

// The terms as whole numbers, all multiplied by the same power of 2 and of 5.
std::vector<Ganz> Ganzzahlig(std::initializer_list<Term> terme) {
  int zwei = 0, fuenf = 0;
  for (const Term& t : terme) {
    zwei = std::min(zwei, t.zwei);
    fuenf = std::min(fuenf, t.fuenf);
  }
  std::vector<Ganz> g;
  for (const Term& t : terme) {
    Ganz x = FuenfHoch(t.fuenf - fuenf);
    g.push_back(x.Mal(t.a).Schiebe(t.zwei - zwei));
  }
  return g;
}

int Vergleich(const Term& a, const Term& b) {
  const std::vector<Ganz> g = Ganzzahlig({a, b});
  return Vergleich(g[0], g[1]);
}

// The sign of |a - b| - h.
int AbstandGegen(const Term& a, const Term& b, const Term& h) {
  const std::vector<Ganz> g = Ganzzahlig({a, b, h});
  return Vergleich(Abstand(g[0], g[1]), g[2]);
}

// |w| = m * 2^q with m a whole number of 64 bits.
Term AlsTerm(long double w) {
  int e = 0;
  const long double f = std::frexp(std::fabs(w), &e);
  return {uint64_t(std::ldexp(f, 64)), e - 64, 0};
}

// A non-zero number's text read by the general format's rule.
struct Zerlegung {
  bool negativ = false;
  uint64_t ziffern = 0;  // the significant digits, without zeros at either end
  int stellen = 0;       // how many there are
  int E = 0;             // the value is 0.d1d2... x 10^E
};

// The rule the text breaks, or nothing: an optional minus, digits with the separator,
// no zero ending a fraction, at most 15 significant digits; fixed notation exactly when
// E lies in -3..15 (no leading zeros but the one before the separator of a value below
// 1), otherwise one digit, the fraction and E with the exponent (E - 1) without plus sign
// or leading zeros.
std::string Zerlege(const std::string& text, char trenner, Zerlegung& z) {
  size_t i = 0;
  z.negativ = i < text.size() && text[i] == '-';
  if (z.negativ) ++i;
  const auto ziffern = [&] {
    std::string d;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') d += text[i++];
    return d;
  };
  const std::string ganz = ziffern();
  std::string bruch;
  bool mit_trenner = false;
  if (i < text.size() && text[i] == trenner) {
    mit_trenner = true;
    ++i;
    bruch = ziffern();
  }
  bool exponentform = false, exponent_negativ = false;
  std::string exponent;
  if (i < text.size() && text[i] == 'E') {
    exponentform = true;
    ++i;
    exponent_negativ = i < text.size() && text[i] == '-';
    if (exponent_negativ) ++i;
    exponent = ziffern();
  }
  if (i != text.size()) return "a character outside the format";
  if (ganz.empty()) return "no digit before the separator";
  if (mit_trenner && (bruch.empty() || bruch.back() == '0')) return "an empty or padded fraction";
  if (ganz.size() > 1 && ganz[0] == '0') return "a leading zero";

  const std::string alle = ganz + bruch;
  const size_t erste = alle.find_first_not_of('0');
  if (erste == std::string::npos) return "no significant digit";
  const size_t letzte = alle.find_last_not_of('0');
  if (letzte - erste + 1 > 15) return "more than 15 significant digits";
  z.ziffern = std::stoull(alle.substr(erste, letzte - erste + 1));
  z.stellen = int(letzte - erste + 1);
  z.E = int(ganz.size()) - int(erste);
  if (exponentform) {
    if (ganz.size() != 1 || ganz[0] == '0') return "not one leading digit before the exponent";
    if (exponent.empty() || exponent[0] == '0' || exponent.size() > 5)
      return "an empty or padded exponent";
    z.E += (exponent_negativ ? -1 : 1) * std::stoi(exponent);
    if (z.E >= -3 && z.E <= 15) return "exponent form where fixed notation belongs";
  } else {
    if (z.E < -3 || z.E > 15) return "fixed notation beyond its range";
    if (ganz == "0" && !mit_trenner) return "a zero";
  }
  return "";
}

// Whether the text's digits are w correctly rounded to 15 significant digits, ties to
// the even digit: within half a unit of the 15th digit of w, exactly.
std::string RundungsFehler(long double w, const Zerlegung& z) {
  if (z.negativ != bool(std::signbit(w))) return "another sign";
  const Term wert = AlsTerm(w);
  // The 15th digit of w has the unit 10^(E - 15), or 10^(E - 16) where the rounding
  // carried into a new digit (w below 10^(E - 1)).
  const bool getragen = Vergleich(wert, Term{1, z.E - 1, z.E - 1}) < 0;
  const int k = getragen ? z.E - 16 : z.E - 15;
  const int t = z.E - z.stellen;  // the text's value is ziffern * 10^t
  const int c = AbstandGegen(wert, Term{z.ziffern, t, t}, Term{1, k - 1, k});
  if (c > 0) return "further than half a unit of the 15th digit";
  if (c == 0 && t == k && z.ziffern % 2 != 0) return "a tie rounded to the odd digit";
  return "";
}

// Whether r is the 80-bit number nearest to the text's value, ties to the even one.
std::string LeseFehler(long double r, const Zerlegung& z) {
  if (!std::isfinite(r) || r == 0 || bool(std::signbit(r)) != z.negativ) return "another sign";
  const Term wert = AlsTerm(r);
  const int t = z.E - z.stellen;
  const Term text{z.ziffern, t, t};
  const int seite = Vergleich(text, wert);
  if (seite == 0) return "";
  // The spacing above r is 2^g, with the subnormals' fixed spacing 2^-16445; below a
  // power of two (not the smallest normal one) it is half that.
  const int g = std::max(wert.zwei, -16445);
  const bool potenz = wert.a == uint64_t(1) << 63 && wert.zwei > -16445;
  const int c = AbstandGegen(wert, text, Term{1, seite < 0 && potenz ? g - 2 : g - 1, 0});
  if (c > 0) return "not the nearest number";
  if (c == 0 && ((wert.a >> (g - wert.zwei)) & 1) != 0) return "a tie read as the odd number";
  return "";
}

struct AlsText {
  long double wert;
  const char* punkt;
  const char* komma;
};

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  const AlsText faelle[] = {
      {0, "0", "0"},
      {-0.0L, "0", "0"},
      {1, "1", "1"},
      {-2, "-2", "-2"},
      {150, "150", "150"},
      {0.5L, "0.5", "0,5"},
      {-1.5L, "-1.5", "-1,5"},
      {0.1L, "0.1", "0,1"},
      {1.0L / 3, "0.333333333333333", "0,333333333333333"},
      {-2.0L / 3, "-0.666666666666667", "-0,666666666666667"},
      {1234.5678L, "1234.5678", "1234,5678"},
      // Fixed notation reaches from E = -3 ...
      {0.0001L, "0.0001", "0,0001"},
      {0.000123L, "0.000123", "0,000123"},
      {-0.00098765L, "-0.00098765", "-0,00098765"},
      // ... to E = 15.
      {123456789012345.0L, "123456789012345", "123456789012345"},
      {999999999999999.0L, "999999999999999", "999999999999999"},
      {100000000000000.0L, "100000000000000", "100000000000000"},
      // Beyond it the exponent form: no plus sign, no leading zeros.
      {1e15L, "1E15", "1E15"},
      {1234567890123456.0L, "1.23456789012346E15", "1,23456789012346E15"},
      {1.5e20L, "1.5E20", "1,5E20"},
      {1e-5L, "1E-5", "1E-5"},
      {0.0000123L, "1.23E-5", "1,23E-5"},
      {-2.5e-7L, "-2.5E-7", "-2,5E-7"},
      {1e100L, "1E100", "1E100"},
      // Rounding to 15 digits can carry into the exponent and change the notation.
      {9.99999999999999999e-5L, "0.0001", "0,0001"},
      {999999999999999.9L, "1E15", "1E15"},
      // Exact ties at the 16th digit go to the even 15th digit.
      {100000000000000.5L, "100000000000000", "100000000000000"},
      {100000000000001.5L, "100000000000002", "100000000000002"},
      // 2^-50 = 8.8817841970012523...E-16, 2^64 = 18446744073709551616.
      {0x1p-50L, "8.88178419700125E-16", "8,88178419700125E-16"},
      {0x1p64L, "1.84467440737096E19", "1,84467440737096E19"},
      // The 80-bit value is rounded, not a double made from it.
      {1 + 0x1p-50L, "1", "1"},
      {0.30000000000000004L, "0.3", "0,3"},
      {1.000000000000049L, "1.00000000000005", "1,00000000000005"},
      {std::numeric_limits<long double>::max(), "1.18973149535723E4932", "1,18973149535723E4932"},
      {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951",
       "3,64519953188247E-4951"},
      {std::numeric_limits<long double>::infinity(), "INF", "INF"},
      {-std::numeric_limits<long double>::infinity(), "-INF", "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN", "NAN"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.punkt);
    EXPECT_EQ(FloatToStr(f.wert, QLatin1Char('.')).toStdString(), f.punkt);
    EXPECT_EQ(FloatToStr(f.wert, QLatin1Char(',')).toStdString(), f.komma);
  }
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(1234567), "1234567");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(StrToInt, AcceptedTexts) {
  const struct {
    const char* text;
    int32_t wert;
  } faelle[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+7", 7},
      {"   42", 42},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FF", 255},
      {"$ff", 255},
      {"-$10", -16},
      {"x1F", 31},
      {"X1f", 31},
      {"0x7FFFFFFF", 2147483647},
      {"0XFFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$000000001", 1},
      {"  -0x20", -32},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(StrToInt(QString::fromUtf8(f.text)), f.wert);
  }
}

TEST(StrToInt, RefusedTextsNameTheTextAsItStands) {
  const char* faelle[] = {
      "",           " ",         "1 ",          " 12 ",      "12a",          "1.0",
      "2147483648", "-2147483649", "99999999999999999999", "$", "0x",      "x",
      "$123456789", "+-1",       "- 1",         "\t1",       "$G",           "0x-1",
      "1e3",        "１",        "٣",
  };
  for (const char* text : faelle) {
    SCOPED_TRACE(text);
    const QString q = QString::fromUtf8(text);
    try {
      StrToInt(q);
      ADD_FAILURE() << "accepted";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.Meldung(), QStringLiteral("'%1' is not a valid integer value").arg(q));
    }
  }
}

TEST(StrToFloat, AcceptedTexts) {
  const struct {
    const char* text;
    QChar trenner;
    long double wert;
  } faelle[] = {
      {"1.5", QLatin1Char('.'), 1.5L},
      {"1,5", QLatin1Char(','), 1.5L},
      {"  -2.25  ", QLatin1Char('.'), -2.25L},
      {"+3", QLatin1Char('.'), 3},
      {".5", QLatin1Char('.'), 0.5L},
      {"-,5", QLatin1Char(','), -0.5L},
      {"5.", QLatin1Char('.'), 5},
      {"1E5", QLatin1Char('.'), 1e5L},
      {"1e-5", QLatin1Char('.'), 1e-5L},
      {"1,5e+3", QLatin1Char(','), 1500},
      {"00012", QLatin1Char('.'), 12},
      {"1e-99999", QLatin1Char('.'), 0},
      {"1.18973149535723176502e4932", QLatin1Char('.'), std::numeric_limits<long double>::max()},
      {"0.1", QLatin1Char('.'), 0.1L},
      {"-0.743643887037158704752", QLatin1Char('.'), -0.743643887037158704752L},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(StrToFloat(QString::fromUtf8(f.text), f.trenner), f.wert);
  }
  // The value is rounded to 64 significant bits, not to a double's 53.
  EXPECT_NE(StrToFloat(QStringLiteral("0.1"), QLatin1Char('.')), static_cast<long double>(0.1));
}

TEST(StrToFloat, RefusedTextsNameTheTextAsItStands) {
  const struct {
    const char* text;
    QChar trenner;
  } faelle[] = {
      {"", QLatin1Char('.')},         {"   ", QLatin1Char('.')},      {"abc", QLatin1Char('.')},
      {"1.2.3", QLatin1Char('.')},    {"1,5", QLatin1Char('.')},      {"1.5", QLatin1Char(',')},
      {"inf", QLatin1Char('.')},      {"-INF", QLatin1Char('.')},     {"nan", QLatin1Char('.')},
      {"NAN", QLatin1Char('.')},      {"0x1p3", QLatin1Char('.')},    {"1 000", QLatin1Char('.')},
      {"1.000,5", QLatin1Char(',')},  {"1e", QLatin1Char('.')},       {"e5", QLatin1Char('.')},
      {"1e+", QLatin1Char('.')},      {"+", QLatin1Char('.')},        {"-", QLatin1Char('.')},
      {".", QLatin1Char('.')},        {"1 e5", QLatin1Char('.')},     {"--1", QLatin1Char('.')},
      {"1.5\t", QLatin1Char('.')},    {"1e99999", QLatin1Char('.')},  {"-1.2e4933", QLatin1Char('.')},
      {"$10", QLatin1Char('.')},      {"１", QLatin1Char('.')},       {"1d5", QLatin1Char('.')},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    const QString q = QString::fromUtf8(f.text);
    try {
      StrToFloat(q, f.trenner);
      ADD_FAILURE() << "accepted";
    } catch (const Fehler& e) {
      EXPECT_EQ(e.Meldung(), QStringLiteral("'%1' is not a valid floating point value").arg(q));
    }
  }
}

// Whatever the first conversion shows is in the general format, is the value rounded to
// 15 significant digits, and reads back to the number nearest to that, each checked
// with exact arithmetic by the rule.
TEST(Zahltext, ShownValuesReadBackRoundedToFifteenDigits) {
  std::mt19937_64 gen(12345);
  std::uniform_int_distribution<int> exponent(-16400, 16380);
  std::uniform_real_distribution<double> mantisse(0.5, 1.0);
  for (QChar trenner : {QLatin1Char('.'), QLatin1Char(',')}) {
    for (int k = 0; k < 20000; ++k) {
      long double wert = std::ldexp(static_cast<long double>(mantisse(gen)), exponent(gen));
      wert += std::ldexp(static_cast<long double>(mantisse(gen)), exponent(gen) - 60);
      if (k % 2) wert = -wert;
      if (k % 7 == 0) wert = std::ldexp(wert, -exponent(gen) / 200);  // many near 1
      if (!std::isfinite(wert)) continue;
      const std::string text = FloatToStr(wert, trenner).toStdString();
      SCOPED_TRACE(testing::Message() << text << " for " << std::hexfloat << wert);
      Zerlegung z;
      ASSERT_EQ(Zerlege(text, char(trenner.unicode()), z), "");
      ASSERT_EQ(RundungsFehler(wert, z), "");
      ASSERT_EQ(LeseFehler(StrToFloat(QString::fromStdString(text), trenner), z), "");
    }
  }
}

// The rule's reading above must see each kind of fault.
TEST(Zahltext, TheRuleReadingSeesEachFault) {
  const struct {
    long double wert;
    const char* text;
    const char* fehler;
  } faelle[] = {
      {1.0L / 3, "0.333333333333333", ""},
      {1.0L / 3, "0.333333333333334", "further than half a unit of the 15th digit"},
      {1.0L / 3, "0.3333333333333333", "more than 15 significant digits"},
      {1.0L / 3, "0.3333333333333330", "an empty or padded fraction"},
      {1.0L / 3, "3.33333333333333E-1", "exponent form where fixed notation belongs"},
      {1.0L / 3, "-0.333333333333333", "another sign"},
      {1.0L / 3, "00.333333333333333", "a leading zero"},
      {1.0L / 3, "+0.333333333333333", "a character outside the format"},
      {1e-5L, "1E-5", ""},
      {1e-5L, "0.00001", "fixed notation beyond its range"},
      {1e-5L, "1E-05", "an empty or padded exponent"},
      {1e-5L, "10E-6", "not one leading digit before the exponent"},
      {1e20L, "1E+20", "a character outside the format"},
      // 100000000000000.5 is a tie at the 15th digit: to the even 0, not to 1.
      {100000000000000.5L, "100000000000000", ""},
      {100000000000000.5L, "100000000000001", "a tie rounded to the odd digit"},
      {100000000000001.5L, "100000000000002", ""},
      // 0.99999999999999990: the unit of w's 15th digit is 1e-15, so 1 is too far ...
      {0.9999999999999999L, "0.999999999999999", "further than half a unit of the 15th digit"},
      {0.9999999999999999L, "1", ""},
      // ... and 0.9999999999999994 rounds down.
      {0.9999999999999994L, "1", "further than half a unit of the 15th digit"},
      {0.9999999999999994L, "0.999999999999999", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    Zerlegung z;
    std::string fehler = Zerlege(f.text, '.', z);
    if (fehler.empty()) fehler = RundungsFehler(f.wert, z);
    EXPECT_EQ(fehler, f.fehler);
  }
  // Reading back: 0.1 is not a binary fraction; its nearest 80-bit number is 0.1L, and the
  // next number up is not.
  Zerlegung z;
  ASSERT_EQ(Zerlege("0.1", '.', z), "");
  EXPECT_EQ(LeseFehler(0.1L, z), "");
  EXPECT_EQ(LeseFehler(std::nextafter(0.1L, 1.0L), z), "not the nearest number");
  EXPECT_EQ(LeseFehler(static_cast<long double>(0.1), z), "not the nearest number");
  // A tie between two 80-bit numbers: 236118324143483 * 10^7 = o * 2^7 with the odd
  // 65-bit o = 236118324143483 * 5^7 = 18446744073709609375, half way between
  // 9223372036854804687 * 2^8 and 9223372036854804688 * 2^8; it reads as the even one.
  ASSERT_EQ(Zerlege("2.36118324143483E21", '.', z), "");
  const long double gerade = std::ldexp(static_cast<long double>(9223372036854804688u), 8);
  const long double ungerade = std::ldexp(static_cast<long double>(9223372036854804687u), 8);
  EXPECT_EQ(LeseFehler(gerade, z), "");
  EXPECT_EQ(LeseFehler(ungerade, z), "a tie read as the odd number");
  EXPECT_EQ(StrToFloat(QStringLiteral("2.36118324143483E21"), QLatin1Char('.')), gerade);
}

// Run by ctest under several locales (see tests/CMakeLists.txt), each with the
// separator it expects in the environment.
TEST(Dezimaltrenner, DISABLED_FollowsTheSystemLocale) {
  const char* erwartet = std::getenv("SPIRALIS_ERWARTETER_TRENNER");
  if (erwartet == nullptr) GTEST_SKIP() << "run through ctest with a locale set";
  EXPECT_EQ(Dezimaltrenner(), QLatin1Char(erwartet[0]));
  EXPECT_EQ(FloatToStr(-1.25L), QString::fromLatin1("-1") + QLatin1Char(erwartet[0]) + "25");
  EXPECT_EQ(StrToFloat(QString::fromLatin1("2") + QLatin1Char(erwartet[0]) + "5"), 2.5L);
}

}  // namespace
