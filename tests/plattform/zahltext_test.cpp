// Numbers as text and back: the general format, the accepted grammars, and the exact
// messages for text that is refused.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "plattform/fehler.h"
#include "plattform/zahltext.h"

namespace {

using namespace plattform;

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

// Whatever the first conversion shows reads back to the value rounded to 15
// significant digits.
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
      char puffer[64];
      std::snprintf(puffer, sizeof puffer, "%.14Le", wert);
      const long double gerundet = std::strtold(puffer, nullptr);
      const QString text = FloatToStr(wert, trenner);
      ASSERT_EQ(StrToFloat(text, trenner), gerundet) << text.toStdString();
    }
  }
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
