/*
 * The cell gives its whole content area to one search bar, without a cancel button, and resizes it
 * on each layout pass.
 */
#include "app/music/music_search_collection_view_cell.h"

namespace sonvelle {

MusicSearchCollectionViewCell::MusicSearchCollectionViewCell() {
  searchBar->setShowsCancelButton(false);
  searchBar->setPlaceholder("Search music online");
  contentView()->addSubview(searchBar);
}

void MusicSearchCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  searchBar->setFrame(contentView()->bounds());
}

}  // namespace sonvelle
