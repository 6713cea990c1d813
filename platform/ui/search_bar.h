#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {

class SearchBar;

// Every operation is optional.
class SearchBarDelegate {
public:
  virtual ~SearchBarDelegate() = default;
  // Answering false keeps the bar from editing (no keyboard).
  virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual void searchBarTextDidEndEditing(SearchBar&) {}
  // Typed or deleted text; setText() does not send it.
  virtual void textDidChange(SearchBar&, const std::string& /*text*/) {}
  virtual void searchBarSearchButtonClicked(SearchBar&) {}  // the return key
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// A search field with a cancel button to its right. Keyboard text reaches the field while the
// bar is first responder. As on the platform, resigning first responder disables the cancel
// button; a screen that wants it usable afterwards enables it again.
class SearchBar : public View {
public:
  SearchBar();
  explicit SearchBar(const core::Rect& frame);

  std::weak_ptr<SearchBarDelegate> delegate;

  const std::string& text() const { return field_->text(); }
  void setText(std::string text) { field_->setText(std::move(text)); }
  const std::string& placeholder() const { return field_->placeholder; }
  void setPlaceholder(std::string text) { field_->placeholder = std::move(text); }
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows);

  const std::shared_ptr<TextField>& searchTextField() const { return field_; }
  // The button reached by the key "cancelButton".
  const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

  bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
  bool resignFirstResponder() override;
  bool isEditing() const { return field_->isEditing(); }

  void layoutSubviews() override;

private:
  class FieldDelegate;
  void build();

  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  bool showsCancel_ = true;
};

}  // namespace ui
