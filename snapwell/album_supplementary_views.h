#pragma once

#include <memory>

#include "platform/ui/collection_view.h"

namespace snapwell {

inline constexpr const char* kAlbumHeaderIdentifier = "HeaderView";
inline constexpr const char* kAlbumFooterIdentifier = "FooterView";

// The album grid's header and footer as the interface file lays them out. Header: tag 101, a
// camera control. Footer: tag 101 the counts label, tag 102 the limited-access notice holding
// tag 103, the button to the app's settings.
std::shared_ptr<ui::CollectionReusableView> makeAlbumHeaderView();
std::shared_ptr<ui::CollectionReusableView> makeAlbumFooterView();

}  // namespace snapwell
