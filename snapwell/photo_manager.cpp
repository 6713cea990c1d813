/*
 * Builds and maintains the list of albums that hold at least one asset matching the chosen media
 * type. setPhotoMediaType checks access and starts fetchAlbumsWithMediaType, which fills albumList
 * and keeps both collection lists in sectionFetchResults. Library changes move to the main queue,
 * where handleLibraryChange compares them with those lists and either refreshes single albums or
 * rebuilds the catalogue. The delegate is held weakly and hears about access, list changes and
 * emptiness. Lookups go by identifier or title, since a rebuild makes new album objects.
 */
#include "snapwell/photo_manager.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/photos/authorization.h"
#include "platform/photos/photo_library.h"

namespace snapwell {

namespace {

using photos::AuthorizationStatus;
using Key = photos::Predicate::Key;
using Op = photos::Predicate::Op;

constexpr const char* kRecentlyDeleted = "Recently Deleted";

std::string lowerCased(std::string text) {
  // Bytes go in as unsigned char because tolower is undefined for the negative values that
  // non-ASCII titles can give.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::shared_ptr<PhotoManager> PhotoManager::photoManagerWithType(long type,
                                                                 std::weak_ptr<PhotoManagerDelegate> delegate) {
  // A shared pointer must own the object before setPhotoMediaType runs, since asking for access
  // calls shared_from_this.
  auto manager = std::shared_ptr<PhotoManager>(new PhotoManager());
  manager->customDelegate = std::move(delegate);
  // The selection and the observer come before the first build, so that no change made while
  // the catalogue is built is lost.
  manager->dictSelection.clear();
  if (auto library = photos::PhotoLibrary::shared()) {
    library->registerChangeObserver(manager);
    manager->observedLibrary_ = library;
  }
  manager->setPhotoMediaType(type);
  return manager;
}

PhotoManager::~PhotoManager() {
  // Unregisters from the library it registered with, even if the shared one has changed since; if
  // that library is gone there is nothing to do.
  if (auto library = observedLibrary_.lock()) library->unregisterChangeObserver(this);
}

void PhotoManager::setPhotoMediaType(long type) {
  // Stored even without access, so that a later answer to the permission request knows which
  // albums to fetch.
  mediaType = type;
  auto delegate = customDelegate.lock();
  if (!isUserAuthorized()) {
    if (delegate) delegate->userAuthorized(false);
    return;
  }
  if (delegate) delegate->userAuthorized(true);
  if (type >= 0 && type <= 2) fetchAlbumsWithMediaType(type);
}

bool PhotoManager::isUserAuthorized() {
  switch (photos::Authorization::authorizationStatus()) {
    case AuthorizationStatus::Authorized:
      return true;
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
      return false;
    // The user has not decided yet, so this returns false at once and setPhotoMediaType reports no
    // access for now. When the answer comes, the work moves to the main queue and, if authorized,
    // fetches with the mediaType of that moment before calling userAccessFirstTime. The weak
    // pointers let the manager go away in the meantime.
    case AuthorizationStatus::NotDetermined: {
      if (auto delegate = customDelegate.lock()) delegate->firstTimeAuthorization();
      std::weak_ptr<PhotoManager> weakSelf = shared_from_this();
      photos::Authorization::requestAuthorization([weakSelf](AuthorizationStatus status) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->customDelegate.lock()) delegate->willStartFetchingAssets();
        core::Queue::main().async([weakSelf, status] {
          auto self = weakSelf.lock();
          if (!self) return;
          if (status != AuthorizationStatus::Authorized) {
            if (auto delegate = self->customDelegate.lock()) delegate->userAuthorized(false);
            return;
          }
          if (self->mediaType >= 0 && self->mediaType <= 2) self->fetchAlbumsWithMediaType(self->mediaType);
          if (auto delegate = self->customDelegate.lock()) delegate->userAccessFirstTime();
        });
      });
      return false;
    }
    default:
      return false;
  }
}

std::shared_ptr<const photos::FetchOptions> PhotoManager::fetchOption() {
  if (fetchOption_) return fetchOption_;
  auto options = std::make_shared<photos::FetchOptions>();
  switch (assetMediaType) {
    case 1:
      options->predicate = photos::Predicate::where(Key::MediaType, Op::Equal, 1);
      break;
    case 2: {
      auto delegate = customDelegate.lock();
      // Videos under one second are left out. Unless a living delegate allows larger ones, both
      // sides must be at most 1920: 1920 x 1080 and 1080 x 1920 stay, 3840 x 2160 does not.
      options->predicate =
          photos::Predicate::where(Key::MediaType, Op::Equal, 2).andWhere(Key::Duration, Op::GreaterOrEqual, 1.0);
      if (!(delegate && delegate->shouldShow4kVideo()))
        options->predicate.andWhere(Key::PixelWidth, Op::LessOrEqual, 1920)
            .andWhere(Key::PixelHeight, Op::LessOrEqual, 1920);
      break;
    }
    // Keeps photos, whose duration is 0, and videos from one second up; a clip of 0.4 seconds
    // meets neither condition.
    case 0:
      options->predicate =
          photos::Predicate::where(Key::Duration, Op::GreaterOrEqual, 1.0).orWhere(Key::Duration, Op::LessOrEqual, 0.0);
      break;
    default:
      break;
  }
  fetchOption_ = options;
  return fetchOption_;
}

std::shared_ptr<AlbumModel> PhotoManager::albumForCollection(const photos::AssetCollectionPtr& collection) {
  auto library = photos::PhotoLibrary::shared();
  if (!library || !collection) return nullptr;
  auto options = fetchOption();
  auto assets = library->fetchAssetsInAssetCollection(collection, options.get());
  // Counted after the filter, so an album whose assets all fail the predicate is treated as empty
  // and gets no model.
  if (assets->empty()) return nullptr;
  return AlbumModel::initAlbumModelWithIdentifier(collection->localIdentifier, assets, collection->localizedTitle,
                                                  static_cast<long>(assets->count()), collection, assetMediaType,
                                                  options);
}

// Puts "Videos" first and the camera roll right behind it, in whichever order they come: a camera
// roll placed first sits at 0 and is pushed to 1 when "Videos" arrives; one placed second goes
// straight to 1. Other albums keep their order of arrival.
void PhotoManager::placeAlbum(const std::shared_ptr<AlbumModel>& album) {
  const std::string& title = album->getAlbumName();
  if (title == "Videos") {
    albumList.insert(albumList.begin(), album);
    videosPlaced_ = true;
  } else if (title == "Camera Roll" || title == "All Photos") {
    // Clamped: a rebuild may place it before anything else is in the list.
    size_t at = std::min<size_t>(videosPlaced_ ? 1 : 0, albumList.size());
    albumList.insert(albumList.begin() + static_cast<long>(at), album);
  } else {
    albumList.push_back(album);
  }
}

void PhotoManager::sendEmptyWarning() {
  auto delegate = customDelegate.lock();
  if (!delegate) return;
  if (albumList.empty())
    delegate->showEmptyMediaWarning();
  else
    delegate->hideEmptyMediaWarning();
}

void PhotoManager::fetchAlbumsWithMediaType(long type) {
  albumList.clear();
  assetMediaType = type;
  videosPlaced_ = false;
  auto library = photos::PhotoLibrary::shared();
  if (!library) {
    sendEmptyWarning();
    return;
  }
  auto smart = library->fetchAssetCollections(photos::AssetCollectionType::SmartAlbum,
                                              photos::AssetCollectionSubtype::AlbumRegular);
  for (const auto& collection : smart->objects()) {
    if (collection->localizedTitle == kRecentlyDeleted) continue;
    if (auto album = albumForCollection(collection)) placeAlbum(album);
  }
  sortAlbumList(albumList);

  // Only a first cut by the library's estimate; albumForCollection still drops albums without a
  // matching asset.
  photos::FetchOptions nonEmpty{photos::Predicate::where(Key::EstimatedAssetCount, Op::Greater, 0)};
  auto user = library->fetchAssetCollections(photos::AssetCollectionType::Album, photos::AssetCollectionSubtype::Any,
                                             &nonEmpty);
  for (const auto& collection : user->objects()) {
    if (auto album = albumForCollection(collection)) {
      core::log("{}", album->getAlbumName());
      albumList.push_back(album);
    }
  }
  // The whole lists are kept, skipped collections included, so that handleLibraryChange can ask a
  // later change about them.
  sectionFetchResults = {smart, user};
  auto delegate = customDelegate.lock();
  if (delegate) delegate->didEndStartFetchingAssets();
  if (!albumList.empty()) {
    if (delegate) delegate->hideEmptyMediaWarning();
    // User albums were appended behind the smart ones, so one that bears a leading title no smart
    // album has is moved forward here.
    sortAlbumList(albumList);
  } else if (delegate) {
    delegate->showEmptyMediaWarning();
  }
}

// Moves each known title to the next leading place, then "Videos" in any letter case to the front.
// A title is found at or behind its target, so erasing it first does not shift the target. [Pets,
// Recents, Videos, Camera Roll] becomes [Camera Roll, Pets, Recents, Videos], then [Camera Roll,
// Recents, Pets, Videos], and ends as [Videos, Camera Roll, Recents, Pets].
void PhotoManager::sortAlbumList(std::vector<std::shared_ptr<AlbumModel>>& list) {
  auto move = [&](size_t from, size_t to) {
    auto album = list[from];
    list.erase(list.begin() + static_cast<long>(from));
    list.insert(list.begin() + static_cast<long>(to), album);
    core::log("Album Sort here: {} ({} => {})", album->getAlbumName(), from, to);
  };
  size_t position = 0;
  for (const char* title : {"Camera Roll", "All Photos", "Recents", "Recently Added"}) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a->getAlbumName() == title; });
    if (it == list.end()) continue;
    move(static_cast<size_t>(it - list.begin()), position++);
  }
  auto videos =
      std::find_if(list.begin(), list.end(), [](const auto& a) { return lowerCased(a->getAlbumName()) == "videos"; });
  if (videos != list.end()) move(static_cast<size_t>(videos - list.begin()), 0);
}

// Null for an index outside the list, so asking an empty catalogue for album 0 is allowed.
std::shared_ptr<AlbumModel> PhotoManager::getAlbumModelAtIndex(long index) const {
  if (index < 0 || index >= getAlbumCount()) return nullptr;
  return albumList[static_cast<size_t>(index)];
}

void PhotoManager::photoLibraryDidChange(const photos::ChangePtr& change) {
  std::weak_ptr<PhotoManager> weakSelf = shared_from_this();
  // Brings the change to the main queue, where the list is updated; one that arrives after the
  // manager is gone is dropped.
  core::Queue::main().async([weakSelf, change] {
    if (auto self = weakSelf.lock()) self->handleLibraryChange(change);
  });
}

void PhotoManager::handleLibraryChange(const photos::ChangePtr& change) {
  auto updated = sectionFetchResults;
  bool listsChanged = false;
  for (auto& result : updated) {
    if (auto details = change->changeDetailsForFetchResult(result)) {
      result = details->fetchResultAfterChanges;
      listsChanged = true;
    }
  }
  // An empty catalogue is rebuilt even when the collection lists are unchanged, because new assets
  // may have filled an album that was left out as empty.
  if (!listsChanged && !albumList.empty()) {
    checkCollectionsChanges(change);
    if (auto delegate = customDelegate.lock()) delegate->reloadPhotoCollection(change);
  } else {
    sectionFetchResults = updated;
    refetchAlbumChangeRequest(change);
  }
  // Posted on both paths and last, so that listeners find the album list already updated.
  core::NotificationCenter::defaultCenter().post(kPhotoLibraryDidChangeNotificaion);
}

// Works from the stored collection lists, which the caller has just brought up to date, and
// fetches only the assets of each collection again.
void PhotoManager::refetchAlbumChangeRequest(const photos::ChangePtr& change) {
  size_t before = albumList.size();
  albumList.clear();
  videosPlaced_ = false;  // a stale flag would put "Camera Roll" at index 1 of an empty list
  for (const auto& result : sectionFetchResults) {
    if (!result) continue;
    for (const auto& collection : result->objects()) {
      if (collection->localizedTitle == kRecentlyDeleted) continue;
      if (auto album = albumForCollection(collection)) placeAlbum(album);
    }
  }
  if (albumList.size() != before)
    if (auto delegate = customDelegate.lock()) delegate->photoLibraryChanged(change);
  sendEmptyWarning();
}

// Refetches only the albums whose collection the change touches. Emptied ones are gathered first
// and erased after the loop, since erasing from albumList inside it would invalidate its
// iterators.
void PhotoManager::checkCollectionsChanges(const photos::ChangePtr& change) {
  std::vector<std::shared_ptr<AlbumModel>> emptied;
  for (const auto& album : albumList) {
    if (!change->changeDetailsForFetchResult(album->getAssetCollection())) continue;
    album->refetchItems();
    if (album->getTotalMediaCount() == 0) emptied.push_back(album);
  }
  if (emptied.empty()) return;
  std::erase_if(albumList,
                [&](const auto& a) { return std::find(emptied.begin(), emptied.end(), a) != emptied.end(); });
  if (auto delegate = customDelegate.lock()) delegate->photoLibraryChanged(change);
  sendEmptyWarning();
}

// Gives -1 when no album has the identifier; callers must test for that before using it as an
// index.
long PhotoManager::findAlbumNo(const std::string& localIdentifier) const {
  for (size_t i = 0; i < albumList.size(); ++i)
    if (albumList[i]->localIdentifier == localIdentifier) return static_cast<long>(i);
  return -1;
}

long PhotoManager::findAlbumIndexByName(const std::string& title) const {
  for (size_t i = 0; i < albumList.size(); ++i)
    if (albumList[i]->getAlbumName() == title) return static_cast<long>(i);
  return -1;
}

std::optional<ui::IndexPath> PhotoManager::findIndexPath(const std::shared_ptr<AlbumModel>& album) const {
  if (!album) return std::nullopt;
  long row = findAlbumNo(album->localIdentifier);
  if (row < 0) return std::nullopt;
  return ui::IndexPath::forRow(static_cast<int>(row), 0);
}

// Finds the current album for a model taken before a rebuild, or null if it is no longer listed.
std::shared_ptr<AlbumModel> PhotoManager::newAlbumModelForOldModel(const std::shared_ptr<AlbumModel>& album) const {
  if (!album) return nullptr;
  long index = findAlbumNo(album->localIdentifier);
  return index < 0 ? nullptr : albumList[static_cast<size_t>(index)];
}

// Applies the same filter as the albums, so an asset that is in the library but fails the
// predicate counts as absent.
bool PhotoManager::mediaExist(const std::string& localIdentifier) {
  auto library = photos::PhotoLibrary::shared();
  return library && !library->fetchAssetsWithLocalIdentifiers({localIdentifier}, fetchOption().get())->empty();
}

// Matches by identifier, so a model from before a rebuild removes its successor; a null or
// unlisted album changes nothing.
void PhotoManager::removeAlbum(const std::shared_ptr<AlbumModel>& album) {
  if (!album) return;
  long index = findAlbumNo(album->localIdentifier);
  if (index >= 0) albumList.erase(albumList.begin() + index);
}

}  // namespace snapwell
