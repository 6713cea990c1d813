#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/music/wq_waveform_view.h"
#include "platform/ui/view.h"
#include "reelforge/model/music_property.h"

namespace sonvelle {

// Puts waveform views of music tracks into other screens' containers: the whole track for the
// trim screen, the used part for the editor's music rows. Keeps one rendered view per file for
// reuse and fades views in when their render arrives. Main thread only.
class MRWMusicWaveManager : public WQWaveformViewDelegate, public std::enable_shared_from_this<MRWMusicWaveManager> {
public:
  static constexpr int kFullTrackTag = 1;
  static constexpr int kTrimmedTag = 2;
  static constexpr int kCopyTag = 0;

  static std::shared_ptr<MRWMusicWaveManager> shared();
  MRWMusicWaveManager();

  void showFullWaveFor(const std::shared_ptr<ui::View>& container, const reelforge::MusicProperty& music);
  void showTrimmedMusicWaveForViewContainer(const std::shared_ptr<ui::View>& container,
                                            const reelforge::MusicProperty& music);
  void removeWaveFrom(ui::View& container);

  void waveformViewWillRender(WQWaveformView& view) override;
  void waveformViewDidRender(WQWaveformView& view) override;

  // Keyed by the file URL's text.
  std::map<std::string, std::shared_ptr<WQWaveformView>> dictWavesTrimView;
  std::map<std::string, std::shared_ptr<WQWaveformView>> dictWavesEditView;
  double waveViewAlpha = 0.5;
  // Whether the phone has a notch (a taller top inset); the device profile's by default.
  std::function<bool()> isNotchIPhone;

  static bool hasRenderedImage(const ui::View& view);
  static std::shared_ptr<WQWaveformView> makeWaveCopy(const WQWaveformView& view);

private:
  void placeWave(ui::View& view, const reelforge::MusicProperty& music);
  static void removeSpinners(ui::View& container);
  static void addSpinner(ui::View& container, core::Point centre);
};

}  // namespace sonvelle
