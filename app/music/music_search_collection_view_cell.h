#pragma once

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/search_bar.h"

namespace sonvelle {

// The music screen's entry to the online search: a search bar in the category grid.
class MusicSearchCollectionViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kReuseIdentifier = "MusicSearchCollectionViewCell";
  MusicSearchCollectionViewCell();
  void layoutSubviews() override;

  std::shared_ptr<ui::SearchBar> searchBar = std::make_shared<ui::SearchBar>();
};

}  // namespace sonvelle
