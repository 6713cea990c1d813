/*
 * Scripted save flow for tests: it notes who asked for share options and, when told, sends the
 * delegate one whole save, synchronously and in fixed order.
 */
#include "app/editor/export_contract.h"

namespace sonvelle {

void FakeVideoExportManager::presentShareOptionsFor(ui::ViewController& presenter) {
  presentedFor.push_back(&presenter);
}

void FakeVideoExportManager::finishWith(SavingStatus status) {
  // Locking once keeps the delegate alive through all the callbacks, even if one of them drops its
  // last other owner.
  auto d = delegate_.lock();
  if (!d) return;
  d->initSavingProgress();
  d->savingWillStart();
  d->updateSavingProgressFor(status == SavingStatus::Saved ? 1.0 : 0.5);
  d->finishSavingWithStatus(static_cast<int>(status));
  if (status == SavingStatus::Failed) d->shouldResetVideoPlayer();
}

}  // namespace sonvelle
