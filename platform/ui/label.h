/*
 * Three display views that override drawing and sizing: a label, a spinner and a progress bar. The
 * label keeps its look, apart from isEnabled, in one TextStyle that both measuring and drawing
 * start from. Public fields such as isEnabled and the colours are plain data: setting one does not
 * ask for a redraw, as the label's setters do.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace ui {

// One or more lines of text in one font and colour, vertically centred in its bounds.
class Label : public View {
public:
  Label();
  explicit Label(const core::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  Font font() const { return style_.font; }
  void setFont(Font f);
  Color textColor() const { return style_.color; }
  void setTextColor(Color c);
  TextAlignment textAlignment() const { return style_.alignment; }
  void setTextAlignment(TextAlignment a);
  int numberOfLines() const { return style_.numberOfLines; }
  void setNumberOfLines(int n);
  LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
  void setLineBreakMode(LineBreakMode m);
  // While false, the text is drawn at half its alpha.
  bool isEnabled = true;

  // Drawing hook: draws the text in rect (subclasses move or shrink the rectangle).
  virtual void drawTextInRect(const core::Rect& rect);
  // The base version returns the bounds and ignores the line count; draw passes the result to
  // drawTextInRect.
  virtual core::Rect textRectForBounds(const core::Rect& bounds, int numberOfLines) const;
  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;
  core::Size intrinsicContentSize() const override;
  const TextStyle& textStyle() const { return style_; }

private:
  std::string text_;
  TextStyle style_;
};

// Large and WhiteLarge measure 37 points a side, the others 20.
enum class ActivityIndicatorStyle { Medium = 100, Large = 101, WhiteLarge = 0, White = 1, Gray = 2 };

// A ring of spokes that turns while animating.
class ActivityIndicatorView : public View {
public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // Read at the moment of stopping; changing it later neither hides nor shows the view.
  bool hidesWhenStopped = true;
  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle s);
  // When unset, the style decides: white for White and WhiteLarge, grey otherwise.
  std::optional<Color> color;

  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;

private:
  ActivityIndicatorStyle style_;
  bool animating_ = false;
};

// Bar is 2.5 points high, Default 4.
enum class ProgressViewStyle { Default = 0, Bar = 1 };

// The track is the view's own drawing; the fill lies over it as a subview and is clipped to the
// bounds.
class ProgressView : public View {
public:
  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
  double progress() const { return progress_; }
  void setProgress(double p, bool animated = false);  // clamped to 0..1
  // When unset, the fill takes the view's tint colour. It is read in layoutSubviews, so a change
  // shows after the next layout.
  std::optional<Color> progressTintColor;
  std::optional<Color> trackTintColor;

  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;
  // The filled part, animated with the progress (a plain subview).
  const std::shared_ptr<View>& fillView() const { return fill_; }
  void layoutSubviews() override;

private:
  ProgressViewStyle style_;
  // Kept as a fraction, so the fill can be fitted to any bounds.
  double progress_ = 0;
  std::shared_ptr<View> fill_;
};

}  // namespace ui
