// The composition build: clip placement, the transition rule, the instruction pass and the
// overlay movie of a theme.
#include <cmath>

#include "platform/media/asset.h"
#include "platform/core/log.h"
#include "reelforge/model/core_data.h"
#include "reelforge/model/facade/composition_plan.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/rf_utils.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

namespace {

// Builds the timeline, the per-stretch instructions and the track records from which a project, or
// one clip alone, is rendered. The work runs in passes that hand results on through the clips, the
// transitions and the shared composition record. Placement lays the media on the tracks and
// settles the quads, the adjusted lengths and which transitions are kept. The instruction pass
// walks the clips again and reads those results, so it must come second and must step through time
// and tracks exactly as placement did. The theme overlay is then looped over the finished length,
// and the sound passes follow once the pictures are in place.
std::shared_ptr<media::AssetTrack> firstTrack(const std::shared_ptr<media::Asset>& asset, media::MediaType type) {
  if (!asset) return nullptr;
  auto tracks = asset->tracksWithMediaType(type);
  return tracks.empty() ? nullptr : tracks.front();
}

// The finite test turns away NaN and infinity as well as zero and negative sides, since an
// infinite side would pass a plain greater-than-zero test.
bool isUsableSize(core::Size size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// The clip's quad for the render size. Before a render size is set it is zero, and fitting into
// it would divide by zero: the clip then keeps the whole frame.
void placeQuad(VideoProperty& clip, core::Size renderSize) {
  if (isUsableSize(renderSize)) {
    clip.updateOpenglCoordinatesForRenderSize(renderSize, true);
    return;
  }
  QuadCoordinates vertices{}, texture{};
  RFUtils::setStandardVertexData(vertices, texture);
  // The texture corners follow the video track's orientation, so a clip recorded sideways is still
  // sampled upright when the standard quad is used.
  RFUtils::calculateTextureCoordinates(
      texture, RFUtils::assetVideoTrackOrientation(firstTrack(clip.avVideoAsset, media::MediaType::Video)));
  clip.arrVertexData.assign(vertices.begin(), vertices.end());
  clip.arrTextureData.assign(texture.begin(), texture.end());
}

// Both the type tag and the real class must agree. The callers rely on this when they use
// static_pointer_cast to SlowMoVideoProperty without a further test.
bool isSlowMo(const VideoPropertyPtr& clip) {
  return clip && clip->mediaPropertyType == kMediaPropertyTypeSlowMoVideo &&
         std::dynamic_pointer_cast<SlowMoVideoProperty>(clip) != nullptr;
}

// Guards the scaling calls: an invalid, indefinite or zero time gives false, so a section is not
// scaled from or to an empty length.
bool hasLength(core::Time t) { return t.isNumeric() && t > core::Time::zero(); }

}  // namespace

// Times are counted in 1/600 s, so 3.0 s becomes 1800/600. Frames at 24, 25, 30 and 60 per second
// are whole numbers of these units.
core::Time DataController::getCMTimeFromSeconds(double seconds) { return core::Time::makeWithSeconds(seconds, 600); }

std::shared_ptr<VideoCompositionProperty> DataController::createVideoComposition() {
  auto rec = data->createVideoCompositionProperty();
  // Without a composition there is nothing to fill. The record goes back as it came, and neither
  // the animation flag nor the published render state is touched.
  if (!rec || !rec->avComposition) return rec;
  // The order of these steps matters: the clips' own sound tracks are added here, further audio
  // comes next, and the mix is made last, when the tracks it deals with exist.
  createSequenceCompositionWithCompositor(rec);
  core::log("Composition time: {:f}", rec->avComposition->duration().seconds());
  addAudioTrackToComposition(rec->avComposition);
  core::log("Composition time after audio added: {:f}", rec->avComposition->duration().seconds());
  creatAudioMixForComposition(rec->avComposition, rec->avAudioMix);
  core::log("Composition time after audio mix: {:f}", rec->avComposition->duration().seconds());
  boolAnimationAdded = false;
  rec->caLayer.reset();
  publishRenderState();
  return rec;
}

// The clip's picture on its track (and the person mask beside it), slow motion and speed applied.
DataController::ClipPlacement DataController::placeClipVideo(const VideoPropertyPtr& c, const SequenceTracks& tracks,
                                                             int t, core::Time T, core::Size renderSize) {
  const VideoPropertyPtr& M = tracks.maskClip;
  const auto& m = tracks.maskTrack;
  const auto& humanMaskTrack = tracks.humanMask;
  // The quad is set before anything else because buildInstructions later copies it from the clip
  // into the track records.
  placeQuad(*c, renderSize);
  auto v = firstTrack(c->avVideoAsset, media::MediaType::Video);
  // The trimmed part of the asset, in the asset's own time. T is where that part begins in the
  // composition.
  const core::TimeRange R = core::TimeRange::make(c->timeStart, c->timeDuration);
  auto& track = tracks.clips[t];
  // Media goes in at its natural speed first; the scaling below then stretches or shrinks what was
  // inserted. Clips are placed in order, so nothing later lies on this track yet to be shifted by
  // the change.
  if (track && v) track->insertTimeRange(R, v, T);

  core::TimeRange X{};
  core::Time slowSection{};
  if (isSlowMo(c)) {
    auto slow = std::static_pointer_cast<SlowMoVideoProperty>(c);
    // The range has to be brought up to date before timeSlowMoRange is read below.
    slow->updateSlowMoRange();
    const core::TimeRange S = slow->timeSlowMoRange;
    // Moves the slow section from asset time to composition time. With a clip trimmed to start at
    // 2 s, a slow section from 5 s and T at 10 s, the section begins at 10 + (5 - 2) = 13 s.
    X = core::TimeRange::make(T + (S.start - c->timeStart), S.duration);
    slowSection = RFUtils::getCMTimeWithDividend(S.duration, slow->timeSlowMoRangeDivisor);
    if (track && hasLength(S.duration) && hasLength(slowSection)) track->scaleTimeRange(X, slowSection);
    // placeClips moves its cursor by this field and buildInstructions takes its lengths from it,
    // so it must hold the slowed length before this method returns.
    c->timeDurationSpeedAdjusted = slow->timeDurationSlowMo;
    if (m && humanMaskTrack) {
      // For slow motion the mask gets no scaling step. Instead both ends of the clip's range are
      // mapped through getTimeFromSlowMoToNormal, and the mask's source range is cut between the
      // two results.
      core::Time a = slow->getTimeFromSlowMoToNormal(R.start);
      core::Time b = slow->getTimeFromSlowMoToNormal(R.end());
      humanMaskTrack->insertTimeRange(core::TimeRange::make(a, b - a), m, T);
    }
  } else {
    if (m && humanMaskTrack) humanMaskTrack->insertTimeRange(R, m, T);
    // A speed change shows only as a difference between the two lengths: 8 s of source with an
    // adjusted length of 4 s plays at double speed. Equal lengths need no scaling, and an adjusted
    // length that is not positive leaves the picture at its natural speed.
    if (R.duration != c->timeDurationSpeedAdjusted && hasLength(c->timeDurationSpeedAdjusted)) {
      // The range to scale begins at T but has the source length, because the inserted media still
      // has its natural length at this point.
      const core::TimeRange Y = core::TimeRange::make(T, R.duration);
      if (track) track->scaleTimeRange(Y, c->timeDurationSpeedAdjusted);
      if (m && humanMaskTrack && hasLength(M->timeDurationSpeedAdjusted)) {
        humanMaskTrack->scaleTimeRange(Y, M->timeDurationSpeedAdjusted);
      }
    }
  }

  // The sound is placed from these same values, which keeps it in step with the picture. For a
  // clip without slow motion the last two stay at their defaults and are not used.
  return ClipPlacement{R, T, X, slowSection};
}

// The clip's own sound, on a track of its own, timed like its picture.
void DataController::placeClipSound(const std::shared_ptr<media::MutableComposition>& composition,
                                    const VideoPropertyPtr& c, const ClipPlacement& at) {
  const core::TimeRange R = at.range;
  const core::Time T = at.at;
  const core::TimeRange X = at.slowMoRange;
  const core::Time slowSection = at.slowMoLength;
  if (auto sound = firstTrack(c->avVideoAsset, media::MediaType::Audio)) {
    // A new track for each clip lets the sounds of two clips overlap during a transition, which a
    // single track could not hold.
    auto audioTrack = composition->addMutableTrack(media::MediaType::Audio, 0);
    audioTrack->insertTimeRange(R, sound, T);
    // Reset on each build, so a clip set back to normal speed does not keep the flag from an
    // earlier one. It is raised again below for slow motion or a changed length.
    c->shouldUseAudioTimePitchAlgorithm = false;
    if (isSlowMo(c)) {
      // The same range and target length as for the picture. A different value here would let
      // sound and picture drift apart after the slow section.
      if (hasLength(X.duration) && hasLength(slowSection)) audioTrack->scaleTimeRange(X, slowSection);
      c->shouldUseAudioTimePitchAlgorithm = true;
    } else if (R.duration != c->timeDurationSpeedAdjusted) {
      if (hasLength(c->timeDurationSpeedAdjusted)) {
        audioTrack->scaleTimeRange(core::TimeRange::make(T, R.duration), c->timeDurationSpeedAdjusted);
      }
      c->shouldUseAudioTimePitchAlgorithm = true;
    }
    c->boolHasAudioTrack = true;
  } else {
    // The mix gives the clips' sound tracks out in order; a clip marked as having sound from an
    // earlier build (or a saved project) would shift every later track's volume.
    c->boolHasAudioTrack = false;
  }
}

// A transition between clip i and the next is kept only when both are at least 3 s long; a
// kept one overlaps the clips, so the next clip starts its length earlier.
core::Time DataController::applyTransitionRule(int32_t i, const VideoPropertyPtr& c, core::Time T) {
  const core::Time L = getCMTimeFromSeconds(3.0);
  auto p = getTransitionPropertyOfIndex(i);
  // With no transition between the two clips the next one simply starts where this one ends.
  if (!p) return T;
  VideoPropertyPtr next = getVideoPropertyOfIndex(i + 1);
  // The comparison is strict, so a clip of exactly 3 s still qualifies. A missing next clip also
  // counts as too short, which keeps a transition from leading to nothing.
  const bool tooShort = !next || L > c->timeDurationSpeedAdjusted || L > next->timeDurationSpeedAdjusted;
  if (tooShort || !hasLength(p->timeDuration)) {
    // This flag is how the decision reaches buildInstructions, which treats an ignored transition
    // as absent.
    p->shouldIgnore = true;
    // An ignored transition is listed one second before the cut, but not before the start: with T
    // at 0.4 s the result is 0. A kept one gets its time in buildInstructions.
    p->timeAppear = RFUtils::maxTimeOfA(T - getCMTimeFromSeconds(1.0), core::Time::zero());
    return T;
  }
  p->shouldIgnore = false;
  // With T at 10 s and a transition of 1 s the next clip starts at 9 s, so both clips have
  // pictures from 9 s to 10 s.
  return T - p->timeDuration;
}

// The clips one after another on two alternating tracks, with their sound and the person mask.
void DataController::placeClips(const std::shared_ptr<VideoCompositionProperty>& rec, const SequenceTracks& tracks) {
  const core::Size renderSize = rec->szRender();
  const int32_t n = getMediaPropertyCount();
  core::Time T = core::Time::zero();
  int t = 0;
  for (int32_t i = 0; i < n; ++i) {
    VideoPropertyPtr c = getVideoPropertyOfIndex(i);
    if (!c) {
      core::log("Video property should never be nil!");
      // A missing clip moves neither the time nor the track choice. buildInstructions skips it in
      // the same way, so both passes still agree on which track holds which clip.
      continue;
    }
    ClipPlacement at = placeClipVideo(c, tracks, t, T, renderSize);
    placeClipSound(rec->avComposition, c, at);
    // Read only after placeClipVideo, which may have replaced this length for a slow motion clip.
    T = T + c->timeDurationSpeedAdjusted;
    // Neighbours must lie on different tracks, since a kept transition needs both pictures at the
    // same moment.
    t = 1 - t;
    // The last clip has no successor, so no transition is looked up after it.
    if (i + 1 < n) T = applyTransitionRule(i, c, T);
  }
  core::log("Composition duration: {:f}", rec->avComposition->duration().seconds());
}

// One instruction per clip (less the transitions that overlap it) and one per kept transition.
std::vector<std::shared_ptr<MRWVideoCompositionInstruction>> DataController::buildInstructions(
    const std::shared_ptr<VideoCompositionProperty>& rec, const SequenceTracks& tracks) {
  const int32_t n = getMediaPropertyCount();
  const auto& clipTracks = tracks.clips;
  const VideoPropertyPtr& M = tracks.maskClip;
  const auto& humanMaskTrack = tracks.humanMask;
  // T and t repeat the walk of placeClips, but T covers clips and transitions as separate
  // stretches. Clips of 5 s and 4 s with a 1 s transition give 0 to 4 s for the first clip, 4 to 5
  // s for the transition and 5 to 8 s for the second clip. The stretches touch without gaps, and
  // the end matches 5 + 4 - 1.
  core::Time T = core::Time::zero();
  int t = 0;
  // An id of 0 stands for a track that does not exist, here and in getTrackInfoFromVideoProperty.
  const int32_t maskId = rec->avCompositionTrackMaskVideo ? rec->avCompositionTrackMaskVideo->trackID() : 0;
  const int32_t overlayId = rec->avCompositionTrackOverlayVideo ? rec->avCompositionTrackOverlayVideo->trackID() : 0;
  // Depends on the flag set by applyTransitionRule, so the clips must have been placed first.
  auto keptTransition = [&](int32_t index) -> TransitionPropertyPtr {
    auto p = getTransitionPropertyOfIndex(index);
    return (p && !p->shouldIgnore) ? p : nullptr;
  };
  std::vector<std::shared_ptr<MRWVideoCompositionInstruction>> instructions;
  for (int32_t j = 0; j < n; ++j) {
    VideoPropertyPtr c = getVideoPropertyOfIndex(j);
    if (!c) continue;
    // Starts as the full length on the timeline and loses the transition on either side. A 6 s
    // clip between two transitions of 1 s is shown alone for 4 s.
    core::Time d = c->timeDurationSpeedAdjusted;
    if (j > 0) {
      if (auto before = keptTransition(j - 1)) d = d - before->timeDuration;
    }
    TransitionPropertyPtr after = (j + 1 < n) ? keptTransition(j) : nullptr;
    if (after) d = d - after->timeDuration;

    // The moment from which the clip is shown alone. A transition leading into it has already been
    // added to T.
    c->timeAppear = T;
    // The change mark is raised only when the length differs from the last build, so rebuilding an
    // unchanged project does not mark its clips.
    if (c->timeDurationWithTranx != d) {
      c->timeDurationWithTranx = d;
      c->boolIsPropertyChanged = true;
    }
    c->intVideoNoInComposition = j;

    TrackInfo F = getTrackInfoFromVideoProperty(c, clipTracks[t]);
    F.intIndex = j;
    // The clip's solo stretch takes the moving form of the effect; the transition below takes the
    // still form.
    updateKanbanDataIntoTrackInfo(F, c, false);
    // Without a mask clip this record holds just a track id, and that is 0 when the mask track is
    // missing too.
    TrackInfo H = getTrackInfoFromVideoProperty(M, humanMaskTrack);

    auto I = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs({F.trackId, overlayId, H.trackId},
                                                                              core::TimeRange::make(T, d));
    if (isSlowMo(c)) {
      // The slow motion clip's trimmed start is first mapped through the clip's own time
      // conversion; for other clips the trimmed start serves as it is.
      I->setCompositionTimeOffset(
          std::static_pointer_cast<SlowMoVideoProperty>(c)->getTimeFromSlowMoToNormal(c->timeStart));
    } else {
      I->setCompositionTimeOffset(c->timeStart);
    }
    I->setForegroundTrackInfo(F);
    I->setHumanMaskTrackInfo(H);
    I->hasBackgroundTrack = false;
    // Type 0 marks a stretch with one clip and type 1, set below, a transition between two.
    I->instructionType = 0;
    instructions.push_back(I);

    T = T + d;
    // From here on t names the next clip's track and 1 - t the track of clip c. The transition
    // below relies on that.
    t = 1 - t;

    if (after) {
      // Not null here: applyTransitionRule ignores a transition whose next clip is missing.
      VideoPropertyPtr B = getVideoPropertyOfIndex(j + 1);
      const core::TimeRange U = core::TimeRange::make(T, after->timeDuration);
      TrackInfo FA = getTrackInfoFromVideoProperty(c, clipTracks[1 - t]);
      updateKanbanDataIntoTrackInfo(FA, c, true);
      // The incoming clip is read from the other track, where placeClips has already started it at
      // U.start.
      TrackInfo BB = getTrackInfoFromVideoProperty(B, clipTracks[t]);
      auto I2 = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
          {FA.trackId, BB.trackId, maskId, overlayId}, U);
      I2->setForegroundTrackInfo(FA);
      I2->setBackgroundTrackInfo(BB);
      I2->hasBackgroundTrack = true;
      I2->instructionType = 1;
      I2->transitionType = after->transitionType;
      instructions.push_back(I2);
      after->timeAppear = U.start;
      // Moves past the overlap, so the next clip's own stretch begins when the transition has
      // ended.
      T = T + U.duration;
    }
  }

  return instructions;
}

// The selected theme's overlay movie, looped over the whole composition.
void DataController::addThemeOverlay(const std::shared_ptr<VideoCompositionProperty>& rec,
                                     const std::vector<std::shared_ptr<MRWVideoCompositionInstruction>>& instructions) {
  const core::Size renderSize = rec->szRender();
  const int32_t overlayId = rec->avCompositionTrackOverlayVideo ? rec->avCompositionTrackOverlayVideo->trackID() : 0;
  auto composition = rec->avComposition;
  ThemePropertyPtr theme = getSelectedThemeProperty();
  if (theme && theme->urlOverlayVideo && rec->avCompositionTrackOverlayVideo) {
    auto overlay = media::Asset::assetWithPath(theme->urlOverlayVideo->path());
    auto o = firstTrack(overlay, media::MediaType::Video);
    TrackInfo info{};
    info.trackId = overlayId;
    QuadCoordinates vertices{}, texture{};
    if (isUsableSize(renderSize)) {
      // The overlay picture is treated as a 1080 x 1080 square when it is fitted to the render
      // size.
      RFUtils::setVertexData(vertices, texture, renderSize, core::Size{1080, 1080}, 2);
    } else {
      RFUtils::setStandardVertexData(vertices, texture);
    }
    info.vertexData = vertices;
    info.textureData = texture;
    // The overlay record is the same for the whole composition, so clip and transition
    // instructions alike receive it.
    for (auto& instruction : instructions) instruction->setOverlayTrackInfo(info);
    if (o) {
      // The pieces are worked out once, before the first insertion, from the length the
      // composition has then. Inserting them cannot change the list being walked.
      for (const auto& piece : plan::loopToFill(overlay->duration(), composition->duration())) {
        rec->avCompositionTrackOverlayVideo->insertTimeRange(piece.source, o, piece.at);
      }
    }
  }
}

void DataController::createSequenceCompositionWithCompositor(const std::shared_ptr<VideoCompositionProperty>& rec) {
  SequenceTracks tracks;
  tracks.clips[0] = rec->avVideoCompositionTrack0;
  tracks.clips[1] = rec->avVideoCompositionTrack1;
  tracks.humanMask = rec->avCompositionTrackHumanMask;
  tracks.maskClip = getHumanMaskVideoProperty();
  tracks.maskTrack = tracks.maskClip ? firstTrack(tracks.maskClip->avVideoAsset, media::MediaType::Video) : nullptr;

  // Must run before buildInstructions, which reads the quads, the adjusted lengths and the ignored
  // transitions that this pass writes to the clips. The overlay comes last because it needs the
  // composition's length and the finished instructions.
  placeClips(rec, tracks);
  auto instructions = buildInstructions(rec, tracks);
  addThemeOverlay(rec, instructions);
  // The compositor and the instructions.
  if (auto videoComposition = rec->avVideoComposition) {
    videoComposition->customVideoCompositorFactory = videoCompositorFactory;
    // The whole list is replaced, so no instruction from an earlier build stays behind.
    videoComposition->instructions.assign(instructions.begin(), instructions.end());
    // E.
    core::log("Frame duration: {:f}", videoComposition->frameDuration.seconds());
  }
}

// ---------------------------------------------------------------------------------------------
// Track records

int64_t DataController::assetVideoTrackOrientation(const std::shared_ptr<media::AssetTrack>& track) {
  return RFUtils::assetVideoTrackOrientation(track);
}

bool DataController::isAssetVideoTrackPortrait(const std::shared_ptr<media::AssetTrack>& track) {
  return RFUtils::isAssetVideoTrackPortrait(track);
}

TrackInfo DataController::getTrackInfoFromVideoProperty(
    const VideoPropertyPtr& clip, const std::shared_ptr<media::MutableCompositionTrack>& track) const {
  TrackInfo info{};
  // The id is filled in before the clip is tested, so a record for a missing clip still names its
  // track.
  info.trackId = track ? track->trackID() : 0;
  if (!clip) return info;
  auto v = firstTrack(clip->avVideoAsset, media::MediaType::Video);
  info.trackNaturalSize = v ? v->naturalSize() : core::Size{};
  // Eight numbers make one quad. A clip with fewer has not been given a quad yet, and the record
  // keeps its default values.
  if (clip->arrVertexData.size() >= 8) std::copy_n(clip->arrVertexData.begin(), 8, info.vertexData.begin());
  if (clip->arrTextureData.size() >= 8) std::copy_n(clip->arrTextureData.begin(), 8, info.textureData.begin());
  info.isPortrait = RFUtils::isAssetVideoTrackPortrait(v);
  info.trackOrientation = RFUtils::assetVideoTrackOrientation(v);
  info.isFilterApplied = clip->isFilterApplied;
  info.intFilterCategory = clip->intFilterCategory;
  info.intFilter = clip->intFilter;
  // The renderer asks the facade for the clip's current glitch and AI choice instead.
  info.isGlitchFilterApplied = false;
  info.intGlitchFilter = 0;
  info.isAIEffectApplied = false;
  info.intAIEffect = 0;
  return info;
}

void DataController::updateKanbanDataIntoTrackInfo(TrackInfo& info, const VideoPropertyPtr& clip,
                                                   bool isDuringTransition) const {
  if (!clip || clip->mediaPropertyType != kMediaPropertyTypeImgVideo) return;
  auto still = std::dynamic_pointer_cast<ImgVideoProperty>(clip);
  // Only a still picture with the effect switched on goes further; for other clips the record is
  // left as it was.
  if (!still || !still->isKanbanEnabled) return;
  info.hasKanbanEffect = true;
  info.kanbanTranslationStart = {0, 0};
  info.kanbanTranslationEnd = {0, 0};
  // Alone, the scale starts at 1.0 with a change of 0.3 and so ends at 1.3. During the transition
  // that follows it starts at 1.3 with no change, so the outgoing picture does not jump in size.
  info.kanbanScaleStart = isDuringTransition ? 1.3 : 1.0;
  info.kanbanScaleChange = isDuringTransition ? 0.0 : 0.3;
}

// ---------------------------------------------------------------------------------------------
// One-clip composition

std::shared_ptr<VideoCompositionProperty> DataController::getVideoCompositionForVideoProperty(
    const VideoPropertyPtr& clip) {
  if (!clip) return nullptr;
  // The times below are overwritten, so the work is done on a copy and the project's clip keeps
  // its trim and speed.
  auto k = std::dynamic_pointer_cast<VideoProperty>(clip->copy());
  if (!k) return nullptr;
  const core::Time assetDuration = clip->avVideoAsset ? clip->avVideoAsset->duration() : core::Time::invalid();
  // The trim and the speed are dropped: the composition shows the asset from its first moment to
  // its last.
  k->timeStart = core::Time::zero();
  k->timeEnd = assetDuration;
  k->timeDuration = k->timeEnd - k->timeStart;
  k->timeStartWithTranx = core::Time::zero();
  k->timeDurationWithTranx = k->timeDuration;
  k->timeDurationSpeedAdjusted = k->timeDuration;
  if (isSlowMo(k)) std::static_pointer_cast<SlowMoVideoProperty>(k)->updateSlowMoRange();

  // This is the shared record, so the composition and video composition it held before are
  // replaced by the new ones.
  auto rec = VideoCompositionProperty::sharedInstance();
  rec->avComposition = media::MutableComposition::composition();
  rec->avVideoComposition = media::MutableVideoComposition::videoComposition();
  rec->avVideoCompositionTrack0 = rec->avComposition->addMutableTrack(media::MediaType::Video, 0);
  // No media is put on this track here; its id is still named among the instruction's sources.
  rec->avCompositionTrackOverlayVideo = rec->avComposition->addMutableTrack(media::MediaType::Video, 0);
  auto track = rec->avVideoCompositionTrack0;

  const core::TimeRange whole = core::TimeRange::make(core::Time::zero(), assetDuration);
  auto v = firstTrack(k->avVideoAsset, media::MediaType::Video);
  if (v) track->insertTimeRange(whole, v, core::Time::zero());
  core::TimeRange X{};
  core::Time slowSection{};
  if (isSlowMo(k)) {
    auto slow = std::static_pointer_cast<SlowMoVideoProperty>(k);
    const core::TimeRange S = slow->timeSlowMoRange;
    // The clip starts at zero in its composition, so the section needs no added offset as it does
    // in placeClipVideo.
    X = core::TimeRange::make(S.start - k->timeStart, S.duration);
    slowSection = RFUtils::getCMTimeWithDividend(S.duration, slow->timeSlowMoRangeDivisor);
    if (hasLength(S.duration) && hasLength(slowSection)) track->scaleTimeRange(X, slowSection);
    k->timeDurationSpeedAdjusted = slow->timeDurationSlowMo;
  }
  if (auto sound = firstTrack(k->avVideoAsset, media::MediaType::Audio)) {
    auto audioTrack = rec->avComposition->addMutableTrack(media::MediaType::Audio, 0);
    audioTrack->insertTimeRange(whole, sound, core::Time::zero());
    k->shouldUseAudioTimePitchAlgorithm = false;
    if (isSlowMo(k)) {
      if (hasLength(X.duration) && hasLength(slowSection)) audioTrack->scaleTimeRange(X, slowSection);
      k->shouldUseAudioTimePitchAlgorithm = true;
    }
    k->boolHasAudioTrack = true;
  }
  if (k->timeDurationWithTranx != whole.duration) {
    k->timeDurationWithTranx = whole.duration;
    k->boolIsPropertyChanged = true;
  }

  const int32_t overlayId = rec->avCompositionTrackOverlayVideo->trackID();
  TrackInfo F = getTrackInfoFromVideoProperty(k, track);
  F.intIndex = k->intVideoNoInComposition;
  updateKanbanDataIntoTrackInfo(F, k, false);
  // A single instruction spans the adjusted length, which for slow motion is the slowed one; the
  // asset's own length would not match the scaled track.
  auto I = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
      {track->trackID(), overlayId}, core::TimeRange::make(core::Time::zero(), k->timeDurationSpeedAdjusted));
  I->setForegroundTrackInfo(F);
  rec->avVideoComposition->instructions = {I};
  rec->avVideoComposition->customVideoCompositorFactory = videoCompositorFactory;
  rec->avVideoComposition->renderSize = getRenderSize();
  rec->avVideoComposition->frameDuration = core::Time::make(1, 30);
  return rec;
}

}  // namespace reelforge
