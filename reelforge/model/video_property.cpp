/*
 * Derives the values that follow from a clip's timing and placement: its length after a speed
 * change, the quad and texture corners for drawing, and its orientation. These results are stored,
 * not computed on reading, so the method that makes them must run again after its inputs change.
 * The slow-motion class adds a section stretched by its own divisor and maps times between the
 * source and the slowed playback. Both classes copy through newRecord(), which decides the class
 * of the result.
 */
#include "reelforge/model/video_property.h"

#include <utility>

#include "platform/media/asset.h"
#include "reelforge/model/rf_utils.h"

namespace reelforge {

using namespace wickbase;

VideoProperty::VideoProperty() {
  mediaPropertyType = kMediaPropertyTypeVideo;
  // The names are spelled as in propertyList() and are the same fields that the header marks as
  // never saved.
  setPropertiesToIgnore(std::vector<std::string>{"avVideoAsset", "imgThumbnail", "imageView", "viewThumbnailView"});
}

const PropertyList& VideoProperty::propertyList() {
  using V = VideoProperty;
  // Built on the first call and reused. An entry ties a name to a member, odd spellings such as
  // boolGetInstuction included; a member added to the class stays out of the list until it gets an
  // entry here.
  static const PropertyList list = extendPropertyList(
      MediaProperty::propertyList(),
      {
          property("avVideoAsset", "T@\"AVAsset\"", &V::avVideoAsset),
          property("PHAssetLocalIdentifier", kTypeString, &V::PHAssetLocalIdentifier),
          property("url", kTypeURL, &V::url),
          property("imgThumbnail", kTypeImage, &V::imgThumbnail),
          property("imgFilteredThumbnail", kTypeImage, &V::imgFilteredThumbnail),
          property("imageView", "T@\"UIImageView\"", &V::imageView),
          property("timeAppear", kTypeTime, &V::timeAppear),
          property("timeStart", kTypeTime, &V::timeStart),
          property("timeEnd", kTypeTime, &V::timeEnd),
          property("timeDuration", kTypeTime, &V::timeDuration),
          property("timeSpeedDivisor", kTypeTime, &V::timeSpeedDivisor),
          property("timeDurationSpeedAdjusted", kTypeTime, &V::timeDurationSpeedAdjusted),
          property("shouldUseAudioTimePitchAlgorithm", kTypeBool, &V::shouldUseAudioTimePitchAlgorithm),
          property("isResized", kTypeBool, &V::isResized),
          property("timeStartWithTranx", kTypeTime, &V::timeStartWithTranx),
          property("timeDurationWithTranx", kTypeTime, &V::timeDurationWithTranx),
          property("affLayerInstruction", kTypeAffineTransform, &V::affLayerInstruction),
          property("affTransform", kTypeAffineTransform, &V::affTransform),
          property("affImageInstruction", kTypeAffineTransform, &V::affImageInstruction),
          property("intTransformNo", kTypeLongLong, &V::intTransformNo),
          property("isFlippedHorizontally", kTypeBool, &V::isFlippedHorizontally),
          property("isFlippedVertically", kTypeBool, &V::isFlippedVertically),
          property("flOriginX", kTypeDouble, &V::flOriginX),
          property("flOriginY", kTypeDouble, &V::flOriginY),
          property("flScale", kTypeDouble, &V::flScale),
          property("flVideoThumbnailPositionX", kTypeDouble, &V::flVideoThumbnailPositionX),
          property("flRotationValue", kTypeDouble, &V::flRotationValue),
          property("flVolume", kTypeDouble, &V::flVolume),
          property("flLeftPosition", kTypeDouble, &V::flLeftPosition),
          property("flRightPosition", kTypeDouble, &V::flRightPosition),
          property("arrVertexData", kTypeMutableArray, &V::arrVertexData),
          property("arrTextureData", kTypeMutableArray, &V::arrTextureData),
          property("boolHasAudioTrack", kTypeBool, &V::boolHasAudioTrack),
          property("boolPortrait", kTypeBool, &V::boolPortrait),
          property("boolPortraitVideo", kTypeBool, &V::boolPortraitVideo),
          property("boolGetInstuction", kTypeBool, &V::boolGetInstuction),
          property("boolGetTransform", kTypeBool, &V::boolGetTransform),
          property("boolTransformAdded", kTypeBool, &V::boolTransformAdded),
          property("boolGetImage", kTypeBool, &V::boolGetImage),
          property("boolGetThumbnails", kTypeBool, &V::boolGetThumbnails),
          property("boolTrimmed", kTypeBool, &V::boolTrimmed),
          property("boolIsPropertyChanged", kTypeBool, &V::boolIsPropertyChanged),
          property("bReverse", kTypeBool, &V::bReverse),
          property("flAffOriginX", kTypeDouble, &V::flAffOriginX),
          property("flAffOriginY", kTypeDouble, &V::flAffOriginY),
          property("flAffScale", kTypeDouble, &V::flAffScale),
          property("viewThumbnailView", "T@\"UIView\"", &V::viewThumbnailView),
          property("intVideoOrentation", kTypeLongLong, &V::intVideoOrentation),
          property("actualTimeStart", kTypeTime, &V::actualTimeStart),
          property("actualTimeEnd", kTypeTime, &V::actualTimeEnd),
          property("isFilterApplied", kTypeBool, &V::isFilterApplied),
          property("intFilter", kTypeLongLong, &V::intFilter),
          property("intFilterCategory", kTypeLongLong, &V::intFilterCategory),
          property("isGlitchApplied", kTypeBool, &V::isGlitchApplied),
          property("intGlitchFilter", kTypeLongLong, &V::intGlitchFilter),
          property("isAIApplied", kTypeBool, &V::isAIApplied),
          property("intAIFilter", kTypeLongLong, &V::intAIFilter),
          property("intVideoNoInComposition", kTypeLongLong, &V::intVideoNoInComposition),
          property("rotationType", kTypeLongLong, &V::rotationType),
          property("isMirrored", kTypeBool, &V::isMirrored),
          property("isCurrentVersion", kTypeBool, &V::isCurrentVersion),
          property("boolIsVideoTypeSlowMo", kTypeBool, &V::boolIsVideoTypeSlowMo),
          property("flSlowMoScale", kTypeDouble, &V::flSlowMoScale),
          property("timeRangeSlowMo", kTypeTimeRange, &V::timeRangeSlowMo),
      });
  return list;
}

void VideoProperty::setTimeSpeedDivisor(core::Time divisor) {
  if (!divisor.isValid()) divisor = core::Time::make(1, 1);
  timeSpeedDivisor = divisor;
  // The length is divided by the divisor: 10 s with 1/2 gives 20 s. It reads timeDuration as it
  // stands now, so set that first and call this again when it changes.
  timeDurationSpeedAdjusted = RFUtils::getCMTimeWithDividend(timeDuration, timeSpeedDivisor);
  timeDurationWithTranx = timeDurationSpeedAdjusted;
  boolIsPropertyChanged = true;
}

std::shared_ptr<media::AssetTrack> VideoProperty::firstVideoTrack() const {
  // Null when there is no asset or the asset has no video track; the methods below then work with
  // a zero size.
  if (!avVideoAsset) return nullptr;
  auto tracks = avVideoAsset->tracksWithMediaType(media::MediaType::Video);
  return tracks.empty() ? nullptr : tracks.front();
}

void VideoProperty::updateOpenglCoordinatesForRenderSize(core::Size renderSize, bool updateTextureCoord) {
  auto track = firstVideoTrack();
  core::Size size = track ? track->naturalSize() : core::Size{};
  // naturalSize() is the frame before the track's transform, so a portrait track needs its sides
  // swapped to get the displayed shape.
  if (RFUtils::isAssetVideoTrackPortrait(track)) std::swap(size.width, size.height);
  // An odd rotationType swaps once more. A 1920 x 1080 portrait track with rotationType 1 becomes
  // 1080 x 1920 and then 1920 x 1080 again, so in a 1080 x 1080 render it fills the width and only
  // 0.5625 of the height.
  if (rotationType % 2 != 0) std::swap(size.width, size.height);
  QuadCoordinates vertices{};
  RFUtils::calculateVertexCoordinates(vertices, size, renderSize);
  arrVertexData.assign(vertices.begin(), vertices.end());
  if (updateTextureCoord) {
    QuadCoordinates texture{};
    RFUtils::calculateTextureCoordinates(texture, RFUtils::assetVideoTrackOrientation(track));
    arrTextureData.assign(texture.begin(), texture.end());
  }
}

void VideoProperty::updateRotatedOpenglCoordinatesForRenderSize(core::Size renderSize) {
  // The texture update is off, because a refill from the track would undo the turns of earlier
  // calls. rotationType is read here but not changed, so set it beforehand if the quad is to match
  // the turn.
  updateOpenglCoordinatesForRenderSize(renderSize, false);
  if (arrTextureData.size() >= 8) {
    auto& t = arrTextureData;
    // Each pair of floats is a corner, P0 to P3. The swaps take P0 P1 P2 P3 to P2 P1 P0 P3, then
    // P1 P2 P0 P3, then P1 P3 P0 P2. Their order matters; four calls bring the corners back to the
    // start.
    std::swap(t[4], t[0]);
    std::swap(t[5], t[1]);
    std::swap(t[0], t[2]);
    std::swap(t[1], t[3]);
    std::swap(t[2], t[6]);
    std::swap(t[3], t[7]);
  }
  flOriginX = 0;
  flOriginY = 0;
  flScale = 1.0;
}

void VideoProperty::setVideoOrientation() {
  auto track = firstVideoTrack();
  core::Size size = track ? track->naturalSize() : core::Size{};
  // Checked first because naturalSize() ignores the transform: a 1920 x 1080 track with a portrait
  // transform would otherwise count as landscape. A missing track that is not reported as portrait
  // has equal sides of 0 and counts as square.
  if (RFUtils::isAssetVideoTrackPortrait(track))
    intVideoOrentation = 2;
  else if (size.width < size.height)
    intVideoOrentation = 2;
  else if (size.width == size.height)
    intVideoOrentation = 0;
  else
    intVideoOrentation = 1;
}

namespace {

// The fields that both the copy and copyFrom take, from affLayerInstruction on.
void copyShared(VideoProperty& to, const VideoProperty& from) {
  // Plain assignments that recompute nothing. boolIsPropertyChanged is not among them, so the true
  // that both callers have set by now survives.
  to.affLayerInstruction = from.affLayerInstruction;
  to.affImageInstruction = from.affImageInstruction;
  to.boolPortrait = from.boolPortrait;
  to.boolPortraitVideo = from.boolPortraitVideo;
  to.boolGetInstuction = from.boolGetInstuction;
  to.boolGetTransform = from.boolGetTransform;
  to.boolTransformAdded = from.boolTransformAdded;
  to.boolGetImage = from.boolGetImage;
  to.boolGetThumbnails = from.boolGetThumbnails;
  to.boolTrimmed = from.boolTrimmed;
  to.flOriginX = from.flOriginX;
  to.flOriginY = from.flOriginY;
  to.flScale = from.flScale;
  to.flAffOriginX = from.flAffOriginX;
  to.flAffOriginY = from.flAffOriginY;
  to.flAffScale = from.flAffScale;
  to.flVideoThumbnailPositionX = from.flVideoThumbnailPositionX;
  to.flRotationValue = from.flRotationValue;
  to.flVolume = from.flVolume;
  to.flLeftPosition = from.flLeftPosition;
  to.flRightPosition = from.flRightPosition;
  to.actualTimeStart = from.actualTimeStart;
  to.actualTimeEnd = from.actualTimeEnd;
  to.isFilterApplied = from.isFilterApplied;
  to.intFilter = from.intFilter;
  to.intFilterCategory = from.intFilterCategory;
  to.intVideoOrentation = from.intVideoOrentation;
  to.isGlitchApplied = from.isGlitchApplied;
  to.intGlitchFilter = from.intGlitchFilter;
  to.arrVertexData = from.arrVertexData;
  to.arrTextureData = from.arrTextureData;
  to.rotationType = from.rotationType;
  to.isMirrored = from.isMirrored;
  to.bReverse = from.bReverse;
  to.intVideoNoInComposition = from.intVideoNoInComposition;
  // copyFrom takes it too: a resumed clip is re-added through copyFrom and saved again, and a
  // record not marked current gets its filter category shifted once more on every resume.
  to.isCurrentVersion = from.isCurrentVersion;
}

}  // namespace

std::shared_ptr<MediaProperty> VideoProperty::copy() const {
  // newRecord() is virtual, so a SlowMoVideoProperty that reaches this code gets a record of its
  // own class back.
  auto c = newRecord();
  c->url = url;
  c->avVideoAsset = avVideoAsset;
  c->timeStart = timeStart;
  c->timeEnd = timeEnd;
  c->timeDuration = timeDuration;
  c->imgThumbnail = imgThumbnail;
  c->boolIsPropertyChanged = true;
  c->setTimeSpeedDivisor(timeSpeedDivisor);
  // The stored adjusted length replaces the one just recomputed, so the copy matches even where
  // the two differ. timeDurationWithTranx takes this same length, not the original's own value.
  c->timeDurationSpeedAdjusted = timeDurationSpeedAdjusted;
  c->timeDurationWithTranx = timeDurationSpeedAdjusted;
  copyShared(*c, *this);
  return c;
}

void VideoProperty::copyFrom(const std::shared_ptr<const VideoProperty>& r) {
  if (!r) return;
  // Unlike copy(), this keeps the receiver's own asset, recomputes the adjusted lengths instead of
  // taking the stored ones, and leaves the slow-motion ranges of a SlowMoVideoProperty as they
  // were.
  url = r->url;
  timeStart = r->timeStart;
  timeEnd = r->timeEnd;
  timeDuration = r->timeDuration;
  imgThumbnail = r->imgThumbnail;
  timeDurationWithTranx = r->timeDuration;
  setTimeSpeedDivisor(r->timeSpeedDivisor);
  copyShared(*this, *r);
}

// The base constructor has already run, so its list of ignored names stays in force and only the
// type is replaced.
SlowMoVideoProperty::SlowMoVideoProperty() { mediaPropertyType = kMediaPropertyTypeSlowMoVideo; }

const PropertyList& SlowMoVideoProperty::propertyList() {
  using S = SlowMoVideoProperty;
  static const PropertyList list = extendPropertyList(
      VideoProperty::propertyList(), {
                                         property("timeSlowMoRangeDivisor", kTypeTime, &S::timeSlowMoRangeDivisor),
                                         property("timeSlowMoRange", kTypeTimeRange, &S::timeSlowMoRange),
                                         property("timeSlowMoRangeActual", kTypeTimeRange, &S::timeSlowMoRangeActual),
                                         property("timeDurationSlowMo", kTypeTime, &S::timeDurationSlowMo),
                                     });
  return list;
}

void SlowMoVideoProperty::setTimeSlowMoRangeDivisor(core::Time divisor) {
  timeSlowMoRangeDivisor = divisor;
  // Reapplies the current range so that timeDurationSlowMo follows the new divisor; while that
  // range is invalid, only the divisor is stored.
  setTimeSlowMoRange(timeSlowMoRange);
}

void SlowMoVideoProperty::setTimeSlowMoRange(core::TimeRange range) {
  if (!range.start.isValid() || !range.duration.isValid()) return;
  timeSlowMoRange = range;
  const core::Time s = range.start, d = range.duration;
  // The part before the section, plus the stretched section, plus the part after it. With a trim
  // of 0 to 10 s, a section from 2 to 4 s and a divisor of 1/4, that is 2 + 8 + 6 = 16 s. A zero
  // range leaves timeEnd - timeStart.
  timeDurationSlowMo =
      (s - timeStart) + (RFUtils::getCMTimeWithDividend(d, timeSlowMoRangeDivisor) + (timeEnd - (s + d)));
}

void SlowMoVideoProperty::updateSlowMoRange() {
  // Starts from the full section each time, so widening the trim brings back what an earlier trim
  // cut off. Call it after timeStart or timeEnd changes.
  core::Time s = timeSlowMoRangeActual.start;
  core::Time e = s + timeSlowMoRangeActual.duration;
  if (s < timeStart) s = timeStart;
  if (e > timeEnd) e = timeEnd;
  // For a section from 2 to 4 s, a trim starting at 3 s leaves 3 to 4 s. A trim starting at 5 s
  // makes s 5 and e 4, so the range becomes zero.
  if (s < e)
    setTimeSlowMoRange(core::TimeRange::make(s, e - s));
  else
    setTimeSlowMoRange(core::TimeRange::make(core::Time::zero(), core::Time::zero()));
}

core::Time SlowMoVideoProperty::getActualThumbTimeFor(core::Time t) const {
  const core::Time s = timeSlowMoRange.start, d = timeSlowMoRange.duration;
  const core::Time q = timeSlowMoRangeDivisor;
  // The section's end in slowed time. A section at 2 s lasting 2 s with divisor 1/4 ends at 2 + 8
  // = 10, so slowed 14 s maps to 4 + 4 = 8 s, and slowed 4 s to 2 + 2/4 = 2.5 s. Times count from
  // the start of the source, not from timeStart.
  const core::Time e = s + RFUtils::getCMTimeWithDividend(d, q);
  if (t <= s) return t;
  if (t > e) return (s + d) + (t - e);
  // Exact: the ratio changes the timescale rather than rounding the value.
  return s + RFUtils::getCMTimeWithDividend(t - s, core::Time::make(q.timescale, static_cast<int32_t>(q.value)));
}

core::Time SlowMoVideoProperty::getTimeFromSlowMoToNormal(core::Time t) const {
  const core::Time s = timeSlowMoRangeActual.start, d = timeSlowMoRangeActual.duration;
  const core::Time q = timeSlowMoRangeDivisor;
  // The section's end in source time. With the same section, 3 s becomes 2 + 4 = 6 s and 5 s
  // becomes 10 + 1 = 11 s. This uses the whole-source range and getActualThumbTimeFor() the
  // trimmed one, so the two undo each other while the trim holds the whole section.
  const core::Time e = s + d;
  if (t <= s) return t;
  if (t > e) return (s + RFUtils::getCMTimeWithDividend(d, q)) + (t - e);
  return s + RFUtils::getCMTimeWithDividend(t - s, core::Time::make(static_cast<int32_t>(q.value), q.timescale));
}

std::shared_ptr<MediaProperty> SlowMoVideoProperty::copy() const {
  // The cast is valid because the base copy() creates its object through newRecord(), which this
  // class overrides. It has also copied the trim, which setTimeSlowMoRange() reads.
  auto c = std::static_pointer_cast<SlowMoVideoProperty>(VideoProperty::copy());
  c->setTimeSlowMoRangeDivisor(timeSlowMoRangeDivisor);
  c->setTimeSlowMoRange(timeSlowMoRange);
  c->setTimeSlowMoRangeActual(timeSlowMoRangeActual);
  c->mediaPropertyType = kMediaPropertyTypeSlowMoVideo;
  return c;
}

}  // namespace reelforge
