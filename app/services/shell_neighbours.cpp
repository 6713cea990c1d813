#include "app/services/shell_neighbours.h"

#include <filesystem>
#include <mutex>

#include "app/services/resettable_shared.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace sonvelle {

namespace {
ResettableShared<ShellNeighbours> neighboursSlot;
ResettableShared<PromotionSource> promotionsSlot;
}  // namespace

void ShellNeighbours::loadRequiredAIEffectsData() { core::log("AI effects catalogue: not available in this build"); }

std::string ShellNeighbours::createDirectoryAtPath(const std::string& name) {
  auto path = core::safeJoin(core::Paths::documents(), name);
  // A name that cannot be joined under Documents yields an empty string, and nothing is created.
  if (!path) return "";
  std::error_code ec;
  std::filesystem::create_directories(*path, ec);
  // A failed creation is only logged and the path is still returned, so a non-empty result does
  // not prove that the folder exists.
  if (ec) core::log("Could not create {}: {}", *path, ec.message());
  return *path;
}

void ShellNeighbours::startMusicCatalogue() { core::log("Music catalogue: not available in this build"); }
void ShellNeighbours::setPromoMusicDelegate(void*) {}
void ShellNeighbours::clearSavedVideo() {}

std::shared_ptr<ShellNeighbours> ShellNeighbours::shared() {
  return neighboursSlot.get([] { return std::make_shared<ShellNeighbours>(); });
}
void ShellNeighbours::setShared(std::shared_ptr<ShellNeighbours> neighbours) {
  neighboursSlot.set(std::move(neighbours));
}

std::string RecordingShellNeighbours::createDirectoryAtPath(const std::string& name) {
  calls.push_back("createDirectoryAtPath " + name);
  return ShellNeighbours::createDirectoryAtPath(name);
}

void PromotionSource::readOnce(Answer first, Answer) {
  // Answers with an empty list before `readOnce` returns; the change callback is dropped.
  if (first) first({});
}

std::shared_ptr<PromotionViewer> PromotionSource::embedInView(const std::shared_ptr<ui::View>&,
                                                              const std::vector<PromotionInfo>&) {
  return nullptr;
}

std::shared_ptr<PromotionSource> PromotionSource::shared() {
  return promotionsSlot.get([] { return std::make_shared<PromotionSource>(); });
}
void PromotionSource::setShared(std::shared_ptr<PromotionSource> source) { promotionsSlot.set(std::move(source)); }

void RecordingPromotionSource::readOnce(Answer firstAnswer, Answer changeAnswer) {
  ++reads;
  first = std::move(firstAnswer);
  onChange = std::move(changeAnswer);
}

std::shared_ptr<PromotionViewer> RecordingPromotionSource::embedInView(const std::shared_ptr<ui::View>&,
                                                                       const std::vector<PromotionInfo>& promotions) {
  auto viewer = std::make_shared<Viewer>();
  // The embedded count becomes the first update, so embedding three promotions leaves `updates` as
  // {3}.
  viewer->updates.push_back(promotions.size());
  viewers.push_back(viewer);
  return viewer;
}

void RecordingPromotionSource::answerFirst(const std::vector<PromotionInfo>& promotions) {
  if (first) first(promotions);
}

void RecordingPromotionSource::change(const std::vector<PromotionInfo>& promotions) {
  if (onChange) onChange(promotions);
}

}  // namespace sonvelle
