/*
 * Builds waveform views, reuses them by file URL and reveals them once rendered. A full-track view
 * is stored as soon as it is made, and that single view moves from container to container. A
 * trimmed view is stored only after its render has produced an image, and later requests receive
 * copies of it. Both routes first clear old waves from the container, and new views are given
 * their delegate before their audio URL so that the render callbacks reach the manager.
 */
#include "app/music/mrw_music_wave_manager.h"

#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"

namespace sonvelle {

namespace {

void say(const std::string& line) {
  // The manager's lines go to standard output.
  std::printf("%s\n", line.c_str());
  // Flushing shows each line at once even when standard output is buffered, as it is into a pipe.
  std::fflush(stdout);
}

double secondsOf(const core::Time& t) { return t.seconds(); }

// The finite check also turns away NaN, which stands for a missing asset's duration below.
bool positive(double seconds) { return std::isfinite(seconds) && seconds > 0; }

std::shared_ptr<WQWaveformView> asWave(const std::shared_ptr<ui::View>& v) {
  return std::dynamic_pointer_cast<WQWaveformView>(v);
}

}  // namespace

std::shared_ptr<MRWMusicWaveManager> MRWMusicWaveManager::shared() {
  static std::shared_ptr<MRWMusicWaveManager> instance = std::make_shared<MRWMusicWaveManager>();
  return instance;
}

MRWMusicWaveManager::MRWMusicWaveManager()
    : isNotchIPhone([] { return ui::Device::current().profile().safeAreaInsets.top > 20; }) {}

void MRWMusicWaveManager::removeWaveFrom(ui::View& container) {
  // The loop walks a copy because removing a view changes the container's own list. Spinners are
  // not waveforms and stay behind.
  const auto subviews = container.subviews();
  for (const auto& v : subviews) {
    if (!asWave(v)) continue;
    v->removeFromSuperview();
    say("MRWMusicWaveCreator => Removed");
  }
}

void MRWMusicWaveManager::addSpinner(ui::View& container, core::Point centre) {
  auto spinner = std::make_shared<ui::ActivityIndicatorView>();
  spinner->startAnimating();
  container.addSubview(spinner);
  spinner->setCenter(centre);
}

void MRWMusicWaveManager::showFullWaveFor(const std::shared_ptr<ui::View>& container,
                                          const reelforge::MusicProperty& music) {
  removeWaveFrom(*container);
  if (!music.url) {
    core::log("MRWMusicWaveCreator => no wave: the record has no url");
    return;
  }
  const core::Rect frame = container->frame();
  const double top = isNotchIPhone() ? 15 : 10;
  // Up to a height of 60 the wave is twice the space under the top margin: height 40 gives (40 -
  // 10) * 2 = 60, and height 60 with a notch gives (60 - 15) * 2 = 90. Taller containers get a
  // fixed 100.
  const double waveHeight = frame.height() > 60 ? 100 : (frame.height() - top) * 2;
  const core::Rect waveFrame = core::Rect::make(frame.origin.x, top, frame.width(), waveHeight);
  const std::string key = music.url->absoluteString();
  // The middle line sits on the container's bottom edge.
  auto place = [&](ui::View& wave) {
    wave.setFrame(waveFrame);
    container->addSubview(std::static_pointer_cast<ui::View>(wave.shared_from_this()));
    // This overrides the y set by the frame. In a container 40 high, a wave of 60 then runs from
    // 10 to 70, with its lower half past the edge.
    wave.setCenter({wave.center().x, container->frame().height()});
  };

  if (auto found = dictWavesTrimView.find(key); found != dictWavesTrimView.end()) {
    place(*found->second);
    say("MRWMusicWaveCreator => Exist => " + key);
    return;
  }
  auto wave = WQWaveformView::make(waveFrame);
  place(*wave);
  wave->delegate = shared_from_this();
  wave->setWavesColor(ui::Color::whiteColor());
  addSpinner(*container, container->center());
  wave->setAudioURL(*music.url);
  wave->setTag(kFullTrackTag);
  say("MRWMusicWaveCreator => New => " + key);
  // Stored before the render arrives, so a second request in the meantime moves this view instead
  // of starting another.
  dictWavesTrimView[key] = wave;
  wave->setUserInteractionEnabled(false);
}

void MRWMusicWaveManager::showTrimmedMusicWaveForViewContainer(const std::shared_ptr<ui::View>& container,
                                                               const reelforge::MusicProperty& music) {
  removeWaveFrom(*container);
  // The width divides by both durations: without a positive length there is no scale to draw at.
  const double used = secondsOf(music.timeDuration);
  const double full = music.avMusicAsset ? secondsOf(music.avMusicAsset->duration()) : NAN;
  // placeWave divides by the asset's duration without checking it again, so it relies on this
  // guard.
  if (!music.url || !music.avMusicAsset || !positive(used) || !positive(full)) {
    core::log("MRWMusicWaveCreator => no wave: the record has no url, no asset or no positive duration");
    return;
  }
  const std::string key = music.url->absoluteString();
  if (auto found = dictWavesEditView.find(key); found != dictWavesEditView.end()) {
    auto& source = *found->second;
    core::Rect f = source.frame();
    f.origin.x = 0;
    source.setFrame(f);
    // The copy keeps the cached view's width rather than fitting this container: a view made 500
    // wide for a 200 point row is still 500 wide in a 100 point row.
    auto copy = makeWaveCopy(source);
    copy->setAlpha(0.5);
    container->addSubview(copy);
    container->setClipsToBounds(true);
    say("MRWMusicWaveCreator => Exist => " + key);
    placeWave(*copy, music);
    copy->setUserInteractionEnabled(false);
    return;
  }
  const double height = container->frame().height();
  // The used part fills the container and the whole track is drawn at that scale: 200 points for 4
  // s of a 10 s track gives 200 / 4 * 10 = 500. With height 40 the wave is 70 high from y 5, so
  // its middle lies at 40, the bottom edge.
  auto wave = WQWaveformView::make(core::Rect::make(0, 5, container->frame().width() / used * full, height * 2 - 10));
  container->addSubview(wave);
  container->setClipsToBounds(true);
  wave->delegate = shared_from_this();
  addSpinner(*container, {20, height * 0.5});
  wave->setAudioURL(*music.url);
  wave->setTag(kTrimmedTag);
  say("MRWMusicWaveCreator => New => " + key);
  placeWave(*wave, music);
  wave->setUserInteractionEnabled(false);
}

void MRWMusicWaveManager::placeWave(ui::View& view, const reelforge::MusicProperty& music) {
  core::Rect f = view.frame();
  // Shifts the wave left until the start time meets the container's left edge: 500 points over 10
  // s is 50 per second, so a start at 2 s gives x = -100.
  f.origin.x = -(f.width() / secondsOf(music.avMusicAsset->duration())) * secondsOf(music.timeStart);
  view.setFrame(f);
}

std::shared_ptr<WQWaveformView> MRWMusicWaveManager::makeWaveCopy(const WQWaveformView& view) {
  auto copy = WQWaveformView::make(view.frame());
  for (const auto& sub : view.subviews()) {
    auto imageView = std::dynamic_pointer_cast<ui::ImageView>(sub);
    if (!imageView) continue;
    auto image = imageView->image() ? imageView->image()->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate)
                                    : nullptr;
    // The source's own image views are switched to the tinted template too, and the copy shares
    // that image. The copy is given no audio URL, so it has nothing to render.
    imageView->setImage(image);
    imageView->setTintColor(ui::Color::whiteColor());
    auto shown = std::make_shared<ui::ImageView>(imageView->frame());
    shown->setImage(image);
    shown->setTintColor(ui::Color::whiteColor());
    copy->addSubview(shown);
  }
  copy->setTag(kCopyTag);
  return copy;
}

// Looks at direct subviews only; waveformViewDidRender uses it to keep a view without a picture
// out of the cache.
bool MRWMusicWaveManager::hasRenderedImage(const ui::View& view) {
  for (const auto& sub : view.subviews())
    if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(sub); imageView && imageView->image()) return true;
  return false;
}

// Clears every spinner directly inside the container, whichever wave it was added for.
void MRWMusicWaveManager::removeSpinners(ui::View& container) {
  const auto subviews = container.subviews();
  for (const auto& v : subviews)
    if (std::dynamic_pointer_cast<ui::ActivityIndicatorView>(v)) v->removeFromSuperview();
}

// Hidden from the start of a render until the delayed fade in waveformViewDidRender.
void MRWMusicWaveManager::waveformViewWillRender(WQWaveformView& view) { view.setAlpha(0); }

void MRWMusicWaveManager::waveformViewDidRender(WQWaveformView& view) {
  auto wave = std::static_pointer_cast<WQWaveformView>(view.shared_from_this());
  auto self = shared_from_this();
  // The strong captures keep the manager and the wave alive through the one second delay, even if
  // the wave leaves its container meanwhile.
  core::Queue::main().asyncAfter(1.0, [self, wave] {
    // Only trimmed originals enter this cache. If two rows rendered the same file, the later one
    // replaces the earlier.
    if (wave->tag() == kTrimmedTag && hasRenderedImage(*wave) && wave->audioURL())
      self->dictWavesEditView[wave->audioURL()->absoluteString()] = wave;
    // The container is looked up now, so a wave removed during the delay leaves its old spinner in
    // place.
    if (auto* container = wave->superview()) removeSpinners(*container);
    ui::View::animate(0.25, [&] { wave->setAlpha(self->waveViewAlpha); });
  });
}

}  // namespace sonvelle
