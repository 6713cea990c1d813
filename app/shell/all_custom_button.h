#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// The menu buttons' title: white, bold, at most two lines 5 points apart, each line centred.
// `regularAfterFirstLine` sets the lines after the first in the regular weight of the same size.
class AllButtonTitleLabel : public ui::Label {
public:
  static constexpr double kLineSpacing = 5;
  static constexpr int kMaxLines = 2;
  AllButtonTitleLabel();
  bool regularAfterFirstLine = false;
  core::Size sizeThatFits(core::Size size) const override;
  void drawTextInRect(const core::Rect& rect) override;

private:
  std::vector<std::string> shownLines() const;
  ui::TextStyle styleOfLine(size_t index) const;
};

// Corner radius 6; a press shrinks the view that `getViewForTransform` answers to 0.9 in 0.2 s
// and a release or cancel brings it back.
class AllCustomButton : public ui::Button {
public:
  static constexpr double kPressScale = 0.9;
  static constexpr double kPressSeconds = 0.2;
  AllCustomButton();
  virtual ui::View* getViewForTransform() { return this; }

private:
  void scale(double factor);
};

// Adds the close button's soft shadow on every layout.
class AllCustomButtonWithShadow : public AllCustomButton {
public:
  static void applyShadow(ui::View& view);
  void layoutSubviews() override;
};

// The menu tiles: an icon 47 points square and a title of the size it fits in.
class AllMenuTileButton : public AllCustomButtonWithShadow {
public:
  static constexpr double kIconSide = 47;
  AllMenuTileButton(std::string text, std::string imageName);
  std::shared_ptr<ui::ImageView> imgIcon;
  std::shared_ptr<AllButtonTitleLabel> lblTitle;
  const std::string& getText() const { return text_; }
  const std::string& getImageName() const { return imageName_; }
  // The title's size: the fitted one unless set.
  core::Size titleSize() const;
  void setTitleRectSize(core::Size size);

protected:
  void setTitleAndImage(std::string text, std::shared_ptr<ui::Image> image);

private:
  std::string text_, imageName_;
  std::optional<core::Size> titleRectSize_;
};

// Icon above the title, both centred.
class AllButtonTutorial : public AllMenuTileButton {
public:
  AllButtonTutorial() : AllMenuTileButton("Tutorial", "DI_Tutorial") {}
  void layoutSubviews() override;

protected:
  using AllMenuTileButton::AllMenuTileButton;
};

class AllButtonReview : public AllButtonTutorial {
public:
  AllButtonReview() : AllButtonTutorial("Review", "DI_Rate") {}
};

class AllButtonApps : public AllButtonTutorial {
public:
  AllButtonApps() : AllButtonTutorial("More Apps", "DI_More_Apps") {}
};

// Icon left of the title, the pair centred; the title is as high as the icon.
class AllButtonContact : public AllMenuTileButton {
public:
  static constexpr double kGap = 0;
  AllButtonContact() : AllMenuTileButton("Contact", "DI_Contact") {}
  void layoutSubviews() override;

protected:
  using AllMenuTileButton::AllMenuTileButton;
};

// A configurable side-by-side tile whose press scales the card it sits on.
class AllButtonMRWApp : public AllButtonContact {
public:
  AllButtonMRWApp() : AllButtonContact("", "") {}
  void configureViewForImage(std::shared_ptr<ui::Image> image, const std::string& title) {
    setTitleAndImage(title, std::move(image));
  }
  ui::View* getViewForTransform() override { return superview(); }
};

// "@sonvelle" in bold over "Be featured #Sonvelle", beside the service's icon.
class AllButtonInstagram : public AllButtonContact {
public:
  static constexpr const char* kAccountName = "sonvelle";
  static constexpr const char* kHashtag = "#Sonvelle";
  static std::string titleText();
  // The account in the service's app: "instagram://user?username=sonvelle".
  static std::string appProfileURL();
  AllButtonInstagram();
};

}  // namespace sonvelle
