#include "platform/media/player_sound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/core/queue.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/shared_audio_output.h"

namespace media {

namespace {
constexpr int kRate = SharedAudioOutput::kSampleRate;
constexpr int kChannels = SharedAudioOutput::kChannels;
constexpr int64_t kRingFrames = kRate / 2;  // half a second ahead
constexpr int kChunkFrames = 1024;
// Where the feeder restarts after a jump: a little ahead, so the sound is ready when the player
// gets there.
constexpr double kResyncLead = 0.05;
}  // namespace

struct PlayerSound::Source : AudioMixSource, std::enable_shared_from_this<Source> {
  std::shared_ptr<PlayerItem> item;
  std::shared_ptr<const PlayerTimebase> timebase;
  std::function<float()> gain;
  std::shared_ptr<core::Queue> feeder = core::Queue::serial("media.player.sound");

  std::mutex mutex;
  std::vector<float> ring = std::vector<float>(static_cast<size_t>(kRingFrames) * kChannels);
  int64_t ringHead = 0;    // slot of the oldest frame
  int64_t ringLength = 0;  // frames held
  int64_t ringStart = 0;   // item frame of the oldest frame held
  bool atEnd = false;      // the renderer has nothing more
  bool seekPending = true;
  int64_t seekTarget = 0;
  bool fillScheduled = false;
  bool stopped = false;
  std::atomic<double> lastMixed{std::numeric_limits<double>::quiet_NaN()};

  // Feeder-only state.
  std::unique_ptr<AudioRenderer> renderer;
  int64_t rendererChange = -1;
  std::vector<float> chunk = std::vector<float>(static_cast<size_t>(kChunkFrames) * kChannels);

  void kickLocked() {
    if (fillScheduled || stopped) return;
    fillScheduled = true;
    feeder->async([self = shared_from_this()] { self->fill(); });
  }

  void requestSeekLocked(int64_t frame) {
    seekPending = true;
    seekTarget = std::max<int64_t>(0, frame);
    ringLength = 0;
    atEnd = false;
    kickLocked();
  }

  // On the feeder: render until the ring is full.
  void fill() {
    std::unique_lock lock(mutex);
    while (!stopped) {
      if (seekPending) {
        const int64_t target = seekTarget;
        seekPending = false;
        lock.unlock();
        const bool ok = prepareRenderer(target);
        lock.lock();
        if (seekPending) continue;
        ringHead = 0;
        ringLength = 0;
        ringStart = target;
        atEnd = !ok;
        continue;
      }
      if (atEnd || kRingFrames - ringLength < kChunkFrames) break;
      lock.unlock();
      const int got = renderer->read(chunk.data(), kChunkFrames);
      lock.lock();
      if (seekPending) continue;  // rendered for a place the player left
      if (got <= 0) {
        atEnd = true;  // the end, or a source that cannot be opened: silence from here
        break;
      }
      appendLocked(chunk.data(), got);
    }
    fillScheduled = false;
  }

  bool prepareRenderer(int64_t frame) {
    const int64_t change = item->changeCount();
    if (!renderer || change != rendererChange) {
      renderer = std::make_unique<AudioRenderer>(item->asset(), item->audioMix(), kRate, kChannels);
      rendererChange = change;
    }
    return renderer->seek(core::Time::make(frame, kRate));
  }

  void appendLocked(const float* frames, int count) {
    for (int i = 0; i < count; ++i) {
      const int64_t slot = (ringHead + ringLength) % kRingFrames;
      std::copy_n(frames + static_cast<size_t>(i) * kChannels, kChannels, ring.begin() + slot * kChannels);
      ++ringLength;
    }
  }

  void dropLocked(int64_t count) {
    count = std::min(count, ringLength);
    ringHead = (ringHead + count) % kRingFrames;
    ringLength -= count;
    ringStart += count;
  }

  // On the output's thread.
  void mixInto(float* out, int frames) override {
    if (timebase->rate() != 1.0f) return;  // paused or another rate: silence, nothing used up
    const int64_t want = static_cast<int64_t>(std::llround(timebase->itemSeconds() * kRate));
    const float volume = gain();
    std::lock_guard lock(mutex);
    if (item->changeCount() != rendererChange && !seekPending && rendererChange >= 0) {
      requestSeekLocked(want);  // a new mix: render again from here
      return;
    }
    if (seekPending) return;
    const int64_t drift = ringStart - want;
    const auto tolerance = static_cast<int64_t>(kDriftTolerance * kRate);
    int offset = 0;  // frames of silence before the ring's sound starts
    if (std::llabs(drift) > tolerance) {
      if (drift < 0 && -drift < ringLength) {
        dropLocked(-drift);  // behind the player: skip to where it is
      } else if (drift > 0 && drift < frames) {
        offset = static_cast<int>(drift);  // slightly ahead: start within this buffer
      } else if (!(atEnd && ringLength == 0)) {
        requestSeekLocked(want + static_cast<int64_t>(kResyncLead * kRate));
        return;
      }
    }
    const int64_t count = std::min<int64_t>(frames - offset, ringLength);
    if (count > 0 && volume > 0.0f) {
      lastMixed.store(static_cast<double>(ringStart - offset) / kRate);
      for (int64_t i = 0; i < count; ++i) {
        const int64_t slot = (ringHead + i) % kRingFrames;
        float* target = out + (offset + i) * kChannels;
        for (int c = 0; c < kChannels; ++c) target[c] += ring[static_cast<size_t>(slot * kChannels + c)] * volume;
      }
    }
    dropLocked(count);
    if (kRingFrames - ringLength >= kRingFrames / 2) kickLocked();
  }
};

PlayerSound::PlayerSound(std::shared_ptr<PlayerItem> item, std::shared_ptr<const PlayerTimebase> timebase,
                         std::function<float()> gain)
    : source_(std::make_shared<Source>()) {
  source_->item = std::move(item);
  source_->timebase = std::move(timebase);
  source_->gain = std::move(gain);
  {
    std::lock_guard lock(source_->mutex);
    source_->requestSeekLocked(static_cast<int64_t>(std::llround(source_->timebase->itemSeconds() * kRate)));
  }
  SharedAudioOutput::shared().addSource(source_);
}

PlayerSound::~PlayerSound() {
  SharedAudioOutput::shared().removeSource(source_.get());
  std::lock_guard lock(source_->mutex);
  source_->stopped = true;
}

void PlayerSound::seek(double itemSeconds) {
  std::lock_guard lock(source_->mutex);
  source_->requestSeekLocked(static_cast<int64_t>(std::llround(itemSeconds * kRate)));
}

double PlayerSound::lastMixedItemSeconds() const { return source_->lastMixed.load(); }

}  // namespace media
