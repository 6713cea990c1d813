#pragma once

#include <memory>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/label.h"

namespace ui {

class TextField;

class TextFieldDelegate {
public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // range in bytes of the current text; replacement is UTF-8.
  virtual bool shouldChangeCharactersInRange(TextField&, size_t /*location*/, size_t /*length*/,
                                             const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

// One line of editable text; keyboard text comes through the first responder.
class TextField : public Control {
public:
  TextField();
  explicit TextField(const core::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string t);
  std::string placeholder;
  Font font = Font::systemFont(17);
  Color textColor = Color::blackColor();
  TextAlignment textAlignment = TextAlignment::Natural;
  TextBorderStyle borderStyle = TextBorderStyle::None;
  std::weak_ptr<TextFieldDelegate> delegate;
  bool isEditing() const { return editing_; }
  bool clearsOnBeginEditing = false;

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void insertText(const std::string& text) override;  // "\n" is the return key
  void deleteBackward() override;                     // removes the last code point

  void draw(const core::Rect& rect) override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  std::string text_;
  bool editing_ = false;
};

}  // namespace ui
