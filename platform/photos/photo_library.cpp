/*
 * Keeps a photo library in a folder: media files on disk and an index that describes them. A write
 * first prepares its files, then commits rows and operations in one index transaction, and deletes
 * the prepared files again if either stage fails. After a commit, the index entries newer than the
 * last delivered sequence number are sent to observers on a serial queue; polling feeds writes of
 * other processes into the same path. Fetches run index queries and wrap the rows in result
 * objects. Cloud originals are downloaded to a temporary file, checked, and then take the place of
 * the cloud reference in the index.
 */
#include "platform/photos/photo_library.h"
#include "platform/photos/saved_photos_album.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/core/uuid.h"
#include "platform/photos/image_decoder.h"
#include "platform/photos/media_probe.h"
#include "platform/photos/net_cloud_source.h"

namespace photos {

namespace fs = std::filesystem;

namespace {

constexpr int kThumbnailShortSide = 260;

// Guards the shared library while it is opened, handed out or replaced.
std::mutex gSharedMutex;
std::shared_ptr<PhotoLibrary> gShared;
std::string gConfiguredFolder;

std::string originalsDir(const std::string& folder) { return folder + "/originals"; }
std::string thumbnailsDir(const std::string& folder) { return folder + "/thumbnails"; }

// Used for cleanup, where a failed removal must not hide the error that led to it. An empty path
// is skipped, so callers can pass a name that was never set or has been cleared.
void removeQuietly(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// Copies (or moves) a file into the library under a temporary name.
std::expected<void, core::Error> bringIn(const std::string& from, const std::string& to, bool move) {
  std::error_code ec;
  // Directories and missing paths are both refused here with code 7.
  if (!fs::is_regular_file(from, ec)) return std::unexpected(core::Error{kPhotosErrorDomain, 7, "no file " + from});
  if (move) {
    fs::rename(from, to, ec);
    if (!ec) return {};
    ec.clear();  // another file system: copy instead
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec == std::errc::no_space_on_device)
    return std::unexpected(core::Error{kPhotosErrorDomain, kPhotosErrorNotEnoughStorage, "no space for " + from});
  if (ec) return std::unexpected(core::Error{kPhotosErrorDomain, 8, "cannot copy " + from + ": " + ec.message()});
  return {};
}

// The kept thumbnail of a probed file, and the photo's EXIF orientation.
std::expected<std::shared_ptr<ui::Image>, core::Error> thumbnailFor(const std::string& path, ProbedMedia& probed) {
  core::Size want{kThumbnailShortSide, kThumbnailShortSide};
  if (probed.mediaType == AssetMediaType::Image) {
    auto image = decodePhoto(path, want);
    if (!image) return std::unexpected(image.error());
    probed.exifOrientation = exifFromOrientation((*image)->imageOrientation());
    core::Size shown = displayedPixelSize(**image);
    // The decoded picture is upright while the probed size is as stored. A photo stored as
    // 4032x3024 but shown in portrait differs in this test, so its size becomes 3024x4032.
    if ((shown.width > shown.height) != (probed.pixelWidth > probed.pixelHeight))
      std::swap(probed.pixelWidth, probed.pixelHeight);
    return imageWithShortSide(*image, kThumbnailShortSide);
  }
  // A frame large enough for the thumbnail, without decoding a 4K frame at full size.
  double shortSide = std::min(probed.pixelWidth, probed.pixelHeight);
  // The frame is decoded at twice the thumbnail's short side, never enlarged. For 3840x2160 the
  // scale is 520 / 2160, about 0.24, which asks for roughly 924x520; a 640x480 video keeps scale
  // 1.
  double scale = shortSide > 2 * kThumbnailShortSide ? 2.0 * kThumbnailShortSide / shortSide : 1.0;
  auto frame = decodeVideoFrame(path, core::Size{probed.pixelWidth * scale, probed.pixelHeight * scale});
  if (!frame) return std::unexpected(frame.error());
  return imageWithShortSide(*frame, kThumbnailShortSide);
}

}  // namespace

const std::vector<SmartAlbumDefault>& defaultSmartAlbums() {
  static const std::vector<SmartAlbumDefault> list = {
      {AssetCollectionSubtype::SmartAlbumUserLibrary, "Recents"},
      {AssetCollectionSubtype::SmartAlbumFavorites, "Favorites"},
      {AssetCollectionSubtype::SmartAlbumVideos, "Videos"},
      {AssetCollectionSubtype::SmartAlbumSlomoVideos, "Slo-mo"},
      {AssetCollectionSubtype::SmartAlbumRecentlyAdded, "Recently Added"},
      {AssetCollectionSubtype::SmartAlbumTrash, "Recently Deleted"},
  };
  return list;
}

// Library

void PhotoLibrary::configure(int argc, char** argv) {
  // Must run before the first shared(), which reads the folder when it opens the library. If the
  // option is repeated the last one wins, and "--photos" with nothing after it is ignored.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--photos" && i + 1 < argc)
      gConfiguredFolder = argv[i + 1];
    else if (arg.starts_with("--photos="))
      gConfiguredFolder = std::string(arg.substr(9));
  }
}

std::string PhotoLibrary::defaultFolder() {
  if (!gConfiguredFolder.empty()) return gConfiguredFolder;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("SONVELLE_PHOTOS"); env && *env) return env;
  return core::Paths::home() + "/PhotoLibrary";
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
  std::lock_guard lock(gSharedMutex);
  // A failed open is not remembered: the caller gets null and the next call tries again.
  if (!gShared) {
    auto opened = open(defaultFolder());
    if (opened) gShared = *opened;
  }
  return gShared;
}

void PhotoLibrary::resetForTesting(std::string folder) {
  std::lock_guard lock(gSharedMutex);
  // Notices already queued are let through before the shared reference is dropped.
  if (gShared) gShared->waitForObservers();
  gShared.reset();
  gConfiguredFolder = std::move(folder);
}

void PhotoLibrary::setSharedForTesting(std::shared_ptr<PhotoLibrary> library) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(library);
}

// Builds the library in a fixed order: folders, index, smart albums, and only then the markers
// that say which changes observers have already had.
std::expected<std::shared_ptr<PhotoLibrary>, core::Error> PhotoLibrary::open(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(originalsDir(folder), ec);
  fs::create_directories(thumbnailsDir(folder), ec);
  if (ec) return std::unexpected(core::Error{kPhotosErrorDomain, 1, "cannot make the library folder " + folder});
  // The constructor is private, so std::make_shared could not reach it.
  auto library = std::shared_ptr<PhotoLibrary>(new PhotoLibrary());
  library->folder_ = folder;
  std::string aside;
  auto index = LibraryIndex::open(folder + "/index.sqlite", &aside);
  if (!index) return std::unexpected(index.error());
  library->index_ = *index;
  if (!aside.empty()) library->setAsideIndex_ = aside;
  if (auto made = library->ensureSmartAlbums(); !made) return std::unexpected(made.error());
  library->observerQueue_ = core::Queue::serial("photos.change-observers");
  // Delivery starts from the index's present end, so opening does not replay old changes. It is
  // read after ensureSmartAlbums() so that the albums just made are not announced either.
  library->deliveredSeq_ = library->index_->lastChangeSeq();
  library->lastDataVersion_ = library->index_->dataVersion();
  library->cloudSource_ = std::make_shared<NetCloudSource>();
  return library;
}

// The polling timer is stopped here so that it does not go on firing for a library that is gone.
PhotoLibrary::~PhotoLibrary() { stopPolling(); }

std::expected<void, core::Error> PhotoLibrary::ensureSmartAlbums() {
  // One existing smart album is enough to leave the index alone, so the defaults are written once.
  // They go in as one transaction, so a failed insert does not leave a partial set that this test
  // would take for a complete one.
  if (!index_->fetchCollectionRows({AssetCollectionType::SmartAlbum, AssetCollectionSubtype::Any}).empty()) return {};
  auto written = index_->write([](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    for (const auto& smart : defaultSmartAlbums()) {
      auto row = tx.insertCollection(core::uuidString(), AssetCollectionType::SmartAlbum, smart.rule, smart.title);
      if (!row) return std::unexpected(row.error());
    }
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return {};
}

std::string PhotoLibrary::pathForFile(const std::string& name) const {
  return name.empty() ? std::string() : folder_ + "/" + name;
}

CollectionFetchResultPtr PhotoLibrary::fetchAssetCollections(AssetCollectionType type, AssetCollectionSubtype subtype,
                                                             const FetchOptions* options) {
  CollectionQuery query{type, subtype, {}, options ? options->predicate : Predicate()};
  return std::make_shared<const CollectionFetchResult>(index_->fetchCollectionRows(query), query, index_);
}

CollectionFetchResultPtr PhotoLibrary::fetchAssetCollectionsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers) {
  std::vector<int64_t> rows;
  CollectionQuery query{AssetCollectionType::Album, AssetCollectionSubtype::Any, identifiers, {}};
  // A query covers one collection type, so it runs once for each. Smart albums therefore come
  // before user albums, whatever the order of the identifiers passed in.
  for (auto type : {AssetCollectionType::SmartAlbum, AssetCollectionType::Album}) {
    query.type = type;
    for (int64_t row : index_->fetchCollectionRows(query)) rows.push_back(row);
  }
  return std::make_shared<const CollectionFetchResult>(std::move(rows), query, index_);
}

AssetFetchResultPtr PhotoLibrary::fetchAssetsInAssetCollection(const AssetCollectionPtr& collection,
                                                               const FetchOptions* options) {
  AssetQuery query;
  query.kind = AssetQuery::Kind::InCollection;
  if (options) query.predicate = options->predicate;
  // No collection gives an empty result rather than null, so callers can use it without a test.
  if (!collection) return std::make_shared<const AssetFetchResult>(std::vector<int64_t>{}, query, index_);
  query.collectionRow = collection->rowId;
  query.collectionType = collection->assetCollectionType;
  query.rule = collection->assetCollectionSubtype;
  return std::make_shared<const AssetFetchResult>(index_->fetchAssetRows(query, core::Date::now()), query, index_);
}

AssetFetchResultPtr PhotoLibrary::fetchAssets(const FetchOptions* options) {
  AssetQuery query;
  if (options) query.predicate = options->predicate;
  return std::make_shared<const AssetFetchResult>(index_->fetchAssetRows(query, core::Date::now()), query, index_);
}

AssetFetchResultPtr PhotoLibrary::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                                  const FetchOptions* options) {
  AssetQuery query;
  query.kind = AssetQuery::Kind::WithIdentifiers;
  query.identifiers = identifiers;
  if (options) query.predicate = options->predicate;
  return std::make_shared<const AssetFetchResult>(index_->fetchAssetRows(query, core::Date::now()), query, index_);
}

AssetPtr PhotoLibrary::assetWithLocalIdentifier(const std::string& identifier) {
  // An unknown identifier gives null.
  auto row = index_->assetRow(identifier);
  return row ? index_->assetForRow(*row) : nullptr;
}

// Observation

void PhotoLibrary::registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer) {
  std::lock_guard lock(observersMutex_);
  observers_.push_back(observer);
}

void PhotoLibrary::unregisterChangeObserver(const ChangeObserver* observer) {
  std::lock_guard lock(observersMutex_);
  std::erase_if(observers_, [&](const std::weak_ptr<ChangeObserver>& weak) {
    auto strong = weak.lock();
    // Expired observers are dropped along with the one asked for.
    return !strong || strong.get() == observer;
  });
}

void PhotoLibrary::deliverPendingChanges() {
  // Held from reading the entries until the notice is queued. Two writers finishing together
  // therefore cannot send the same entries twice or queue them out of order.
  std::lock_guard lock(deliverMutex_);
  auto entries = index_->changesSince(deliveredSeq_);
  // Another thread may already have delivered this caller's entries together with its own.
  if (entries.empty()) return;
  deliveredSeq_ = entries.back().seq;
  auto change = std::make_shared<const Change>(std::move(entries), index_, core::Date::now());
  // The observers registered when the write committed; one registered later starts with the
  // next change.
  std::vector<std::weak_ptr<ChangeObserver>> observers;
  {
    // Taken inside deliverMutex_; code that needs both must keep this order. The list is copied so
    // that observers run without this lock and may register or unregister from their callback.
    std::lock_guard lock(observersMutex_);
    observers = observers_;
  }
  observerQueue_->async([observers = std::move(observers), change] {
    // The queued block holds weak references, so an observer released before its turn is skipped.
    for (const auto& weak : observers)
      if (auto observer = weak.lock()) observer->photoLibraryDidChange(change);
  });
}

void PhotoLibrary::pollForChanges() {
  // SQLite moves this number when another connection commits, not for the connection's own writes.
  // Those do not depend on polling, because each write path here calls deliverPendingChanges()
  // itself.
  int64_t version = index_->dataVersion();
  {
    // The inner scope releases the mutex before deliverPendingChanges(), which locks it again;
    // std::mutex is not recursive.
    std::lock_guard lock(deliverMutex_);
    if (version == lastDataVersion_) return;
    lastDataVersion_ = version;
  }
  deliverPendingChanges();
}

void PhotoLibrary::startPolling(double intervalSeconds) {
  // Ends an earlier timer first, so calling this twice changes the interval instead of running two
  // timers.
  stopPolling();
  // The timer holds the library weakly, since a strong reference from its own timer would keep it
  // alive. If the library has gone by the time the timer fires, the timer ends itself.
  std::weak_ptr<PhotoLibrary> weakSelf = shared_from_this();
  pollTimer_ = core::Timer::scheduled(intervalSeconds, true, [weakSelf](core::Timer& timer) {
    if (auto self = weakSelf.lock())
      self->pollForChanges();
    else
      timer.invalidate();
  });
}

void PhotoLibrary::stopPolling() {
  if (pollTimer_) pollTimer_->invalidate();
  pollTimer_.reset();
}

void PhotoLibrary::waitForObservers() {
  // The queue is serial, so this empty block gets its turn after the notices queued before it.
  observerQueue_->sync([] {});
}

// Writes

struct PhotoLibrary::Prepared {
  // Holds file names relative to the library folder, as the index stores them, while madeFiles
  // holds full paths ready for removal.
  Asset asset;
  std::vector<std::string> madeFiles;  // removed again when the transaction fails
};

// Links (or copies) a library file under the new asset's name.
std::expected<std::string, core::Error> PhotoLibrary::linkFile(const std::string& name, const std::string& newName) {
  // An asset without a local original has an empty name, which stays empty in the duplicate.
  if (name.empty()) return std::string();
  // Keeps the folder and extension and changes the name: "originals/A.mov" for new asset B becomes
  // "originals/B.mov".
  std::string to =
      (name.starts_with("thumbnails/") ? "thumbnails/" : "originals/") + newName + fs::path(name).extension().string();
  std::error_code ec;
  // A hard link shares the data without using more space, and removing one name leaves the other
  // usable. File systems that refuse links get a real copy.
  fs::create_hard_link(pathForFile(name), pathForFile(to), ec);
  if (ec) {
    ec.clear();
    fs::copy_file(pathForFile(name), pathForFile(to), ec);
  }
  if (ec) return std::unexpected(core::Error{kPhotosErrorDomain, 8, "cannot copy " + name + ": " + ec.message()});
  return to;
}

std::expected<PhotoLibrary::Prepared, core::Error> PhotoLibrary::prepareDuplicate(AssetCreationRequest& request) {
  Prepared prepared;
  auto source = assetWithLocalIdentifier(request.duplicateOf);
  if (!source) return std::unexpected(core::Error{kPhotosErrorDomain, 5, "no asset " + request.duplicateOf});
  Asset& a = prepared.asset;
  // Starts from all of the source's fields, including a cloud reference if it has one, then
  // replaces those that belong to the new asset. The duplicate is never in the trash, even when
  // its source is.
  a = *source;
  a.localIdentifier = request.placeholder.localIdentifier;
  a.addedDate = core::Date::now();
  a.creationDate = request.creationDate.value_or(a.addedDate);
  a.favorite = request.favorite;
  a.trashed = false;
  for (std::string* file : {&a.originalFile, &a.thumbnailFile}) {
    auto linked = linkFile(*file, a.localIdentifier);
    if (!linked) {
      // The caller undoes only the assets that were prepared completely, so files of a half-made
      // one are removed here.
      for (const auto& f : prepared.madeFiles) removeQuietly(f);
      return std::unexpected(linked.error());
    }
    *file = *linked;
    if (!file->empty()) prepared.madeFiles.push_back(pathForFile(*file));
  }
  return prepared;
}

// Turns one creation request into an asset with its files in place, but writes nothing to the
// index. The media is probed and thumbnailed under a temporary name, because the final name needs
// the extension that probing finds.
std::expected<PhotoLibrary::Prepared, core::Error> PhotoLibrary::prepareCreation(AssetCreationRequest& request) {
  if (request.source == AssetCreationRequest::Source::Duplicate) return prepareDuplicate(request);
  Prepared prepared;
  const std::string& id = request.placeholder.localIdentifier;
  std::string source = request.path;
  std::string incoming;
  // Every failure after this point goes through here, so that neither finished files nor the
  // temporary one stay behind.
  auto fail = [&](core::Error error) -> std::expected<Prepared, core::Error> {
    for (const auto& f : prepared.madeFiles) removeQuietly(f);
    removeQuietly(incoming);
    return std::unexpected(std::move(error));
  };
  if (request.source == AssetCreationRequest::Source::Image) {
    // The temporary file lies in the originals folder itself, so that giving it its final name is
    // a rename within one folder.
    incoming = originalsDir(folder_) + "/.incoming-" + id + ".png";
    if (!request.image || !request.image->writePNG(incoming))
      return fail(core::Error{kPhotosErrorDomain, 8, "cannot write the image"});
    source = incoming;
  } else if (request.source == AssetCreationRequest::Source::File) {
    incoming = originalsDir(folder_) + "/.incoming-" + id;
    if (auto in = bringIn(request.path, incoming, request.moveFile); !in) return fail(in.error());
    source = incoming;
  }
  // For a cloud request the source is still request.path and incoming stays empty, so the caller's
  // own file is read in place and is not removed on failure.
  auto probed = probeMediaFile(source);
  if (!probed) return fail(probed.error());
  // Must run before the fields are copied below: for a photo it may swap the probed width and
  // height.
  auto thumbnail = thumbnailFor(source, *probed);
  if (!thumbnail) return fail(thumbnail.error());

  Asset& a = prepared.asset;
  a.localIdentifier = id;
  a.mediaType = probed->mediaType;
  a.mediaSubtypes = probed->mediaSubtypes;
  a.pixelWidth = probed->pixelWidth;
  a.pixelHeight = probed->pixelHeight;
  a.duration = probed->duration;
  a.uniformTypeIdentifier = probed->uniformTypeIdentifier;
  a.addedDate = core::Date::now();
  // Without a date in the request, creation and adding get the same moment.
  a.creationDate = request.creationDate.value_or(a.addedDate);
  a.favorite = request.favorite;
  a.thumbnailFile = "thumbnails/" + id + ".png";
  if (!(*thumbnail)->writePNG(pathForFile(a.thumbnailFile)))
    return fail(core::Error{kPhotosErrorDomain, 8, "cannot write the thumbnail"});
  prepared.madeFiles.push_back(pathForFile(a.thumbnailFile));
  // A cloud asset keeps just its thumbnail locally; its original stays at the cloud reference
  // until downloadOriginal() fetches it.
  if (request.source == AssetCreationRequest::Source::Cloud) {
    a.cloud = request.cloud;
    return prepared;
  }
  a.originalFile = "originals/" + id + "." + probed->fileExtension;
  std::error_code ec;
  fs::rename(incoming, pathForFile(a.originalFile), ec);
  if (ec) return fail(core::Error{kPhotosErrorDomain, 8, "cannot name the original: " + ec.message()});
  // The file now has its final name and is tracked in madeFiles, so the temporary name is given
  // up.
  incoming.clear();
  prepared.madeFiles.push_back(pathForFile(a.originalFile));
  return prepared;
}

// Slow file work is done for all creations before the transaction opens, so the index is not held
// during copying and decoding. A failure in either stage removes the files of the assets prepared
// so far.
std::expected<void, core::Error> PhotoLibrary::performChangesAndWait(
    const std::function<void(ChangeRequest&)>& changes) {
  ChangeRequest request;
  changes(request);
  std::vector<Prepared> prepared;
  auto undoFiles = [&] {
    for (const auto& p : prepared)
      for (const auto& f : p.madeFiles) removeQuietly(f);
  };
  for (auto& creation : request.creations()) {
    auto made = prepareCreation(creation);
    if (!made) {
      undoFiles();
      return std::unexpected(made.error());
    }
    prepared.push_back(std::move(*made));
  }
  auto written = index_->write([&](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    // New assets are inserted before the operations run, so that an operation can refer to an
    // asset created in the same request. The first error ends the callback and is returned to the
    // caller.
    for (const auto& p : prepared)
      if (auto row = tx.insertAsset(p.asset); !row) return std::unexpected(row.error());
    for (const auto& op : request.operations())
      if (auto done = op(tx); !done) return done;
    return {};
  });
  if (!written) {
    undoFiles();
    return std::unexpected(written.error());
  }
  // Runs after the commit, so observers are told only about changes that are in the index.
  deliverPendingChanges();
  return {};
}

void PhotoLibrary::performChanges(const std::function<void(ChangeRequest&)>& changes,
                                  std::function<void(bool, std::optional<core::Error>)> completion) {
  // The request is filled now so that placeholders are known when this returns.
  auto request = std::make_shared<ChangeRequest>();
  changes(*request);
  // The strong reference keeps the library alive until the background work has finished.
  auto self = shared_from_this();
  core::Queue::global().async([self, request, completion = std::move(completion)] {
    // The request was filled above, so the callback just moves it in; the caller's function is not
    // run a second time.
    auto done = self->performChangesAndWait([&](ChangeRequest& r) { r = std::move(*request); });
    if (completion) completion(done.has_value(), done ? std::nullopt : std::optional<core::Error>(done.error()));
  });
}

// Cloud originals

void PhotoLibrary::setCloudSource(std::shared_ptr<CloudSource> source) {
  std::lock_guard lock(cloudMutex_);
  cloudSource_ = std::move(source);
}

// Replaces a cloud reference with a local original. The index is changed last, after size, hash
// and format have been checked, so a failure at any step leaves the asset's row as it was.
std::expected<AssetPtr, core::Error> PhotoLibrary::downloadOriginal(const AssetPtr& asset,
                                                                    const std::function<bool(double)>& progress) {
  if (!asset) return std::unexpected(cloudError(kCloudErrorNetwork, "no asset"));
  if (!asset->cloud) return asset;
  std::shared_ptr<CloudSource> source;
  {
    // The lock covers just the copy of the pointer, so a long download does not block
    // setCloudSource(), and a source replaced meanwhile stays alive for this call.
    std::lock_guard lock(cloudMutex_);
    source = cloudSource_;
  }
  if (!source) return std::unexpected(cloudError(kCloudErrorNetwork, "no cloud connection"));
  const CloudStorage storage = *asset->cloud;
  // A fresh UUID keeps two downloads of the same asset from writing to one temporary file.
  std::string temporary = originalsDir(folder_) + "/.download-" + core::uuidString();
  auto fail = [&](core::Error error) -> std::expected<AssetPtr, core::Error> {
    removeQuietly(temporary);
    return std::unexpected(std::move(error));
  };
  auto fetched = source->download(storage.url, temporary, [&](int64_t received, int64_t expected) {
    int64_t total = storage.size > 0 ? storage.size : expected;
    // Progress stops at 0.99 until the checks and the index update are done: 500 of 1000 bytes
    // gives 0.5, 1000 of 1000 gives 0.99. With no known total it stays 0.
    double fraction = total > 0 ? std::min(0.99, static_cast<double>(received) / static_cast<double>(total)) : 0.0;
    return !progress || progress(fraction);
  });
  if (!fetched) return fail(fetched.error());
  std::error_code ec;
  // The size is compared first because it is cheap, while the hash has to read the whole file.
  auto size = static_cast<int64_t>(fs::file_size(temporary, ec));
  if (ec || size != storage.size)
    return fail(cloudError(kCloudErrorSize,
                           "the original has " + std::to_string(size) + " bytes, not " + std::to_string(storage.size)));
  if (sha256OfFile(temporary) != storage.sha256)
    return fail(cloudError(kCloudErrorChecksum, "the original's sha256 differs"));
  // Shows that the file opens as media and supplies the extension for its final name.
  auto probed = probeMediaFile(temporary);
  if (!probed) return fail(cloudError(kCloudErrorNetwork, "the original does not open: " + probed.error().message));

  std::string name = "originals/" + asset->localIdentifier + "." + probed->fileExtension;
  // The file takes its final name before the index is written, so a committed row finds its
  // original in place.
  fs::rename(temporary, pathForFile(name), ec);
  if (ec) return fail(cloudError(kCloudErrorStorage, "cannot keep the original: " + ec.message()));
  auto row = index_->assetRow(asset->localIdentifier);
  auto written = index_->write([&](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    if (!row) return std::unexpected(core::Error{kPhotosErrorDomain, 5, "the asset is gone"});
    // The asset is read again inside the transaction. Writing back the caller's copy would undo
    // changes made during the download, such as a new favourite mark.
    auto current = tx.index().assetForRow(*row);
    if (!current) return std::unexpected(core::Error{kPhotosErrorDomain, 5, "the asset is gone"});
    Asset local = *current;
    local.cloud.reset();
    local.originalFile = name;
    return tx.updateAsset(*row, local);
  });
  if (!written) {
    // The temporary name no longer exists after the rename, so the file is removed under its final
    // name.
    removeQuietly(pathForFile(name));
    return std::unexpected(cloudError(kCloudErrorStorage, written.error().message));
  }
  deliverPendingChanges();
  if (progress) progress(1.0);
  // Returns the asset as the index now has it; the caller's own object still carries the cloud
  // reference.
  return index_->assetForRow(*row);
}

}  // namespace photos
