#pragma once

#include <memory>

#include "platform/photos/change.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "snapwell/album_model.h"
#include "snapwell/media_model.h"

namespace snapwell {

// A picker page made by the picker storyboard (its factory is a class operation of each page).
class MediaPickerProtocol {
public:
  virtual ~MediaPickerProtocol() = default;
  virtual std::shared_ptr<ui::View> getView() = 0;  // the page's main view
};

// What the picker screen could broadcast to subscribed pages; every operation is optional and
// gets the picker screen first. Nothing subscribes in this program.
class MediaPickerBroadcastProtocol {
public:
  virtual ~MediaPickerBroadcastProtocol() = default;
  virtual void selectedAlbum(ui::ViewController* /*picker*/, const std::shared_ptr<AlbumModel>& /*album*/) {}
  virtual void photoLibraryChanged(ui::ViewController* /*picker*/, const photos::ChangePtr& /*change*/) {}
  virtual void refreshMediaCollectionForMediaModel(ui::ViewController* /*picker*/,
                                                   const std::shared_ptr<MediaModel>& /*model*/) {}
  virtual void selectCameraRollAlbum(ui::ViewController* /*picker*/) {}
};

}  // namespace snapwell
