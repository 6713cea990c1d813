/*
 * Opens a media file through FFmpeg and turns its streams into track objects with times, sizes,
 * rotation and decodability. Loading happens once, inside assetWithPath(); after that the queries
 * only read what was stored. A failed open is recorded in the asset instead of being returned, so
 * callers must check the load error or isReadable(). The path and rotation helpers at the top hold
 * no state.
 */
#include "platform/media/asset.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/url.h"
#include "platform/media/video_ffmpeg.h"

namespace media {

using namespace detail;

core::Error makeMediaError(int code, std::string message) {
  return core::Error{kMediaErrorDomain, code, std::move(message)};
}

core::AffineTransform transformForRotation(int degrees, core::Size size) {
  // Adding 4 before the second remainder keeps negative turns in 0..3: -90 gives -1, then 3, the
  // same as 270. Degrees between quarter turns are truncated toward zero.
  int quarter = ((degrees / 90) % 4 + 4) % 4;
  double w = size.width, h = size.height;
  switch (quarter) {
    case 1:
      // Maps (x, y) to (h - y, x). For a 64x48 frame the bottom-left corner (0, 48) lands on the
      // origin and (64, 48) on (0, 64), so the result is 48 wide and 64 high.
      return core::AffineTransform{0, 1, -1, 0, h, 0};
    case 2:
      return core::AffineTransform{-1, 0, 0, -1, w, h};
    case 3:
      return core::AffineTransform{0, -1, 1, 0, 0, w};
    default:
      return core::AffineTransform{};
  }
}

std::string pathFromURLString(const std::string& url) {
  auto hasControl = [](const std::string& s) {
    // Where char is signed, UTF-8 bytes are negative; without the cast they would compare below
    // 0x20 and be taken for control bytes.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  };
  // A plain path is returned as it stands, so "a%20b.mp4" keeps its percent sign; only file URLs
  // are decoded.
  if (!url.starts_with("file:")) return hasControl(url) ? std::string() : url;
  // A URL made from a path escapes its spaces and other bytes; the file has the plain name. One
  // that does not parse (a control byte in its path among others) names no file.
  if (auto parsed = core::URL::fromString(url); parsed && parsed->isFileURL()) return parsed->path();
  return {};
}

namespace {

// Clockwise display rotation of a stream, rounded to a quarter turn.
int streamRotation(AVStream* st) {
  double theta = 0;
  bool found = false;
  size_t size = 0;
  // The display matrix is nine 32-bit integers; a shorter block is ignored, since reading it would
  // run past its end.
  if (const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
      matrix && size >= 9 * sizeof(int32_t)) {
    double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isnan(ccw)) {
      // FFmpeg reports the angle counterclockwise, so the sign is flipped. A NaN angle leaves
      // found false and the tag below gets its turn.
      theta = -ccw;
      found = true;
    }
  }
  if (!found) {
    // The tag is only a fallback, used with its sign unchanged. Text that is not a number reads as
    // 0, meaning no rotation.
    if (AVDictionaryEntry* e = av_dict_get(st->metadata, "rotate", nullptr, 0)) theta = std::atof(e->value);
  }
  // Rounds before wrapping: 89.6 becomes one quarter and gives 90, while -90 becomes -1, wraps to
  // 3 and gives 270.
  long quarters = std::lround(theta / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

MediaType mediaTypeOf(AVMediaType t) {
  switch (t) {
    case AVMEDIA_TYPE_VIDEO:
      return MediaType::Video;
    case AVMEDIA_TYPE_AUDIO:
      return MediaType::Audio;
    case AVMEDIA_TYPE_SUBTITLE:
      return MediaType::Text;
    default:
      return MediaType::Unknown;
  }
}

// The stream time of a stream's first decoded sample: its start time, which already leaves out
// what the decoder skips (an MP3's encoder delay, an Opus pre-skip, the head an edit list trims).
core::Time firstSampleTime(AVStream* st) {
  core::Time start = timeFromStream(st->start_time, st->time_base);
  // An unknown or negative start counts as zero.
  if (!start.isNumeric() || start < core::Time::zero()) return core::Time::zero();
  return start;
}

// The using-declarations make the protected base fields public here, so that FileAsset::load() can
// fill them in directly.
class FileTrack : public AssetTrack {
public:
  FileTrack() = default;
  using AssetTrack::asset_, AssetTrack::channelCount_, AssetTrack::decodable_, AssetTrack::mediaType_,
      AssetTrack::naturalSize_, AssetTrack::nominalFrameRate_, AssetTrack::preferredTransform_, AssetTrack::rotation_,
      AssetTrack::sampleRate_, AssetTrack::sourcePath_, AssetTrack::sourceStart_, AssetTrack::streamIndex_,
      AssetTrack::timeRange_, AssetTrack::trackID_;
};

class FileAsset : public Asset {
public:
  FileAsset() = default;
  // Must run on an object already held by a shared_ptr, because tracks take weak_from_this(); that
  // is why it is not done in the constructor.
  void load(const std::string& path);
};

void FileAsset::load(const std::string& path) {
  path_ = path;
  core::Error error;
  FormatPtr format = openInput(path, &error);
  if (!format) {
    loadError_ = error;
    return;
  }
  if (AVDictionaryEntry* e = av_dict_get(format->metadata, "title", nullptr, 0)) title_ = e->value;

  // The container's duration is in AV_TIME_BASE units; zero or a negative "unknown" value becomes
  // an invalid time.
  core::Time containerDuration =
      format->duration > 0 ? core::Time::make(format->duration, AV_TIME_BASE) : core::Time::invalid();
  // Track ids: the container's own (MPEG-4 track ids) when they are usable, else 1, 2, 3...
  bool useStreamIds = true;
  // The choice is all or nothing: one missing or repeated id, such as 1, 2, 2, switches the whole
  // file to numbering by position, so ids stay unique.
  std::set<int> seen;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    int id = format->streams[i]->id;
    if (id <= 0 || !seen.insert(id).second) useStreamIds = false;
  }

  core::Time longest = core::Time::invalid();
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* st = format->streams[i];
    AVCodecParameters* par = st->codecpar;
    MediaType type = mediaTypeOf(par->codec_type);
    if (type == MediaType::Unknown) continue;
    if (type == MediaType::Video && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;  // cover art

    auto track = std::make_shared<FileTrack>();
    // Counts from the stream index, not from the tracks kept, so a skipped stream leaves a gap:
    // kept streams 0 and 2 get ids 1 and 3.
    track->trackID_ = useStreamIds ? st->id : static_cast<int32_t>(i + 1);
    track->mediaType_ = type;
    track->sourcePath_ = path;
    track->streamIndex_ = static_cast<int>(i);
    // A weak reference, because the asset owns its tracks and a strong one would form a cycle that
    // is never freed.
    track->asset_ = weak_from_this();
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    track->decodable_ = decoder != nullptr;

    track->sourceStart_ = firstSampleTime(st);
    core::Time duration = timeFromStream(st->duration, st->time_base);
    // A stream without a usable duration of its own borrows the container's; if that is unknown
    // too, the track gets an empty range.
    if (!duration.isNumeric() || duration <= core::Time::zero()) duration = containerDuration;
    if (duration.isNumeric()) {
      track->timeRange_ = core::TimeRange::make(core::Time::zero(), duration);
      if (!longest.isValid() || duration > longest) longest = duration;
    } else {
      track->timeRange_ = core::TimeRange::make(core::Time::zero(), core::Time::zero());
    }

    if (type == MediaType::Video) {
      if (par->width <= 0 || par->height <= 0) track->decodable_ = false;
      track->naturalSize_ = core::Size{static_cast<double>(par->width), static_cast<double>(par->height)};
      track->rotation_ = streamRotation(st);
      track->preferredTransform_ = transformForRotation(track->rotation_, track->naturalSize_);
      // The average rate is preferred; FFmpeg's guess is used when either part of it is not
      // positive.
      AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0
                            ? st->avg_frame_rate
                            : av_guess_frame_rate(format.get(), st, nullptr);
      if (rate.num > 0 && rate.den > 0) track->nominalFrameRate_ = static_cast<float>(av_q2d(rate));
    } else if (type == MediaType::Audio) {
      track->sampleRate_ = par->sample_rate;
      track->channelCount_ = par->ch_layout.nb_channels;
      if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) track->decodable_ = false;
    }
    tracks_.push_back(track);
  }
  // The longest track decides the asset's duration; the container's value stands in when no track
  // gave one.
  duration_ = longest.isValid() ? longest : containerDuration;
  // A file that opened but yielded no usable stream also reports a load error.
  if (tracks_.empty()) loadError_ = makeMediaError(kMediaErrorFileNotReadable, "no media tracks in " + path);
  if (!duration_.isValid()) duration_ = core::Time::invalid();
}

}  // namespace

AssetTrack::~AssetTrack() = default;
Asset::~Asset() = default;

std::shared_ptr<Asset> Asset::assetWithPath(const std::string& path) {
  auto asset = std::make_shared<FileAsset>();
  asset->load(path);
  return asset;
}

std::vector<std::shared_ptr<AssetTrack>> Asset::tracksWithMediaType(MediaType type) const {
  std::vector<std::shared_ptr<AssetTrack>> out;
  for (auto& t : tracks())
    if (t->mediaType() == type) out.push_back(t);
  return out;
}

std::shared_ptr<AssetTrack> Asset::trackWithTrackID(int32_t trackID) const {
  for (auto& t : tracks())
    if (t->trackID() == trackID) return t;
  return nullptr;
}

// One decodable track of any type is enough; the three queries below give the same answer.
bool Asset::isReadable() const {
  for (auto& t : tracks())
    if (t->isDecodable()) return true;
  return false;
}
bool Asset::isPlayable() const { return isReadable(); }
bool Asset::isComposable() const { return isReadable(); }
bool Asset::isExportable() const { return isReadable(); }

}  // namespace media
