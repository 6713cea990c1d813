/*
 * Turns command-line arguments into an ImportPlan and carries that plan out on a photo library.
 * parseArguments() touches no library, so a bad argument is reported before anything is changed.
 * runPlan() then works in a fixed order: authorization, album titles, and the items in the order
 * their files were given. Library changes run in blocks through performChangesAndWait(), and the
 * first failure ends the run with a message. Blocks that finished earlier are not rolled back
 * here.
 */
#include "tools/photos-import/import_plan.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/photos/authorization.h"
#include "platform/photos/cloud_source.h"

namespace photos_import {

namespace {

using photos::AssetCollectionSubtype;

// Names match exactly, including case. usage() lists the same names, so a new rule belongs in both
// places.
std::optional<AssetCollectionSubtype> ruleNamed(const std::string& name) {
  static const std::map<std::string, AssetCollectionSubtype> rules = {
      {"recents", AssetCollectionSubtype::SmartAlbumUserLibrary},
      {"favorites", AssetCollectionSubtype::SmartAlbumFavorites},
      {"videos", AssetCollectionSubtype::SmartAlbumVideos},
      {"slomo", AssetCollectionSubtype::SmartAlbumSlomoVideos},
      {"recently-added", AssetCollectionSubtype::SmartAlbumRecentlyAdded},
      {"trash", AssetCollectionSubtype::SmartAlbumTrash},
      {"photos", AssetCollectionSubtype::SmartAlbumPhotos},
      {"generic", AssetCollectionSubtype::SmartAlbumGeneric},
  };
  auto it = rules.find(name);
  return it == rules.end() ? std::nullopt : std::optional(it->second);
}

std::optional<double> number(const std::string& text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "1.5" passes, while "1.5s", " 1" and an empty text give
  // nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "start:duration:target,..." in seconds.
std::optional<std::vector<photos::EditSegment>> editSegments(const std::string& text) {
  std::vector<photos::EditSegment> out;
  std::stringstream list(text);
  std::string piece;
  while (std::getline(list, piece, ',')) {
    std::stringstream fields(piece);
    std::string a, b, c;
    // The third field takes the rest of the piece, so in "0:2:1:4" it is "1:4", which number()
    // refuses. One bad piece rejects the whole list.
    if (!std::getline(fields, a, ':') || !std::getline(fields, b, ':') || !std::getline(fields, c)) return std::nullopt;
    auto start = number(a), duration = number(b), target = number(c);
    // A segment may start at 0, but its duration and target have to be above 0.
    if (!start || !duration || !target || *start < 0 || *duration <= 0 || *target <= 0) return std::nullopt;
    out.push_back({core::TimeRange::make(core::Time::makeWithSeconds(*start, 600), core::Time::makeWithSeconds(*duration, 600)),
                   core::Time::makeWithSeconds(*target, 600)});
  }
  // An empty text yields no piece at all and counts as an error, not as an empty edit.
  if (out.empty()) return std::nullopt;
  return out;
}

// Splits at the first '=', so a title may contain more of them: "videos=A=B" gives the title
// "A=B". The add flag is carried through for applyTitles().
std::optional<ImportPlan::Retitle> retitle(const std::string& text, bool add) {
  auto eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  auto rule = ruleNamed(text.substr(0, eq));
  if (!rule) return std::nullopt;
  return ImportPlan::Retitle{*rule, text.substr(eq + 1), add};
}

}  // namespace

const char* usage() {
  return "usage: photos-import [--photos DIR] [--authorize 0-4] [--title RULE=TITLE] [--smart RULE=TITLE]\n"
         "                     [--album NAME] [--date SECONDS] [--favorite] [--trash] [--edit S:D:T,...]\n"
         "                     [--copies N] [--cloud URL] FILE ...\n"
         "  Options before a FILE apply to it; --album and --date carry on to later files (each\n"
         "  later file one second newer). RULE: recents favorites videos slomo recently-added trash\n"
         "  photos generic. --cloud keeps the original at URL (size and sha256 from FILE).\n";
}

std::expected<ImportPlan, std::string> parseArguments(const std::vector<std::string>& args) {
  ImportPlan plan;
  // Collects the options for the coming file. Options after the last FILE are never pushed into
  // the plan.
  ImportPlan::Item next;
  std::optional<double> date;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as it is, even one that starts with "--", and moves i past it. arg
    // still refers to the option itself, so messages can name it afterwards.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "--photos") {
      auto v = value();
      if (!v) return std::unexpected("--photos needs a folder");
      plan.folder = *v;
    } else if (arg == "--authorize") {
      auto v = value();
      auto n = v ? number(*v) : std::nullopt;
      if (!n || *n < 0 || *n > 4) return std::unexpected("--authorize needs 0 to 4");
      // The range is checked before the cast, which drops a fraction: 2.7 becomes 2.
      plan.authorization = static_cast<int>(*n);
    } else if (arg == "--title" || arg == "--smart") {
      auto v = value();
      auto r = v ? retitle(*v, arg == "--smart") : std::nullopt;
      if (!r) return std::unexpected(arg + " needs RULE=TITLE");
      plan.titles.push_back(*r);
    } else if (arg == "--album") {
      auto v = value();
      if (!v) return std::unexpected("--album needs a name");
      next.album = *v;
    } else if (arg == "--date") {
      auto v = value();
      date = v ? number(*v) : std::nullopt;
      if (!date) return std::unexpected("--date needs seconds since 1970");
    } else if (arg == "--favorite") {
      next.favorite = true;
    } else if (arg == "--trash") {
      next.trash = true;
    } else if (arg == "--edit") {
      auto v = value();
      auto e = v ? editSegments(*v) : std::nullopt;
      if (!e) return std::unexpected("--edit needs START:DURATION:TARGET[,...] in seconds");
      next.edit = *e;
    } else if (arg == "--copies") {
      auto v = value();
      auto n = v ? number(*v) : std::nullopt;
      if (!n || *n < 1) return std::unexpected("--copies needs a positive count");
      // The count includes the asset made from the file itself: 3 means that asset and two
      // duplicates.
      next.copies = static_cast<int>(*n);
    } else if (arg == "--cloud") {
      auto v = value();
      if (!v) return std::unexpected("--cloud needs an address");
      next.cloudURL = *v;
    } else if (arg.starts_with("--")) {
      return std::unexpected("unknown option " + arg);
    } else {
      next.file = arg;
      // The file takes the current date before it advances. Each copy uses up one second: from
      // 1000 with 3 copies, the copies get 1000 to 1002 and the next file 1003.
      next.creationSeconds = date;
      if (date) *date += next.copies;
      plan.items.push_back(next);
      // Only the album carries over into the next item. The date carries over because it is kept
      // outside the item.
      next = ImportPlan::Item{.album = next.album};
    }
  }
  return plan;
}

namespace {

// The user album of that title, made when missing.
std::expected<std::string, std::string> albumNamed(photos::PhotoLibrary& library, const std::string& title,
                                                   std::map<std::string, std::string>& known) {
  // Looks in this run's cache, then in the library, and creates the album only when both fail. The
  // first album with an equal title wins.
  if (auto it = known.find(title); it != known.end()) return it->second;
  for (const auto& c : library.fetchAssetCollections(photos::AssetCollectionType::Album,
                                                     photos::AssetCollectionSubtype::Any)->objects())
    if (c->localizedTitle == title) return known[title] = c->localIdentifier;
  photos::ObjectPlaceholder made;
  auto done = library.performChangesAndWait(
      [&](photos::ChangeRequest& r) { made = r.creationRequestForAssetCollectionWithTitle(title); });
  if (!done) return std::unexpected(done.error().describe());
  // Remembered only after the change succeeded, so a failed creation leaves no identifier in the
  // cache.
  return known[title] = made.localIdentifier;
}

std::expected<void, std::string> applyTitles(const ImportPlan& plan, photos::PhotoLibrary& library) {
  for (const auto& t : plan.titles) {
    // Each title is a change block of its own, applied in argument order.
    auto done = library.performChangesAndWait([&](photos::ChangeRequest& r) {
      if (t.add) {
        r.creationRequestForSmartAlbum(t.rule, t.title);
        return;
      }
      auto existing = library.fetchAssetCollections(photos::AssetCollectionType::SmartAlbum, t.rule);
      // Renames the first smart album with that rule. When there is none, nothing changes and no
      // error is returned.
      if (auto c = existing->firstObject()) r.setTitle(c->localIdentifier, t.title);
    });
    if (!done) return std::unexpected(done.error().describe());
  }
  return {};
}

}  // namespace

// report may be null. Otherwise it gets one line per file, with the identifier of the file's first
// asset.
std::expected<void, std::string> runPlan(const ImportPlan& plan, photos::PhotoLibrary& library,
                                         std::vector<std::string>* report) {
  // Set before any library change in the plan. Without --authorize the status is left as it is.
  if (plan.authorization) photos::Authorization::setStatus(static_cast<photos::AuthorizationStatus>(*plan.authorization));
  if (auto titled = applyTitles(plan, library); !titled) return titled;
  std::map<std::string, std::string> albums;
  constexpr int kCopiesPerWrite = 1000;
  for (const auto& item : plan.items) {
    std::string album;
    if (!item.album.empty()) {
      // Resolved before the item's own change block, because albumNamed() may run one itself. An
      // album made here stays even if the item then fails.
      auto a = albumNamed(library, item.album, albums);
      if (!a) return std::unexpected(a.error());
      album = *a;
    }
    // Lives outside the block because the report and the later duplicates need its identifier.
    photos::ObjectPlaceholder first;
    auto added = library.performChangesAndWait([&](photos::ChangeRequest& r) {
      photos::AssetCreationRequest* creation;
      if (item.cloudURL.empty()) {
        creation = &r.creationRequestForAssetFromVideo(item.file);
      } else {
        std::error_code ec;
        auto size = static_cast<int64_t>(std::filesystem::file_size(item.file, ec));
        creation = &r.creationRequestForCloudAsset(item.file, {item.cloudURL, size, photos::sha256OfFile(item.file)});
      }
      if (item.creationSeconds) creation->creationDate = core::Date{*item.creationSeconds};
      creation->favorite = item.favorite;
      // The placeholder gives the identifier while the change is still being put together, so
      // album, edit and deletion can go into the same block as the creation.
      first = creation->placeholderForCreatedAsset();
      const std::string& id = first.localIdentifier;
      if (!album.empty()) r.addAssets(album, {id});
      if (!item.edit.empty()) r.setEdit(id, item.edit);
      if (item.trash) r.deleteAssets({id});
    });
    if (!added) return std::unexpected(item.file + ": " + added.error().describe());
    if (report) report->push_back(first.localIdentifier + " " + item.file);
    // Further copies reuse the probed files, a thousand to a transaction.
    for (int done = 1; done < item.copies;) {
      // The first asset is already done, so counting starts at 1: 2500 copies take batches of
      // 1000, 1000 and 499.
      int batch = std::min(kCopiesPerWrite, item.copies - done);
      auto copied = library.performChangesAndWait([&](photos::ChangeRequest& r) {
        std::vector<std::string> ids;
        for (int k = 0; k < batch; ++k) {
          auto& copy = r.creationRequestForDuplicateOfAsset(first.localIdentifier);
          // Continues the seconds across batches: with a date of 1000 the first duplicate gets
          // 1001 and the second 1002. This matches the span parseArguments() reserves.
          if (item.creationSeconds) copy.creationDate = core::Date{*item.creationSeconds + done + k};
          copy.favorite = item.favorite;
          ids.push_back(copy.placeholderForCreatedAsset().localIdentifier);
        }
        // Album, edit and trash are applied to the duplicates again, here by their own
        // identifiers. Album and trash take the whole batch in one call, edits go one by one.
        if (!album.empty()) r.addAssets(album, ids);
        if (!item.edit.empty())
          for (const auto& id : ids) r.setEdit(id, item.edit);
        if (item.trash) r.deleteAssets(ids);
      });
      // A failed batch ends the run, but the first asset and the finished batches stay in the
      // library.
      if (!copied) return std::unexpected(item.file + ": " + copied.error().describe());
      done += batch;
    }
  }
  return {};
}

}  // namespace photos_import
