/*
 * Turns PNG or JPEG bytes in memory into packed RGBA rows. decodeImage picks the decoder by
 * signature; each decoder reads the header, turns away oversized pictures before allocating
 * pixels, then decodes straight into the result. The compressed bytes move into the result last,
 * since the decoder reads from them until then.
 */
#include "platform/net/image_decoder.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace net {
namespace {

// Pixels per side, checked for each side alone: 16384 x 16384 x 4 bytes still comes to 1 GiB.
constexpr int kLargestSide = 16384;

std::unexpected<core::Error> fail(std::string message) {
  return std::unexpected(core::Error{"net", 0, std::move(message)});
}

bool isPNG(const core::Data& bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }
bool isJPEG(const core::Data& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::expected<std::shared_ptr<const LoadedImage>, core::Error> decodePNG(core::Data bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return fail(std::string("unreadable PNG: ") + image.message);
  if (image.width > kLargestSide || image.height > kLargestSide) {
    // png_image_finish_read releases the reader state whether it succeeds or not; this return
    // never gets there, so it frees by hand.
    png_image_free(&image);
    return fail("PNG too large");
  }
  image.format = PNG_FORMAT_RGBA;
  auto result = std::make_shared<LoadedImage>();
  result->width = int(image.width);
  result->height = int(image.height);
  // PNG_IMAGE_SIZE depends on the format, which must therefore be set first; 64x48 in RGBA gives
  // 12288 bytes.
  result->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result->rgba.data(), 0, nullptr))
    return fail(std::string("damaged PNG: ") + image.message);
  result->original = std::move(bytes);
  return result;
}

struct JpegError {
  // Must stay the first member: onJpegError casts libjpeg's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  // libjpeg requires that error_exit does not return.
  std::longjmp(error->jump, 1);
}

// libjpeg reports errors by longjmp; nothing with a destructor lives across setjmp here.
bool readJPEG(const core::Data& bytes, LoadedImage& out, char* message) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = onJpegError;
  // Set before jpeg_create_decompress, which can already fail; info starts zeroed, so destroying
  // it is valid even then.
  if (setjmp(error.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (info.image_width > kLargestSide || info.image_height > kLargestSide) {
    std::snprintf(message, JMSG_LENGTH_MAX, "JPEG too large");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Belongs between jpeg_read_header, which sets the default colour space, and
  // jpeg_start_decompress, which acts on it.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  out.width = int(info.output_width);
  out.height = int(info.output_height);
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, which ends the loop; at width 64, row 2 starts
    // at byte 512.
    JSAMPROW row = out.rgba.data() + size_t(info.output_scanline) * size_t(out.width) * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::expected<std::shared_ptr<const LoadedImage>, core::Error> decodeImage(core::Data bytes) {
  if (isPNG(bytes)) return decodePNG(std::move(bytes));
  if (!isJPEG(bytes)) return fail("neither PNG nor JPEG");
  auto result = std::make_shared<LoadedImage>();
  char message[JMSG_LENGTH_MAX] = {};
  if (!readJPEG(bytes, *result, message)) return fail(std::string("unreadable JPEG: ") + message);
  result->original = std::move(bytes);
  return result;
}

}  // namespace net
