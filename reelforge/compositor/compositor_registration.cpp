// Compiled into every program that links the compositor, so that compositions built by the
// facade name MRWVideoCompositor without a set-up call.
#include "reelforge/compositor/mrw_video_compositor.h"

namespace {
const bool kCompositorRegistered = (reelforge::MRWVideoCompositor::registerWithDataController(), true);
}  // namespace
