/*
 * Keeps a music track's data together with the dot that marks its start on an audio row. The track
 * owns its marker, while the marker refers to its row weakly and asks it to add or remove the dot.
 * Start position changes must go through setFlMusicStartPosition to keep number and dot together.
 * copy() makes a new track with its own marker on the same row, whereas copyFrom() overwrites an
 * existing track and leaves its marker in place.
 */
#include "reelforge/model/music_property.h"

namespace reelforge {

using namespace wickbase;

void MarkerView::addToSuperview(const std::shared_ptr<MarkerContainer>& container) {
  // Leaving the old row first keeps the marker in one row at a time. A null container therefore
  // just detaches it.
  removeFromSuperview();
  superview = container;
  // shared_from_this needs the marker to be owned by a shared_ptr already, as getDotMarker
  // ensures; on a plain local object it throws.
  if (container) container->addMarker(shared_from_this());
}

void MarkerView::removeFromSuperview() {
  // If the row is already gone the lock gives null, and just the stale reference is cleared.
  if (auto s = superview.lock()) s->removeMarker(this);
  superview.reset();
}

MusicProperty::MusicProperty() {
  mediaPropertyType = kMediaPropertyTypeMusic;
  // Both are live objects: the asset can be opened again from url, and the marker is a view.
  setPropertiesToIgnore(std::vector<std::string>{"avMusicAsset", "viewDotMarker"});
}

const PropertyList& MusicProperty::propertyList() {
  using M = MusicProperty;
  // The time, number and flag codes are handled by MediaProperty's hooks; the URL and string codes
  // fall through to MRObject.
  static const PropertyList list = extendPropertyList(
      MediaProperty::propertyList(), {
                                         property("url", kTypeURL, &M::url),
                                         property("avMusicAsset", "T@\"AVAsset\"", &M::avMusicAsset),
                                         property("strMusicName", kTypeString, &M::strMusicName),
                                         property("timeAppear", kTypeTime, &M::timeAppear),
                                         property("timeStart", kTypeTime, &M::timeStart),
                                         property("timeEnd", kTypeTime, &M::timeEnd),
                                         property("timeDuration", kTypeTime, &M::timeDuration),
                                         property("timeWaveInNegative", kTypeTime, &M::timeWaveInNegative),
                                         property("boolFadeIn", kTypeBool, &M::boolFadeIn),
                                         property("boolFadeOut", kTypeBool, &M::boolFadeOut),
                                         property("boolLoop", kTypeBool, &M::boolLoop),
                                         property("boolTrimmed", kTypeBool, &M::boolTrimmed),
                                         property("intAudioType", kTypeInt, &M::intAudioType),
                                         property("intMusicSelected", kTypeLongLong, &M::intMusicSelected),
                                         property("flVolume", kTypeDouble, &M::flVolume),
                                         property("flWaveViewLength", kTypeDouble, &M::flWaveViewLength),
                                         property("flWaveViewPositionX", kTypeDouble, &M::flWaveViewPositionX),
                                         property("flMusicStartPosition", kTypeDouble, &M::flMusicStartPosition),
                                         property("viewDotMarker", "T@\"UIView\"", &M::viewDotMarker),
                                         property("flLeftPosition", kTypeDouble, &M::flLeftPosition),
                                         property("flRightPosition", kTypeDouble, &M::flRightPosition),
                                     });
  return list;
}

void MusicProperty::setFlMusicStartPosition(double x) {
  flMusicStartPosition = x;
  // Without a marker just the number is stored.
  if (viewDotMarker) viewDotMarker->setCenter({x, viewDotMarker->center().y});
}

std::shared_ptr<MarkerView> MusicProperty::getDotMarker() {
  auto m = std::make_shared<MarkerView>();
  // A radius of 3 on a 6 by 6 square gives a full circle, whose centre starts at (3, 3).
  m->frame = core::Rect::make(0, 0, 6, 6);
  m->red = 1.0;
  // Colour channels run from 0 to 1, so the 8-bit levels are divided by 255: 87 becomes about 0.34
  // and 34 about 0.13.
  m->green = 87.0 / 255.0;
  m->blue = 34.0 / 255.0;
  m->alpha = 1.0;
  m->cornerRadius = 3;
  m->tag = 786;
  return m;
}

std::shared_ptr<MediaProperty> MusicProperty::copy() const {
  auto c = std::make_shared<MusicProperty>();
  c->url = url;
  // The asset pointer is shared, so both tracks read the same opened file.
  c->avMusicAsset = avMusicAsset;
  c->timeStart = timeStart;
  c->timeEnd = timeEnd;
  c->timeDuration = timeDuration;
  c->timeWaveInNegative = timeWaveInNegative;
  c->flVolume = flVolume;
  c->strMusicName = strMusicName;
  c->flWaveViewPositionX = flWaveViewPositionX;
  c->flMusicStartPosition = flMusicStartPosition;
  c->intAudioType = intAudioType;
  c->boolFadeIn = boolFadeIn;
  c->boolFadeOut = boolFadeOut;
  c->boolLoop = boolLoop;
  // The copy needs its own marker, since sharing one would move both dots together. If the source
  // has none, the copy still gets a dot, at its default place and in no row.
  c->viewDotMarker = getDotMarker();
  if (viewDotMarker) {
    // The centre is set before the marker joins the row, so the row receives it already in
    // position. Joining means that copying a track on screen also adds a dot to that row.
    c->viewDotMarker->setCenter(viewDotMarker->center());
    c->viewDotMarker->addToSuperview(viewDotMarker->superview.lock());
  }
  return c;
}

// A null source changes nothing. The receiver keeps its own marker, record kind and ignore list.
void MusicProperty::copyFrom(const std::shared_ptr<const MusicProperty>& r) {
  if (!r) return;
  url = r->url;
  avMusicAsset = r->avMusicAsset;
  timeStart = r->timeStart;
  timeEnd = r->timeEnd;
  timeDuration = r->timeDuration;
  timeWaveInNegative = r->timeWaveInNegative;
  flVolume = r->flVolume;
  strMusicName = r->strMusicName;
  flWaveViewPositionX = r->flWaveViewPositionX;
  // Goes through the setter so that the receiver's existing dot moves to the new start.
  setFlMusicStartPosition(r->flMusicStartPosition);
  timeAppear = r->timeAppear;
  flLeftPosition = r->flLeftPosition;
  flRightPosition = r->flRightPosition;
  flWaveViewLength = r->flWaveViewLength;
  boolTrimmed = r->boolTrimmed;
  intMusicSelected = r->intMusicSelected;
  intAudioType = r->intAudioType;
  boolFadeIn = r->boolFadeIn;
  boolFadeOut = r->boolFadeOut;
  boolLoop = r->boolLoop;
}

}  // namespace reelforge
