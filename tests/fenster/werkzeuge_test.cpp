// The manual input window and the image export, driven through their widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "../dateien.h"
#include "../qt_ausgabe.h"
#include "grundzustand.h"
#include "hauptfenster/spiralis.h"
#include "plattform/dateidialog.h"
#include "plattform/fehler.h"
#include "plattform/zahltext.h"
#include "werkzeuge/eingabe.h"
#include "werkzeuge/manuell.h"

namespace {

QString Zahl(const char* text) {
  return QString::fromUtf8(text).replace('.', plattform::Dezimaltrenner());
}

class Werkzeug : public Gerendert {
 protected:
  void ZeigeWerte() {
    spiralis->ManuelleEingabe1->trigger();
    Aktiviere(werte);
  }

  static void Tippe(QLineEdit* feld, const QString& text) {
    feld->setFocus();
    feld->selectAll();
    QTest::keyClicks(feld, text);
  }
};

// --- manual input ---------------------------------------------------------------

TEST_F(Werkzeug, ManualInputAsDesigned) {
  const struct {
    QWidget* w;
    QRect ort;
    const char* text;
    bool an;
  } faelle[] = {
      {werte->iterationen, {8, 8, 57, 24}, nullptr, true},
      {werte->mag_min, {8, 40, 153, 24}, nullptr, true},
      {werte->mag_max, {8, 72, 153, 24}, nullptr, true},
      {werte->imag_min, {8, 104, 153, 24}, nullptr, true},
      {werte->imag_max, {8, 136, 153, 24}, nullptr, true},
      {werte->mag_j, {8, 168, 153, 24}, nullptr, false},
      {werte->imag_j, {8, 200, 153, 24}, nullptr, false},
      {werte->ok, {8, 240, 153, 25}, "Übernehmen", true},
      {werte->schliessen, {168, 240, 153, 25}, "Schließen", true},
      {werte->Label1, {168, 10, 73, 16}, "Iterationen", true},
      {werte->Label2, {168, 42, 131, 16}, "Maginärteil minimum", true},
      {werte->Label3, {168, 74, 135, 16}, "Maginärteil maximum", true},
      {werte->Label4, {168, 106, 136, 16}, "Imaginärteil minimum", true},
      {werte->Label5, {168, 138, 140, 16}, "Imaginärteil maximum", true},
      {werte->Label6, {168, 170, 147, 16}, "Juliamenge Maginärteil", false},
      {werte->Label7, {168, 202, 152, 16}, "Juliamenge Imaginärteil", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.w->objectName().toStdString());
    if (qobject_cast<QLabel*>(f.w) != nullptr) {
      // Labels keep their place and grow where the font needs more room.
      EXPECT_EQ(f.w->pos(), f.ort.topLeft());
      EXPECT_GE(f.w->width(), f.ort.width());
      EXPECT_GE(f.w->width(), f.w->sizeHint().width());
    } else {
      EXPECT_EQ(f.w->geometry(), f.ort);
    }
    EXPECT_EQ(f.w->isEnabled(), f.an);
    if (f.text == nullptr) continue;
    if (auto* k = qobject_cast<QPushButton*>(f.w)) {
      EXPECT_EQ(k->text(), QString::fromUtf8(f.text));
    }
    if (auto* l = qobject_cast<QLabel*>(f.w)) {
      EXPECT_EQ(l->text(), QString::fromUtf8(f.text));
    }
  }
  EXPECT_EQ(werte->windowTitle(), "Manuelle Eingabe");
  EXPECT_EQ(werte->size(), QSize(331, 275));
  EXPECT_TRUE(werte->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(werte->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Tab order: Schließen, the seven edits, Übernehmen.
  QWidget* erwartet[] = {werte->schliessen, werte->iterationen, werte->mag_min, werte->mag_max,
                         werte->imag_min,   werte->imag_max,    werte->mag_j,   werte->imag_j,
                         werte->ok};
  for (int i = 0; i + 1 < 9; ++i) {
    QWidget* n = erwartet[i]->nextInFocusChain();
    while (n->focusPolicy() == Qt::NoFocus) n = n->nextInFocusChain();
    EXPECT_EQ(n, erwartet[i + 1]) << i;
  }
}

TEST_F(Werkzeug, EveryRenderFillsTheFieldsInBothModes) {
  EXPECT_EQ(werte->iterationen->text(), "50");
  EXPECT_EQ(werte->mag_min->text(), "-2");
  EXPECT_EQ(werte->mag_max->text(), "1");
  EXPECT_EQ(werte->imag_min->text(), Zahl("-1.5"));
  EXPECT_EQ(werte->imag_max->text(), Zahl("1.5"));
  EXPECT_EQ(werte->mag_j->text(), "0");
  EXPECT_FALSE(werte->mag_j->isEnabled());
  // A constant picked with the right button shows from the next render on.
  spiralis->FormMouseDown(Qt::RightButton, {}, 100, 30);
  EXPECT_EQ(werte->mag_j->text(), "0");
  spiralis->Juliamenge1->trigger();
  EXPECT_EQ(werte->mag_j->text(), Zahl("0.5"));
  EXPECT_EQ(werte->imag_j->text(), Zahl("-0.75"));
  for (QWidget* w : std::initializer_list<QWidget*>{werte->mag_j, werte->imag_j, werte->Label6,
                                                    werte->Label7})
    EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(werte->mag_max->text(), "2");
  spiralis->Juliamenge2->trigger();
  EXPECT_FALSE(werte->Label7->isEnabled());
}

TEST_F(Werkzeug, EnterInAnEditOrOnApplyTakesTheValues) {
  ZeigeWerte();
  EXPECT_EQ(QApplication::focusWidget(), werte->schliessen);
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Tippe(werte->iterationen, "0077");
  Tippe(werte->mag_min, Zahl("-1.50"));
  Tippe(werte->mag_max, Zahl("0.25e1"));
  Tippe(werte->imag_min, Zahl(" -1.000 "));
  QTest::keyClick(werte->imag_min, Qt::Key_Return);
  ASSERT_EQ(durchgaenge.size(), 1);
  EXPECT_EQ(Ansicht.iterationen, 77);
  EXPECT_EQ(Ansicht.mag_min, -1.5L);
  EXPECT_EQ(Ansicht.mag_max, 2.5L);
  EXPECT_EQ(Ansicht.imag_min, -1);
  // The render writes the fields back in the program's own notation.
  EXPECT_EQ(werte->iterationen->text(), "77");
  EXPECT_EQ(werte->mag_min->text(), Zahl("-1.5"));
  EXPECT_EQ(werte->mag_max->text(), Zahl("2.5"));
  EXPECT_EQ(werte->imag_min->text(), "-1");
  EXPECT_TRUE(werte->isVisible());

  Tippe(werte->imag_max, "3");
  werte->ok->setFocus();
  QTest::keyClick(werte->ok, Qt::Key_Return);
  EXPECT_EQ(durchgaenge.size(), 2);
  EXPECT_EQ(Ansicht.imag_max, 3);
  EXPECT_TRUE(werte->isVisible());
}

TEST_F(Werkzeug, EnterOnCloseAndEscapeAnywhereCloseWithoutApplying) {
  ZeigeWerte();
  QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
  Tippe(werte->mag_min, "1");
  werte->schliessen->setFocus();
  QTest::keyClick(werte->schliessen, Qt::Key_Return);
  EXPECT_FALSE(werte->isVisible());
  EXPECT_FALSE(spiralis->ManuelleEingabe1->isChecked());
  EXPECT_FALSE(spiralis->ManuelleEingabe2->isChecked());
  EXPECT_EQ(Ansicht.mag_min, -2);
  for (QWidget* fokus : std::initializer_list<QWidget*>{werte->mag_max, werte->ok}) {
    ZeigeWerte();
    const QPoint ort = werte->pos();
    fokus->setFocus();
    QTest::keyClick(fokus, Qt::Key_Escape);
    EXPECT_FALSE(werte->isVisible());
    EXPECT_FALSE(spiralis->ManuelleEingabe2->isChecked());
    ZeigeWerte();
    EXPECT_EQ(werte->pos(), ort);
    werte->close();
    EXPECT_FALSE(spiralis->ManuelleEingabe1->isChecked());
  }
  EXPECT_EQ(durchgaenge.size(), 0);
  EXPECT_EQ(Ansicht.mag_min, -2);
}

TEST_F(Werkzeug, IterationFieldZeroAndDoubleZero) {
  werte->iterationen->setText("0");
  werte->okClick(nullptr);
  EXPECT_EQ(Ansicht.iterationen, 1);
  EXPECT_EQ(werte->iterationen->text(), "1");
  werte->iterationen->setText("00");
  werte->okClick(nullptr);
  EXPECT_EQ(Ansicht.iterationen, 0);
  EXPECT_EQ(werte->iterationen->text(), "0");
}

// The edits in the order they are applied; each value is stored as soon as it converts.
TEST_F(Werkzeug, ABadFieldStopsTheApplyWhereItStands) {
  QLineEdit* Twerte::*const felder[] = {&Twerte::iterationen, &Twerte::mag_min,
                                        &Twerte::mag_max,     &Twerte::imag_min,
                                        &Twerte::imag_max,    &Twerte::mag_j,
                                        &Twerte::imag_j};
  const char* const neu[] = {"77", "-1", "0.5", "-0.25", "0.75", "0.125", "-0.375"};
  const auto wert = [](const rechnen::Ansicht& a, size_t k) -> long double {
    const long double werte[] = {static_cast<long double>(a.iterationen),
                                 a.mag_min, a.mag_max, a.imag_min, a.imag_max, a.mag_j, a.imag_j};
    return werte[k];
  };
  const struct {
    size_t schlecht;  // index of the bad edit
    const char* text;
    const char* meldung;
  } faelle[] = {
      {0, "", "'' is not a valid integer value."},
      {0, " 5 ", "' 5 ' is not a valid integer value."},
      {3, "abc", "'abc' is not a valid floating point value."},
      {6, "1,2.3", "'1,2.3' is not a valid floating point value."},
      {2, "1e99999", "'1e99999' is not a valid floating point value."},
  };
  // Enter in an edit of the window as it is used: shown and active.
  ZeigeWerte();
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    spiralis->VorBerechnen();
    const rechnen::Ansicht vorher = Ansicht;
    QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
    for (size_t k = 0; k < std::size(felder); ++k) (werte->*felder[k])->setText(Zahl(neu[k]));
    (werte->*felder[f.schlecht])->setText(QString::fromUtf8(f.text));
    fehler.clear();
    werte->mag_min->setFocus();
    QTest::keyClick(werte->mag_min, Qt::Key_Return);
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_EQ(fehler[0], QString::fromUtf8(f.meldung));
    EXPECT_EQ(durchgaenge.size(), 0);  // no render
    for (size_t k = 0; k < std::size(felder); ++k) {
      SCOPED_TRACE(k);
      if (k < f.schlecht)
        EXPECT_EQ(wert(Ansicht, k), std::strtold(neu[k], nullptr));
      else
        EXPECT_EQ(wert(Ansicht, k), wert(vorher, k));
      // Every edit keeps its text as typed until the next render.
      EXPECT_EQ((werte->*felder[k])->text(),
                k == f.schlecht ? QString::fromUtf8(f.text) : Zahl(neu[k]));
    }
  }
  // The values taken show at the next render, whatever causes it; the rest come back.
  const rechnen::Ansicht genommen = Ansicht;
  fehler.clear();
  spiralis->VorBerechnen();
  EXPECT_EQ(werte->iterationen->text(), "77");
  EXPECT_EQ(werte->mag_min->text(), Zahl("-1"));
  EXPECT_EQ(Ansicht.mag_max, genommen.mag_max);
  EXPECT_TRUE(fehler.empty());
}

// Bounds the manual input takes but the scale cannot be worked out from: the render
// fails with the floating-point unit's message, the old picture stays, and the
// program goes on.
TEST_F(Werkzeug, ViewsWithoutAScaleFailTheirRender) {
  const struct {
    const char *mag_min, *mag_max, *imag_min, *imag_max;
    const char* meldung;
  } faelle[] = {
      {"-1e4932", "1e4932", "-1", "1", "Floating point overflow."},
      {"-1", "1", "-1e4932", "1e4932", "Floating point overflow."},
      {"0.3", "0.3", "0.3", "0.3", "Floating point division by zero."},
  };
  ZeigeWerte();
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    spiralis->VorBerechnen();
    const QImage vorher = puffer.Bild().copy();
    QSignalSpy durchgaenge(spiralis, &TSpiralis::Durchgang);
    werte->mag_min->setText(Zahl(f.mag_min));
    werte->mag_max->setText(Zahl(f.mag_max));
    werte->imag_min->setText(Zahl(f.imag_min));
    werte->imag_max->setText(Zahl(f.imag_max));
    fehler.clear();
    werte->mag_min->setFocus();
    QTest::keyClick(werte->mag_min, Qt::Key_Return);
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_EQ(fehler[0], f.meldung);
    EXPECT_EQ(durchgaenge.size(), 0);
    EXPECT_EQ(puffer.Bild(), vorher);
    EXPECT_EQ(spiralis->cursor().shape(), Qt::ArrowCursor);
    Ansicht.mag_min = -2, Ansicht.mag_max = 1, Ansicht.imag_min = -1.5, Ansicht.imag_max = 1.5;
  }
  fehler.clear();
}

TEST_F(Werkzeug, NumbersAreTypedButShortcutsActFromTheEdits) {
  ZeigeWerte();
  // The manual input's edits take Ctrl+V as a paste.
  QApplication::clipboard()->setText(Zahl("0.25"));
  werte->mag_max->setFocus();
  werte->mag_max->selectAll();
  QTest::keyClick(werte->mag_max, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(werte->mag_max->text(), Zahl("0.25"));
  Tippe(werte->mag_min, Zahl("-1.5e-3"));
  EXPECT_EQ(werte->mag_min->text(), Zahl("-1.5e-3"));
  Ansicht.mag_max = 0.75L;
  werte->mag_min->setFocus();
  QTest::keyClick(werte->mag_min, Qt::Key_X);  // Reset, not typed
  EXPECT_EQ(Ansicht.mag_max, 1);
  EXPECT_EQ(werte->mag_min->text(), "-2");
}

// --- export ---------------------------------------------------------------------

class Export : public Werkzeug {
 protected:
  void SetUp() override {
    Werkzeug::SetUp();
    ASSERT_TRUE(ordner.isValid());
  }

  // Opens the export window with "Bild speichern", runs `im_fenster` in it, and
  // answers the file dialog with `datei` (cancel when empty).
  void Speichern(const std::function<void()>& im_fenster, const QString& datei) {
    dialoge = 0;
    plattform::SetzeDateidialog([this, datei](QWidget*, plattform::Speicherdialog& d) {
      ++dialoge;
      dialog_titel = d.Title;
      look_beim_dialog = groesse->windowTitle() + "|" + (groesse->warten->isVisible() ? "w" : "") +
                         (groesse->breite->isVisible() ? "b" : "") + (groesse->ok->isVisible() ? "o" : "");
      zeiger_beim_dialog = spiralis->cursor().shape();
      if (datei.isEmpty()) return false;
      d.FileName = datei;
      return true;
    });
    {
      ImModalfenster offen([&](QWidget* modal) {
        ASSERT_EQ(modal, groesse);
        Aktiviere(groesse);
        EXPECT_EQ(QApplication::focusWidget(), groesse->ok);
        im_fenster();
        EXPECT_FALSE(groesse->isVisible()) << "still open";
      });
      spiralis->Bildspeichern1->trigger();
    }
    EXPECT_FALSE(groesse->isVisible());
    // Back in its input look for the next opening.
    EXPECT_EQ(groesse->windowTitle(), "Größe");
    EXPECT_FALSE(groesse->warten->isVisible());
    EXPECT_EQ(spiralis->cursor().shape(), Qt::ArrowCursor);
  }

  static void Setze(QLineEdit* feld, const QString& text) { feld->setText(text); }
  static void OK() {
    groesse->ok->setFocus();
    QTest::keyClick(groesse->ok, Qt::Key_Return);
  }
  QString Pfad(const char* name) const { return ordner.filePath(QString::fromUtf8(name)); }

  QTemporaryDir ordner;
  QString dialog_titel, look_beim_dialog;
  int dialoge = 0;  // how often the file dialog ran in the last opening
  Qt::CursorShape zeiger_beim_dialog = Qt::ArrowCursor;
};

// The export's own format rule, apart from the command line's: only "bmp" at the very
// end gives a bitmap; every other name, "png" ones included, gets JPEG data.
TEST(IstBitmapName, LastThreeCharactersExactly) {
  const struct {
    const char* name;
    bool bitmap;
  } faelle[] = {
      {"bild.bmp", true},  {"/a/b/c.bmp", true}, {"bmp", true},      {"xbmp", true},
      {"bild.BMP", false}, {"bild.Bmp", false},  {"bild.jpg", false}, {"bild.jpeg", false},
      {"bild.png", false}, {"bild", false},      {"mp", false},      {"", false},
      {"bild.bmp ", false}, {"bild.bmp.jpg", false}, {"größe.bmp", true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(IstBitmapName(QString::fromUtf8(f.name)), f.bitmap);
  }
}

TEST_F(Export, WindowAsDesigned) {
  const struct {
    QWidget* w;
    QRect ort;
    const char* text;
  } faelle[] = {
      {groesse->Label1, {10, 10, 44, 16}, "Breite:"},
      {groesse->Label2, {15, 42, 39, 16}, "Höhe:"},
      {groesse->warten, {81, 29, 78, 16}, "speichern..."},
      {groesse->breite, {64, 8, 57, 24}, nullptr},
      {groesse->hoehe, {64, 40, 57, 24}, nullptr},
      {groesse->ok, {136, 40, 89, 25}, "OK"},
      {groesse->abbrechen, {136, 8, 89, 25}, "Abbrechen"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.w->objectName().toStdString());
    EXPECT_EQ(f.w->geometry(), f.ort);
    if (auto* k = qobject_cast<QPushButton*>(f.w)) {
      EXPECT_EQ(k->text(), QString::fromUtf8(f.text));
      EXPECT_FALSE(k->isDefault() || k->autoDefault());
    }
    if (auto* l = qobject_cast<QLabel*>(f.w)) {
      EXPECT_EQ(l->text(), QString::fromUtf8(f.text));
    }
  }
  EXPECT_EQ(groesse->size(), QSize(240, 74));
  EXPECT_EQ(groesse->windowTitle(), "Größe");
  EXPECT_EQ(groesse->SaveDialog.Title, "Speichern");
  EXPECT_EQ(groesse->SaveDialog.Filter.join('|'),
            "Windows Bitmap (.bmp)|*.bmp|JPEG Image (.jpg)|*.jpg");
  EXPECT_EQ(groesse->SaveDialog.DefaultExt, ".bmp");
  EXPECT_EQ(groesse->SaveDialog.FilterIndex, 1);
  QWidget* reihe[] = {groesse->breite, groesse->hoehe, groesse->ok, groesse->abbrechen};
  for (int i = 0; i + 1 < 4; ++i) {
    QWidget* n = reihe[i]->nextInFocusChain();
    while (n->focusPolicy() == Qt::NoFocus) n = n->nextInFocusChain();
    EXPECT_EQ(n, reihe[i + 1]) << i;
  }
}

TEST_F(Export, FieldsTakeTheRenderAreasSizeAndOnlyDigits) {
  Speichern(
      [&] {
        EXPECT_EQ(groesse->breite->text(), "160");
        EXPECT_EQ(groesse->hoehe->text(), "120");
        groesse->breite->setFocus();
        groesse->breite->selectAll();
        QTest::keyClicks(groesse->breite, "1a -2.3,e");
        EXPECT_EQ(groesse->breite->text(), "123");
        QTest::keyClick(groesse->breite, Qt::Key_Backspace);
        EXPECT_EQ(groesse->breite->text(), "12");
        groesse->hoehe->insert("x9");  // pasted text is not filtered
        EXPECT_EQ(groesse->hoehe->text(), "120x9");
        // Ctrl+V types character 22, which the filter discards like any non-digit.
        QApplication::clipboard()->setText("500-2");
        groesse->breite->setFocus();
        QTest::keyClick(groesse->breite, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(groesse->breite->text(), "12");
        QTest::keyClick(groesse->hoehe, Qt::Key_Escape);
      },
      {});
  EXPECT_EQ(dialoge, 0);  // Escape closed it before any dialog
  Flaechengroesse(200, 90);
  spiralis->Timer->stop();
  Speichern(
      [&] {
        EXPECT_EQ(groesse->breite->text(), "200");
        EXPECT_EQ(groesse->hoehe->text(), "90");
        groesse->abbrechen->click();
      },
      {});
}

TEST_F(Export, BothFormatsAreWhatSpiralisRenderWrites) {
  spiralis->Eis1->trigger();
  const rechnen::Ansicht vorher = Ansicht;
  const QImage bildschirm_vorher = spiralis->Flaeche->grab().toImage();
  for (const char* name : {"bild.bmp", "bild.jpg"}) {
    SCOPED_TRACE(name);
    Speichern(
        [&] {
          Setze(groesse->breite, "64");
          Setze(groesse->hoehe, "48");
          OK();
        },
        Pfad(name));
    EXPECT_EQ(dialoge, 1);
    EXPECT_EQ(dialog_titel, "Speichern");
    EXPECT_EQ(look_beim_dialog, "Speichern|w");
    EXPECT_EQ(zeiger_beim_dialog, Qt::ArrowCursor);
    QProcess render;
    render.start(QStringLiteral(SPIRALIS_RENDER),
                 {"--scheme", "eis", "--size", "64x48", Pfad("erwartet") + "-" + name});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0);
    // spiralis-render's JPEG file also carries its settings in a comment; the export's
    // carries nothing else.
    EXPECT_EQ(Inhalt(Pfad(name)), OhneParametertext(Inhalt(Pfad("erwartet") + "-" + name)));
    EXPECT_EQ(groesse->SaveDialog.FileName, Pfad(name));
  }
  EXPECT_EQ(Ansicht.mag_min, vorher.mag_min);
  EXPECT_EQ(Ansicht.iterationen, vorher.iterationen);
  EXPECT_EQ(puffer.Breite(), 160);
  EXPECT_EQ(spiralis->Flaeche->grab().toImage(), bildschirm_vorher);
  EXPECT_TRUE(fehler.empty());
}

TEST_F(Export, EmptyAndZeroFieldsGiveOnePixelAndDoubleZeroNothing) {
  const struct {
    const char *breite, *hoehe;
    const char* datei;
    qint64 bytes;
  } faelle[] = {
      {"", "0", "eins.bmp", 58},
      {"0", "", "eins-b.bmp", 58},
      {"00", "5", "leer.bmp", 0},
      {"5", "00", "leer.jpg", 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.datei);
    Speichern(
        [&] {
          Setze(groesse->breite, f.breite);
          Setze(groesse->hoehe, f.hoehe);
          groesse->hoehe->setFocus();
          QTest::keyClick(groesse->hoehe, Qt::Key_Return);  // Enter in a field saves too
        },
        Pfad(f.datei));
    EXPECT_EQ(dialoge, 1);  // Enter saves exactly once
    EXPECT_EQ(QFileInfo(Pfad(f.datei)).size(), f.bytes);
    EXPECT_TRUE(QFileInfo::exists(Pfad(f.datei)));
  }
  EXPECT_TRUE(fehler.empty());
}

TEST_F(Export, CancelledDialogWritesNothing) {
  Speichern([&] { OK(); }, {});
  EXPECT_EQ(dialoge, 1);
  EXPECT_EQ(look_beim_dialog, "Speichern|w");
  EXPECT_TRUE(QDir(ordner.path()).isEmpty());
  EXPECT_TRUE(fehler.empty());
  // Enter on "Abbrechen" closes without a dialog.
  dialog_titel.clear();
  Speichern(
      [&] {
        groesse->abbrechen->setFocus();
        QTest::keyClick(groesse->abbrechen, Qt::Key_Return);
      },
      Pfad("nie.bmp"));
  EXPECT_EQ(dialoge, 0);
  EXPECT_FALSE(QFileInfo::exists(Pfad("nie.bmp")));
}

TEST_F(Export, FailuresAreShownAfterTheWindowClosedAndKeepTheTarget) {
  {
    QFile alt(Pfad("alt.jpg"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
    QFile datei(Pfad("datei"));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
  }
  const struct {
    const char *breite, *hoehe;
    QString ziel;
    QString meldung;
  } faelle[] = {
      {"65501", "1", Pfad("alt.jpg"), "JPEG error #41."},
      // Refused by its size before the render, not after it or for want of memory.
      {"70000", "70000", Pfad("alt.jpg"), "JPEG error #41."},
      {"1", "2147483647", Pfad("alt.jpg"), "JPEG error #41."},
      {"12a", "7", Pfad("alt.jpg"), "'12a' is not a valid integer value."},
      {"12a", "x", Pfad("alt.jpg"), "'x' is not a valid integer value."},  // height first
      {"9999999999", "1", Pfad("alt.jpg"), "'9999999999' is not a valid integer value."},
      {"4", "4", Pfad("datei/bild.bmp"),
       QStringLiteral("Cannot create file \"%1\". Not a directory.").arg(Pfad("datei/bild.bmp"))},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung.toStdString());
    fehler.clear();
    Speichern(
        [&] {
          Setze(groesse->breite, f.breite);
          Setze(groesse->hoehe, f.hoehe);
          OK();
        },
        f.ziel);
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_EQ(fehler[0], f.meldung);
    EXPECT_EQ(Inhalt(Pfad("alt.jpg")), "alt");
  }
  fehler.clear();
  // The next opening is in its input look with the focus on OK (checked in Speichern).
  Speichern([&] { groesse->abbrechen->click(); }, {});
}

TEST_F(Export, TheRealFileDialogAsDesigned) {
  plattform::Speicherdialog d = groesse->SaveDialog;
  d.FileName = Pfad("vorher.jpg");
  d.FilterIndex = 2;
  QString titel, filter, endung, datei;
  QStringList filterliste;
  bool speichern = false, bestaetigen = false;
  ImModalfenster offen([&](QWidget* modal) {
    auto* dlg = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dlg, nullptr);
    titel = dlg->windowTitle();
    filterliste = dlg->nameFilters();
    filter = dlg->selectedNameFilter();
    endung = dlg->defaultSuffix();
    datei = dlg->selectedFiles().value(0);
    speichern = dlg->acceptMode() == QFileDialog::AcceptSave;
    bestaetigen = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
    dlg->reject();
  });
  EXPECT_FALSE(plattform::Ausfuehren(spiralis, d));
  EXPECT_EQ(titel, "Speichern");
  EXPECT_EQ(filterliste, (QStringList{"Windows Bitmap (.bmp) (*.bmp)", "JPEG Image (.jpg) (*.jpg)"}));
  EXPECT_TRUE(filter.startsWith("JPEG Image (.jpg)")) << filter.toStdString();
  EXPECT_EQ(endung, "jpg");
  EXPECT_EQ(datei, Pfad("vorher.jpg"));
  EXPECT_TRUE(speichern);
  EXPECT_TRUE(bestaetigen);
}

}  // namespace
