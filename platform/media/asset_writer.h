#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/encoder.h"
#include "platform/media/pixel_buffer.h"

namespace media {

enum class AssetWriterStatus { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

inline constexpr const char* VideoCodecTypeH264 = "avc1";

struct VideoOutputSettings {
  std::string codec = VideoCodecTypeH264;  // only H.264 is written
  int width = 0;
  int height = 0;
};

class AssetWriter;
struct AssetWriterCore;

// One video input of a writer. Frames are encoded on the writer's thread; the input is ready for
// more while fewer than a few frames wait there.
class AssetWriterInput {
public:
  static std::shared_ptr<AssetWriterInput> assetWriterInputWithMediaType(MediaType mediaType,
                                                                         const VideoOutputSettings& outputSettings);
  MediaType mediaType() const { return mediaType_; }
  const VideoOutputSettings& outputSettings() const { return settings_; }
  bool expectsMediaDataInRealTime() const { return realTime_; }
  void setExpectsMediaDataInRealTime(bool realTime) { realTime_ = realTime; }
  bool isReadyForMoreMediaData() const;
  void markAsFinished();

private:
  friend class AssetWriter;
  friend class AssetWriterInputPixelBufferAdaptor;
  MediaType mediaType_ = MediaType::Video;
  VideoOutputSettings settings_;
  bool realTime_ = false;
  std::weak_ptr<AssetWriterCore> core_;
};

class AssetWriterInputPixelBufferAdaptor {
public:
  static std::shared_ptr<AssetWriterInputPixelBufferAdaptor> assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
      const std::shared_ptr<AssetWriterInput>& input);
  const std::shared_ptr<AssetWriterInput>& assetWriterInput() const { return input_; }
  // BGRA or ARGB. The buffer is kept until encoded; the caller must not change it meanwhile.
  // Waits for room when the input is not ready; false once the writer has failed or the input is
  // finished, or for a time not after the previous frame's.
  bool appendPixelBuffer(std::shared_ptr<const PixelBuffer> pixelBuffer, core::Time presentationTime);

private:
  std::shared_ptr<AssetWriterInput> input_;
};

// Writes appended frames to an H.264 movie (QuickTime or MPEG-4, index first). Movie time zero is
// the session's start time. Without endSessionAtSourceTime the last frame lasts as long as the
// interval before it (a lone frame one thirtieth of a second).
class AssetWriter {
public:
  // fileType: FileTypeQuickTimeMovie / FileTypeMPEG4 identifiers, or "mov" / "mp4". The path may
  // be a file:// URL. Null (and the error) for an unknown type or an empty path.
  static std::shared_ptr<AssetWriter> assetWriterWithURL(const std::string& outputURL, const std::string& fileType,
                                                         core::Error* error = nullptr);
  ~AssetWriter();
  AssetWriter(const AssetWriter&) = delete;
  AssetWriter& operator=(const AssetWriter&) = delete;

  const std::string& outputURL() const { return path_; }
  const std::string& outputFileType() const { return fileType_; }
  bool canAddInput(const std::shared_ptr<AssetWriterInput>& input) const;
  void addInput(const std::shared_ptr<AssetWriterInput>& input);
  // False (status Failed, error set) when the file exists, the folder is not writable or the
  // settings are invalid.
  bool startWriting();
  void startSessionAtSourceTime(core::Time startTime);
  void endSessionAtSourceTime(core::Time endTime);
  // The handler runs exactly once, on the writer's thread, whatever state the writer is in.
  void finishWritingWithCompletionHandler(std::function<void()> handler);
  void cancelWriting();  // stops and removes the partial file
  AssetWriterStatus status() const;
  std::optional<core::Error> error() const;

private:
  AssetWriter() = default;
  std::string path_;
  std::string fileType_;
  std::shared_ptr<AssetWriterInput> input_;
  std::shared_ptr<AssetWriterCore> core_;
};

}  // namespace media
