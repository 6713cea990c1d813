/*
 * Joins a text field and a cancel button into one view and passes what the user does to the bar's
 * delegate. Editing questions and the return key go through FieldDelegate, while text changes and
 * cancel taps come through control targets set in build(). The delegate is locked afresh for each
 * call, so one that has gone away is skipped.
 */
#include "platform/ui/search_bar.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kMargin = 8;
constexpr double kCancelWidth = 64;
constexpr double kFieldHeight = 36;
}  // namespace

// Turns the field's questions into the bar's delegate operations.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
  explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar_.delegate.lock();
    // Without a delegate, editing is allowed.
    return !d || d->searchBarShouldBeginEditing(bar_);
  }
  void textFieldDidBeginEditing(TextField&) override {
    // Undoes the disabling done by resignFirstResponder().
    bar_.cancel_->setEnabled(true);
    if (auto d = bar_.delegate.lock()) d->searchBarTextDidBeginEditing(bar_);
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar_.delegate.lock()) d->searchBarTextDidEndEditing(bar_);
  }
  bool textFieldShouldReturn(TextField&) override {
    if (auto d = bar_.delegate.lock()) d->searchBarSearchButtonClicked(bar_);
    return false;
  }

private:
  SearchBar& bar_;
};

SearchBar::SearchBar() : SearchBar(core::Rect::make(0, 0, 320, 56)) {}

SearchBar::SearchBar(const core::Rect& frame) : View(frame) { build(); }

void SearchBar::build() {
  setBackgroundColor(Color::rgb255(242, 242, 247));
  field_ = std::make_shared<TextField>();
  field_->borderStyle = TextBorderStyle::RoundedRect;
  field_->placeholder = "Search";
  fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
  field_->delegate = fieldDelegate_;
  field_->addTarget(this, "textDidChange", ControlEventEditingChanged, [this](Control&, const Event*) {
    if (auto d = delegate.lock()) d->textDidChange(*this, field_->text());
  });
  cancel_ = Button::buttonWithType(ButtonType::System);
  cancel_->setTitle("Cancel", ControlStateNormal);
  cancel_->addTarget(this, "cancel", ControlEventTouchUpInside, [this](Control&, const Event*) {
    if (auto d = delegate.lock()) d->searchBarCancelButtonClicked(*this);
  });
  addSubview(field_);
  addSubview(cancel_);
}

void SearchBar::setShowsCancelButton(bool shows) {
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  // The next layout gives the button's width to the field, or takes it back.
  setNeedsLayout();
}

bool SearchBar::resignFirstResponder() {
  bool resigned = field_->resignFirstResponder();
  // The button stays enabled when the field refuses to resign.
  if (resigned) cancel_->setEnabled(false);
  return resigned;
}

void SearchBar::layoutSubviews() {
  core::Rect b = bounds();
  double cancelWidth = showsCancel_ ? kCancelWidth : 0;
  double fieldHeight = std::min(kFieldHeight, b.size.height);
  double y = (b.size.height - fieldHeight) / 2;
  // At 320 by 56 with the button shown, the field is 36 high at y 10 and spans x 8 to 248, where
  // the button begins. Hiding the button widens the field from 240 to 304. The lower bound of 0
  // avoids a negative width in a very narrow bar.
  field_->setFrame(core::Rect::make(kMargin, y, std::max(0.0, b.size.width - 2 * kMargin - cancelWidth), fieldHeight));
  cancel_->setFrame(core::Rect::make(b.size.width - kMargin - cancelWidth, y, cancelWidth, fieldHeight));
}

}  // namespace ui
