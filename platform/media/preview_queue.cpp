/*
 * Composes frames ahead of the player's time and hands each draw the newest one that is due. A
 * pump on a serial worker requests frames until the queue is full; results arrive in complete,
 * which stores them and kicks the pump again, as do draws that use frames up. One mutex guards the
 * changing state, and the callbacks passed in run with it released, since they may call back into
 * the queue. A seek raises the generation, and results from an older one are ignored.
 */
#include "platform/media/preview_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace media {

namespace {
// Requests handed to the compositor at once: enough to overlap decoding with composing.
constexpr int kMaxInFlight = 3;
}  // namespace

// Held by shared_ptr apart from PreviewQueue, so that a pump still running when the queue is
// destroyed keeps valid state.
struct PreviewQueue::Shared : std::enable_shared_from_this<Shared> {
  struct Entry {
    int64_t index = 0;
    std::shared_ptr<PixelBuffer> frame;
  };

  Request request;
  std::function<void()> cancelAll;
  ComposedHandler composedHandler;
  core::Time frameDuration;
  int64_t lastIndex = 0;
  std::shared_ptr<const PlayerTimebase> timebase;
  int capacity = kDefaultCapacity;
  std::shared_ptr<core::Queue> worker;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<Entry> frames;  // ascending index
  std::shared_ptr<PixelBuffer> lastShown;
  int64_t nextIndex = 0;
  int64_t targetIndex = -1;  // the sought frame, composed first and never dropped as late
  std::function<void(bool)> targetReady;
  uint64_t generation = 0;  // a seek makes every earlier request stale
  int inFlight = 0;
  bool pumpScheduled = false;
  bool stopped = false;
  Stats stats;
  double composeSecondsTotal = 0;
  std::atomic<int> failuresLogged{0};

  // Rounds down to the frame containing the time, within the clip: at 30 frames a second 1.51 s
  // gives 45. The 1e-9 keeps a quotient such as 14.9999999999 from falling back to frame 14.
  int64_t indexFor(double seconds) const {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    auto index = static_cast<int64_t>(std::floor(seconds / frameDuration.seconds() + 1e-9));
    return std::clamp<int64_t>(index, 0, lastIndex);
  }
  // Multiplies the whole-number value, so no rounding error builds up: frame 2 of 1001/30000 is at
  // 2002/30000.
  core::Time timeFor(int64_t index) const {
    return core::Time::make(frameDuration.value * index, frameDuration.timescale);
  }

  // Call with the mutex held. The flag allows one pump at a time, queued or running.
  void kickLocked() {
    if (pumpScheduled || stopped) return;
    pumpScheduled = true;
    worker->async([self = shared_from_this()] { self->pump(); });
  }

  // The worker: keeps the queue filled ahead of the player's time.
  void pump() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (stopped) break;
      // Frames in flight count too, so every result has a place when it arrives.
      const bool full = static_cast<int>(frames.size()) + inFlight >= capacity;
      if (full || nextIndex > lastIndex || inFlight >= kMaxInFlight) {
        // With nothing in flight no result will come to wake the worker, so the pump ends and a
        // later kick starts it again.
        if (inFlight == 0) break;
        changed.wait(lock);
        continue;
      }
      int64_t index = nextIndex;
      if (index != targetIndex) {
        // Behind the player: frames whose time has gone are not worth composing.
        const int64_t now = indexFor(timebase->itemSeconds());
        if (now > index) {
          // With frame 5 next and the player at 8, three frames count as dropped and 8 is
          // requested. While paused they are skipped without counting.
          if (timebase->rate() != 0.0f) stats.dropped += now - index;
          index = now;
        }
      }
      // Set before startRequest releases the lock: a seek in between sets its own nextIndex, which
      // must not be overwritten.
      nextIndex = index + 1;
      ++inFlight;
      startRequest(lock, index);
    }
    pumpScheduled = false;
  }

  void startRequest(std::unique_lock<std::mutex>& lock, int64_t index) {
    const uint64_t requestGeneration = generation;
    const auto started = std::chrono::steady_clock::now();
    // Released because the result may arrive before request returns, and complete takes this
    // mutex.
    lock.unlock();
    core::Error error;
    std::weak_ptr<Shared> weak = weak_from_this();
    bool ok = request(
        timeFor(index),
        [weak, requestGeneration, index, started](FrameEngine::Result result) {
          if (auto self = weak.lock()) self->complete(requestGeneration, index, started, std::move(result));
        },
        &error);
    lock.lock();
    // A request that could not start is completed here, so that inFlight goes down again. It must
    // not also have run its callback, or the count would go down twice.
    if (!ok) {
      lock.unlock();
      complete(requestGeneration, index, started,
               FrameEngine::Result{AsynchronousVideoCompositionRequest::Outcome::Failed, nullptr, error});
      lock.lock();
    }
  }

  void complete(uint64_t requestGeneration, int64_t index, std::chrono::steady_clock::time_point started,
                FrameEngine::Result result) {
    using Outcome = AsynchronousVideoCompositionRequest::Outcome;
    std::function<void(bool)> ready;
    bool composed = false;
    {
      std::lock_guard lock(mutex);
      // Done before the stale check, because a request from before a seek holds a slot too.
      --inFlight;
      changed.notify_all();
      if (stopped || requestGeneration != generation) return;
      composed = result.outcome == Outcome::Composed && result.frame;
      if (composed) {
        ++stats.composed;
        composeSecondsTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        stats.meanComposeSeconds = composeSecondsTotal / static_cast<double>(stats.composed);
        const double frameEnd = timeFor(index + 1).seconds();
        // Late means the frame's whole time has passed: frame 5 at 30 frames a second ends at 0.2
        // s.
        const bool late = index != targetIndex && timebase->rate() != 0.0f && frameEnd <= timebase->itemSeconds();
        if (late)
          ++stats.dropped;
        else
          insertLocked(index, std::move(result.frame));
      } else {
        ++stats.dropped;
      }
      // The target is settled by failure as well; its callback then gets false.
      if (index == targetIndex) {
        targetIndex = -1;
        ready = std::move(targetReady);
        targetReady = nullptr;
      }
      kickLocked();
    }
    if (result.outcome == Outcome::Failed && failuresLogged.fetch_add(1) == 0)
      core::log("PreviewQueue => frame {} dropped: {} (later failures are counted, not logged)", index,
                result.error.message);
    if (composedHandler && result.outcome != Outcome::Cancelled) composedHandler(composed, result.error);
    // Runs after the lock is released, because the callback may draw or seek, which takes the
    // mutex again.
    if (ready) ready(composed);
  }

  void insertLocked(int64_t index, std::shared_ptr<PixelBuffer> frame) {
    // Results can arrive out of order with several in flight, so each is placed by index; a
    // duplicate leaves the first in place.
    auto at = std::find_if(frames.begin(), frames.end(), [&](const Entry& e) { return e.index >= index; });
    if (at != frames.end() && at->index == index) return;
    frames.insert(at, Entry{index, std::move(frame)});
  }
};

PreviewQueue::PreviewQueue(Request request, std::function<void()> cancelAll, core::Time frameDuration,
                           double durationSeconds, std::shared_ptr<const PlayerTimebase> timebase,
                           ComposedHandler composed, int capacity)
    : shared_(std::make_shared<Shared>()) {
  Shared& s = *shared_;
  s.request = std::move(request);
  s.cancelAll = std::move(cancelAll);
  s.composedHandler = std::move(composed);
  s.frameDuration = frameDuration.isNumeric() && frameDuration.seconds() > 0 ? frameDuration : core::Time::make(1, 30);
  const double frames = std::isfinite(durationSeconds) ? durationSeconds / s.frameDuration.seconds() : 0.0;
  // 3 s at 30 frames a second gives 90 frames, last index 89. The 1e-9 keeps 90.0000000001 from
  // counting as 91; an unknown duration leaves just frame 0.
  s.lastIndex = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(frames - 1e-9)) - 1);
  s.timebase = std::move(timebase);
  s.capacity = std::clamp(capacity, 1, 16);
  s.worker = core::Queue::serial("media.preview");
}

PreviewQueue::~PreviewQueue() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    shared_->frames.clear();
    shared_->changed.notify_all();
  }
  // Called without the lock, as cancelled requests may come straight back through complete.
  if (shared_->cancelAll) shared_->cancelAll();
}

void PreviewQueue::seek(double seconds, std::function<void(bool)> targetReady) {
  {
    std::lock_guard lock(shared_->mutex);
    Shared& s = *shared_;
    ++s.generation;
    // lastShown is kept, so draws go on showing the old picture until a frame from the new place
    // is due.
    s.frames.clear();
    s.targetIndex = s.indexFor(seconds);
    s.nextIndex = s.targetIndex;
    // A callback still waiting from an earlier seek is replaced without being called; whoever
    // passed it has to settle that seek.
    s.targetReady = std::move(targetReady);
    s.changed.notify_all();
  }
  if (shared_->cancelAll) shared_->cancelAll();
  std::lock_guard lock(shared_->mutex);
  shared_->kickLocked();
}

std::shared_ptr<PixelBuffer> PreviewQueue::frameForTime(double seconds) {
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  const int64_t index = s.indexFor(seconds);
  // Searches from the newest end: with 3, 4, 5 and 6 queued and 5 due, it shows 5, erases 3 and 4,
  // and kicks the pump to refill. With none due the last picture is repeated, null if there was
  // none.
  auto due = std::find_if(s.frames.rbegin(), s.frames.rend(), [&](const Shared::Entry& e) { return e.index <= index; });
  if (due != s.frames.rend()) {
    auto keep = std::prev(due.base());  // the frame shown stays at the head until a newer one is due
    s.lastShown = keep->frame;
    if (keep != s.frames.begin()) {
      s.frames.erase(s.frames.begin(), keep);
      s.kickLocked();
    }
  } else if (s.frames.empty() && s.inFlight == 0) {
    s.kickLocked();  // drained: let the worker catch up
  }
  return s.lastShown;
}

// Wants the exact index and leaves the queue as it is, unlike frameForTime.
std::shared_ptr<PixelBuffer> PreviewQueue::queuedFrameAt(double seconds) const {
  std::lock_guard lock(shared_->mutex);
  const int64_t index = shared_->indexFor(seconds);
  for (auto& e : shared_->frames)
    if (e.index == index) return e.frame;
  return nullptr;
}

void PreviewQueue::resume() {
  std::lock_guard lock(shared_->mutex);
  shared_->kickLocked();
}

PreviewQueue::Stats PreviewQueue::stats() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

// These need no lock: what they read is set in the constructor and not changed afterwards.
int64_t PreviewQueue::indexForSeconds(double seconds) const { return shared_->indexFor(seconds); }
core::Time PreviewQueue::timeForIndex(int64_t index) const { return shared_->timeFor(index); }
int PreviewQueue::capacity() const { return shared_->capacity; }

}  // namespace media
