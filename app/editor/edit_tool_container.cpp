/*
 * Cross-fades three pictures under a transparent button until the button is tapped. resetAnimation
 * starts a loop: prepareNextAnimation waits on the main queue, and startAnimation fades and calls
 * it again when the fade ends. current_ carries the position between the two. Inside the loop
 * enabled_ is tested only before a new wait, so a scheduled fade still runs after a tap.
 */
#include "app/editor/edit_tool_container.h"

#include <cstdio>

#include "platform/core/queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/image.h"

namespace sonvelle {

namespace {
constexpr double kStill = 2.0;
constexpr double kFade = 1.0;
constexpr int64_t kPictures = 3;
}  // namespace

VEditToolContainer::VEditToolContainer(const core::Rect& frame, ImageSource images)
    : ui::View(frame), images_(std::move(images)) {
  if (!images_) images_ = [](const std::string& name) { return ui::Image::named(name); };
}

void VEditToolContainer::initialization() {
  button_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button_->setFrame(bounds());
  button_->setBackgroundColor(std::nullopt);
  button_->addTarget(this, "btnEditToolPressed", ui::ControlEventTouchUpInside,
                     [this](ui::Control&, const ui::Event*) { btnEditToolPressed(); });
  button_->addTarget(this, "btnTouchUpOutside", ui::ControlEventTouchUpOutside,
                     [this](ui::Control&, const ui::Event*) { btnTouchUpOutside(); });
  button_->addTarget(this, "btnTouchDown", ui::ControlEventTouchDown,
                     [this](ui::Control&, const ui::Event*) { btnTouchDown(); });
  createImageViews();
  // The image views stay out of the tree until resetAnimation or a fade adds them.
  addSubview(button_);
}

void VEditToolContainer::createImageViews() {
  for (int64_t i = 0; i < kPictures; ++i) {
    auto iv = std::make_shared<ui::ImageView>(bounds());
    iv->setImage(getEditToolImageFor(i));
    imageViews_[static_cast<size_t>(i)] = iv;
  }
}

std::shared_ptr<ui::Image> VEditToolContainer::getEditToolImageFor(int64_t index) const {
  char name[32];
  std::snprintf(name, sizeof name, "Seqence_%lld", static_cast<long long>(index));
  return images_(name);
}

void VEditToolContainer::resetAnimation() {
  // A container made in code has had no awakeFromNib, so its views are made on first use.
  if (!button_) initialization();
  current_ = 0;
  enabled_ = true;
  addSubview(imageViews_[0]);
  bringSubviewToFront(button_.get());
  prepareNextAnimation();
}

void VEditToolContainer::enableAnimation(bool enable) {
  if (enable) {
    if (!enabled_) resetAnimation();
    return;
  }
  enabled_ = false;
  setHidden(true);
}

void VEditToolContainer::prepareNextAnimation() {
  if (!enabled_) return;
  // During the wait current_ already names the next picture and may be 3, which startAnimation
  // wraps to 0.
  ++current_;
  // The scheduled step does not look at the flag: a tap during the pause still lets it fade once.
  std::weak_ptr<ui::View> weak = weak_from_this();
  core::Queue::main().asyncAfter(kStill, [weak] {
    if (auto self = std::static_pointer_cast<VEditToolContainer>(weak.lock())) self->startAnimation();
  });
}

void VEditToolContainer::startAnimation() {
  const int64_t c = current_;
  // With c at 3, (3 - 1 + 3) % 3 gives picture 2 as the old one, and 3 % 3 makes picture 0 the new
  // one.
  auto oldView = imageViews_[static_cast<size_t>((c - 1 + kPictures) % kPictures)];
  current_ = c % kPictures;
  auto newView = imageViews_[static_cast<size_t>(current_)];
  // Adding a view that is already a child moves it to the top. The order becomes old, new, button,
  // so the button keeps receiving the taps.
  addSubview(oldView);
  addSubview(newView);
  addSubview(button_);
  newView->setAlpha(0);
  std::weak_ptr<ui::View> weak = weak_from_this();
  ui::View::animate(
      kFade, 0, ui::AnimationOptionCurveEaseOut | ui::AnimationOptionAllowUserInteraction,
      [&] {
        newView->setAlpha(1.0);
        oldView->setAlpha(0.0);
      },
      [weak](bool) {
        if (auto self = std::static_pointer_cast<VEditToolContainer>(weak.lock())) self->prepareNextAnimation();
      });
}

void VEditToolContainer::btnEditToolPressed() {
  // Undoes the dimming set by btnTouchDown.
  setAlpha(1.0);
  enabled_ = false;
  if (auto d = delegate_.lock()) d->videoEditToolPressed();
}

}  // namespace sonvelle
