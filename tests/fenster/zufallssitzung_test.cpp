// A long random session of the real windows: thousands of seeded events (menu commands,
// shortcuts typed in every window, drags, wheel steps, resizes, the tool windows opened
// and closed, values typed into the manual input window, saves to good and bad places)
// with the program's invariants checked after each one.
//
// The seed is printed; SPIRALIS_SEED and SPIRALIS_EREIGNISSE replay a session or run a
// longer one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "../dateien.h"
#include "../qt_ausgabe.h"
#include "grundzustand.h"
#include "hauptfenster/spiralis.h"
#include "hauptfenster/splash.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "bilddatei/bilddatei.h"
#include "rechnen/tief/mpfr_zahl.h"
#include "rechnen/tief/zoom.h"
#include "rechnen/zahltext.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"
#include "werkzeuge/rueck.h"

namespace {

using Uhr = std::chrono::steady_clock;

// --- files ----------------------------------------------------------------------

// What a folder tree holds, entry by entry: kind, size, inode and modification time,
// so that a replaced or rewritten file shows even at the same size.
struct Dateistand {
  mode_t art = 0;
  off_t groesse = 0;
  ino_t inode = 0;
  int64_t zeit = 0;
  bool operator==(const Dateistand&) const = default;
};
using Bestand = std::map<QString, Dateistand>;

Bestand Erfasse(const QString& wurzel) {
  Bestand b;
  QDirIterator it(wurzel, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString pfad = it.next();
    struct stat s {};
    if (::lstat(QFile::encodeName(pfad).constData(), &s) != 0) continue;
    b[QDir(wurzel).relativeFilePath(pfad)] = {
        s.st_mode & S_IFMT, S_ISDIR(s.st_mode) ? 0 : s.st_size, s.st_ino,
        int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
  }
  return b;
}

// The entries that differ between two states of a tree, for the failure message.
std::string Unterschied(const Bestand& vorher, const Bestand& nachher) {
  std::string s;
  for (const auto& [name, stand] : nachher) {
    auto it = vorher.find(name);
    if (it == vorher.end())
      s += " new:" + name.toStdString();
    else if (!(it->second == stand))
      s += " changed:" + name.toStdString();
  }
  for (const auto& [name, stand] : vorher)
    if (!nachher.count(name)) s += " gone:" + name.toStdString();
  return s;
}

// A file's content in short, to see later whether a failed save touched it.
QByteArray Pruefsumme(const QString& pfad) {
  return QCryptographicHash::hash(Inhalt(pfad), QCryptographicHash::Md5);
}

// --- expected messages ------------------------------------------------------------

const QStringList Rechenfehler = {"Floating point overflow.", "Floating point division by zero.",
                                  "Invalid floating point operation."};

// A view at the ends of the number range: its extents overflow or vanish, or its
// positions at some pixel size would leave the range. Only such a view may fail a
// render; any other view renders without a message.
bool Grenzwertig(const rechnen::Ansicht& a) {
  const long double e_re = std::fabs(a.mag_max - a.mag_min);
  const long double e_im = std::fabs(a.imag_max - a.imag_min);
  if (!std::isfinite(e_re) || !std::isfinite(e_im)) return true;
  const long double e = std::max(e_re, e_im);
  if (e < 1e-4900L) return true;
  const long double groesste = std::max({std::fabs(a.mag_min), std::fabs(a.mag_max),
                                         std::fabs(a.imag_min), std::fabs(a.imag_max), 1.0L});
  // Pictures are at most 2^31 pixels a side: the walk may go that many steps of up to
  // the extent from a bound, and a pixel position is a bound times the scale.
  if (e > 1e4880L || groesste > 1e4920L || groesste / e > 1e4890L) return true;
  return std::fabs(a.mag_j) > 1e2000L || std::fabs(a.imag_j) > 1e2000L;
}

// The message a conversion of the text gives, if it gives one.
std::optional<QString> Umwandlungsfehler(const std::function<void()>& umwandeln) {
  try {
    umwandeln();
  } catch (const plattform::Fehler& f) {
    return plattform::MitPunkt(f.Meldung());
  }
  return std::nullopt;
}

// --- the session ----------------------------------------------------------------

class Zufallssitzung : public Grundzustand {
 protected:
  void SetUp() override {
    Grundzustand::SetUp();
    ASSERT_TRUE(wurzel.isValid());
    const QDir w(wurzel.path());
    for (const char* ordner : {"home", "home/.config", "home/.cache", "home/.local/share",
                               "home/.local/state", "laufzeit", "tmp", "arbeit", "ablage",
                               "gesperrt", "ordner.bmp"})
      ASSERT_TRUE(w.mkpath(ordner));
    QFile::setPermissions(w.filePath("laufzeit"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program writes nothing but the pictures asked for: its home, its temporary
    // folder and its working folder are the test's own and must stay as they are.
    const std::pair<const char*, QString> umgebung[] = {
        {"HOME", w.filePath("home")},
        {"XDG_CONFIG_HOME", w.filePath("home/.config")},
        {"XDG_CACHE_HOME", w.filePath("home/.cache")},
        {"XDG_DATA_HOME", w.filePath("home/.local/share")},
        {"XDG_STATE_HOME", w.filePath("home/.local/state")},
        {"XDG_RUNTIME_DIR", w.filePath("laufzeit")},
        {"TMPDIR", w.filePath("tmp")}};
    for (const auto& [name, wert] : umgebung) {
      alte_umgebung.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
      qputenv(name, QFile::encodeName(wert));
    }
    // The session works in a folder of its own, which must stay empty.
    alter_ordner = QDir::currentPath();
    QDir::setCurrent(w.filePath("arbeit"));
    // A folder without write permission; root may write anywhere in its own tree, so
    // it gets a system folder where nobody may create files.
    QFile::setPermissions(w.filePath("gesperrt"), QFile::ReadOwner | QFile::ExeOwner);
    gesperrt = ::geteuid() == 0 ? QStringLiteral("/sys") : w.filePath("gesperrt");
  }

  void TearDown() override {
    QDir::setCurrent(alter_ordner);
    for (const auto& [name, wert, gesetzt] : alte_umgebung) {
      if (gesetzt)
        qputenv(name, wert);
      else
        qunsetenv(name);
    }
    QFile::setPermissions(QDir(wurzel.path()).filePath("gesperrt"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Grundzustand::TearDown();
  }

  int Zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(zufall) < p; }
  template <class T>
  const T& Eins(const std::vector<T>& v) {
    return v[size_t(Zahl(0, int(v.size()) - 1))];
  }
  QString Eins(std::initializer_list<const char*> texte) {
    std::vector<const char*> v(texte);
    return QString::fromUtf8(Eins(v));
  }

  void Notiere(const std::string& was) {
    if (art.empty()) art = was.substr(0, was.find(' '));
    protokoll.push_back(std::to_string(nummer) + ": " + was);
    if (protokoll.size() > 25) protokoll.pop_front();
  }

  // Messages this event may show, besides none.
  void Erlaube(const QString& meldung) { erlaubt << meldung; }
  void ErlaubeRechenfehler() { erlaubt << Rechenfehler; }

  // --- windows and input ---

  static std::vector<QWidget*> SichtbareFenster() {
    std::vector<QWidget*> f{spiralis};
    if (werte->isVisible()) f.push_back(werte);
    if (rueckschau->isVisible()) f.push_back(rueckschau);
    return f;
  }

  // Makes the window active as a click on it would, and puts the focus somewhere in it;
  // returns the widget that has it.
  QWidget* Fokus(QWidget* fenster) {
    Aktiviere(fenster);
    if (fenster == spiralis) {
      spiralis->Flaeche->setFocus();
      return spiralis->Flaeche;
    }
    if (fenster == werte) {
      if (Chance(0.3)) return werte->schliessen;  // where activation leaves it
      QWidget* ziele[] = {werte->iterationen, werte->mag_min, werte->mag_max, werte->imag_min,
                          werte->imag_max,    werte->mag_j,   werte->imag_j,  werte->ok,
                          werte->schliessen};
      QWidget* z = ziele[Zahl(0, 8)];
      if (!z->isEnabled()) z = werte->ok;
      z->setFocus();
      return z;
    }
    return fenster;
  }

  void Rad(int delta) {
    // What the render area keeps of steps not yet whole, so that it can be given back.
    rad_rest += delta;
    while (rad_rest >= 120) rad_rest -= 120;
    while (rad_rest <= -120) rad_rest += 120;
    QWheelEvent e(QPointF(5, 5), spiralis->Flaeche->mapToGlobal(QPointF(5, 5)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spiralis->Flaeche, &e);
  }

  // The actions of both menus that a user may choose; "Beenden" ends the session.
  static std::vector<QAction*> Befehle() {
    std::vector<QAction*> alle;
    for (QMenu* m : {spiralis->Steuerung1, spiralis->Haupt1, spiralis->Optionen1, spiralis->Formel1,
                     spiralis->Farbschema1, spiralis->Formel2, spiralis->Rechtsklick})
      for (QAction* a : m->actions())
        if (!a->isSeparator() && a->menu() == nullptr && a != spiralis->Beenden1 &&
            a != spiralis->Beenden2)
          alle.push_back(a);
    return alle;
  }

  // A text for an edit of the manual input window: mostly numbers a user would type,
  // some at the ends of the range, some garbage. Never a "q": that ends the program.
  QString Wert(QLineEdit* feld) {
    const QChar t = plattform::Dezimaltrenner();
    const auto mit_trenner = [t](QString s) { return s.replace('.', t); };
    if (feld == werte->iterationen) {
      switch (Zahl(0, 9)) {
        case 0: return Eins({"0", "00", "-5", "-0", "1", "2"});
        case 1: return Eins({"$FF", "x64", "0X1f", " 42", "$00000010"});
        case 2: return Eins({"", "abc", "2147483648", " 5 ", "5 ", "1.5", "$", "0x", "+-3", "1e2"});
        default: return QString::number(Zahl(1, 150));
      }
    }
    const long double e = std::max(std::fabs(Ansicht.mag_max - Ansicht.mag_min),
                                   std::fabs(Ansicht.imag_max - Ansicht.imag_min));
    long double basis = 0;
    if (feld == werte->mag_min) basis = Ansicht.mag_min;
    if (feld == werte->mag_max) basis = Ansicht.mag_max;
    if (feld == werte->imag_min) basis = Ansicht.imag_min;
    if (feld == werte->imag_max) basis = Ansicht.imag_max;
    if (feld == werte->mag_j) basis = Ansicht.mag_j;
    if (feld == werte->imag_j) basis = Ansicht.imag_j;
    switch (Zahl(0, 11)) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // Near the current value, as when narrowing the view by hand.
        const long double v = basis + (std::isfinite(e) ? e : 1) * (Zahl(-600, 600) / 1000.0L);
        return std::isfinite(v) ? plattform::FloatToStr(v) : QStringLiteral("0");
      }
      case 4:
      case 5: return plattform::FloatToStr(Zahl(-3000, 3000) / 1000.0L);
      case 6:
        return mit_trenner(Eins({"1e4932", "-1e4932", "1.18973149535723176e4932", "-1e4000",
                                 "1e4000", "1e-4940", "-3.6e-4951", "0", "1e-300", "-0"}));
      case 7: {
        // Around the precision limit: numbers a few units in the last place apart, or
        // the other bound of the axis itself.
        QLineEdit* partner = feld == werte->mag_min    ? werte->mag_max
                             : feld == werte->mag_max  ? werte->mag_min
                             : feld == werte->imag_min ? werte->imag_max
                             : feld == werte->imag_max ? werte->imag_min
                             : feld == werte->mag_j    ? werte->imag_j
                                                       : werte->mag_j;
        if (Chance(0.3)) return partner->text();
        return mit_trenner(Eins({"0.300000000000000001", "0.3000000000000000002", "0.3",
                                 "-1.25000000000000000001", "-1.25"}));
      }
      case 8: return mit_trenner(Eins({"", " ", "abc", "--1", "1e", "e5", "1e99999", "nan", "inf",
                                       "0x10", "1 2", "+", ".", "1e-99999"}));
      case 9: return t == '.' ? QStringLiteral("1,5") : QStringLiteral("1.5");
      case 10: return mit_trenner(Eins({" 0.5 ", "+0.25", "2.5E-1", "-.5", "5."}));
      default: {
        // Random characters, shortcut letters among them.
        const QString zeichen = QStringLiteral("0123456789-+eE.,$ xXabcjJmMrRpPsSiIn");
        QString s;
        for (int k = Zahl(0, 8); k > 0; --k) s += zeichen[Zahl(0, int(zeichen.size()) - 1)];
        return s;
      }
    }
  }

  // --- modal windows ---

  // Runs whenever the event loop turns while a modal window is open: the export
  // window and the info window get a random answer, anything else is a fault.
  void Modal() {
    QWidget* m = QApplication::activeModalWidget();
    if (m == nullptr || im_modal) return;
    im_modal = true;
    if (m == groesse)
      Exportieren();
    else if (m == loading)
      InfoSchliessen();
    else {
      fremde_modale << m->metaObject()->className() + QStringLiteral(" ") + m->windowTitle();
      m->close();
    }
    im_modal = false;
  }

  void InfoSchliessen() {
    Aktiviere(loading);
    switch (Zahl(0, 3)) {
      case 0: QTest::keyClick(loading, Qt::Key_Return); break;
      case 1: QTest::keyClick(loading, Qt::Key_Escape); break;
      case 2: QTest::keyClick(loading, Qt::Key_A); break;
      default: QTest::mouseClick(loading->bild, Qt::LeftButton); break;
    }
    Notiere("  info window closed");
    if (loading->isVisible()) {
      stoerungen << "the info window stayed open";
      loading->done(0);
    }
  }

  QString Groessentext() {
    switch (Zahl(0, 9)) {
      case 0: return Eins({"", "0", "00"});
      case 1: return Eins({"12a", "-5", "9999999999", " 7", "$1F", "0x10", "7 "});
      default: return QString::number(Zahl(1, 48));
    }
  }

  void Exportieren() {
    Aktiviere(groesse);
    if (QApplication::focusWidget() != groesse->ok) stoerungen << "export window opened without focus on OK";
    if (groesse->breite->text() != QString::number(spiralis->RenderBreite()) ||
        groesse->hoehe->text() != QString::number(spiralis->RenderHoehe()))
      stoerungen << "export window did not open with the render area's size";
    // The sizes: typed (letters are filtered out), pasted, or as they came.
    if (Chance(0.04)) {
      groesse->breite->setText("65501");
      groesse->hoehe->setText(QString::number(Zahl(1, 2)));
    } else {
      for (QLineEdit* feld : {groesse->breite, groesse->hoehe}) {
        const int art = Zahl(0, 3);
        if (art == 0) continue;
        QString text = Groessentext();
        if (art == 1) {
          feld->setText(text);  // pasted: not filtered
        } else {
          feld->setFocus();
          feld->selectAll();
          QTest::keyClicks(feld, text);
        }
      }
    }
    // The main window's shortcuts do nothing while the export window is open.
    if (Chance(0.2)) {
      const Qt::Key tasten[] = {Qt::Key_F2, Qt::Key_F5, Qt::Key_F9, Qt::Key_X, Qt::Key_J,
                                Qt::Key_M, Qt::Key_R, Qt::Key_P, Qt::Key_S, Qt::Key_I};
      const QString vorher = Haken();
      const rechnen::Ansicht ansicht = Ansicht;
      const Qt::Key taste = tasten[Zahl(0, 9)];
      Notiere("  shortcut " + QKeySequence(taste).toString().toStdString() + " in the export window");
      QTest::keyClick(QApplication::focusWidget(), taste);
      if (Haken() != vorher || Ansicht.mag_min != ansicht.mag_min || Ansicht.zufall != ansicht.zufall ||
          !groesse->isVisible())
        stoerungen << "a shortcut acted while the export window was open";
    }
    // The file: cancelled, a good place, or a bad one.
    const QDir w(wurzel.path());
    const int ort = Zahl(0, 9);
    if (ort == 0) {
      ziel.clear();
    } else if (ort <= 6) {
      ziel = w.filePath("ablage/" + Eins({"bild.bmp", "bild.jpg", "bild.BMP", "bild", "bild.png",
                                           "Bild mit Leerzeichen.jpeg", "grün.bmp", "x.bmp"}));
    } else if (ort == 7) {
      ziel = w.filePath("fehlt/bild.bmp");
    } else if (ort == 8) {
      ziel = QDir(gesperrt).filePath(Eins({"bild.bmp", "bild.jpg"}));
    } else {
      ziel = w.filePath("ordner.bmp");
    }
    const QString breite_text = groesse->breite->text(), hoehe_text = groesse->hoehe->text();
    const int wie = Zahl(0, 9);
    const bool speichert = wie <= 5;
    std::ostringstream s;
    s << "  export " << breite_text.toStdString() << " x " << hoehe_text.toStdString() << " to '"
      << ziel.toStdString() << "' by " << wie;
    Notiere(s.str());

    // What the save must give, worked out before it runs.
    QString b = breite_text, h = hoehe_text;
    for (QString* t : {&b, &h})
      if (t->isEmpty() || *t == QLatin1String("0")) *t = QStringLiteral("1");
    std::optional<QString> erwartet;
    int32_t bw = 0, bh = 0;
    if (!ziel.isEmpty()) {
      erwartet = Umwandlungsfehler([&] { bh = plattform::StrToInt(h); });
      if (!erwartet) erwartet = Umwandlungsfehler([&] { bw = plattform::StrToInt(b); });
      if (!erwartet) {
        if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
        const QFileInfo info(ziel);
        if (!IstBitmapName(ziel) && bw > 0 && bh > 0 && (bw > 65500 || bh > 65500))
          erwartet = QStringLiteral("JPEG error #41.");
        else if (info.isDir())
          erwartet = QStringLiteral("Cannot create file \"%1\". Is a directory.").arg(ziel);
        else if (!info.dir().exists())
          erwartet = QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(ziel);
        else if (info.dir().path() == gesperrt)
          erwartet = QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(ziel);
      }
    }
    if (speichert && erwartet) Erlaube(*erwartet);
    const size_t fehler_vorher = fehler.size();
    const Bestand ablage_vorher = Erfasse(Ablage());
    if (ablage_vorher != ablage)
      stoerungen << "files in the save folder changed:" + QString::fromStdString(Unterschied(ablage, ablage_vorher));

    dialoge = 0;
    switch (wie) {
      case 0: groesse->ok->click(); break;
      case 1:
        groesse->ok->setFocus();
        QTest::keyClick(groesse->ok, Qt::Key_Return);
        break;
      case 2:
        groesse->breite->setFocus();
        QTest::keyClick(groesse->breite, Qt::Key_Return);
        break;
      case 3:
        groesse->hoehe->setFocus();
        QTest::keyClick(groesse->hoehe, Qt::Key_Enter);
        break;
      case 4:
        groesse->ok->setFocus();
        QTest::keyClick(groesse->ok, Qt::Key_Space);
        break;
      case 5: QTest::mouseClick(groesse->ok, Qt::LeftButton); break;
      case 6: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
      case 7: groesse->abbrechen->click(); break;
      case 8:
        groesse->abbrechen->setFocus();
        QTest::keyClick(groesse->abbrechen, Qt::Key_Return);
        break;
      default: groesse->close(); break;
    }
    if (dialoge != (speichert ? 1 : 0))
      stoerungen << QStringLiteral("the file dialog ran %1 times").arg(dialoge);
    if (groesse->isVisible()) {
      stoerungen << "the export window stayed open";
      groesse->done(1);
    }
    PruefeSpeichern(speichert ? ziel : QString(), erwartet, QSize(std::max(bw, 0), std::max(bh, 0)),
                    QStringList(fehler.begin() + qsizetype(fehler_vorher), fehler.end()));
  }

  // The check marks of all items, as one text.
  static QString Haken() {
    QString h;
    for (QAction* a : Befehle()) h += a->isChecked() ? '1' : '0';
    return h;
  }

  QString Ablage() const { return QDir(wurzel.path()).filePath("ablage"); }

  // A good save writes its file and touches no other; a failed one gives its message
  // and leaves every file as it was.
  void PruefeSpeichern(const QString& ziel_pfad, const std::optional<QString>& erwartet, QSize groesse_,
                       const QStringList& meldungen) {
    const bool rechenfehler = std::any_of(meldungen.begin(), meldungen.end(),
                                          [](const QString& f) { return Rechenfehler.contains(f); });
    if (!ziel_pfad.isEmpty() && erwartet && !rechenfehler && !meldungen.contains(*erwartet))
      stoerungen << "the save did not give " + *erwartet;
    const Bestand nachher = Erfasse(Ablage());
    Bestand ohne_ziel = nachher, erwartet_ohne_ziel = ablage;
    const QString name = QDir(Ablage()).relativeFilePath(ziel_pfad);
    const bool in_ablage = !ziel_pfad.isEmpty() && QFileInfo(ziel_pfad).dir() == QDir(Ablage());
    const bool geschrieben = in_ablage && meldungen.isEmpty() && !erwartet;
    if (geschrieben) {
      if (!nachher.count(name)) {
        stoerungen << "the save did not write " + name;
      } else {
        const QByteArray kopf = Inhalt(ziel_pfad, 4);
        const qint64 n = QFileInfo(ziel_pfad).size();
        const int64_t pixel = int64_t(groesse_.width()) * groesse_.height();
        if (pixel == 0 ? n != 0
                       : IstBitmapName(ziel_pfad)
                             ? (n != 54 + 4 * pixel || !kopf.startsWith("BM"))
                             : !kopf.startsWith("\xFF\xD8\xFF"))
          stoerungen << QStringLiteral("%1 holds %2 bytes for %3 x %4")
                            .arg(name).arg(n).arg(groesse_.width()).arg(groesse_.height());
        inhalte[name] = Pruefsumme(ziel_pfad);
      }
      ohne_ziel.erase(name);
      erwartet_ohne_ziel.erase(name);
    } else if (in_ablage && inhalte.count(name) && Pruefsumme(ziel_pfad) != inhalte[name]) {
      stoerungen << "a failed save changed " + name;
    }
    if (ohne_ziel != erwartet_ohne_ziel)
      stoerungen << "files in the save folder changed:" +
                        QString::fromStdString(Unterschied(erwartet_ohne_ziel, ohne_ziel));
    ablage = nachher;
  }

  // --- invariants ---

  // Everything that must hold after any event; an empty list when it does.
  QStringList Pruefe(int durchgaenge_vorher, size_t fehler_vorher) {
    QStringList p = stoerungen;
    stoerungen.clear();
    for (const QString& f : fremde_modale) p << "an unexpected modal window: " + f;
    fremde_modale.clear();
    const auto eins_von = [&](const char* gruppe, std::initializer_list<std::pair<QAction*, QAction*>> paare) {
      int kontext = 0, haupt = 0;
      for (const auto& [a, b] : paare) {
        kontext += a->isChecked();
        haupt += b->isChecked();
        if (a->isChecked() != b->isChecked())
          p << QStringLiteral("twins %1 and %2 disagree").arg(a->objectName(), b->objectName());
      }
      if (kontext != 1 || haupt != 1)
        p << QStringLiteral("%1: %2 and %3 checked").arg(gruppe).arg(kontext).arg(haupt);
    };
    auto* s = spiralis;
    eins_von("colour schemes", {{s->Feuer1, s->Feuer2}, {s->Eis1, s->Eis2}, {s->Gruen1, s->Gruen2},
                                {s->Grau1, s->Grau2}, {s->Bunt1, s->Bunt2},
                                {s->Monochrom1, s->Monochrom2}});
    eins_von("formulas", {{s->hoch22, s->hoch21}, {s->hoch32, s->hoch31}, {s->hoch42, s->hoch41},
                          {s->sin2, s->sin1}, {s->cos2, s->cos1}});
    for (const auto& [a, b] : {std::pair{s->Juliamenge1, s->Juliamenge2}, {s->Multipass1, s->Multipass2},
                               {s->ManuelleEingabe1, s->ManuelleEingabe2}, {s->Rueckschau1, s->Rueckschau2}})
      if (a->isChecked() != b->isChecked())
        p << QStringLiteral("twins %1 and %2 disagree").arg(a->objectName(), b->objectName());
    if (s->ManuelleEingabe1->isChecked() != werte->isVisible()) p << "manual input mark != visibility";
    if (s->Rueckschau1->isChecked() != rueckschau->isVisible()) p << "preview mark != visibility";
    if (werte->mag_j->isEnabled() != s->Juliamenge1->isChecked() ||
        werte->Label7->isEnabled() != s->Juliamenge1->isChecked())
      p << "the Julia edits do not follow the mode";
    if (!s->isVisible()) p << "the main window is gone";
    if (QApplication::activeModalWidget() != nullptr) p << "a modal window is still open";
    if (groesse->isVisible() || groesse->windowTitle() != QStringLiteral("Größe") ||
        groesse->warten->isVisible() || !groesse->ok->isVisibleTo(groesse))
      p << "the export window is not back in its input look";
    if (s->cursor().shape() != Qt::ArrowCursor) p << "the busy pointer stayed";
    if (!s->Rechnet() && s->Flaeche->cursor().shape() != Qt::ArrowCursor)
      p << "the busy pointer stayed on the render area after the deep render";
    // Past the walk's resolution the view's numbers are the exact bounds' nearest.
    if (::Tiefe.an &&
        (Ansicht.mag_min != rechnen::tief::NaechsteZahl(::Tiefe.grenzen.mag_min) ||
         Ansicht.mag_max != rechnen::tief::NaechsteZahl(::Tiefe.grenzen.mag_max) ||
         Ansicht.imag_min != rechnen::tief::NaechsteZahl(::Tiefe.grenzen.imag_min) ||
         Ansicht.imag_max != rechnen::tief::NaechsteZahl(::Tiefe.grenzen.imag_max)))
      p << "the view's numbers are not the nearest of its exact bounds";
    if (Ansicht.ziehen) p << "a drag is still on";
    if (s->StatusBar->Breite(0) != int(std::nearbyint(s->width() / 2.0 - 20)) ||
        s->StatusBar->Breite(2) != 40)
      p << "status panel widths do not follow the client width";

    // The backing image after a render that finished: the render area's size; a deep
    // render still under way has not finished.
    const QStringList neue_fehler(fehler.begin() + qsizetype(fehler_vorher), fehler.end());
    if (durchgaenge > durchgaenge_vorher && neue_fehler.isEmpty() && !s->Rechnet()) {
      const QSize flaeche(s->RenderBreite(), s->RenderHoehe());
      if (letzter_durchgang != flaeche)
        p << QStringLiteral("the last pass was %1 x %2, the area is %3 x %4")
                 .arg(letzter_durchgang.width()).arg(letzter_durchgang.height())
                 .arg(flaeche.width()).arg(flaeche.height());
      if (QSize(puffer.Breite(), puffer.Hoehe()) != flaeche)
        p << QStringLiteral("puffer is %1 x %2 after a render, the area %3 x %4")
                 .arg(puffer.Breite()).arg(puffer.Hoehe()).arg(flaeche.width()).arg(flaeche.height());
      // Now and then a deep or coloured picture against the picture layer's of the same
      // view, on the road spiralis-render takes with the place's colouring.
      else if (tief_gerendert && Chance(0.15) && !flaeche.isEmpty()) {
        ++tief_verglichen;
        const int32_t W = flaeche.width(), H = flaeche.height();
        std::vector<uint32_t> soll(size_t(W) * H, 0xFFFFFFFFu);
        const rechnen::Farbgebung* farbe = s->Farbig();
        bilddatei::Ansichtszeichner(Ansicht, s->Tiefsicht(), s->Modus(), W, H,
                                    farbe ? bilddatei::Weg::Selbst : bilddatei::Weg::Tief, {}, {}, {},
                                    farbe)(soll.data(), W, 0, H);
        int64_t anders = 0;
        for (int32_t y = 0; y < H; ++y)
          for (int32_t x = 0; x < W; ++x)
            anders += (puffer.Bild().pixel(x, y) & 0xFFFFFFu) != (soll[size_t(y) * W + x] & 0xFFFFFFu);
        if (anders > 0)
          p << QStringLiteral("%1 pixels of the %2 picture differ from the picture layer's")
                   .arg(anders).arg(farbe ? "coloured" : "deep");
      }
    }
    if (!rueckpuffer.Leer() && QSize(rueckpuffer.Breite(), rueckpuffer.Hoehe()) != rueckschau->size())
      p << "rueckpuffer is neither empty nor the preview's size";

    // Only the messages this event could give, and a failed save's own.
    for (const QString& f : neue_fehler)
      if (!erlaubt.contains(f)) p << "unexpected message: " + f;

    // Files in the save folder change only through the saves, checked as they happen.
    const Bestand ablage_nachher = Erfasse(Ablage());
    if (ablage_nachher != ablage)
      p << "files in the save folder changed:" + QString::fromStdString(Unterschied(ablage, ablage_nachher));

    // Nothing anywhere else: home, temporary and working folders, the bad places.
    const Bestand rest = Ausserhalb();
    if (rest != ausserhalb) p << "files outside the save folder changed:" + QString::fromStdString(Unterschied(ausserhalb, rest));
    if (::geteuid() == 0 && (QFileInfo::exists("/sys/bild.bmp") || QFileInfo::exists("/sys/bild.jpg")))
      p << "a file appeared in /sys";
    return p;
  }

  Bestand Ausserhalb() {
    Bestand b = Erfasse(wurzel.path());
    for (auto it = b.begin(); it != b.end();)
      it = it->first.startsWith(QLatin1String("ablage")) ? b.erase(it) : std::next(it);
    return b;
  }

  // --- events ---

  void Ereignis() {
    const int art = Zahl(0, 99);
    if (art < 10) return Menuebefehl();
    if (art < 22) return Kuerzel();
    if (art < 32) return Ziehen();
    if (art < 35) return Rechtsklick();
    if (art < 38) return Zeigen();
    if (art < 45) return Drehen();
    if (art < 49) return Groesse();
    if (art < 51) return VorschauGroesse();
    if (art < 67) return Tippen();
    if (art < 76) return Enter();
    if (art < 80) return Escape();
    if (art < 82) return Schliessen();
    if (art < 87) return Zeit();
    if (art < 88) return FarbigerOrt();
    if (art < 90) return TiefeAnsicht();
    return Speichern();
  }

  void Menuebefehl() {
    static const std::vector<QAction*> befehle = Befehle();
    QAction* a = Eins(befehle);
    Notiere("menu " + a->objectName().toStdString());
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    a->trigger();
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
  }

  void Kuerzel() {
    static const std::vector<std::pair<Qt::Key, const char*>> tasten = {
        {Qt::Key_F1, "F1"}, {Qt::Key_F2, "F2"},   {Qt::Key_F3, "F3"},   {Qt::Key_F4, "F4"},
        {Qt::Key_F5, "F5"}, {Qt::Key_F6, "F6"},   {Qt::Key_F7, "F7"},   {Qt::Key_F8, "F8"},
        {Qt::Key_F9, "F9"}, {Qt::Key_F10, "F10"}, {Qt::Key_F11, "F11"}, {Qt::Key_X, "X"},
        {Qt::Key_J, "J"},   {Qt::Key_M, "M"},     {Qt::Key_R, "R"},     {Qt::Key_P, "P"},
        {Qt::Key_S, "S"},   {Qt::Key_I, "I"}};
    const auto& [taste, name] = Eins(tasten);
    QWidget* fenster = Eins(SichtbareFenster());
    QWidget* ziel = Fokus(fenster);
    Notiere(std::string("key ") + name + " in " + ziel->objectName().toStdString());
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    QTest::keyClick(ziel, taste);
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
  }

  QPoint Punkt(int ausserhalb) {
    const int w = std::max(spiralis->RenderBreite(), 1), h = std::max(spiralis->RenderHoehe(), 1);
    return {Zahl(-ausserhalb * w, (1 + ausserhalb) * w - 1), Zahl(-ausserhalb * h, (1 + ausserhalb) * h - 1)};
  }

  void Ziehen() {
    Fokus(spiralis);
    const QPoint druck = Punkt(0);
    std::ostringstream s;
    s << "drag from " << druck.x() << "," << druck.y();
    QTest::mousePress(spiralis->Flaeche, Qt::LeftButton, {}, druck);
    QPoint p = druck;
    // Past the wall, half the drags are small rectangles that go on deeper.
    const bool tiefer = ::Tiefe.an && Chance(0.5);
    if (tiefer) ++tiefe_zuege;
    for (int k = tiefer ? 1 : Zahl(1, 4); k > 0; --k) {
      p = tiefer ? druck + QPoint(Zahl(1, 6), Zahl(1, 6)) : Punkt(Chance(0.2) ? 2 : 0);
      s << " -> " << p.x() << "," << p.y();
      QTest::mouseMove(spiralis->Flaeche, p);
    }
    if (Chance(0.15)) p = Chance(0.5) ? QPoint(druck.x(), p.y()) : QPoint(p.x(), druck.y());
    s << " release " << p.x() << "," << p.y();
    Notiere(s.str());
    const auto& a = Ansicht;
    if (Grenzwertig(a) || !std::isfinite(a.neu_mag_min) || !std::isfinite(a.neu_mag_max) ||
        !std::isfinite(a.neu_imag_min) || !std::isfinite(a.neu_imag_max))
      ErlaubeRechenfehler();
    QTest::mouseRelease(spiralis->Flaeche, Qt::LeftButton, {}, p);
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
  }

  // A view far past the walk's resolution, typed into the manual input window and
  // applied: the zooms that follow go on from there.
  void TiefeAnsicht() {
    if (!werte->isVisible()) spiralis->ManuelleEingabe1->trigger();
    Aktiviere(werte);
    const int tiefe = Zahl(20, 300);
    const QString e = QStringLiteral("e-%1").arg(tiefe);
    const QChar t = plattform::Dezimaltrenner();
    // Seahorse valley: its centre to 90 digits and a view about 10^-tiefe wide.
    const char* re = "-0.743291890852430202931624325972510757176348558120776581832330454160928347257478597718653";
    const char* im = "0.131240552308797604770845906581478143077111415858400673133394264412244858044638287048095";
    const auto bound = [&](const char* mitte, int versatz) {
      // mitte + versatz * 10^-tiefe, by digits: exact, whatever the depth.
      rechnen::tief::Mpfr a(1400), b(1400);
      rechnen::tief::LiesZahl(a, mitte);
      rechnen::tief::LiesZahl(b, std::to_string(versatz) + e.toStdString());
      mpfr_add(*a, *a, *b, MPFR_RNDN);
      return QString::fromStdString(rechnen::tief::GenauerText(a, 1400)).replace('.', t);
    };
    werte->mag_min->setText(bound(re, -2));
    werte->mag_max->setText(bound(re, 2));
    werte->imag_min->setText(bound(im, -1));
    werte->imag_max->setText(bound(im, 2));
    Notiere("deep view 1e-" + std::to_string(tiefe) + " applied");
    ErlaubeUebernahme();
    werte->mag_min->setFocus();
    QTest::keyClick(werte->mag_min, Qt::Key_Return);
  }

  // A place with a colouring of its own opened, as `spiralis FILE` opens it, and drawn:
  // the events that follow keep its colours until a scheme is chosen.
  void FarbigerOrt() {
    const QString ort = Eins(farborte);
    Notiere("open " + QFileInfo(ort).fileName().toStdString());
    plattform::Sicher([&] { spiralis->OeffneOrt(ort.toStdString()); });
    plattform::Sicher([] { spiralis->VorBerechnen(); });
    ++farbige_orte;
  }

  void Rechtsklick() {
    Fokus(spiralis);
    const QPoint p = Punkt(0);
    QTest::mousePress(spiralis->Flaeche, Qt::RightButton, {}, p);
    QTest::mouseRelease(spiralis->Flaeche, Qt::RightButton, {}, p);
    if (!spiralis->Rechtsklick->isVisible()) {
      QContextMenuEvent e(QContextMenuEvent::Mouse, p, spiralis->Flaeche->mapToGlobal(p));
      QApplication::sendEvent(spiralis->Flaeche, &e);
    }
    if (!spiralis->Rechtsklick->isVisible()) stoerungen << "the context menu did not open";
    std::ostringstream s;
    s << "right click at " << p.x() << "," << p.y();
    if (Chance(0.5)) {
      QTest::keyClick(spiralis->Rechtsklick, Qt::Key_Escape);
      s << ", menu closed";
      Notiere(s.str());
    } else {
      static const std::vector<QAction*> befehle = Befehle();
      QAction* a = Eins(befehle);
      s << ", chose " << a->objectName().toStdString();
      Notiere(s.str());
      spiralis->Rechtsklick->hide();
      if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
      a->trigger();
      if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    }
    if (spiralis->Rechtsklick->isVisible()) {
      stoerungen << "the context menu stayed open";
      spiralis->Rechtsklick->hide();
    }
  }

  void Zeigen() {
    const QPoint p = Punkt(Chance(0.3) ? 1 : 0);
    Notiere("pointer at " + std::to_string(p.x()) + "," + std::to_string(p.y()));
    QTest::mouseMove(spiralis->Flaeche, p);
  }

  void Drehen() {
    Fokus(spiralis);
    std::string s = "wheel";
    for (int k = Zahl(1, 6); k > 0; --k) {
      const int delta = Eins(std::vector<int>{120, -120, 120, -120, 40, -40, 240});
      s += " " + std::to_string(delta);
      Rad(delta);
    }
    Notiere(s);
  }

  void Groesse() {
    const int w = Chance(0.1) ? Zahl(1, 12) : Zahl(20, 90);
    const int h = Chance(0.1) ? Zahl(0, 12) : Zahl(15, 70);
    Notiere("render area " + std::to_string(w) + " x " + std::to_string(h));
    Flaechengroesse(w, h);
  }

  void VorschauGroesse() {
    if (!rueckschau->isVisible()) return Menuebefehl();
    const int w = Zahl(0, 140), h = Zahl(0, 140);
    Notiere("preview " + std::to_string(w) + " x " + std::to_string(h));
    rueckschau->resize(w, h);
    QApplication::processEvents();
  }

  void Tippen() {
    if (!werte->isVisible()) {
      Notiere("manual input opened");
      (Chance(0.5) ? spiralis->ManuelleEingabe1 : spiralis->ManuelleEingabe2)->trigger();
      return;
    }
    Aktiviere(werte);
    QLineEdit* felder[] = {werte->iterationen, werte->mag_min, werte->mag_max, werte->imag_min,
                           werte->imag_max,    werte->mag_j,   werte->imag_j};
    QLineEdit* feld = felder[Zahl(0, 6)];
    if (!feld->isEnabled()) feld = werte->mag_min;
    const QString text = Wert(feld);
    const bool eingefuegt = Chance(0.2);
    Notiere((eingefuegt ? "paste '" : "type '") + text.toStdString() + "' into " +
            feld->objectName().toStdString());
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    // A J among the characters toggles Julia mode, which may bring back the view put
    // aside, and render it, on the way.
    if (!eingefuegt && text.contains('j', Qt::CaseInsensitive)) {
      rechnen::Ansicht gesichert = Ansicht;
      gesichert.mag_min = Ansicht.Sicherung.mag_min;
      gesichert.mag_max = Ansicht.Sicherung.mag_max;
      gesichert.imag_min = Ansicht.Sicherung.imag_min;
      gesichert.imag_max = Ansicht.Sicherung.imag_max;
      if (Grenzwertig(gesichert)) ErlaubeRechenfehler();
    }
    if (eingefuegt) {
      feld->setText(text);
    } else {
      feld->setFocus();
      feld->selectAll();
      // Shortcut letters among the characters act instead of being typed.
      QTest::keyClicks(feld, text);
    }
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    // Mostly the value is taken at once, with Enter in the edit it was typed into.
    if (feld->isVisible() && Chance(0.6)) {
      Notiere("  Enter in " + feld->objectName().toStdString());
      ++angewandt;
      ErlaubeUebernahme();
      feld->setFocus();
      QTest::keyClick(feld, Qt::Key_Return);
      if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    }
  }

  // The message an apply of the manual input window gives now, if any.
  void ErlaubeUebernahme() {
    QString it = werte->iterationen->text();
    if (it == QLatin1String("0")) it = QStringLiteral("1");
    rechnen::Ansicht neu = Ansicht;
    std::optional<QString> m = Umwandlungsfehler([&] { neu.iterationen = plattform::StrToInt(it); });
    const std::pair<QLineEdit*, long double*> felder[] = {
        {werte->mag_min, &neu.mag_min},   {werte->mag_max, &neu.mag_max},
        {werte->imag_min, &neu.imag_min}, {werte->imag_max, &neu.imag_max},
        {werte->mag_j, &neu.mag_j},       {werte->imag_j, &neu.imag_j}};
    for (const auto& [feld, wert] : felder) {
      if (m) break;
      // Past the wall the bounds are decimal text of any size.
      const bool grenze = wert != &neu.mag_j && wert != &neu.imag_j;
      const QString text = feld->text();
      if (::Tiefe.an && grenze) {
        const std::u16string_view u(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        if (!rechnen::IstDezimalzahl(u, plattform::Dezimaltrenner().unicode()))
          m = QString::fromStdString(rechnen::MitPunkt(rechnen::KeineGleitkommazahl(text.toStdString())));
        continue;
      }
      m = Umwandlungsfehler([&, wert = wert] { *wert = plattform::StrToFloat(text); });
    }
    if (m) Erlaube(*m);
    // Values taken before a bad edit count from then on, so both views may render.
    if (Grenzwertig(neu) || Grenzwertig(Ansicht)) ErlaubeRechenfehler();
  }

  void Enter() {
    QWidget* fenster = Eins(SichtbareFenster());
    QWidget* ziel = Fokus(fenster);
    Notiere("Enter in " + ziel->objectName().toStdString());
    if (fenster == werte) ErlaubeUebernahme();
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    QTest::keyClick(ziel, Chance(0.8) ? Qt::Key_Return : Qt::Key_Enter);
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
  }

  void Escape() {
    std::vector<QWidget*> fenster = SichtbareFenster();
    fenster.erase(fenster.begin());  // never the main window's: that ends the program
    if (fenster.empty()) return Tippen();
    QWidget* ziel = Fokus(Eins(fenster));
    Notiere("Escape in " + ziel->objectName().toStdString());
    QTest::keyClick(ziel, Qt::Key_Escape);
  }

  void Schliessen() {
    std::vector<QWidget*> fenster = SichtbareFenster();
    fenster.erase(fenster.begin());
    if (fenster.empty()) return Kuerzel();
    QWidget* f = Eins(fenster);
    Notiere("close box of " + f->objectName().toStdString());
    f->close();
  }

  void Zeit() {
    if (!spiralis->Timer->isActive()) return Zeigen();
    if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    if (Chance(0.05)) {
      // The real timer, at its own pace; a loaded machine may hold its 500 ms back a
      // long time, but not for ever.
      Notiere("waiting for the timer");
      if (!QTest::qWaitFor([] { return !spiralis->Timer->isActive(); }, 30000))
        stoerungen << "the timer did not tick within 30 s of its 500 ms";
    } else {
      Tick();
    }
  }

  // The timer's tick, as the timer itself would give it, without the wait.
  void Tick() {
    Notiere("timer tick");
    plattform::Sicher([] { spiralis->TimerTimer(); });
    if (spiralis->Timer->isActive()) stoerungen << "the timer runs on after its tick";
  }

  void Speichern() {
    const int wie = Zahl(0, 2);
    Notiere(std::string("save picture by ") + (wie == 0 ? "menu bar" : wie == 1 ? "context menu" : "key S"));
    if (wie == 0)
      spiralis->Bildspeichern1->trigger();
    else if (wie == 1)
      spiralis->Speichern1->trigger();
    else
      QTest::keyClick(Fokus(Eins(SichtbareFenster())), Qt::Key_S);
  }

  // --- state ---

  QTemporaryDir wurzel;
  // Places with colourings of their own, outside the folders that must stay as they are.
  QTemporaryDir orte_ordner;
  std::vector<QString> farborte;
  int farbige_orte = 0;
  QString gesperrt, alter_ordner;
  Bestand ausserhalb;  // the test's folders but the save folder, as they must stay
  std::vector<std::tuple<const char*, QByteArray, bool>> alte_umgebung;

  std::mt19937_64 zufall;
  int nummer = 0;
  std::string art;  // the kind of the event under way, for the time spent on each kind
  std::deque<std::string> protokoll;
  QStringList erlaubt, stoerungen, fremde_modale;
  bool im_modal = false;

  int durchgaenge = 0;
  QSize letzter_durchgang;
  int angewandt = 0;
  int rad_rest = 0;
  bool tief_gerendert = false;  // the event's render was a deep one
  int tiefe_renders = 0, tiefe_zuege = 0, tief_verglichen = 0;

  QString ziel;  // what the file dialog answers: empty to cancel
  int dialoge = 0;
  Bestand ablage;                         // the save folder as the saves left it
  std::map<QString, QByteArray> inhalte;  // its files' contents as last written
};

int Umgebungszahl(const char* name, long long vorgabe) {
  bool ok = false;
  const long long v = qEnvironmentVariable(name).toLongLong(&ok);
  return ok ? int(v) : int(vorgabe);
}

TEST_F(Zufallssitzung, ThousandsOfRandomEventsKeepTheInvariants) {
  const uint64_t saat = qEnvironmentVariableIsSet("SPIRALIS_SEED")
                            ? qEnvironmentVariable("SPIRALIS_SEED").toULongLong()
                            : uint64_t(std::random_device{}()) << 16 ^
                                  uint64_t(Uhr::now().time_since_epoch().count());
  const int anzahl = Umgebungszahl("SPIRALIS_EREIGNISSE", 4000);
  std::cout << "[ session  ] SPIRALIS_SEED=" << saat << " SPIRALIS_EREIGNISSE=" << anzahl << std::endl;
  RecordProperty("seed", std::to_string(saat));
  zufall.seed(saat);

  const auto verbindung = QObject::connect(spiralis, &TSpiralis::Durchgang, [this](int b, int h) {
    ++durchgaenge;
    letzter_durchgang = QSize(b, h);
  });
  plattform::SetzeDateidialog([this](QWidget*, plattform::Speicherdialog& d) {
    ++dialoge;
    if (ziel.isEmpty()) return false;
    d.FileName = ziel;
    return true;
  });
  QTimer waechter;
  waechter.setInterval(0);
  QObject::connect(&waechter, &QTimer::timeout, [this] { Modal(); });
  waechter.start();

  ASSERT_TRUE(orte_ordner.isValid());
  const char* const orte[] = {
      // Seahorse valley in a gradient, and in Feuer with distance shading.
      "[view]\nmag_min = \"-0.7512\"\nmag_max = \"-0.7432\"\nimag_min = \"0.1002\"\n"
      "imag_max = \"0.1062\"\n[colouring]\npalette = \"klassisch\"\ncycle = \"24\"\n",
      "iterations = \"200\"\n[view]\nmag_min = \"-0.76\"\nmag_max = \"-0.72\"\nimag_min = \"0.08\"\n"
      "imag_max = \"0.11\"\n[colouring]\ndistance = \"2\"\n",
      // Deep, with samples and a range of its own; in the drift band; a Julia set.
      "iterations = \"300\"\n[view]\nmag_min = \"-0.74329189085243020293162432597251\"\n"
      "mag_max = \"-0.74329189085243020293162432597051\"\n"
      "imag_min = \"0.13124055230879760477084590658147\"\n"
      "imag_max = \"0.13124055230879760477084590658297\"\n"
      "[colouring]\npalette = \"glut\"\nrange = \"histogram\"\nsupersample = \"2\"\n",
      "iterations = \"400\"\n[view]\nmag_min = \"-0.7432918908524310\"\nmag_max = \"-0.7432918908524308\"\n"
      "imag_min = \"0.13124055230879100\"\nimag_max = \"0.13124055230879115\"\n"
      "[colouring]\npalette = \"regenbogen\"\ncycle = \"10\"\n",
      "formula = \"z2\"\njulia = true\njulia_re = \"-0.8\"\njulia_im = \"0.156\"\niterations = \"150\"\n"
      "[colouring]\npalette = \"tinte\"\nscaling = \"sqrt\"\n",
  };
  for (const char* text : orte) {
    farborte.push_back(QDir(orte_ordner.path()).filePath(QStringLiteral("ort%1.toml").arg(farborte.size())));
    QFile f(farborte.back());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("format = 1\n") + text);
  }

  Flaechengroesse(80, 60);
  spiralis->VorBerechnen();
  ausserhalb = Ausserhalb();
  ablage = Erfasse(Ablage());
  std::map<std::string, int> meldungen;
  std::map<std::string, std::pair<int, double>> dauer;  // events and seconds by kind
  const auto beginn = Uhr::now();
  for (nummer = 0; nummer < anzahl; ++nummer) {
    const int durchgaenge_vorher = durchgaenge;
    const size_t fehler_vorher = fehler.size();
    erlaubt.clear();
    // A render off the window's thread that the last event's timer tick started (a deep or
    // coloured view) may end in this event, with the message its view gives.
    if (spiralis->Rechnet() && Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    const auto start = Uhr::now();
    art.clear();
    const bool timer_lief = spiralis->Timer->isActive();
    Ereignis();
    // The real timer may tick in any event that lets the event loop run (a wait for a
    // deep render, a modal window) once a loaded machine has spent its 500 ms: its
    // render may then fail where the view is at the ends of the range.
    if (timer_lief && !spiralis->Timer->isActive() && Grenzwertig(Ansicht)) ErlaubeRechenfehler();
    // A deep render runs off the window's thread: mostly it is let finish, sometimes
    // the next event comes first and abandons it.
    // (The chance is drawn whatever the render's pace, so that a seed replays.)
    const bool warten = !::Tiefe.an || Chance(0.85);
    // Coloured views render off the window's thread too.
    tief_gerendert = (::Tiefe.an || spiralis->Farbig()) && spiralis->Rechnet();
    if (tief_gerendert) ++tiefe_renders;
    if (tief_gerendert && warten && !QTest::qWaitFor([] { return !spiralis->Rechnet(); }, 60000))
      stoerungen << "a deep render did not end within 60 s";
    ++dauer[art].first;
    dauer[art].second += std::chrono::duration<double>(Uhr::now() - start).count();
    // A restarted timer ticks sooner or later; mostly here, so that a seed replays.
    if (spiralis->Timer->isActive() && Chance(0.3)) {
      if (Grenzwertig(Ansicht)) ErlaubeRechenfehler();
      Tick();
    }
    const QStringList probleme = Pruefe(durchgaenge_vorher, fehler_vorher);
    for (size_t k = fehler_vorher; k < fehler.size(); ++k) ++meldungen[fehler[k].toStdString()];
    if (!probleme.isEmpty()) {
      std::string verlauf;
      for (const std::string& z : protokoll) verlauf += "\n  " + z;
      std::ostringstream ansicht;
      ansicht.precision(21);
      ansicht << Ansicht.mag_min << ", " << Ansicht.mag_max << ", " << Ansicht.imag_min << ", "
              << Ansicht.imag_max << ", Julia " << Ansicht.mag_j << ", " << Ansicht.imag_j << ", limit "
              << Ansicht.iterationen << (::Tiefe.an ? ", past the wall" : "") << "; put aside: "
              << Ansicht.Sicherung.mag_min << ", " << Ansicht.Sicherung.mag_max << ", "
              << Ansicht.Sicherung.imag_min << ", " << Ansicht.Sicherung.imag_max
              << (::Tiefe.gesichert_an ? ", past the wall" : "");
      ADD_FAILURE() << "after event " << nummer << " of the session with SPIRALIS_SEED=" << saat
                    << ":\n  " << probleme.join("\n  ").toStdString() << "\nthe view: " << ansicht.str()
                    << "\nlast events:" << verlauf;
      break;
    }
    fehler.clear();
  }
  const double sekunden = std::chrono::duration<double>(Uhr::now() - beginn).count();
  std::cout << "[ session  ] " << nummer << " events in " << sekunden << " s, " << durchgaenge
            << " render passes, " << angewandt << " values typed and applied, " << tiefe_renders
            << " deep renders, " << tiefe_zuege << " zooms past the wall, " << tief_verglichen
            << " deep or coloured pictures compared, " << farbige_orte << " coloured places opened"
            << std::endl;
  if (anzahl >= 1000) {
    EXPECT_GT(tiefe_zuege, 0) << "the session never zoomed past the wall";
  }
  for (const auto& [art, n_t] : dauer)
    std::cout << "[ session  ]   " << n_t.first << " x " << art << ", " << n_t.second << " s" << std::endl;
  for (const auto& [text, n] : meldungen) std::cout << "[ session  ]   " << n << " x " << text << std::endl;
  waechter.stop();
  QObject::disconnect(verbindung);
  fehler.clear();
  // Back to a quiet state for the tests that follow, without part of a wheel step.
  if (rad_rest != 0) Rad(-rad_rest);
  werte->hide();
  rueckschau->hide();
  spiralis->Timer->stop();
  spiralis->HalteTief();
  Ortsfarbe.reset();
}

}  // namespace
