#include "platform/ui/control.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Control ----------------------------------------------------------------------------------

Control::Control() : Control(core::Rect{}) {}
Control::Control(const core::Rect& frame) : View(frame) {}

void Control::addTarget(const void* target, const std::string& action, uint32_t events, ControlAction block) {
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(events & bit)) continue;
    bool exists = std::any_of(actions_.begin(), actions_.end(), [&](const Entry& e) {
      return e.target == target && e.action == action && e.event == bit;
    });
    if (!exists) actions_.push_back({target, action, bit, block});
  }
}

void Control::removeTarget(const void* target, const std::string& action, uint32_t events) {
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                [&](const Entry& e) {
                                  return (!target || e.target == target) && (action.empty() || e.action == action) &&
                                         (e.event & events);
                                }),
                 actions_.end());
}

std::vector<std::string> Control::actionsForTarget(const void* target, uint32_t event) const {
  std::vector<std::string> out;
  for (const auto& e : actions_)
    if (e.target == target && (e.event & event)) out.push_back(e.action);
  return out;
}

void Control::sendActionsForControlEvents(uint32_t events, const Event* event) {
  auto keep = shared_from_this();
  auto entries = actions_;  // actions may add or remove targets
  for (const auto& e : entries)
    if ((e.event & events) && e.block) e.block(*this, event);
}

void Control::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  stateDidChange();
}
void Control::setSelected(bool s) {
  if (selected_ == s) return;
  selected_ = s;
  stateDidChange();
}
void Control::setHighlighted(bool h) {
  if (highlighted_ == h) return;
  highlighted_ = h;
  stateDidChange();
}

uint32_t Control::state() const {
  uint32_t s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

bool Control::beginTracking(const Touch&, const Event*) { return true; }
bool Control::continueTracking(const Touch&, const Event*) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
void Control::cancelTracking(const Event*) {}

void Control::touchesBegan(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  touchInside_ = true;
  tracking_ = beginTracking(t, event);
  setHighlighted(true);
  sendActionsForControlEvents(t.tapCount > 1 ? ControlEventTouchDownRepeat : ControlEventTouchDown, event);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  bool inside = pointInside(t.locationInView(this), event);
  bool was = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_) tracking_ = continueTracking(t, event);
  uint32_t ev = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  if (inside != was) ev |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
  sendActionsForControlEvents(ev, event);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
  if (touches.empty()) return;
  const Touch& t = *touches.front();
  bool inside = pointInside(t.locationInView(this), event);
  touchInside_ = inside;
  setHighlighted(false);
  if (!enabled_) return;
  if (tracking_) endTracking(&t, event);
  tracking_ = false;
  sendActionsForControlEvents(
      inside ? (ControlEventTouchUpInside | ControlEventPrimaryActionTriggered) : ControlEventTouchUpOutside, event);
}

void Control::touchesCancelled(const TouchSet&, const Event* event) {
  setHighlighted(false);
  if (tracking_) cancelTracking(event);
  tracking_ = false;
  sendActionsForControlEvents(ControlEventTouchCancel, event);
}

// Button -----------------------------------------------------------------------------------

Button::Button(ButtonType type) : type_(type) {
  backgroundView_ = std::make_shared<ImageView>();
  backgroundView_->setHidden(true);
  addSubview(backgroundView_);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  addSubview(imageView_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  addSubview(titleLabel_);
  refresh();
}

template <class T>
std::optional<T> Button::lookup(const std::map<uint32_t, T>& table, uint32_t state) const {
  if (auto it = table.find(state); it != table.end()) return it->second;
  if (state & ControlStateSelected)
    if (auto it = table.find(ControlStateSelected); it != table.end()) return it->second;
  if (auto it = table.find(ControlStateNormal); it != table.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, uint32_t state) {
  if (title)
    titles_[state] = *title;
  else
    titles_.erase(state);
  refresh();
}
std::optional<std::string> Button::titleForState(uint32_t state) const { return lookup(titles_, state); }
std::string Button::currentTitle() const { return titleForState(state()).value_or(""); }

void Button::setTitleColor(std::optional<Color> color, uint32_t state) {
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refresh();
}
std::optional<Color> Button::titleColorForState(uint32_t state) const { return lookup(titleColors_, state); }
Color Button::currentTitleColor() const {
  if (auto c = titleColorForState(state())) return *c;
  Color base = type_ == ButtonType::System ? tintColor() : Color::whiteColor();
  if (!isEnabled()) return base.withAlpha(base.alpha * 0.35);
  if (isHighlighted() && type_ == ButtonType::System) return base.withAlpha(base.alpha * 0.2);
  return base;
}

void Button::setImage(std::shared_ptr<Image> image, uint32_t state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}
std::shared_ptr<Image> Button::imageForState(uint32_t state) const { return lookup(images_, state).value_or(nullptr); }
std::shared_ptr<Image> Button::currentImage() const { return imageForState(state()); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, uint32_t state) {
  if (image)
    backgrounds_[state] = std::move(image);
  else
    backgrounds_.erase(state);
  refresh();
}
std::shared_ptr<Image> Button::backgroundImageForState(uint32_t state) const {
  return lookup(backgrounds_, state).value_or(nullptr);
}

void Button::setContentEdgeInsets(core::EdgeInsets i) {
  contentInsets_ = i;
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(core::EdgeInsets i) {
  titleInsets_ = i;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(core::EdgeInsets i) {
  imageInsets_ = i;
  setNeedsLayout();
}

void Button::stateDidChange() {
  refresh();
  Control::stateDidChange();
}

void Button::refresh() {
  auto img = currentImage();
  if (img && type_ == ButtonType::System && img->renderingMode() == ImageRenderingMode::Automatic)
    img = img->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate);
  imageView_->setImage(img);
  imageView_->setHidden(!img);
  titleLabel_->setText(currentTitle());
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(currentTitle().empty());
  auto bg = backgroundImageForState(state());
  backgroundView_->setImage(bg);
  backgroundView_->setHidden(!bg);
  setNeedsLayout();
}

core::Size Button::imageSize() const {
  auto img = currentImage();
  return img ? img->size() : core::Size{};
}

core::Size Button::titleSize() const {
  std::string t = currentTitle();
  if (t.empty()) return {};
  TextStyle s = titleLabel_->textStyle();
  s.lineBreakMode = LineBreakMode::Clip;
  return measureText(t, s, 0);
}

core::Rect Button::contentRectForBounds(const core::Rect& b) const { return b.inset(contentInsets_); }

namespace {
// Image and title sit side by side, centred as a pair in the content rectangle; each is
// then shifted by half of its insets' difference.
struct Pair {
  core::Rect image, title;
};
Pair layoutPair(const core::Rect& c, core::Size is, core::Size ts, const core::EdgeInsets& ii,
                const core::EdgeInsets& ti) {
  double iw = std::min(is.width, c.size.width);
  double ih = std::min(is.height, c.size.height);
  double tw = std::max(0.0, std::min(ts.width, c.size.width - iw));
  double th = std::min(ts.height, c.size.height);
  double x = c.midX() - (iw + tw) / 2;
  Pair p;
  p.image = core::Rect::make(x + (ii.left - ii.right) / 2, c.midY() - ih / 2 + (ii.top - ii.bottom) / 2, iw, ih);
  p.title = core::Rect::make(x + iw + (ti.left - ti.right) / 2, c.midY() - th / 2 + (ti.top - ti.bottom) / 2, tw, th);
  return p;
}
}  // namespace

core::Rect Button::titleRectForContentRect(const core::Rect& c) const {
  return layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_).title;
}
core::Rect Button::imageRectForContentRect(const core::Rect& c) const {
  return layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_).image;
}

void Button::layoutSubviews() {
  core::Rect c = contentRectForBounds(bounds());
  Pair p = layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_);
  View::performWithoutAnimation([&] {
    imageView_->setFrame(p.image);
    titleLabel_->setFrame(p.title);
    backgroundView_->setFrame(bounds());
  });
}

core::Size Button::sizeThatFits(core::Size) const {
  core::Size is = imageSize(), ts = titleSize();
  return {is.width + ts.width + contentInsets_.left + contentInsets_.right,
          std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
}

// Slider -----------------------------------------------------------------------------------

Slider::Slider() : Slider(core::Rect{}) {}
Slider::Slider(const core::Rect& frame) : Control(frame) {}

void Slider::setValue(double v, bool animated) {
  (void)animated;
  if (!std::isfinite(v)) return;
  value_ = std::clamp(v, min_, max_);
  setNeedsDisplay();
}
void Slider::setMinimumValue(double v) {
  min_ = v;
  if (max_ < min_) max_ = min_;
  setValue(value_);
}
void Slider::setMaximumValue(double v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  setValue(value_);
}
void Slider::setThumbImage(std::shared_ptr<Image> image, uint32_t) {
  thumbImage_ = std::move(image);
  setNeedsDisplay();
}

core::Rect Slider::trackRectForBounds(const core::Rect& b) const {
  return core::Rect::make(b.origin.x + 2, b.midY() - 1, std::max(0.0, b.size.width - 4), 2);
}

core::Rect Slider::thumbRectForBounds(const core::Rect& b, const core::Rect&, double value) const {
  core::Size t = thumbImage_ ? thumbImage_->size() : core::Size{28, 28};
  double range = max_ - min_;
  double f = range > 0 ? std::clamp((value - min_) / range, 0.0, 1.0) : 0.0;
  return core::Rect::make(b.origin.x + f * (b.size.width - t.width), b.midY() - t.height / 2, t.width, t.height);
}

core::Size Slider::sizeThatFits(core::Size size) const { return {size.width, 31}; }

double Slider::valueForX(double x) const {
  core::Rect b = bounds();
  core::Size t = thumbImage_ ? thumbImage_->size() : core::Size{28, 28};
  double span = b.size.width - t.width;
  double f = span > 0 ? (x - b.origin.x - t.width / 2) / span : 0;
  return min_ + std::clamp(f, 0.0, 1.0) * (max_ - min_);
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
  core::Point p = touch.locationInView(this);
  core::Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_).insetBy(-10, -10);
  dragging_ = thumb.containsPoint(p);
  changedWhileDragging_ = false;
  return dragging_;
}

bool Slider::continueTracking(const Touch& touch, const Event* event) {
  if (!dragging_) return false;
  double v = valueForX(touch.locationInView(this).x);
  if (v != value_) {
    setValue(v);
    changedWhileDragging_ = true;
    if (isContinuous) sendActionsForControlEvents(ControlEventValueChanged, event);
  }
  return true;
}

void Slider::endTracking(const Touch* touch, const Event* event) {
  if (dragging_ && touch) {
    double v = valueForX(touch->locationInView(this).x);
    if (v != value_) {
      setValue(v);
      changedWhileDragging_ = true;
      if (isContinuous) sendActionsForControlEvents(ControlEventValueChanged, event);
    }
    if (!isContinuous && changedWhileDragging_) sendActionsForControlEvents(ControlEventValueChanged, event);
  }
  dragging_ = false;
}

void Slider::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  core::Rect track = trackRectForBounds(b);
  core::Rect thumb = thumbRectForBounds(b, track, value_);
  double split = thumb.midX();
  setSourceColor(cr, minimumTrackTintColor.value_or(tintColor()));
  cairo_rectangle(cr, track.minX(), track.minY(), std::max(0.0, split - track.minX()), track.size.height);
  cairo_fill(cr);
  setSourceColor(cr, maximumTrackTintColor.value_or(Color(0.89, 0.89, 0.9, 1)));
  cairo_rectangle(cr, split, track.minY(), std::max(0.0, track.maxX() - split), track.size.height);
  cairo_fill(cr);
  if (thumbImage_) {
    thumbImage_->drawInRect(cr, thumb);
    return;
  }
  cairo_new_path(cr);
  cairo_arc(cr, thumb.midX(), thumb.midY() + 1, thumb.size.width / 2, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
  cairo_fill(cr);
  cairo_arc(cr, thumb.midX(), thumb.midY(), thumb.size.width / 2, 0, 2 * M_PI);
  setSourceColor(cr, thumbTintColor.value_or(Color::whiteColor()));
  cairo_fill(cr);
}

// Switch -----------------------------------------------------------------------------------

Switch::Switch() : Switch(core::Rect::make(0, 0, 51, 31)) {}
Switch::Switch(const core::Rect& frame) : Control(core::Rect{frame.origin, {51, 31}}) {
  knob_ = std::make_shared<View>();
  knob_->setUserInteractionEnabled(false);
  knob_->setCornerRadius(13.5);
  knob_->setBackgroundColor(Color::whiteColor());
  addSubview(knob_);
  setCornerRadius(15.5);
  layoutSubviews();
}

core::Size Switch::sizeThatFits(core::Size) const { return {51, 31}; }

void Switch::setOn(bool on, bool animated) {
  if (on_ == on) return;
  on_ = on;
  if (animated)
    View::animate(0.25, [&] { layoutSubviews(); });
  else
    View::performWithoutAnimation([&] { layoutSubviews(); });
}

void Switch::layoutSubviews() {
  core::Rect b = bounds();
  double d = b.size.height - 4;
  knob_->setFrame(core::Rect::make(on_ ? b.size.width - d - 2 : 2, 2, d, d));
  knob_->setCornerRadius(d / 2);
  if (thumbTintColor) knob_->setBackgroundColor(*thumbTintColor);
  setBackgroundColor(on_ ? onTintColor.value_or(Color::rgb255(52, 199, 89)) : Color(0.89, 0.89, 0.9, 1));
}

void Switch::endTracking(const Touch* touch, const Event* event) {
  if (touch && pointInside(touch->locationInView(this), event)) {
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEventValueChanged, event);
  }
}

// TextField --------------------------------------------------------------------------------

TextField::TextField() : TextField(core::Rect{}) {}
TextField::TextField(const core::Rect& frame) : Control(frame) {}

void TextField::setText(std::string t) {
  text_ = std::move(t);
  setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  auto d = delegate.lock();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Control::becomeFirstResponder()) return false;
  editing_ = true;
  if (clearsOnBeginEditing) text_.clear();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return Control::resignFirstResponder();
  auto d = delegate.lock();
  if (d && !d->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  editing_ = false;
  if (d) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  setNeedsDisplay();
  return true;
}

void TextField::insertText(const std::string& text) {
  if (!editing_) return;
  auto d = delegate.lock();
  if (text == "\n") {
    if (!d || d->textFieldShouldReturn(*this)) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return;
  }
  if (d && !d->shouldChangeCharactersInRange(*this, text_.size(), 0, text)) return;
  text_ += text;
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
}

void TextField::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  size_t cut = text_.size() - 1;
  // Step back over UTF-8 continuation bytes so a code point is never split.
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  auto d = delegate.lock();
  if (d && !d->shouldChangeCharactersInRange(*this, cut, text_.size() - cut, "")) return;
  text_.erase(cut);
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
}

void TextField::endTracking(const Touch* touch, const Event* event) {
  if (touch && pointInside(touch->locationInView(this), event)) becomeFirstResponder();
}

void TextField::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  if (borderStyle == TextBorderStyle::RoundedRect || borderStyle == TextBorderStyle::Line ||
      borderStyle == TextBorderStyle::Bezel) {
    cairo_new_path(cr);
    BezierPath::withRoundedRect(b.insetBy(0.5, 0.5), borderStyle == TextBorderStyle::RoundedRect ? 5 : 0)
        .addToContext(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  TextStyle s;
  s.font = font;
  s.alignment = textAlignment;
  s.numberOfLines = 1;
  core::Rect r = b.insetBy(7, 0);
  if (r.isNull()) return;
  if (text_.empty()) {
    s.color = Color(0.24, 0.24, 0.26, 0.3);
    drawText(cr, placeholder, s, r);
  } else {
    s.color = textColor;
    drawText(cr, text_, s, r);
  }
}

}  // namespace ui
