// Waiting in the Qt tests without fixed sleeps: for a condition, with a generous bound
// and a failure GoogleTest sees, and for a modal window, which a check then closes
// whatever the check did, so that no failure leaves a test waiting on a window.
//
// Qt's own QTRY_ macros are no use here: under GoogleTest a QTRY_COMPARE that runs
// out of time only returns from the test, which then passes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QtCore/qtestsupport_core.h>
#include <QTimer>
#include <exception>
#include <functional>
#include <utility>

// The bound of every wait: far beyond what a loaded machine needs, well inside the
// tests' timeout in ctest.
inline constexpr int Wartefrist = 20000;

// Processes events until `bedingung` holds, at most `frist_ms`. Use as
// ASSERT_TRUE(Erreicht([&] { ... }, "the render"));
inline testing::AssertionResult Erreicht(const std::function<bool()>& bedingung, const char* was,
                                         int frist_ms = Wartefrist) {
  if (QTest::qWaitFor(bedingung, frist_ms)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << was << " did not come within " << frist_ms << " ms";
}

// Runs `pruefen` on the modal window as soon as one is open, then closes every modal
// window still open, whatever `pruefen` did: a failed ASSERT in it only returns from
// it, an exception is caught and reported. Made before the step that opens the window;
// the test fails when no modal window opened before it goes out of scope, or within
// the bound.
class ImModalfenster {
 public:
  explicit ImModalfenster(std::function<void(QWidget*)> pruefen, int frist_ms = Wartefrist)
      : pruefen_(std::move(pruefen)), frist_ms_(frist_ms) {
    uhr_.start();
    // The modal window's own event loop runs this; a few milliseconds apart is soon
    // enough and leaves the processor to the program.
    QObject::connect(&takt_, &QTimer::timeout, [this] { Schau(); });
    takt_.start(5);
  }
  ImModalfenster(const ImModalfenster&) = delete;
  ImModalfenster& operator=(const ImModalfenster&) = delete;
  ~ImModalfenster() {
    takt_.stop();
    if (!gesehen_ && !abgelaufen_) ADD_FAILURE() << "no modal window opened";
  }

  // Closes the modal windows that are open, innermost first, down to `bis_auf` when
  // given. A window that refuses to close is hidden, which ends its exec() as well.
  static void SchliesseAlle(QWidget* bis_auf = nullptr) {
    for (int i = 0; i < 16; ++i) {
      QWidget* m = QApplication::activeModalWidget();
      if (m == nullptr || m == bis_auf) return;
      if (auto* d = qobject_cast<QDialog*>(m))
        d->done(QDialog::Rejected);
      else
        m->close();
      if (QApplication::activeModalWidget() == m) m->hide();
    }
    ADD_FAILURE() << "modal windows keep opening";
  }

 private:
  void Schau() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      if (uhr_.elapsed() < frist_ms_) return;
      takt_.stop();
      abgelaufen_ = true;
      ADD_FAILURE() << "no modal window opened within " << frist_ms_ << " ms";
      return;
    }
    takt_.stop();
    gesehen_ = true;
    // Should the check itself open another modal window and wait in it, that window is
    // closed after the bound, so the check returns and the test fails instead of
    // waiting forever.
    QTimer notbremse;
    notbremse.setSingleShot(true);
    QObject::connect(&notbremse, &QTimer::timeout, [modal] {
      if (QApplication::activeModalWidget() == modal) return;
      ADD_FAILURE() << "the check in the modal window opened another one and waited in it";
      SchliesseAlle(modal);
    });
    notbremse.start(frist_ms_);
    try {
      pruefen_(modal);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the check in the modal window threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the check in the modal window threw";
    }
    SchliesseAlle();
  }

  std::function<void(QWidget*)> pruefen_;
  int frist_ms_;
  QElapsedTimer uhr_;
  QTimer takt_;
  bool gesehen_ = false, abgelaufen_ = false;
};
