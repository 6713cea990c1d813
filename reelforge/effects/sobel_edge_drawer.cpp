/*
 * Turns the person mask into its outline with one inherited mask pass, whose grid takes the width
 * and height of the given render size; creation registers a grid variant beside the ordinary
 * pipeline.
 */
#include "reelforge/effects/sobel_edge_drawer.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<SobelEdgeDrawer> SobelEdgeDrawer::create() {
  auto drawer = made(std::shared_ptr<SobelEdgeDrawer>(new SobelEdgeDrawer()), "sobelEdgeDrawer_vertex",
                     "sobelEdgeDrawer_fragment");
  drawer->addGridVariant("sobelEdgeDrawer_vertex", "sobelEdgeDrawerOnGrid_fragment");
  return drawer;
}

SobelEdgeDrawer::~SobelEdgeDrawer() { core::log("Deinit =>> SobelEdgeDrawer..."); }

bool SobelEdgeDrawer::createMaskOutline(const TexturePtr& mlMaskTexture, core::Size renderSize, const TexturePtr& on) {
  return encodeMaskPass(mlMaskTexture, on, {renderSize.width, renderSize.height});
}

}  // namespace reelforge
