#pragma once

#include <string>

extern "C" {
struct AVInputFormat;
struct AVDeviceInfoList;
struct AVDictionary;
}

namespace media::detail {

// The device inputs (cameras, microphones) live in libavdevice, which brings some fifty shared
// libraries of its own; loading it with the program cost every start about 60 ms for a feature
// most sessions never open. It is loaded on first use instead, and its inputs registered.
struct CaptureDevices {
  int (*listInputSources)(const AVInputFormat* format, const char* deviceName, AVDictionary* options,
                          AVDeviceInfoList** list) = nullptr;
  void (*freeListDevices)(AVDeviceInfoList** list) = nullptr;
};

// The loaded library's entry points, or nullptr (with the reason in `why`) when it cannot be
// loaded; the answer is the same for the life of the process.
const CaptureDevices* captureDevices(std::string* why = nullptr);

}  // namespace media::detail
