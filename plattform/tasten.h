// Typed characters as the windows' key handlers see them, and key preview: a window's
// handler sees every character typed in it before the focused control does.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace plattform {

// The character a key press types: none for keys that type nothing (arrows, function
// keys, Delete, Tab, modifier keys alone, keys with Alt or Meta held). Ctrl with a letter
// types that letter's control character (Ctrl+A is 1, Ctrl+V 22) except Ctrl+H, I and M.
// Backspace is 8, Enter 13, Escape 27.
std::optional<char16_t> Zeichen(const QKeyEvent& e);

// Installed for one window: each character typed in the window or one of its controls
// goes first to the window's handler, then to the handler of the focused control if it
// has one; a handler that sets the character to 0 discards it, and the control never
// sees it. A push button that has the focus takes Enter itself: it is clicked, and no
// handler sees the key. Handlers run through the error display's wrapper.
class Tastenvorschau : public QObject {
 public:
  using Handler = std::function<void(char16_t& Key)>;
  Tastenvorschau(QWidget* fenster, Handler fenster_handler);
  void Steuerelement(QWidget* steuerelement, Handler handler);

 protected:
  bool eventFilter(QObject* ziel, QEvent* e) override;

 private:
  QWidget* fenster_;
  Handler fenster_handler_;
  std::vector<std::pair<QPointer<QWidget>, Handler>> steuerelemente_;
};

}  // namespace plattform
