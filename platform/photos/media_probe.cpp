/*
 * Reads a media file's container and picture stream with FFmpeg and fills in one ProbedMedia. A
 * still picture is recognised first, from its codec together with its demuxer, and returns early
 * with its stored size. Other input is treated as a movie, whose type comes from the container,
 * whose size allows for the display rotation, and which also gets a duration and a high-frame-rate
 * flag. Failures come back as errors in the photos domain: code 2 when the file cannot be opened,
 * 3 when it holds no picture that can be decoded.
 */
#include "platform/photos/media_probe.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/media/video_ffmpeg.h"
#include "platform/photos/library_index.h"

namespace photos {

namespace {

using media::detail::FormatPtr;

struct TypeName {
  const char* uti;
  const char* extension;
};

TypeName movieType(const AVFormatContext& format) {
  std::string_view demuxer = format.iformat->name;
  // FFmpeg gives one demuxer a comma-separated list of names, such as "mov,mp4,m4a,3gp,3g2,mj2",
  // so this searches within the name. The major brand then tells the family apart: "3gp4" starts
  // with "3gp" and gives "public.3gpp", while a missing or unlisted brand falls through to plain
  // MPEG-4.
  if (demuxer.find("mp4") != std::string_view::npos) {
    const AVDictionaryEntry* brand = av_dict_get(format.metadata, "major_brand", nullptr, 0);
    std::string_view b = brand ? brand->value : "";
    if (b.starts_with("3gp")) return {"public.3gpp", "3gp"};
    if (b.starts_with("3g2")) return {"public.3gpp2", "3g2"};
    if (b.starts_with("qt")) return {"com.apple.quicktime-movie", "mov"};
    if (b.starts_with("M4V")) return {"com.apple.m4v-video", "m4v"};
    return {"public.mpeg-4", "mp4"};
  }
  if (demuxer.find("matroska") != std::string_view::npos) return {"org.matroska.mkv", "mkv"};
  if (demuxer == "avi") return {"public.avi", "avi"};
  if (demuxer == "mpegts") return {"public.mpeg-2-transport-stream", "ts"};
  return {"public.movie", "movie"};
}

// Still-image codecs, by the decoder that reads them.
const TypeName* imageType(AVCodecID codec) {
  static const TypeName jpeg{"public.jpeg", "jpg"}, png{"public.png", "png"}, gif{"com.compuserve.gif", "gif"},
      webp{"org.webmproject.webp", "webp"}, bmp{"com.microsoft.bmp", "bmp"}, tiff{"public.tiff", "tiff"};
  switch (codec) {
    case AV_CODEC_ID_MJPEG:
      return &jpeg;
    case AV_CODEC_ID_PNG:
      return &png;
    case AV_CODEC_ID_GIF:
      return &gif;
    case AV_CODEC_ID_WEBP:
      return &webp;
    case AV_CODEC_ID_BMP:
      return &bmp;
    case AV_CODEC_ID_TIFF:
      return &tiff;
    default:
      return nullptr;
  }
}

// Single pictures come through "image2" or a demuxer such as "png_pipe". A GIF has its own demuxer
// and counts as an image, animated or not.
bool isImageDemuxer(std::string_view name) { return name == "image2" || name.ends_with("_pipe") || name == "gif"; }

int rotationOf(const AVStream& stream) {
  const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (!matrix) return 0;
  // FFmpeg reports counterclockwise degrees, so the sign is turned to get clockwise ones.
  double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  int quarter = static_cast<int>(std::lround(degrees / 90.0)) % 4;
  // Adding 4 keeps the result in 0, 90, 180 or 270: a quarter of -1 becomes 3, which gives 270.
  return (quarter + 4) % 4 * 90;
}

}  // namespace

std::expected<ProbedMedia, core::Error> probeMediaFile(const std::string& path) {
  core::Error error;
  FormatPtr format = media::detail::openInput(path, &error);
  if (!format) return std::unexpected(core::Error{kPhotosErrorDomain, 2, "cannot open " + path + ": " + error.message});
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return std::unexpected(core::Error{kPhotosErrorDomain, 3, "no picture in " + path});
  const AVStream& stream = *format->streams[index];
  const AVCodecParameters& par = *stream.codecpar;
  // The stream was chosen without asking for a decoder, so one is looked up here.
  if (par.width <= 0 || par.height <= 0 || !avcodec_find_decoder(par.codec_id))
    return std::unexpected(core::Error{kPhotosErrorDomain, 3, "no decodable picture in " + path});

  ProbedMedia out;
  const TypeName* still = imageType(par.codec_id);
  // The codec alone is not enough: Motion JPEG inside an AVI has a still codec but is a movie.
  if (still && isImageDemuxer(format->iformat->name)) {
    out.mediaType = AssetMediaType::Image;
    out.uniformTypeIdentifier = still->uti;
    out.fileExtension = still->extension;
    out.pixelWidth = par.width;
    out.pixelHeight = par.height;
    return out;
  }
  TypeName type = movieType(*format);
  out.mediaType = AssetMediaType::Video;
  out.uniformTypeIdentifier = type.uti;
  out.fileExtension = type.extension;
  // A 1920x1080 stream turned by 90 or 270 degrees is reported as 1080x1920.
  bool quarterTurn = rotationOf(stream) % 180 != 0;
  out.pixelWidth = quarterTurn ? par.height : par.width;
  out.pixelHeight = quarterTurn ? par.width : par.height;
  // The stream's duration counts in its own time base. An unknown one is negative in FFmpeg, so
  // the container's duration, in AV_TIME_BASE units, is used instead; with neither, it stays 0.
  if (stream.duration > 0 && stream.time_base.den > 0)
    out.duration = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
  else if (format->duration > 0)
    out.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  // A rate up to 0.05 below the threshold still counts as high. The denominator is tested first
  // because av_q2d divides by it.
  if (rate.den > 0 && av_q2d(rate) >= kHighFrameRateThreshold - 0.05)
    out.mediaSubtypes |= kAssetMediaSubtypeVideoHighFrameRate;
  return out;
}

}  // namespace photos
