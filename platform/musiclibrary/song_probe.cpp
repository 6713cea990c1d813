/*
 * Turns a song file's path into a MediaItem by letting FFmpeg open it, read its tags and decode
 * the start of its audio. probeSong fills what the path alone gives, then replaces or adds fields
 * as each stage succeeds, so an early return still hands back a usable item. The asset URL is set
 * last, and only when decodeFirstFrame got a frame, saw no encryption info and the song is not a
 * cloud item.
 */
#include "platform/musiclibrary/song_probe.h"

#include <filesystem>
#include <functional>

#include "platform/core/url.h"
#include "platform/media/video_ffmpeg.h"

namespace musiclibrary {

namespace {

using media::detail::CodecPtr;
using media::detail::FormatPtr;
using media::detail::FramePtr;
using media::detail::PacketPtr;

std::string tag(const AVFormatContext& format, const AVStream* stream, const char* key) {
  // The container's tag wins; the stream's is the fallback because some formats, such as Ogg, keep
  // their tags on the stream.
  const AVDictionaryEntry* entry = av_dict_get(format.metadata, key, nullptr, 0);
  if (!entry && stream) entry = av_dict_get(stream->metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

double durationSeconds(const AVFormatContext& format, const AVStream& stream) {
  // The stream counts in its own time base: 441000 ticks of 1/44100 make 10 seconds. An unset
  // duration is negative and fails the test, as does zero; 0 is returned when neither source
  // knows.
  if (stream.duration > 0 && stream.time_base.den > 0) return stream.duration * av_q2d(stream.time_base);
  if (format.duration > 0) return static_cast<double>(format.duration) / AV_TIME_BASE;
  return 0;
}

bool hasEncryptionInfo(const AVStream& stream, const AVPacket& packet) {
  size_t size = 0;
  if (av_packet_get_side_data(&packet, AV_PKT_DATA_ENCRYPTION_INFO, &size)) return true;
  return av_stream_get_side_data(&stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, &size) != nullptr;
}

struct FirstFrame {
  bool decoded = false;
  bool encrypted = false;
};

// Reads packets of the audio stream until one frame decodes (or the file ends); a packet
// carrying encryption info ends the search: such a song is protected whatever the decoder says.
FirstFrame decodeFirstFrame(AVFormatContext& format, const AVStream& stream) {
  FirstFrame result;
  if (av_stream_get_side_data(&stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr)) result.encrypted = true;
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) return result;
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0 ||
      avcodec_open2(context.get(), codec, nullptr) < 0)
    return result;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  // The limit of 64 counts packets of every stream, not only the audio. A decoder may want several
  // packets before its first frame, so a failed receive just moves on to the next one.
  for (int read = 0; read < 64 && !result.encrypted && av_read_frame(&format, packet.get()) >= 0; ++read) {
    if (packet->stream_index == stream.index) {
      if (hasEncryptionInfo(stream, *packet)) result.encrypted = true;
      if (!result.encrypted && avcodec_send_packet(context.get(), packet.get()) >= 0 &&
          avcodec_receive_frame(context.get(), frame.get()) >= 0)
        result.decoded = true;
    }
    av_packet_unref(packet.get());
    if (result.decoded) break;
  }
  return result;
}

}  // namespace

MediaItem probeSong(const std::string& path, bool isCloudItem) {
  MediaItem item;
  item.path = path;
  // Derived from the path alone, so a renamed or moved song gets another ID.
  item.persistentID = std::hash<std::string>{}(path);
  item.title = std::filesystem::path(path).stem().string();
  item.isCloudItem = isCloudItem;
  media::detail::quietFFmpegLogs();
  core::Error error;
  FormatPtr format = media::detail::openInput(path, &error);
  if (!format) return item;
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVStream* stream = index >= 0 ? format->streams[index] : nullptr;
  if (std::string title = tag(*format, stream, "title"); !title.empty()) item.title = title;
  item.artist = tag(*format, stream, "artist");
  item.albumTitle = tag(*format, stream, "album");
  if (!stream) return item;
  item.playbackDuration = durationSeconds(*format, *stream);
  FirstFrame first = decodeFirstFrame(*format, *stream);
  item.hasProtectedAsset = first.encrypted;
  if (first.decoded && !first.encrypted && !isCloudItem) item.assetURL = core::URL::fileURL(path).absoluteString();
  return item;
}

}  // namespace musiclibrary
