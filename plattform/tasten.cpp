// Typed characters and key preview.
#include "tasten.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "fehler.h"

namespace plattform {

std::optional<char16_t> Zeichen(const QKeyEvent& e) {
  if (e.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return {};
  if (e.modifiers() & Qt::ControlModifier) {
    // Ctrl with a letter types the control character of that letter (Ctrl+V is 22), so
    // a filter that passes only digits also holds back the edit commands. Ctrl+H, I and
    // M would alias Backspace, Tab and Enter and stay mere commands.
    const int taste = e.key();
    if (taste < Qt::Key_A || taste > Qt::Key_Z || taste == Qt::Key_H || taste == Qt::Key_I ||
        taste == Qt::Key_M)
      return {};
    return char16_t(taste - Qt::Key_A + 1);
  }
  switch (e.key()) {
    case Qt::Key_Backspace: return char16_t(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return char16_t(13);
    case Qt::Key_Escape: return char16_t(27);
    default: break;
  }
  const QString text = e.text();
  if (text.isEmpty()) return {};
  const char16_t z = text.front().unicode();
  if (z < 32 || z == 127) return {};
  return z;
}

Tastenvorschau::Tastenvorschau(QWidget* fenster, Handler fenster_handler)
    : QObject(fenster), fenster_(fenster), fenster_handler_(std::move(fenster_handler)) {
  qApp->installEventFilter(this);
}

void Tastenvorschau::Steuerelement(QWidget* steuerelement, Handler handler) {
  steuerelemente_.emplace_back(steuerelement, std::move(handler));
}

bool Tastenvorschau::eventFilter(QObject* ziel, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(ziel);
  if (w == nullptr || w->window() != fenster_) return false;
  // A key goes to the window's focused control, or to the window when none has the
  // focus; when that receiver ignores it Qt hands it on to the parents, which must
  // not see it a second time.
  QWidget* fokus = fenster_->focusWidget();
  if (w != (fokus != nullptr ? fokus : fenster_)) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  const auto zeichen = Zeichen(*k);
  if (!zeichen) return false;
  if (*zeichen == 13) {
    if (auto* knopf = qobject_cast<QPushButton*>(w)) {
      knopf->click();
      return true;
    }
  }
  char16_t Key = *zeichen;
  Sicher([&] { fenster_handler_(Key); });
  if (Key != 0) {
    for (auto& eintrag : steuerelemente_)
      if (eintrag.first == w) Sicher([&] { eintrag.second(Key); });
  }
  return Key == 0;
}

}  // namespace plattform
