#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/bezier_path.h"
#include "platform/ui/color.h"
#include "platform/core/geometry.h"
#include "platform/ui/image.h"

typedef struct _cairo cairo_t;

namespace ui {

class View;

// Where a layer's contents image sits in its bounds.
enum class ContentsGravity {
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
  Resize,
  ResizeAspect,
  ResizeAspectFill
};
enum class MagnificationFilter { Linear, Nearest };

// A drawn rectangle in a tree of layers. Geometry: `bounds` is the layer's own coordinate
// space, `position` is where its anchor point (unit coordinates, centre by default) lies in
// the superlayer's bounds space, `transform` turns it about the anchor. The frame is derived.
// Every property is the model value; animations change only what is drawn.
class Layer : public std::enable_shared_from_this<Layer> {
public:
  Layer();
  virtual ~Layer();
  static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

  core::Rect frame() const;
  void setFrame(const core::Rect& frame);
  core::Rect bounds() const { return bounds_; }
  void setBounds(const core::Rect& bounds);
  core::Point position() const { return position_; }
  void setPosition(core::Point position);
  core::Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(core::Point anchor);
  core::AffineTransform transform() const { return transform_; }
  void setTransform(const core::AffineTransform& t);
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c);

  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> c);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r);
  core::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(core::Size s);
  const std::optional<BezierPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<BezierPath> p);

  std::shared_ptr<Image> contents() const { return contents_; }
  void setContents(std::shared_ptr<Image> image);
  ContentsGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(ContentsGravity g);
  MagnificationFilter magnificationFilter() const { return magnificationFilter_; }
  void setMagnificationFilter(MagnificationFilter f);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s) { contentsScale_ = s; }
  // A layer whose alpha masks this one (drawn in this layer's bounds space).
  std::shared_ptr<Layer> mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask);
  std::string name;

  // Tree.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
  void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
  void removeFromSuperlayer();
  void removeAllSublayers();  // view-backing layers stay: they belong to subviews
  void setSublayers(std::vector<std::shared_ptr<Layer>> layers);

  // Animations.
  void addAnimation(std::shared_ptr<Animation> anim, const std::string& key);
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  std::shared_ptr<Animation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  // The values as drawn now (model values with running animations applied).
  AnimValue presentationValue(const std::string& keyPath) const;
  // A subclass adds its own animatable keys by answering them here (and calling the base for
  // the rest); its drawContents reads presentationValue, so it redraws on every frame of an
  // animation of such a key.
  virtual AnimValue modelValue(const std::string& keyPath) const;
  core::Point presentationPosition() const;
  core::Rect presentationBounds() const;
  double presentationOpacity() const;
  core::AffineTransform presentationTransform() const;

  // Layout and display.
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  void setNeedsDisplay();
  virtual void layoutSublayers();  // asks the owning view, if any

  // Draws the layer and its sublayers into cr, whose user space is this layer's superlayer's
  // bounds space.
  void renderInContext(cairo_t* cr) const;
  // Draws the layer in its own bounds space, without its position, transform and opacity
  // (snapshots).
  void renderInOwnSpace(cairo_t* cr) const;
  // Converts between layers of one tree (model geometry).
  core::Point convertPointToLayer(core::Point p, const Layer* to) const;
  core::Point convertPointFromLayer(core::Point p, const Layer* from) const;
  core::AffineTransform transformToRoot() const;  // own bounds space -> root layer's space

  View* owningView() const { return view_; }
  void setOwningView(View* v) { view_ = v; }

protected:
  // Draws what the layer shows inside its bounds (after background, under sublayers).
  virtual void drawContents(cairo_t* cr) const;
  void record(const std::string& keyPath, const AnimValue& before);
  std::shared_ptr<BezierPath> clipPath() const;

private:
  void renderBody(cairo_t* cr) const;
  void drawShadow(cairo_t* cr, const core::Rect& b, double radius) const;
  struct Running {
    std::string key;
    std::shared_ptr<Animation> anim;
    uint64_t serial = 0;
    uint64_t epoch = 0;  // of the animation bookkeeping when it started
  };
  void finish(uint64_t serial, bool finished);

  core::Rect bounds_;
  core::Point position_;
  core::Point anchorPoint_{0.5, 0.5};
  core::AffineTransform transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::blackColor();
  std::optional<Color> shadowColor_ = Color::blackColor();
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  core::Size shadowOffset_{0, -3};
  std::optional<BezierPath> shadowPath_;
  std::shared_ptr<Image> contents_;
  ContentsGravity contentsGravity_ = ContentsGravity::Resize;
  MagnificationFilter magnificationFilter_ = MagnificationFilter::Linear;
  double contentsScale_ = 1;
  std::shared_ptr<Layer> mask_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
  std::vector<Running> animations_;
  bool needsLayout_ = false;
  View* view_ = nullptr;
};

enum class GradientType { Axial, Radial };

// Fills its bounds with a gradient; colours are evenly spaced unless locations are given.
// Runs top to bottom by default (start (0.5, 0), end (0.5, 1), unit coordinates).
class GradientLayer : public Layer {
public:
  static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }
  std::vector<Color> colors() const { return colors_; }
  void setColors(std::vector<Color> c);
  std::vector<double> locations() const { return locations_; }
  void setLocations(std::vector<double> l);
  core::Point startPoint() const { return startPoint_; }
  void setStartPoint(core::Point p);
  core::Point endPoint() const { return endPoint_; }
  void setEndPoint(core::Point p);
  GradientType type = GradientType::Axial;

protected:
  void drawContents(cairo_t* cr) const override;

private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  core::Point startPoint_{0.5, 0};
  core::Point endPoint_{0.5, 1};
};

enum class FillRule { NonZero, EvenOdd };

// Draws a path: filled (black by default), then stroked between strokeStart and strokeEnd.
class ShapeLayer : public Layer {
public:
  static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
  const std::optional<BezierPath>& path() const { return path_; }
  void setPath(std::optional<BezierPath> p);
  std::optional<Color> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> c);
  std::optional<Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> c);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap c);
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin j);
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double s);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double e);
  FillRule fillRule = FillRule::NonZero;
  std::vector<double> lineDashPattern;

protected:
  void drawContents(cairo_t* cr) const override;

private:
  std::optional<BezierPath> path_;
  std::optional<Color> fillColor_ = Color::blackColor();
  std::optional<Color> strokeColor_;
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Miter;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

// Anything that can hand out the picture a player shows now (the media player, a test fake).
class VideoFrameSource {
public:
  virtual ~VideoFrameSource() = default;
  virtual std::shared_ptr<Image> currentFrameImage() = 0;
};

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// Shows the current frame of a player, fitted by the video gravity.
class PlayerLayer : public Layer {
public:
  PlayerLayer() = default;
  ~PlayerLayer() override;
  static std::shared_ptr<PlayerLayer> make() { return std::make_shared<PlayerLayer>(); }
  std::shared_ptr<VideoFrameSource> player() const { return player_; }
  void setPlayer(std::shared_ptr<VideoFrameSource> p);
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity g);
  bool shouldRasterize = false;
  double rasterizationScale = 1;

protected:
  void drawContents(cairo_t* cr) const override;

private:
  std::shared_ptr<VideoFrameSource> player_;
  VideoGravity gravity_ = VideoGravity::ResizeAspect;
};

// A global counter that grows whenever something visible changes; windows redraw when it moved.
uint64_t displayGeneration();
// Player layers showing a player: a window keeps redrawing while there is one.
int livePlayerLayerCount();
void markDisplayChanged();

}  // namespace ui
