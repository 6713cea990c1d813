/*
 * Declares a button whose look is held in tables keyed by control state and shown through a label
 * and two image views. Setters change a table and refresh the subviews; a state change refreshes
 * them from the same tables. Layout then places the subviews from the current sizes and the
 * insets.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/label.h"

namespace ui {

// The type decides the defaults: System uses the tint colour, fades while highlighted and draws
// automatic images as templates, while Custom starts from white titles.
enum class ButtonType { Custom = 0, System = 1 };

// A control with a title and an image per state, laid out side by side (image first) and
// centred; edge insets shift them by half their difference, as the platform's buttons do.
class Button : public Control {
public:
  explicit Button(ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

  void setTitle(std::optional<std::string> title, uint32_t state);
  std::optional<std::string> titleForState(uint32_t state) const;
  std::string currentTitle() const;
  void setTitleColor(std::optional<Color> color, uint32_t state);
  std::optional<Color> titleColorForState(uint32_t state) const;
  Color currentTitleColor() const;
  void setImage(std::shared_ptr<Image> image, uint32_t state);
  std::shared_ptr<Image> imageForState(uint32_t state) const;
  std::shared_ptr<Image> currentImage() const;
  void setBackgroundImage(std::shared_ptr<Image> image, uint32_t state);
  std::shared_ptr<Image> backgroundImageForState(uint32_t state) const;

  // Text, colour and visibility set directly on this label are overwritten by the next refresh;
  // use setTitle and setTitleColor. Refresh leaves the font alone.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  ButtonType buttonType() const { return type_; }

  core::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(core::EdgeInsets i);
  core::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(core::EdgeInsets i);
  core::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(core::EdgeInsets i);
  bool adjustsImageWhenHighlighted = true;

  core::Rect contentRectForBounds(const core::Rect& bounds) const;
  core::Rect titleRectForContentRect(const core::Rect& content) const;
  core::Rect imageRectForContentRect(const core::Rect& content) const;
  void layoutSubviews() override;
  core::Size sizeThatFits(core::Size size) const override;

protected:
  void stateDidChange() override;

private:
  // Defined in the source file, so it can only be used there.
  template <class T>
  std::optional<T> lookup(const std::map<uint32_t, T>& table, uint32_t state) const;
  core::Size imageSize() const;
  core::Size titleSize() const;
  void refresh();

  ButtonType type_;
  // This table and the next three hold only what was set explicitly; fallback to other states
  // happens on reading.
  std::map<uint32_t, std::string> titles_;
  std::map<uint32_t, Color> titleColors_;
  std::map<uint32_t, std::shared_ptr<Image>> images_;
  std::map<uint32_t, std::shared_ptr<Image>> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<ImageView> backgroundView_;
  // Content insets shrink the area for the pair and enlarge the fitting size; the other two only
  // shift their part.
  core::EdgeInsets contentInsets_, titleInsets_, imageInsets_;
};

}  // namespace ui
