/*
 * Picks the title, colour and images for the current control state out of per-state tables and
 * shows them in three subviews. Setters and state changes both run refresh, which copies the
 * resolved values into the subviews and asks for layout. Layout and the public rectangle queries
 * share layoutPair, so they agree on where things go. Sizes come from the current image and title,
 * not from the subviews' frames.
 */
#include "platform/ui/button.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

Button::Button(ButtonType type) : type_(type) {
  // Added first so that it lies behind the image and the title.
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
  // Has to come last, since it writes to all three subviews.
  refresh();
}

// Tries the exact state, then plain selected if that bit is set, then normal. Selected plus
// highlighted with entries for normal and selected gives the selected one; highlighted alone would
// give the normal one.
template <class T>
std::optional<T> Button::lookup(const std::map<uint32_t, T>& table, uint32_t state) const {
  if (auto it = table.find(state); it != table.end()) return it->second;
  if (state & ControlStateSelected)
    if (auto it = table.find(ControlStateSelected); it != table.end()) return it->second;
  if (auto it = table.find(ControlStateNormal); it != table.end()) return it->second;
  return std::nullopt;
}

// No title removes the entry, so the state falls back to another one. An empty string is stored
// instead and hides the title for that state.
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
  // A colour from the tables is used as it is; the dimming below applies to the default colours.
  if (auto c = titleColorForState(state())) return *c;
  Color base = type_ == ButtonType::System ? tintColor() : Color::whiteColor();
  // Tested before the highlight, so a disabled button has 0.35 of the base alpha even while
  // highlighted.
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
// A state without an entry yields null rather than an empty optional.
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
  // Runs before the base class handles the change, so the subviews already show the new state by
  // then.
  refresh();
  Control::stateDidChange();
}

void Button::refresh() {
  auto img = currentImage();
  // A system button draws an image as a template unless the image has chosen a rendering mode
  // itself.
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
  // Another state can bring an image or title of another size, so the pair must be placed again.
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
  // Changes a local copy of the style for measuring; the label keeps its own line break mode.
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
  // The image takes its width first and the title gets the rest. In a content width of 100, an
  // image of 30 leaves 70 for a title that wants 90.
  double iw = std::min(is.width, c.size.width);
  double ih = std::min(is.height, c.size.height);
  double tw = std::max(0.0, std::min(ts.width, c.size.width - iw));
  double th = std::min(ts.height, c.size.height);
  double x = c.midX() - (iw + tw) / 2;
  Pair p;
  // A left inset of 10 with a right inset of 0 moves the image by 5 and does not resize it.
  p.image = core::Rect::make(x + (ii.left - ii.right) / 2, c.midY() - ih / 2 + (ii.top - ii.bottom) / 2, iw, ih);
  p.title = core::Rect::make(x + iw + (ti.left - ti.right) / 2, c.midY() - th / 2 + (ti.top - ti.bottom) / 2, tw, th);
  return p;
}
}  // namespace

core::Rect Button::titleRectForContentRect(const core::Rect& c) const {
  // Needs both sizes even for one rectangle, because the pair is centred as a whole.
  return layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_).title;
}
core::Rect Button::imageRectForContentRect(const core::Rect& c) const {
  return layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_).image;
}

void Button::layoutSubviews() {
  core::Rect c = contentRectForBounds(bounds());
  Pair p = layoutPair(c, imageSize(), titleSize(), imageInsets_, titleInsets_);
  // Keeps the subviews from sliding when layout happens inside an animation block.
  View::performWithoutAnimation([&] {
    imageView_->setFrame(p.image);
    titleLabel_->setFrame(p.title);
    backgroundView_->setFrame(bounds());
  });
}

// The offered size is ignored. Only the content insets add to the result, since the title and
// image insets merely shift their parts.
core::Size Button::sizeThatFits(core::Size) const {
  core::Size is = imageSize(), ts = titleSize();
  return {is.width + ts.width + contentInsets_.left + contentInsets_.right,
          std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
}

}  // namespace ui
