/*
 * Implements modal alerts and action sheets, and the legacy alert on top of them. AlertController
 * builds its box lazily, sizes it in boxSize and places the contents in viewDidLayoutSubviews;
 * these two must agree on heights. A tap normally closes the box first and runs the action's
 * handler afterwards. AlertView wraps such a controller and takes the taps over through
 * tapOverride, so that its delegate hears of the click before the box closes. Legacy alerts on
 * screen are held in one shared list.
 */
#include "platform/ui/alert.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kSheetButtonHeight = 57;

// Holds strong references, so a legacy alert lives while it is shown even if its caller keeps
// none. New alerts go at the end, which keeps the oldest first.
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}
}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::string title, AlertActionStyle style,
                                               std::function<void(AlertAction&)> handler) {
  auto a = std::make_shared<AlertAction>();
  a->title = std::move(title);
  a->style = style;
  a->handler = std::move(handler);
  return a;
}

// AlertController ----------------------------------------------------------------------------

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  ViewController::setTitle(std::move(title));
  modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
  modalTransitionStyle =
      style == AlertControllerStyle::Alert ? ModalTransitionStyle::CrossDissolve : ModalTransitionStyle::CoverVertical;
}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::string title, std::string message,
                                                                           AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::setTitle(std::string t) {
  ViewController::setTitle(std::move(t));
  // The argument has been moved away by now, so the text is read back through title(). The label
  // is null until loadView has run, and loadView picks up the stored title itself.
  if (titleLabel_) titleLabel_->setText(title());
  if (isViewLoaded()) view()->setNeedsLayout();
}

void AlertController::setMessage(std::string m) {
  message_ = std::move(m);
  if (messageLabel_) messageLabel_->setText(message_);
  if (isViewLoaded()) view()->setNeedsLayout();
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  if (!action) return;
  actions_.push_back(std::move(action));
  // Before the view is loaded, storing the action is enough, since loadView ends with
  // rebuildButtons.
  if (isViewLoaded()) rebuildButtons();
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
  auto tf = std::make_shared<TextField>();
  tf->borderStyle = TextBorderStyle::Line;
  tf->font = Font::systemFont(13);
  if (configure) configure(*tf);
  textFields_.push_back(tf);
  // A field added before loading is put in the box by loadView; a later one has to be inserted
  // here.
  if (isViewLoaded()) {
    view()->addSubview(tf);
    view()->setNeedsLayout();
  }
}

// Returns null for every index until the view is loaded, because the buttons are made only then.
std::shared_ptr<Button> AlertController::buttonForAction(size_t index) const {
  return index < buttons_.size() ? buttons_[index] : nullptr;
}

void AlertController::tapAction(size_t index) {
  if (closing_ || index >= actions_.size() || !actions_[index]->enabled) return;
  // The override returns before closing_ is set, so whoever installs it must ignore repeated taps
  // itself; AlertView does so by checking isBeingDismissed.
  if (tapOverride) {
    tapOverride(index);
    return;
  }
  closing_ = true;
  auto action = actions_[index];
  // The completion holds the action and the controller, so both outlive the dismissal even if the
  // presenter lets go of them. Handlers that captured the bare controller pointer rely on this.
  auto self = shared_from_this();
  dismissViewController(true, [action, self] {
    if (action->handler) action->handler(*action);
  });
}

void AlertController::loadView() {
  auto box = std::make_shared<View>(core::Rect::make(0, 0, kAlertWidth, 100));
  box->setBackgroundColor(Color(0.96, 0.96, 0.96, 1));
  box->setCornerRadius(style_ == AlertControllerStyle::Alert ? 13 : 13);
  box->setClipsToBounds(true);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title());
  box->addSubview(titleLabel_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::systemFont(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_);
  box->addSubview(messageLabel_);
  for (auto& tf : textFields_) box->addSubview(tf);
  // The box must be set before rebuildButtons, which reaches it through view().
  setView(box);
  rebuildButtons();
}

// Recreates all buttons and hairlines from actions_, which keeps the three lists in step: index i
// means the same action in each. The title, style, enabled flag and preferredAction are read here
// only, so changing them later does not alter existing buttons. tapAction still checks the enabled
// flag at the moment of the tap.
void AlertController::rebuildButtons() {
  for (auto& b : buttons_) b->removeFromSuperview();
  for (auto& l : separators_) l->removeFromSuperview();
  buttons_.clear();
  separators_.clear();
  auto box = view();
  for (size_t i = 0; i < actions_.size(); ++i) {
    const auto& a = actions_[i];
    auto b = Button::buttonWithType(ButtonType::System);
    b->setTitle(a->title, ControlStateNormal);
    b->titleLabel()->setFont(a->style == AlertActionStyle::Cancel || a == preferredAction ? Font::boldSystemFont(17)
                                                                                          : Font::systemFont(17));
    if (a->style == AlertActionStyle::Destructive) b->setTitleColor(Color::rgb255(255, 59, 48), ControlStateNormal);
    b->setBackgroundColor(Color(0.96, 0.96, 0.96, 1));
    b->setEnabled(a->enabled);
    // The controller owns the button and the button owns this closure, so a strong pointer would
    // form a cycle and neither would be freed.
    std::weak_ptr<ViewController> weak = weak_from_this();
    b->addTarget(this, "tapAction", ControlEventTouchUpInside, [weak, i](Control&, const Event*) {
      if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->tapAction(i);
    });
    box->addSubview(b);
    buttons_.push_back(b);
    auto line = std::make_shared<View>();
    line->setBackgroundColor(Color(0.24, 0.24, 0.26, 0.29));
    // Hairlines are added above the buttons and must not take touches meant for them.
    line->setUserInteractionEnabled(false);
    box->addSubview(line);
    separators_.push_back(line);
  }
  box->setNeedsLayout();
}

// Works out the box from its contents. For example, a sheet with three actions and no texts in an
// area 375 wide is 375 - 16 = 359 wide and 3 * 57 = 171 high, with no header padding.
core::Size AlertController::boxSize(double areaWidth) const {
  double w = style_ == AlertControllerStyle::Alert ? kAlertWidth : std::max(0.0, areaWidth - 16);
  double inner = w - 32;
  double header = 0;
  // The fixed heights 24 and 16 are estimates for a box whose labels have not been made yet.
  if (!title().empty()) header += titleLabel_ ? titleLabel_->sizeThatFits({inner, 1e6}).height + 4 : 24;
  if (!message_.empty()) header += messageLabel_ ? messageLabel_->sizeThatFits({inner, 1e6}).height : 16;
  // Each field takes 36: the gap of 8 and the height of 28 used in viewDidLayoutSubviews.
  header += textFields_.size() * 36.0;
  if (header > 0) header += 40;
  double buttonH = style_ == AlertControllerStyle::Alert ? kButtonHeight : kSheetButtonHeight;
  // Exactly two actions in an alert share one row; a sheet stacks them.
  double rows = style_ == AlertControllerStyle::Alert && actions_.size() == 2 ? 1 : double(actions_.size());
  double h = header + rows * buttonH;
  // The preferred height is a minimum and cannot cut off the contents, while a preferred width
  // replaces the computed one.
  h = std::max(h, preferredContentSize.height);
  if (preferredContentSize.width > 0) w = preferredContentSize.width;
  return {w, h};
}

core::Rect AlertController::frameForPresentation(const core::Rect& area) const {
  core::Size s = boxSize(area.size.width);
  if (style_ == AlertControllerStyle::Alert)
    return core::Rect::make(area.midX() - s.width / 2, area.midY() - s.height / 2, s.width, s.height);
  double bottom = Device::current().profile().safeAreaInsets.bottom;
  // The sheet ends 8 points above the bottom safe area; with no inset and an area 667 high, its
  // lower edge is at 659.
  return core::Rect::make(area.midX() - s.width / 2, area.maxY() - s.height - 8 - bottom, s.width, s.height);
}

// Texts and fields run down from the top while the buttons are anchored to the bottom edge. Extra
// height from preferredContentSize therefore opens up between them, where custom subviews can sit.
void AlertController::viewDidLayoutSubviews() {
  auto box = view();
  core::Rect b = box->bounds();
  double inner = b.size.width - 32;
  double y = 20;
  // Layout may run inside an animation block, such as a presentation; the contents should take
  // their places at once instead of sliding there.
  View::performWithoutAnimation([&] {
    if (!title().empty()) {
      double h = titleLabel_->sizeThatFits({inner, 1e6}).height;
      titleLabel_->setFrame(core::Rect::make(16, y, inner, h));
      y += h + 4;
    }
    titleLabel_->setHidden(title().empty());
    if (!message_.empty()) {
      double h = messageLabel_->sizeThatFits({inner, 1e6}).height;
      messageLabel_->setFrame(core::Rect::make(16, y, inner, h));
      y += h;
    }
    messageLabel_->setHidden(message_.empty());
    for (auto& tf : textFields_) {
      y += 8;
      tf->setFrame(core::Rect::make(16, y, inner, 28));
      y += 28;
    }
    double buttonH = style_ == AlertControllerStyle::Alert ? kButtonHeight : kSheetButtonHeight;
    bool sideBySide = style_ == AlertControllerStyle::Alert && buttons_.size() == 2;
    double rows = sideBySide ? 1 : double(buttons_.size());
    double top = b.size.height - rows * buttonH;
    for (size_t i = 0; i < buttons_.size(); ++i) {
      // A hairline above each row, and between the two buttons of a side-by-side row.
      if (sideBySide) {
        // In a box 270 wide the buttons cover 0 to 134.5 and 135.5 to 270. The first separator is
        // the line above the whole row, and the second stands upright at 134.75, in the gap.
        buttons_[i]->setFrame(
            core::Rect::make(i * b.size.width / 2 + (i ? 0.5 : 0), top + 0.5, b.size.width / 2 - 0.5, buttonH - 0.5));
        separators_[i]->setFrame(i ? core::Rect::make(b.size.width / 2 - 0.25, top, 0.5, buttonH)
                                   : core::Rect::make(0, top, b.size.width, 0.5));
      } else {
        buttons_[i]->setFrame(core::Rect::make(0, top + i * buttonH + 0.5, b.size.width, buttonH - 0.5));
        separators_[i]->setFrame(core::Rect::make(0, top + i * buttonH, b.size.width, 0.5));
      }
    }
  });
}

void AlertController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Clearing the flag lets the same controller be presented and tapped again after it has been
  // closed once.
  closing_ = false;
  Window* w = Application::shared().keyWindow();
  // The presenter's own window wins over the key window, so the dimming covers the window the
  // alert belongs to.
  if (auto* p = presentingViewController(); p && p->viewIfLoaded() && p->viewIfLoaded()->window())
    w = p->viewIfLoaded()->window();
  if (!w) return;
  // The dimming view is a child of the window and not of the box, so it does not go away with the
  // box; viewDidDisappear has to remove it.
  dimming_ = std::make_shared<View>(w->bounds());
  dimming_->setBackgroundColor(Color(0, 0, 0, 0.4));
  w->addSubview(dimming_);
}

void AlertController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (dimming_) dimming_->removeFromSuperview();
  dimming_.reset();
}

// AlertView ----------------------------------------------------------------------------------

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::optional<std::string> cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles) {
  auto a = std::make_shared<AlertView>();
  a->title = std::move(title);
  a->message = std::move(message);
  a->delegate = std::move(delegate);
  if (cancelButtonTitle) {
    // The cancel title is pushed first, so its index is 0 whenever there is one; otherwise
    // cancelIndex_ stays -1.
    a->cancelIndex_ = 0;
    a->titles_.push_back(*cancelButtonTitle);
  }
  for (auto& t : otherButtonTitles) a->titles_.push_back(std::move(t));
  return a;
}

long AlertView::addButtonWithTitle(std::string t) {
  titles_.push_back(std::move(t));
  return long(titles_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= long(titles_.size())) return "";
  return titles_[size_t(index)];
}

long AlertView::firstOtherButtonIndex() const {
  // With only a cancel button, first is 1 and the size is 1, so the result is -1.
  long first = cancelIndex_ == 0 ? 1 : 0;
  return first < long(titles_.size()) ? first : -1;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

void AlertView::show() {
  // A second call while the alert is up does nothing.
  if (controller_) return;
  Window* w = Application::shared().keyWindow();
  ViewController* top = w && w->rootViewController() ? ViewController::topMost(w->rootViewController().get()) : nullptr;
  if (!top) {
    core::log("AlertView => no window to show \"{}\"", title);
    return;
  }
  auto c = AlertController::alertControllerWithTitle(title, message, AlertControllerStyle::Alert);
  // Titles become actions in the same order, so an action's index is the button index the delegate
  // receives. Buttons added after this point do not appear in the open box.
  for (long i = 0; i < long(titles_.size()); ++i)
    c->addAction(AlertAction::make(titles_[size_t(i)],
                                   i == cancelIndex_ ? AlertActionStyle::Cancel : AlertActionStyle::Default));
  // The alert owns the controller, so the controller refers back weakly.
  std::weak_ptr<AlertView> weak = weak_from_this();
  c->tapOverride = [weak](size_t index) {
    if (auto self = weak.lock()) self->clicked(long(index), true);
  };
  controller_ = c;
  shownAlerts().push_back(shared_from_this());
  top->presentViewController(c, true);
  // Without a presenter the presentation did not take place. The state is undone so that isVisible
  // tells the truth and show can be tried again.
  if (!c->presentingViewController()) {
    controller_.reset();
    auto& v = shownAlerts();
    v.erase(std::remove(v.begin(), v.end(), shared_from_this()), v.end());
  }
}

void AlertView::clicked(long index, bool animated) {
  if (!controller_ || controller_->isBeingDismissed()) return;
  auto self = shared_from_this();
  if (auto d = delegate.lock()) d->clickedButtonAtIndex(*this, index);
  // If the delegate has already dismissed the alert from its click callback, the check at the top
  // of this call stops a second round of dismissal messages.
  dismissWithClickedButtonIndex(index, animated);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool animated) {
  if (!controller_ || controller_->isBeingDismissed()) return;
  // The completion removes the alert from the list, which may hold the last other reference; self
  // keeps it alive until the delegate has been told.
  auto self = shared_from_this();
  if (auto d = delegate.lock()) d->willDismissWithButtonIndex(*this, index);
  auto c = controller_;
  c->dismissViewController(animated, [self, index] {
    // The state is cleared before the last message, so in didDismissWithButtonIndex the alert
    // already counts as hidden and may be shown again.
    self->controller_.reset();
    auto& v = shownAlerts();
    v.erase(std::remove(v.begin(), v.end(), self), v.end());
    if (auto d = self->delegate.lock()) d->didDismissWithButtonIndex(*self, index);
  });
}

}  // namespace ui
