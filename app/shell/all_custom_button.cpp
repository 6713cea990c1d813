/*
 * Builds the menu's buttons, which shrink while pressed, and the two-line title they show. A
 * tile's constructor fills the title and icon, and a subclass places both in layoutSubviews from
 * the bounds and titleSize, so a changed text or size just asks for a new layout. The title
 * measures and draws through the same line splitting and per-line style, which keeps the fitted
 * size in step with what is drawn. Touch events end in scale, which animates whichever view
 * getViewForTransform names.
 */
#include "app/shell/all_custom_button.h"

#include <algorithm>
#include <sstream>

#include "app/services/app_bundle.h"
#include "app/services/mrw_color.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {
double titleFontSize() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? 14 : 12; }
}  // namespace

// ---- Title ----

AllButtonTitleLabel::AllButtonTitleLabel() {
  setFont(ui::Font::boldSystemFont(titleFontSize()));
  setTextColor(colorWithHexaValue("FFFFFF", 1));
  setTextAlignment(ui::TextAlignment::Center);
  setNumberOfLines(kMaxLines);
}

std::vector<std::string> AllButtonTitleLabel::shownLines() const {
  std::vector<std::string> lines;
  std::istringstream in(text());
  // The count is tested before reading, so "a\\nb\\nc" gives a and b. Empty text gives no lines
  // and so a size of zero.
  for (std::string line; lines.size() < size_t(kMaxLines) && std::getline(in, line);) lines.push_back(line);
  return lines;
}

ui::TextStyle AllButtonTitleLabel::styleOfLine(size_t index) const {
  ui::TextStyle style = textStyle();
  // The text is already split, so each piece is laid out as one line and clipped, not wrapped; a
  // wrapped piece would upset the heights added up in sizeThatFits.
  style.numberOfLines = 1;
  style.lineBreakMode = ui::LineBreakMode::Clip;
  if (regularAfterFirstLine && index > 0) style.font = ui::Font::systemFont(style.font.pointSize());
  return style;
}

core::Size AllButtonTitleLabel::sizeThatFits(core::Size) const {
  auto lines = shownLines();
  core::Size fitted{0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    core::Size line = ui::measureText(lines[i], styleOfLine(i));
    fitted.width = std::max(fitted.width, line.width);
    fitted.height += line.height + (i > 0 ? kLineSpacing : 0);
  }
  return fitted;
}

void AllButtonTitleLabel::drawTextInRect(const core::Rect& rect) {
  auto lines = shownLines();
  // Centres the block: 33 points of text in a height of 50 start 8.5 down. Text taller than rect
  // runs over equally at top and bottom.
  double y = rect.origin.y + (rect.height() - sizeThatFits(rect.size).height) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    ui::TextStyle style = styleOfLine(i);
    double height = ui::measureText(lines[i], style).height;
    ui::drawText(ui::currentContext(), lines[i], style, core::Rect::make(rect.origin.x, y, rect.width(), height));
    y += height + kLineSpacing;
  }
}

// ---- Buttons ----

AllCustomButton::AllCustomButton() {
  setCornerRadius(6);
  addTarget(this, "touchDown:", ui::ControlEventTouchDown,
            [this](ui::Control&, const ui::Event*) { scale(kPressScale); });
  // Covers all three ways a touch can end; leaving one out could keep the view shrunk.
  addTarget(this,
            "touchUp:", ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel,
            [this](ui::Control&, const ui::Event*) { scale(1); });
}

void AllCustomButton::scale(double factor) {
  // Asked anew on each touch, because an override may answer the superview, which is null while
  // the button is in no view.
  ui::View* target = getViewForTransform();
  if (!target) return;
  ui::View::animate(kPressSeconds, [target, factor] {
    target->setTransform(factor == 1 ? core::AffineTransform::identity()
                                     : core::AffineTransform::makeScale(factor, factor));
  });
}

void AllCustomButtonWithShadow::applyShadow(ui::View& view) {
  auto& layer = *view.layer();
  layer.setShadowColor(ui::Color::blackColor());
  layer.setShadowOffset({0, 3});
  layer.setShadowRadius(3);
  layer.setShadowOpacity(0.07);
  layer.setMasksToBounds(false);
}

void AllCustomButtonWithShadow::layoutSubviews() {
  AllCustomButton::layoutSubviews();
  applyShadow(*this);
}

AllMenuTileButton::AllMenuTileButton(std::string text, std::string imageName)
    : imgIcon(std::make_shared<ui::ImageView>()),
      lblTitle(std::make_shared<AllButtonTitleLabel>()),
      text_(std::move(text)),
      imageName_(std::move(imageName)) {
  imgIcon->setContentMode(ui::ContentMode::ScaleAspectFit);
  imgIcon->setUserInteractionEnabled(false);
  lblTitle->setUserInteractionEnabled(false);
  addSubview(imgIcon);
  addSubview(lblTitle);
  // Reads the members, since the parameters were moved from above. An empty image name skips the
  // bundle lookup and leaves the icon blank.
  setTitleAndImage(text_, imageName_.empty() ? nullptr : AppBundle::image(imageName_));
}

void AllMenuTileButton::setTitleAndImage(std::string text, std::shared_ptr<ui::Image> image) {
  text_ = std::move(text);
  lblTitle->setText(text_);
  imgIcon->setImage(std::move(image));
  setNeedsLayout();
}

core::Size AllMenuTileButton::titleSize() const {
  return titleRectSize_ ? *titleRectSize_ : lblTitle->sizeThatFits(bounds().size);
}

void AllMenuTileButton::setTitleRectSize(core::Size size) {
  titleRectSize_ = size;
  setNeedsLayout();
}

void AllButtonTutorial::layoutSubviews() {
  AllMenuTileButton::layoutSubviews();
  const core::Size size = bounds().size;
  const core::Size title = titleSize();
  // Centres icon and title as one block: height 100 with a title 20 high gives (100 - 47 - 20) / 2
  // = 16.5, and the title starts at 63.5.
  const double iconY = (size.height - kIconSide - title.height) / 2;
  imgIcon->setFrame(core::Rect::make((size.width - kIconSide) / 2, iconY, kIconSide, kIconSide));
  lblTitle->setFrame(core::Rect::make((size.width - title.width) / 2, iconY + kIconSide, title.width, title.height));
}

void AllButtonContact::layoutSubviews() {
  AllMenuTileButton::layoutSubviews();
  const core::Size size = bounds().size;
  const core::Size title = titleSize();
  // The same idea sideways: width 200 with a title 100 wide puts the icon at (200 - 47 - 0 - 100)
  // / 2 = 26.5 and the title at 73.5.
  const double iconX = (size.width - kIconSide - kGap - title.width) / 2;
  const double y = (size.height - kIconSide) / 2;
  imgIcon->setFrame(core::Rect::make(iconX, y, kIconSide, kIconSide));
  // The title gets the icon's height, and drawTextInRect centres its lines within it.
  lblTitle->setFrame(core::Rect::make(iconX + kIconSide + kGap, y, title.width, kIconSide));
}

// The newline matters: shownLines splits there, so the account stays bold and the second line gets
// the regular weight.
std::string AllButtonInstagram::titleText() { return "@" + std::string(kAccountName) + "\nBe featured " + kHashtag; }

std::string AllButtonInstagram::appProfileURL() { return std::string("instagram://user?username=") + kAccountName; }

AllButtonInstagram::AllButtonInstagram() : AllButtonContact(titleText(), "sp_insta") {
  lblTitle->regularAfterFirstLine = true;
}

}  // namespace sonvelle
