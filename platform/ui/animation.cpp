/*
 * Turns clock time into animated values and keeps the counts that tell when a transaction is done.
 * Basic and keyframe animations take eased progress from progressAt, springs take theirs from
 * springProgress, and interpolate then blends two values with the lerp of their type. Transactions
 * sit on a stack: animationAdded counts an animation into all the open ones, and a completion
 * block is queued once commit has run and that count is back at zero. The block stack, running
 * count and epoch are process-wide state reached through detail.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/queue.h"

namespace ui {

namespace {

// Declared without a body, so a type added to AnimValue needs its own specialization here before
// interpolate can link.
template <class T>
T lerp(const T& a, const T& b, double t);

template <>
double lerp(const double& a, const double& b, double t) {
  return a + (b - a) * t;
}
template <>
core::Point lerp(const core::Point& a, const core::Point& b, double t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
template <>
core::Size lerp(const core::Size& a, const core::Size& b, double t) {
  return {lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
}
// Uses the Point and Size versions, which must stay above it: a specialization has to be declared
// before its first use.
template <>
core::Rect lerp(const core::Rect& a, const core::Rect& b, double t) {
  return {lerp(a.origin, b.origin, t), lerp(a.size, b.size, t)};
}
template <>
core::AffineTransform lerp(const core::AffineTransform& a, const core::AffineTransform& b, double t) {
  return {lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
          lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}
template <>
Color lerp(const Color& a0, const Color& b0, double t) {
  Color a = a0.resolved(), b = b0.resolved();
  // A pattern is not blended: the old colour holds until t reaches 1. The unresolved originals are
  // returned, not the resolved copies.
  if (a.isPattern() || b.isPattern()) return t < 1 ? a0 : b0;
  return Color(lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t), lerp(a.alpha, b.alpha, t));
}

// Cubic Bezier timing through (0,0), (x1,y1), (x2,y2), (1,1).
double cubicTiming(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve at parameter s. The end points 0 and 1 make the first term vanish
  // and leave s cubed as the last.
  auto bez = [](double p1, double p2, double s) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  // Finds the s whose x matches by halving 0..1, then reads y there. This needs x to rise with s,
  // which holds while x1 and x2 lie in 0..1.
  double lo = 0, hi = 1, s = x;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    if (bez(x1, x2, s) < x)
      lo = s;
    else
      hi = s;
  }
  return bez(y1, y2, s);
}

// Held by shared_ptr because commit pops the transaction while the completions of its running
// animations still need it to count down.
struct TxState {
  int pending = 0;
  bool committed = false;
  bool fired = false;
  std::function<void()> completion;
  double duration = 0.25;
  bool disableActions = false;
};
std::vector<std::shared_ptr<TxState>>& txStack() {
  static std::vector<std::shared_ptr<TxState>> s;
  return s;
}
// Runs after commit and after each counted animation ends; whichever comes last passes the test.
// The block is queued, so it does not run inside commit.
void maybeFire(const std::shared_ptr<TxState>& tx) {
  if (!tx->committed || tx->pending > 0 || tx->fired) return;
  tx->fired = true;
  if (tx->completion) core::Queue::main().async(tx->completion);
}

// The pointers are not owned: a context must stay alive until popBlock removes it.
std::vector<detail::BlockContext*>& blockStack() {
  static std::vector<detail::BlockContext*> s;
  return s;
}
int gRunning = 0;
uint64_t gEpoch = 0;

}  // namespace

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
  // Values of different types cannot be blended, so the result switches at t = 1. Past this check
  // std::get cannot throw.
  if (from.index() != to.index()) return t < 1 ? from : to;
  return std::visit(
      [&](const auto& a) -> AnimValue {
        using T = std::decay_t<decltype(a)>;
        return lerp<T>(a, std::get<T>(to), t);
      },
      from);
}

double applyTiming(TimingFunction f, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (f) {
    case TimingFunction::Linear:
      return t;
    case TimingFunction::EaseIn:
      return cubicTiming(0.42, 0, 1, 1, t);
    case TimingFunction::EaseOut:
      return cubicTiming(0, 0, 0.58, 1, t);
    case TimingFunction::EaseInEaseOut:
      return cubicTiming(0.42, 0, 0.58, 1, t);
    case TimingFunction::Default:
      return cubicTiming(0.25, 0.1, 0.25, 1, t);
  }
  return t;
}

double springProgress(double t, double duration, double damping, double v0) {
  // The formulas below only come close to 1, so the end value is returned exactly.
  if (duration <= 0 || t >= duration) return 1;
  if (t <= 0) return 0;
  // The floor keeps omega finite when damping is 0.
  double zeta = std::max(damping, 0.01);
  // Natural frequency chosen so the envelope has decayed to 0.1 % by the end.
  double omega = std::log(1000.0) / (std::min(zeta, 1.0) * duration);
  // Velocity is in distances per second towards the target: x' (0) = v0.
  if (zeta < 1) {
    // With duration 0.5 and damping 0.45, omega is 6.908 / 0.225, about 30.7, and env at the end
    // is exp(-6.908) = 0.001. The sine factor gives the curve the starting slope v0.
    double wd = omega * std::sqrt(1 - zeta * zeta);
    double env = std::exp(-zeta * omega * t);
    return 1 - env * (std::cos(wd * t) + ((zeta * omega - v0) / wd) * std::sin(wd * t));
  }
  // Ratios above 1 are treated as critical damping, which approaches 1 without swinging when v0 is
  // 0.
  double env = std::exp(-omega * t);
  return 1 - env * (1 + (omega - v0) * t);
}

double Animation::activeDuration() const {
  // Returned early because a zero duration times infinity would be NaN.
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  double runs = repeatCount > 0 ? repeatCount : 1;
  return duration * runs * (autoreverses ? 2 : 1);
}

std::optional<double> Animation::progressAt(double now) const {
  double local = now - beginTime;
  double total = activeDuration();
  if (local < 0) {
    if (fillMode == FillMode::Backwards || fillMode == FillMode::Both) return applyTiming(timingFunction, 0);
    return std::nullopt;
  }
  if (local >= total) {
    if (fillMode == FillMode::Forwards || fillMode == FillMode::Both || !removedOnCompletion) {
      // Autoreverse ends back at the start. Otherwise a fractional count stops partway: 2.5 runs
      // hold at 0.5.
      double endRun = autoreverses ? 0 : 1;
      if (!autoreverses && repeatCount > 0 && std::floor(repeatCount) != repeatCount)
        endRun = repeatCount - std::floor(repeatCount);
      return applyTiming(timingFunction, endRun);
    }
    return std::nullopt;
  }
  // Reached only with an endless repeat, as any other count gives a total of 0 or less and returns
  // above. It prevents a division by zero.
  if (duration <= 0) return 1.0;
  // With duration 2 and autoreverse the cycle is 4: at local 7, within is 3 and p is 1.5, which
  // folds back to 0.5.
  double cycle = autoreverses ? 2 * duration : duration;
  double within = std::fmod(local, cycle);
  double p = within / duration;
  if (autoreverses && p > 1) p = 2 - p;
  return applyTiming(timingFunction, std::clamp(p, 0.0, 1.0));
}

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

std::optional<AnimValue> BasicAnimation::valueAt(double now, const AnimValue& current) const {
  auto p = progressAt(now);
  if (!p) return std::nullopt;
  AnimValue from = fromValue.value_or(current), to = toValue.value_or(current);
  return interpolate(from, to, *p);
}

std::shared_ptr<SpringAnimation> SpringAnimation::withKeyPath(std::string keyPath) {
  auto a = std::make_shared<SpringAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

// Bypasses progressAt because applyTiming clamps to 0..1 and would cut off the overshoot.
std::optional<AnimValue> SpringAnimation::valueAt(double now, const AnimValue& current) const {
  double local = now - beginTime;
  if (local < 0 && fillMode != FillMode::Backwards && fillMode != FillMode::Both) return std::nullopt;
  if (local >= activeDuration() && removedOnCompletion && fillMode != FillMode::Forwards && fillMode != FillMode::Both)
    return std::nullopt;
  AnimValue from = fromValue.value_or(current), to = toValue.value_or(current);
  return interpolate(from, to, springProgress(std::max(local, 0.0), duration, dampingRatio, initialVelocity));
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(std::string keyPath) {
  auto a = std::make_shared<KeyframeAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

std::optional<AnimValue> KeyframeAnimation::valueAt(double now, const AnimValue& current) const {
  auto p = progressAt(now);
  if (!p || values.empty()) return p ? std::optional<AnimValue>(current) : std::nullopt;
  if (values.size() == 1) return values[0];
  size_t n = values.size();
  // Key times count only when there is one per value; otherwise three values sit at 0, 0.5 and 1.
  // The single-value return above keeps n - 1 from being 0.
  auto keyTime = [&](size_t i) { return keyTimes.size() == n ? keyTimes[i] : double(i) / double(n - 1); };
  double t = *p;
  for (size_t i = 1; i < n; ++i) {
    double k0 = keyTime(i - 1), k1 = keyTime(i);
    if (t <= k1 || i == n - 1) {
      // Equal key times would divide by zero, so they jump to the later value.
      double local = k1 > k0 ? (t - k0) / (k1 - k0) : 1;
      return interpolate(values[i - 1], values[i], std::clamp(local, 0.0, 1.0));
    }
  }
  return values.back();
}

// A nested transaction starts with default settings; it does not inherit the outer duration or
// disableActions.
void Transaction::begin() { txStack().push_back(std::make_shared<TxState>()); }

void Transaction::commit() {
  if (txStack().empty()) return;
  auto tx = txStack().back();
  txStack().pop_back();
  tx->committed = true;
  maybeFire(tx);
}

void Transaction::setCompletionBlock(std::function<void()> block) {
  if (!txStack().empty()) txStack().back()->completion = std::move(block);
}
void Transaction::setAnimationDuration(double seconds) {
  if (!txStack().empty()) txStack().back()->duration = seconds;
}
double Transaction::animationDuration() { return txStack().empty() ? 0.25 : txStack().back()->duration; }
void Transaction::setDisableActions(bool disable) {
  if (!txStack().empty()) txStack().back()->disableActions = disable;
}
bool Transaction::disableActions() { return !txStack().empty() && txStack().back()->disableActions; }

namespace detail {

BlockContext* currentBlock() { return blockStack().empty() ? nullptr : blockStack().back(); }
void pushBlock(BlockContext* ctx) { blockStack().push_back(ctx); }
void popBlock() {
  if (!blockStack().empty()) blockStack().pop_back();
}

// Wraps the completion set so far, so assigning a new one afterwards would lose the countdown. The
// wrapper must run exactly once per animation, or pending never returns to 0 at the right time.
void animationAdded(const std::shared_ptr<Animation>& anim) {
  auto open = txStack();
  if (open.empty()) return;
  for (auto& tx : open) tx->pending++;
  auto inner = anim->completion;
  anim->completion = [inner, open](bool finished) {
    if (inner) inner(finished);
    for (auto& tx : open) {
      tx->pending--;
      maybeFire(tx);
    }
  };
}

int activeAnimationCount() { return gRunning; }
// Adds delta to the count rather than storing it, and stops at 0.
void setActiveAnimationCount(int delta) { gRunning = std::max(0, gRunning + delta); }
uint64_t animationEpoch() { return gEpoch; }
// A transaction still open here can no longer be committed, so its completion block will not run.
void resetAnimations() {
  ++gEpoch;
  gRunning = 0;
  txStack().clear();
  blockStack().clear();
}

}  // namespace detail

int runningAnimationCount() { return gRunning; }

}  // namespace ui
