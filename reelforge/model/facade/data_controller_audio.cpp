// The music tracks of a build and the audio mix over every sound track.
#include "platform/media/asset.h"
#include "platform/core/log.h"
#include "reelforge/model/core_data.h"
#include "reelforge/model/facade/composition_plan.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/theme_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

namespace {

// Only the first sound track is used, however many the asset has. A null asset or one without
// sound gives null, which callers take as nothing to insert.
std::shared_ptr<media::AssetTrack> firstAudioTrack(const std::shared_ptr<media::Asset>& asset) {
  if (!asset) return nullptr;
  auto tracks = asset->tracksWithMediaType(media::MediaType::Audio);
  return tracks.empty() ? nullptr : tracks.front();
}

}  // namespace

// Lays the music records and then the selected theme's song into the composition. The music tracks
// must be added in record order and after the clips' own sound tracks, because
// creatAudioMixForComposition pairs tracks with records by position alone.
void DataController::addAudioTrackToComposition(const std::shared_ptr<media::MutableComposition>& composition) {
  if (!composition) return;
  const core::Time E = composition->duration();  // the music never lengthens the video
  const int32_t count = getMusicPropertyCount();
  for (int32_t i = 0; i < count; ++i) {
    MusicPropertyPtr r = getMusicPropertyByIndex(i);
    // Every record gets its track, so that the mix finds the later ones in their places.
    auto A = composition->addMutableTrack(media::MediaType::Audio, 0);
    // Skipping here, after the track was added, leaves an empty track behind, so record 2 still
    // has the third music track when record 1 has no sound.
    if (!r) continue;
    auto a = firstAudioTrack(r->avMusicAsset);
    if (!a) continue;
    plan::MusicLayout layout =
        plan::layMusic(i, r->timeAppear, r->timeStart, r->timeEnd, r->timeWaveInNegative, r->boolLoop, E);
    // Stored on the record because the mix later reads it to work out how long the music plays and
    // where its fades fall.
    r->timeDuration = layout.timeDuration;
    for (const auto& piece : layout.pieces) A->insertTimeRange(piece.source, a, piece.at);
    for (const auto& line : layout.log) core::log("{}", line);
  }

  // The selected theme's song, repeated over the whole composition.
  ThemePropertyPtr theme = getSelectedThemeProperty();
  auto rec = getVideoCompositionProperty();
  if (theme && theme->urlMP3 && rec) {
    auto song = media::Asset::assetWithPath(theme->urlMP3->path());
    // The track is kept on the composition record, so the mix reaches it directly instead of
    // counting positions.
    if (!rec->avAudioCompositionTrackTheme) {
      rec->avAudioCompositionTrackTheme = composition->addMutableTrack(media::MediaType::Audio, 0);
    }
    if (auto s = firstAudioTrack(song)) {
      for (const auto& piece : plan::loopToFill(song->duration(), composition->duration())) {
        rec->avAudioCompositionTrackTheme->insertTimeRange(piece.source, s, piece.at);
      }
    }
  }
}

// Rebuilds the mix parameters from the current volumes and fades without touching the tracks. It
// does nothing when either argument is null.
void DataController::creatAudioMixForComposition(const std::shared_ptr<media::MutableComposition>& composition,
                                                 const std::shared_ptr<media::MutableAudioMix>& audioMix) {
  if (!composition || !audioMix) return;
  std::vector<std::shared_ptr<media::MutableCompositionTrack>> tracks;
  for (const auto& track : composition->compositionTracks()) {
    if (track->mediaType() == media::MediaType::Audio) tracks.push_back(track);
  }
  std::vector<std::shared_ptr<media::MutableAudioMixInputParameters>> Q;
  // Counts the clips with sound and so ends as the position of the first music track. With three
  // clips of which the second is silent, k ends at 2 and music record 0 takes tracks[2].
  size_t k = 0;

  // The clips' own sound comes first, one track per clip with sound, in clip order.
  for (int32_t i = 0; i < getMediaPropertyCount(); ++i) {
    VideoPropertyPtr clip = getVideoPropertyOfIndex(i);
    // Images, transitions and silent clips have no sound track, so they must not advance k, or
    // each later volume would land on the wrong track.
    if (!clip || !clip->boolHasAudioTrack) continue;
    if (k >= tracks.size()) break;
    auto p = media::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(tracks[k++]);
    p->setVolume(static_cast<float>(clip->flVolume), core::Time::zero());
    // Varispeed lets the pitch follow the playback rate.
    if (clip->shouldUseAudioTimePitchAlgorithm)
      p->setAudioTimePitchAlgorithm(media::AudioTimePitchAlgorithm::Varispeed);
    Q.push_back(p);
  }

  // Then one track per music record.
  const core::Time E = composition->duration();
  for (int32_t j = 0; j < getMusicPropertyCount(); ++j) {
    MusicPropertyPtr r = getMusicPropertyByIndex(j);
    if (!r || k + static_cast<size_t>(j) >= tracks.size()) break;
    auto p =
        media::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(tracks[k + static_cast<size_t>(j)]);
    const auto volume = static_cast<float>(r->flVolume);
    p->setVolume(volume, core::Time::zero());
    // Uses the timeDuration stored by addAudioTrackToComposition, so that method has to run before
    // the mix is made.
    const core::Time played = plan::playedDuration(r->timeAppear, r->timeDuration, E);
    plan::FadePlan fades = plan::planFades(r->timeAppear, played, r->boolLoop, E, r->boolFadeIn, r->boolFadeOut);
    if (fades.fadeIn) p->setVolumeRamp(0.0f, volume, *fades.fadeIn);
    if (fades.fadeOut) p->setVolumeRamp(volume, 0.0f, *fades.fadeOut);
    for (const auto& line : fades.log) core::log("{}", line);
    Q.push_back(p);
  }

  // Last, the theme song.
  auto rec = getVideoCompositionProperty();
  if (rec && rec->avAudioCompositionTrackTheme) {
    auto p = media::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(rec->avAudioCompositionTrackTheme);
    ThemePropertyPtr theme = getSelectedThemeProperty();
    // With no theme selected any more, a theme track left on the record is muted.
    p->setVolume(theme ? static_cast<float>(theme->volume) : 0.0f, core::Time::zero());
    Q.push_back(p);
  }
  // The whole list is replaced, so repeated calls on one mix do not pile up parameters.
  audioMix->inputParameters = std::move(Q);
}

// Refreshes the mix held by the composition record in place and returns that same object, or null
// when there is no record.
std::shared_ptr<media::MutableAudioMix> DataController::getUpdatedAudioMix() {
  auto rec = getVideoCompositionProperty();
  if (!rec) return nullptr;
  creatAudioMixForComposition(rec->avComposition, rec->avAudioMix);
  return rec->avAudioMix;
}

}  // namespace reelforge
