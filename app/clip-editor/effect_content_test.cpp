// The generated content mirror against the catalogue: every effect it lists installs through
// the real download and unpack path and leaves its frames where the renderer will look.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/services/snvl_data_controller.h"
#include "platform/cloud/database.h"
#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/net/local_mirror.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

TEST(EffectContent, MirrorCatalogueInstallsEveryEffectWhereTheRendererLooks) {
  if (!fs::exists(net::mirrorFolder() + "/database.json")) GTEST_SKIP() << "the content mirror is not generated";
  testsupport::TempDir home("effect-content");
  // Home moves to the temporary folder before the managers are used, so the effects install there.
  core::Paths::setHome(home.str());
  core::Settings::resetForTesting();
  cloud::Database::resetForTesting();
  AIEffectsDataManager::resetForTesting();
  auto manager = AIEffectsDataManager::shared();
  manager->loadRequiredAIEffectsData();
  // Three of the 19 records are not downloadable, so a count above 3 means the mirror's entries
  // have arrived.
  ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return manager->arrEffectViewModels()->size() > 3; }, 20));
  // A copy of the list, holding the same records, so the loops below don't depend on the manager's
  // own list.
  const auto records = *manager->arrEffectViewModels();
  EXPECT_EQ(records.size(), 19u);
  // Downloads wait for a catalogue with filters; until the filter fragment is in the mirror:
  if (!manager->isfirebaseDataLoaded()) manager->handleCatalogueValue(core::parseJSON(R"({"Filter": []})").value());

  int finished = 0, installed = 0;
  for (const auto& record : records) {
    if (!record->isDownloadable) continue;
    ASSERT_TRUE(record->downloadURL) << record->name;
    record->download([&](bool ok) {
      // Failures count as finished too, so a failed download shows up as a low installed count and
      // not as a timeout.
      ++finished;
      installed += ok;
    });
  }
  ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return finished == 16; }, 60));
  EXPECT_EQ(installed, 16);

  for (const auto& record : records) {
    auto model = manager->getImageUrl(record->name);
    ASSERT_TRUE(model) << record->name;
    // For these two types only the lookup by name is checked, not the frames.
    if (record->type == reelforge::EffectType::clone || record->type == reelforge::EffectType::pinkEcho) continue;
    for (int sequence : {1, 2}) {
      // The second sequence is optional and an empty name means there is none; the first must be
      // there.
      if (sequence == 2 && model->getPngSeqName(2).empty()) continue;
      // Frame numbering starts at 0000, so a sequence named "disco_" is expected to begin with
      // "disco_0000.png".
      const fs::path first =
          fs::path(model->getResourceURL(sequence).path()) / (model->getPngSeqName(sequence) + "0000.png");
      EXPECT_TRUE(fs::exists(first)) << record->name << ": " << first;
    }
  }
  // These are shared by the whole process, so they are dropped before the temporary home goes out
  // of scope.
  AIEffectsDataManager::resetForTesting();
  SNVLDataController::resetForTesting();
  cloud::Database::resetForTesting();
}

}  // namespace
}  // namespace sonvelle
