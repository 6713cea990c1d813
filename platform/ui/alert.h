#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

class AlertAction {
public:
  static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style,
                                           std::function<void(AlertAction&)> handler = nullptr);
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void(AlertAction&)> handler;  // runs after the alert has closed
  bool enabled = true;
};

// A modal alert or action sheet with actions. Its view is the alert's box (custom subviews
// go there, in box coordinates); it is presented over the current screen, which keeps its
// view and gets no appearance callbacks.
class AlertController : public ViewController {
public:
  AlertController(std::string title, std::string message, AlertControllerStyle style);
  static std::shared_ptr<AlertController> alertControllerWithTitle(std::string title, std::string message,
                                                                   AlertControllerStyle style);

  const std::string& message() const { return message_; }
  void setMessage(std::string m);
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(std::shared_ptr<AlertAction> action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> preferredAction;
  void addTextField(std::function<void(TextField&)> configure = nullptr);
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

  // What a tap on an action's button does: close the alert, then run the handler. Ignored
  // while the alert is closing or when the action is disabled.
  void tapAction(size_t index);
  // Legacy alerts take over the taps (their delegate is told first).
  std::function<void(size_t index)> tapOverride;
  std::shared_ptr<Button> buttonForAction(size_t index) const;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  core::Rect frameForPresentation(const core::Rect& area) const override;
  void setTitle(std::string t) override;

private:
  core::Size boxSize(double areaWidth) const;
  void rebuildButtons();
  std::string message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::shared_ptr<View> dimming_;
  bool closing_ = false;
};

class AlertView;

// The legacy alert's delegate; every operation is optional.
class AlertViewDelegate {
public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView& /*alert*/, long /*buttonIndex*/) {}
  virtual void willDismissWithButtonIndex(AlertView&, long) {}
  virtual void didDismissWithButtonIndex(AlertView&, long) {}
};

// The legacy alert: a title, a message, a tag and buttons numbered from 0 (the cancel button
// when it has one, then the others in order). The delegate hears of the clicked button at
// once, then of the dismissal before and after it closes.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
  static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                         std::weak_ptr<AlertViewDelegate> delegate,
                                         std::optional<std::string> cancelButtonTitle,
                                         std::vector<std::string> otherButtonTitles = {});

  long addButtonWithTitle(std::string title);
  std::string buttonTitleAtIndex(long index) const;
  long numberOfButtons() const { return long(titles_.size()); }
  long cancelButtonIndex() const { return cancelIndex_; }
  long firstOtherButtonIndex() const;
  int tag = 0;
  std::string title;
  std::string message;
  std::weak_ptr<AlertViewDelegate> delegate;

  // Presents on the top-most controller of the key window; nothing without one.
  void show();
  void dismissWithClickedButtonIndex(long index, bool animated);
  bool isVisible() const { return controller_ != nullptr; }
  std::shared_ptr<AlertController> controller() const { return controller_; }
  // Tests: the legacy alerts currently shown, oldest first.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

private:
  void clicked(long index, bool animated);
  std::vector<std::string> titles_;
  long cancelIndex_ = -1;
  std::shared_ptr<AlertController> controller_;
};

}  // namespace ui
