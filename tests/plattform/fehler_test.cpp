// The error display's period rule, the handler wrapper, and the message box itself.
#include <gtest/gtest.h>

#include "../qt_ausgabe.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>
#include <vector>

#include "../qt_warten.h"
#include "plattform/fehler.h"

namespace {

using namespace plattform;

TEST(MitPunkt, PeriodOnlyAfterCharactersBeyondThePeriod) {
  const struct {
    const char* meldung;
    const char* text;
  } faelle[] = {
      {"", ""},
      {"Stream write error", "Stream write error."},
      {"ends in a period.", "ends in a period."},
      {"line break\n", "line break\n"},
      {"JPEG error #41", "JPEG error #41."},
      {"bracket)", "bracket)"},   // ')' comes before '.'
      {"dash-", "dash-"},         // so does '-'
      {"slash/", "slash/."},      // '/' comes after it
      {"Größe", "Größe."},
      {"Grün ü", "Grün ü."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    EXPECT_EQ(MitPunkt(QString::fromUtf8(f.meldung)), QString::fromUtf8(f.text));
  }
}

class SicherTest : public testing::Test {
 protected:
  void SetUp() override {
    SetzeFehlersenke([this](const QString& text) { gezeigt.push_back(text); });
  }
  void TearDown() override { SetzeFehlersenke({}); }
  std::vector<QString> gezeigt;
};

TEST_F(SicherTest, ErrorsEndTheHandlerAndAreShown) {
  const struct {
    const char* name;
    void (*handler)();
    const char* text;
  } faelle[] = {
      {"our error", [] { throw Fehler(QStringLiteral("'x' is not a valid integer value")); },
       "'x' is not a valid integer value."},
      {"memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"other library error", [] { throw std::runtime_error("vector too long"); },
       "vector too long."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    gezeigt.clear();
    bool weiter = false;
    Sicher([&] {
      f.handler();
      weiter = true;
    });
    EXPECT_FALSE(weiter);
    ASSERT_EQ(gezeigt.size(), 1u);
    EXPECT_EQ(gezeigt[0], QString::fromUtf8(f.text));
  }
}

TEST_F(SicherTest, AnErrorTheDisplayCannotShowGoesToStandardError) {
  // The display fails while showing it (no memory left for the box, say).
  SetzeFehlersenke([](const QString&) { throw std::bad_alloc(); });
  for (const char* meldung : {"Stream write error", "Größe", "1 €", "(x)"}) {
    SCOPED_TRACE(meldung);
    testing::internal::CaptureStderr();
    Sicher([&] { throw Fehler(QString::fromUtf8(meldung)); });
    const std::string punkt = std::string(meldung) == "(x)" ? "" : ".";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(meldung) + punkt + "\n");
  }
}

TEST_F(SicherTest, HandlerWithoutErrorShowsNothing) {
  int laeufe = 0;
  Sicher([&] { ++laeufe; });
  EXPECT_EQ(laeufe, 1);
  EXPECT_TRUE(gezeigt.empty());
}

TEST(Fehleranzeige, MessageBoxWithTitleIconAndOkButton) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "fehler_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  QString titel, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int knoepfe = 0;
  QString knopftext;
  ImModalfenster offen([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    titel = box->windowTitle();
    text = box->text();
    icon = box->icon();
    knoepfe = int(box->buttons().size());
    if (!box->buttons().isEmpty()) knopftext = box->buttons().front()->text();
    box->accept();
  });
  ZeigeFehler(QStringLiteral("Cannot create file \"/x/y.bmp\". Permission denied"));
  EXPECT_EQ(titel, QStringLiteral("Spiralis"));
  EXPECT_EQ(text, QStringLiteral("Cannot create file \"/x/y.bmp\". Permission denied."));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(knoepfe, 1);
  EXPECT_EQ(knopftext.remove(QLatin1Char('&')), QStringLiteral("OK"));
}

}  // namespace
