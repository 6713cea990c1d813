/*
 * Turns photos and first movie frames into cairo-backed images, and scales them. Pixels of a photo
 * stay in stored order with the orientation carried beside them, so sizes exist in two forms,
 * stored and displayed, and a quarter turn swaps width and height between them. Callers give
 * displayed sizes; scaledImage converts them to stored ones before drawing. A photo passes from
 * decodePhoto through imageFromFrame to frameToBGRA, while a movie frame arrives already upright
 * and is copied directly.
 */
#include "platform/photos/image_decoder.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/image_generator.h"
#include "platform/media/video_ffmpeg.h"
#include "platform/photos/library_index.h"

namespace photos {

namespace {

using namespace media::detail;

bool isQuarterTurned(ui::ImageOrientation o) {
  return o == ui::ImageOrientation::Left || o == ui::ImageOrientation::Right ||
         o == ui::ImageOrientation::LeftMirrored || o == ui::ImageOrientation::RightMirrored;
}

core::Error decodeError(const std::string& path, const std::string& why) {
  return core::Error{kPhotosErrorDomain, 4, "cannot decode " + path + ": " + why};
}

// The largest reduction (0..3) that keeps the stored size at least `need`.
int lowresFor(const AVCodec* codec, int width, int height, core::Size need) {
  // A zero side means no size was asked for, so the picture is decoded in full.
  if (need.width <= 0 || need.height <= 0) return 0;
  // Each step halves both sides, and both must still suffice. For 4000x3000 and a need of
  // 1000x1000, one step gives 2000x1500 and passes, two give 1000x750 and fail, so the result is
  // 1.
  int k = 0;
  while (k < codec->max_lowres && (width >> (k + 1)) >= need.width && (height >> (k + 1)) >= need.height) ++k;
  return k;
}

std::shared_ptr<ui::Image> imageFromFrame(const AVFrame& frame, ui::ImageOrientation orientation) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo must finish pending drawing before its memory is written directly, and must be told
  // afterwards that the pixels changed.
  cairo_surface_flush(surface);
  // Cairo's ARGB32 is BGRA in memory on little-endian machines; opaque pixels need no premultiply.
  if (!frameToBGRA(frame, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface))) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_mark_dirty(surface);
  return ui::Image::fromSurface(surface, 1, orientation);
}

}  // namespace

bool frameToBGRA(const AVFrame& frame, uint8_t* destination, int stride) {
  // The scaler writes whole blocks of pixels: a row whose width is not a multiple of 16 is
  // overrun by up to 15 pixels, which past the last row of a tight buffer (a small picture's
  // surface) corrupts the heap. It writes into a scratch with slack, copied row by row.
  SwsPtr scaler = makeScaler(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
                             frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, 1);
  if (!scaler) return false;
  const int rowBytes = 4 * frame.width;
  // Rows are rounded up to 64 bytes: a width of 30 needs 120 bytes and gets 128. The slack after
  // the last row takes the overrun that this rounding does not cover.
  const int scratchStride = (rowBytes + 63) & ~63;
  constexpr int kSlack = 64 * 4;
  std::vector<uint8_t> scratch(static_cast<size_t>(scratchStride) * frame.height + kSlack);
  uint8_t* dst[4] = {scratch.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {scratchStride, 0, 0, 0};
  // The scaler returns the number of rows it produced, so a different count means an incomplete
  // picture.
  if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride) != frame.height)
    return false;
  // The two buffers have different strides, so rows are copied singly. The destination stride must
  // be at least rowBytes; padding beyond that is left as it was.
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(destination + static_cast<size_t>(y) * stride, scratch.data() + static_cast<size_t>(y) * scratchStride,
                rowBytes);
  return true;
}

// Values outside 2 to 8 give Up, which covers a tag of 1 as well as the 0 that atoi yields for
// text that is not a number.
ui::ImageOrientation orientationFromExif(int exif) {
  switch (exif) {
    case 2:
      return ui::ImageOrientation::UpMirrored;
    case 3:
      return ui::ImageOrientation::Down;
    case 4:
      return ui::ImageOrientation::DownMirrored;
    case 5:
      return ui::ImageOrientation::LeftMirrored;
    case 6:
      return ui::ImageOrientation::Right;
    case 7:
      return ui::ImageOrientation::RightMirrored;
    case 8:
      return ui::ImageOrientation::Left;
    default:
      return ui::ImageOrientation::Up;
  }
}

int exifFromOrientation(ui::ImageOrientation orientation) {
  // Searching the forward mapping keeps the two directions consistent without a second table.
  for (int exif = 1; exif <= 8; ++exif)
    if (orientationFromExif(exif) == orientation) return exif;
  return 1;
}

// Opens the file, picks its best picture stream and feeds packets to the decoder until one frame
// comes out. The reduction has to be chosen before the codec is opened, while the orientation is
// read from the decoded frame, which is why the size estimate must work for both ways round.
std::expected<std::shared_ptr<ui::Image>, core::Error> decodePhoto(const std::string& path, core::Size atLeast) {
  core::Error error;
  FormatPtr format = openInput(path, &error);
  if (!format) return std::unexpected(decodeError(path, error.message));
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return std::unexpected(decodeError(path, "no picture"));
  const AVCodecParameters* par = format->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return std::unexpected(decodeError(path, "no decoder"));
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), par) < 0)
    return std::unexpected(decodeError(path, "bad parameters"));
  if (par->codec_id == AV_CODEC_ID_MJPEG) {
    // The stored size to keep: the wanted displayed size, turned when the picture is (an upper
    // bound of either way round keeps it safe before the EXIF tag is known).
    double side = std::max(atLeast.width, atLeast.height);
    // The square can make the result larger than strictly needed: for 1000x500 from a 4000x2000
    // picture, the need becomes 1000x1000 and decoding stops at 2000x1000. A zero size gives a
    // zero side and full decoding.
    context->lowres = lowresFor(codec, par->width, par->height, core::Size{side, side});
  }
  if (avcodec_open2(context.get(), codec, nullptr) < 0)
    return std::unexpected(decodeError(path, "cannot open decoder"));
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  bool flushed = false;
  for (;;) {
    int got = avcodec_receive_frame(context.get(), frame.get());
    if (got == 0) break;
    // EAGAIN asks for more input. Once the decoder has been flushed no input is left, so the same
    // answer becomes an error and the loop cannot run forever.
    if (got != AVERROR(EAGAIN) || flushed) return std::unexpected(decodeError(path, "no frame"));
    int read = av_read_frame(format.get(), packet.get());
    if (read < 0) {
      // A null packet tells the decoder that input has ended, so it releases a frame it was still
      // holding back. Any read failure is handled as the end of input.
      avcodec_send_packet(context.get(), nullptr);
      flushed = true;
      continue;
    }
    if (packet->stream_index == index && avcodec_send_packet(context.get(), packet.get()) < 0) {
      av_packet_unref(packet.get());
      return std::unexpected(decodeError(path, "corrupt data"));
    }
    // Packets of other streams also end up here unused; each must be released before the next read
    // fills the same packet.
    av_packet_unref(packet.get());
  }
  // A decoder can deliver a damaged picture without returning an error, so the frame's own flags
  // are checked too.
  if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
    return std::unexpected(decodeError(path, "corrupt data"));
  int exif = 1;
  if (const AVDictionaryEntry* tag = av_dict_get(frame->metadata, "Orientation", nullptr, 0))
    exif = std::atoi(tag->value);
  auto image = imageFromFrame(*frame, orientationFromExif(exif));
  if (!image) return std::unexpected(decodeError(path, "cannot convert"));
  return image;
}

std::expected<std::shared_ptr<ui::Image>, core::Error> decodeVideoFrame(const std::string& path,
                                                                        core::Size maximumSize) {
  auto asset = media::Asset::assetWithPath(path);
  if (asset->tracksWithMediaType(media::MediaType::Video).empty())
    return std::unexpected(decodeError(path, asset->loadError() ? asset->loadError()->message : "no video track"));
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  // The rotation is applied to the pixels here, so the returned image needs no orientation of its
  // own.
  generator->appliesPreferredTrackTransform = true;
  generator->maximumSize = maximumSize;
  core::Error error;
  auto frame = generator->copyCGImageAtTime(core::Time::zero(), nullptr, &error);
  if (!frame) return std::unexpected(decodeError(path, error.message));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame->width(), frame->height());
  cairo_surface_flush(surface);
  uint8_t* dst = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < frame->height(); ++y) std::memcpy(dst + y * stride, frame->pixelAt(0, y), 4 * frame->width());
  cairo_surface_mark_dirty(surface);
  return ui::Image::fromSurface(surface, 1);
}

core::Size displayedPixelSize(const ui::Image& image) {
  double w = image.pixelWidth(), h = image.pixelHeight();
  return isQuarterTurned(image.imageOrientation()) ? core::Size{h, w} : core::Size{w, h};
}

std::shared_ptr<ui::Image> scaledImage(const std::shared_ptr<ui::Image>& image, core::Size target, bool aspectFill,
                                       bool exact) {
  if (!image || target.width <= 0 || target.height <= 0) return image;
  core::Size shown = displayedPixelSize(*image);
  double sx = target.width / shown.width, sy = target.height / shown.height;
  // Displayed 400x300 with a target of 100x100 gives ratios 0.25 and 0.333: fitting takes the
  // smaller for 100x75, covering the larger for 133x100.
  double scale = aspectFill ? std::max(sx, sy) : std::min(sx, sy);
  bool turned = isQuarterTurned(image->imageOrientation());
  // Output in stored orientation.
  int outW = std::max(1, static_cast<int>(std::lround(image->pixelWidth() * scale)));
  int outH = std::max(1, static_cast<int>(std::lround(image->pixelHeight() * scale)));
  double offsetX = 0, offsetY = 0;
  if (exact && aspectFill) {
    // The target is in displayed terms but the surface is in stored ones, so a quarter turn swaps
    // the crop sides. In the 133x100 case the crop is 100x100 and offsetX is 16.5, which centres
    // it.
    int cropW = static_cast<int>(std::lround(turned ? target.height : target.width));
    int cropH = static_cast<int>(std::lround(turned ? target.width : target.height));
    offsetX = (outW - cropW) / 2.0;
    offsetY = (outH - cropH) / 2.0;
    outW = std::max(1, cropW);
    outH = std::max(1, cropH);
  }
  // The caller may get back the very image it passed in, not a copy.
  if (outW == image->pixelWidth() && outH == image->pixelHeight()) return image;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
  cairo_t* cr = cairo_create(surface);
  // Translating before scaling keeps the offset in output pixels; the other order would multiply
  // it by the scale.
  cairo_translate(cr, -offsetX, -offsetY);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image->surface(), 0, 0);
  // The filter belongs to the source pattern, so it can only be set once the source is in place.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  return ui::Image::fromSurface(surface, 1, image->imageOrientation());
}

std::shared_ptr<ui::Image> imageWithShortSide(const std::shared_ptr<ui::Image>& image, int shortSide) {
  if (!image) return nullptr;
  core::Size shown = displayedPixelSize(*image);
  // Both sides get the same scale, so fitting and covering agree and no crop is needed.
  double scale = shortSide / std::min(shown.width, shown.height);
  return scaledImage(image, core::Size{shown.width * scale, shown.height * scale}, false, false);
}

}  // namespace photos
