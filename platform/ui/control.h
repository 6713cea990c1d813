#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace ui {

enum ControlEvents : uint32_t {
  ControlEventTouchDown = 1 << 0,
  ControlEventTouchDownRepeat = 1 << 1,
  ControlEventTouchDragInside = 1 << 2,
  ControlEventTouchDragOutside = 1 << 3,
  ControlEventTouchDragEnter = 1 << 4,
  ControlEventTouchDragExit = 1 << 5,
  ControlEventTouchUpInside = 1 << 6,
  ControlEventTouchUpOutside = 1 << 7,
  ControlEventTouchCancel = 1 << 8,
  ControlEventValueChanged = 1 << 12,
  ControlEventPrimaryActionTriggered = 1 << 13,
  ControlEventEditingDidBegin = 1 << 16,
  ControlEventEditingChanged = 1 << 17,
  ControlEventEditingDidEnd = 1 << 18,
  ControlEventEditingDidEndOnExit = 1 << 19,
  ControlEventAllTouchEvents = 0x00000FFF,
  ControlEventAllEditingEvents = 0x000F0000,
  ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : uint32_t {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1 << 0,
  ControlStateDisabled = 1 << 1,
  ControlStateSelected = 1 << 2,
};

class Control;
using ControlAction = std::function<void(Control& sender, const Event* event)>;

// A view that turns touches into actions: targets register an action (a name and a block)
// for control events; the control sends them in registration order.
class Control : public View {
public:
  Control();
  explicit Control(const core::Rect& frame);

  // Registering the same target and action name for an event again has no further effect.
  void addTarget(const void* target, const std::string& action, uint32_t events, ControlAction block);
  // target null: every target; action "": every action of the target.
  void removeTarget(const void* target, const std::string& action, uint32_t events);
  std::vector<std::string> actionsForTarget(const void* target, uint32_t event) const;
  size_t targetActionCount() const { return actions_.size(); }
  void sendActionsForControlEvents(uint32_t events, const Event* event = nullptr);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  uint32_t state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  // Tracking hooks (touches arrive through the responder methods below).
  virtual bool beginTracking(const Touch& touch, const Event* event);
  virtual bool continueTracking(const Touch& touch, const Event* event);
  virtual void endTracking(const Touch* touch, const Event* event);
  virtual void cancelTracking(const Event* event);

  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

protected:
  virtual void stateDidChange() {
    setNeedsLayout();
    setNeedsDisplay();
  }

private:
  struct Entry {
    const void* target;
    std::string action;
    uint32_t event;  // one bit
    ControlAction block;
  };
  std::vector<Entry> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
};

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
  template <class T>
  std::optional<T> lookup(const std::map<uint32_t, T>& table, uint32_t state) const;
  core::Size imageSize() const;
  core::Size titleSize() const;
  void refresh();

  ButtonType type_;
  std::map<uint32_t, std::string> titles_;
  std::map<uint32_t, Color> titleColors_;
  std::map<uint32_t, std::shared_ptr<Image>> images_;
  std::map<uint32_t, std::shared_ptr<Image>> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<ImageView> backgroundView_;
  core::EdgeInsets contentInsets_, titleInsets_, imageInsets_;
};

// A value between minimumValue and maximumValue, set by dragging the thumb along the track.
//   track rectangle for bounds b: (b.x + 2, b.midY - 1, b.width - 4, 2)
//   thumb rectangle (thumb size T, the thumb image's size or 28 x 28; t = (value - min) /
//   (max - min)): (b.x + t (b.width - T), b.midY - T.height / 2, T.width, T.height)
class Slider : public Control {
public:
  Slider();
  explicit Slider(const core::Rect& frame);

  double value() const { return value_; }
  void setValue(double v, bool animated = false);  // clamped to the range
  double minimumValue() const { return min_; }
  void setMinimumValue(double v);
  double maximumValue() const { return max_; }
  void setMaximumValue(double v);
  bool isContinuous = true;  // value-changed while dragging (else once at the end)
  std::optional<Color> minimumTrackTintColor;
  std::optional<Color> maximumTrackTintColor;
  std::optional<Color> thumbTintColor;
  void setThumbImage(std::shared_ptr<Image> image, uint32_t state);
  std::shared_ptr<Image> currentThumbImage() const { return thumbImage_; }

  core::Rect trackRectForBounds(const core::Rect& bounds) const;
  core::Rect thumbRectForBounds(const core::Rect& bounds, const core::Rect& track, double value) const;

  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;
  bool beginTracking(const Touch& touch, const Event* event) override;
  bool continueTracking(const Touch& touch, const Event* event) override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  double valueForX(double x) const;
  double value_ = 0, min_ = 0, max_ = 1;
  bool dragging_ = false;
  bool changedWhileDragging_ = false;
  std::shared_ptr<Image> thumbImage_;
};

// An on/off switch; a tap flips it and sends value-changed.
class Switch : public Control {
public:
  Switch();
  explicit Switch(const core::Rect& frame);
  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  std::optional<Color> onTintColor;
  std::optional<Color> thumbTintColor;

  void layoutSubviews() override;
  core::Size sizeThatFits(core::Size size) const override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  bool on_ = false;
  std::shared_ptr<View> knob_;
};

class TextField;

class TextFieldDelegate {
public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // range in bytes of the current text; replacement is UTF-8.
  virtual bool shouldChangeCharactersInRange(TextField&, size_t /*location*/, size_t /*length*/,
                                             const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

// One line of editable text; keyboard text comes through the first responder.
class TextField : public Control {
public:
  TextField();
  explicit TextField(const core::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string t);
  std::string placeholder;
  Font font = Font::systemFont(17);
  Color textColor = Color::blackColor();
  TextAlignment textAlignment = TextAlignment::Natural;
  TextBorderStyle borderStyle = TextBorderStyle::None;
  std::weak_ptr<TextFieldDelegate> delegate;
  bool isEditing() const { return editing_; }
  bool clearsOnBeginEditing = false;

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void insertText(const std::string& text) override;  // "\n" is the return key
  void deleteBackward() override;                     // removes the last code point

  void draw(const core::Rect& rect) override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  std::string text_;
  bool editing_ = false;
};

}  // namespace ui
