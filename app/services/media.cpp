/*
 * Builds the asset from a path; the longer constructor also marks it as slow motion, whatever the
 * scale or range.
 */
#include "app/services/media.h"

namespace sonvelle {

FileMedia::FileMedia(const std::string& path) : asset_(media::Asset::assetWithPath(path)) {}

FileMedia::FileMedia(const std::string& path, double slowMoScale, core::TimeRange slowMoTimeRange)
    : asset_(media::Asset::assetWithPath(path)),
      slowMo_(true),
      slowMoScale_(slowMoScale),
      slowMoTimeRange_(slowMoTimeRange) {}

}  // namespace sonvelle
