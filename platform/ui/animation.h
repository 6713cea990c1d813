#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/color.h"
#include "platform/core/geometry.h"

namespace ui {

class Layer;

// A value an animation can carry.
using AnimValue = std::variant<double, core::Point, core::Size, core::Rect, core::AffineTransform, Color>;
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);  // t may leave 0..1 (springs)

enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
double applyTiming(TimingFunction f, double t);  // t in 0..1

// Spring progress (0 at start, 1 at rest) at time t of duration, for a damping ratio and an
// initial velocity in distances per second; it settles by the end of the duration.
double springProgress(double t, double duration, double damping, double initialVelocity);

enum class FillMode { Removed, Forwards, Backwards, Both };

// A property animation on a layer. It changes only what is drawn (the presentation); the
// layer's own (model) value stays as set. Times are in clock seconds.
class Animation {
public:
  virtual ~Animation() = default;
  virtual std::shared_ptr<Animation> copy() const = 0;

  std::string keyPath;  // "position", "bounds", "opacity", "transform", ...
  double duration = 0.25;
  double beginTime = 0;   // absolute clock time; 0 means when added
  float repeatCount = 0;  // infinity repeats forever
  bool autoreverses = false;
  TimingFunction timingFunction = TimingFunction::Linear;
  bool removedOnCompletion = true;
  FillMode fillMode = FillMode::Removed;
  // Told once when the animation ends (true) or is removed early (false).
  std::function<void(bool finished)> completion;

  double activeDuration() const;  // all repeats; infinity for endless ones
  // Local progress 0..1 of one run at clock time now (after timing), or nullopt when the
  // animation does not show at that time.
  std::optional<double> progressAt(double now) const;
  // The value shown at `now`; `current` is what the layer would show without this animation.
  virtual std::optional<AnimValue> valueAt(double now, const AnimValue& current) const = 0;
};

class BasicAnimation : public Animation {
public:
  static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override { return std::make_shared<BasicAnimation>(*this); }
  std::optional<AnimValue> valueAt(double now, const AnimValue& current) const override;

  std::optional<AnimValue> fromValue;  // missing: the presentation value when added
  std::optional<AnimValue> toValue;    // missing: the model value
};

class SpringAnimation : public BasicAnimation {
public:
  static std::shared_ptr<SpringAnimation> withKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override { return std::make_shared<SpringAnimation>(*this); }
  std::optional<AnimValue> valueAt(double now, const AnimValue& current) const override;

  double dampingRatio = 1;
  double initialVelocity = 0;
};

class KeyframeAnimation : public Animation {
public:
  static std::shared_ptr<KeyframeAnimation> withKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override { return std::make_shared<KeyframeAnimation>(*this); }
  std::optional<AnimValue> valueAt(double now, const AnimValue& current) const override;

  std::vector<AnimValue> values;
  std::vector<double> keyTimes;  // empty: evenly spaced
};

// Options of view animation blocks (bit values as the platform numbers them).
enum AnimationOptions : uint32_t {
  AnimationOptionNone = 0,
  AnimationOptionAllowUserInteraction = 1 << 1,
  AnimationOptionBeginFromCurrentState = 1 << 2,
  AnimationOptionRepeat = 1 << 3,
  AnimationOptionAutoreverse = 1 << 4,
  AnimationOptionCurveEaseInOut = 0 << 16,
  AnimationOptionCurveEaseIn = 1 << 16,
  AnimationOptionCurveEaseOut = 2 << 16,
  AnimationOptionCurveLinear = 3 << 16,
};

// Groups layer changes: its completion runs once every animation added while it was open
// has ended (at once, on the main queue, when there was none).
class Transaction {
public:
  static void begin();
  static void commit();
  static void setCompletionBlock(std::function<void()> block);
  static void setAnimationDuration(double seconds);
  static double animationDuration();
  static void setDisableActions(bool disable);
  static bool disableActions();
};

namespace detail {
// Bookkeeping shared by layers, view animation blocks and transactions.
struct AnimationGroup;
// Open view-animation block, if any: layer setters record their changes into it.
struct BlockContext {
  double duration = 0;
  double delay = 0;
  uint32_t options = 0;
  bool spring = false;
  double damping = 1, velocity = 0;
  struct Change {
    std::weak_ptr<Layer> layer;
    std::string keyPath;
    AnimValue from;
  };
  std::vector<Change> changes;
};
BlockContext* currentBlock();
void pushBlock(BlockContext* ctx);
void popBlock();
// Called by Layer when an animation is added / ends, for transactions.
void animationAdded(const std::shared_ptr<Animation>& anim);
int activeAnimationCount();
void setActiveAnimationCount(int delta);
// Animations count only in the epoch they started in: a reset (a test starting afresh) forgets
// every running animation, and ones that end later no longer change the count.
uint64_t animationEpoch();
void resetAnimations();
}  // namespace detail

// Number of animations currently running anywhere (a window redraws while this is above 0).
int runningAnimationCount();

}  // namespace ui
