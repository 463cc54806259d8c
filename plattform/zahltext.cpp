// Numbers as text and back.
#include "zahltext.h"

#include <QLocale>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "fehler.h"

namespace plattform {

namespace {

[[noreturn]] void KeineGanzzahl(const QString& text) {
  throw Fehler(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void KeineGleitkommazahl(const QString& text) {
  throw Fehler(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

bool IstZiffer(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int Hexwert(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The "C" locale, so that reading numbers never depends on what the process's
// locale says.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

QChar Dezimaltrenner() {
  const QString punkt = QLocale::system().decimalPoint();
  return punkt.size() == 1 ? punkt.front() : QLatin1Char('.');
}

QString FloatToStr(long double wert, QChar trenner) {
  if (std::isnan(wert)) return QStringLiteral("NAN");
  if (std::isinf(wert)) return wert < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (wert == 0) return QStringLiteral("0");

  // printf rounds the 80-bit value correctly to 15 significant digits: d.dddd...e+XX.
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.14Le", wert);
  std::string ziffern;
  const char* p = puffer;
  const bool negativ = *p == '-';
  if (negativ) ++p;
  for (; *p != 'e' && *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9') ziffern += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (ziffern.size() > 1 && ziffern.back() == '0') ziffern.pop_back();

  // E for 0.d1d2... x 10^E.
  const int E = exponent + 1;
  QString text;
  if (negativ) text += QLatin1Char('-');
  const int n = int(ziffern.size());
  if (E >= -3 && E <= 15) {
    if (E <= 0) {
      text += QLatin1Char('0');
      text += trenner;
      text += QString(-E, QLatin1Char('0'));
      text += QString::fromLatin1(ziffern);
    } else if (n <= E) {
      text += QString::fromLatin1(ziffern);
      text += QString(E - n, QLatin1Char('0'));
    } else {
      text += QString::fromLatin1(ziffern.substr(0, size_t(E)));
      text += trenner;
      text += QString::fromLatin1(ziffern.substr(size_t(E)));
    }
  } else {
    text += QLatin1Char(ziffern[0]);
    if (n > 1) {
      text += trenner;
      text += QString::fromLatin1(ziffern.substr(1));
    }
    text += QLatin1Char('E');
    text += QString::number(E - 1);
  }
  return text;
}

QString IntToStr(int32_t wert) { return QString::number(wert); }

int32_t StrToInt(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  bool negativ = false;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negativ = text[i] == QLatin1Char('-');
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') ||
                text[i] == QLatin1Char('X'))) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
             (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
    hex = true;
    i += 2;
  }
  if (i >= n) KeineGanzzahl(text);

  if (hex) {
    uint64_t wert = 0;
    for (; i < n; ++i) {
      const int z = Hexwert(text[i]);
      if (z < 0) KeineGanzzahl(text);
      wert = wert * 16 + uint64_t(z);
      if (wert > 0xFFFFFFFFu) KeineGanzzahl(text);
    }
    // Up to eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    const uint32_t muster = uint32_t(wert);
    return int32_t(negativ ? 0u - muster : muster);
  }

  int64_t wert = 0;
  for (; i < n; ++i) {
    if (!IstZiffer(text[i])) KeineGanzzahl(text);
    wert = wert * 10 + (text[i].unicode() - '0');
    if (wert > int64_t(2147483648)) KeineGanzzahl(text);
  }
  if (negativ) wert = -wert;
  if (wert > 2147483647) KeineGanzzahl(text);
  return int32_t(wert);
}

long double StrToFloat(const QString& text, QChar trenner) {
  // Checked here, character by character, so that only this grammar passes; the
  // value itself comes from strtold, which rounds correctly.
  std::string ascii;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    ascii += char(text[i].unicode());
    ++i;
  }
  int ziffern = 0;
  while (i < n && IstZiffer(text[i])) {
    ascii += char(text[i++].unicode());
    ++ziffern;
  }
  if (i < n && text[i] == trenner) {
    ascii += '.';
    ++i;
    while (i < n && IstZiffer(text[i])) {
      ascii += char(text[i++].unicode());
      ++ziffern;
    }
  }
  if (ziffern == 0) KeineGleitkommazahl(text);
  if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    ascii += 'e';
    ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
      ascii += char(text[i].unicode());
      ++i;
    }
    int exponentziffern = 0;
    while (i < n && IstZiffer(text[i])) {
      ascii += char(text[i++].unicode());
      ++exponentziffern;
    }
    if (exponentziffern == 0) KeineGleitkommazahl(text);
  }
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  if (i != n) KeineGleitkommazahl(text);

  errno = 0;
  char* ende = nullptr;
  const long double wert = strtold_l(ascii.c_str(), &ende, CLocale());
  if (ende != ascii.c_str() + ascii.size() || std::isinf(wert) || std::isnan(wert))
    KeineGleitkommazahl(text);
  return wert;
}

}  // namespace plattform
