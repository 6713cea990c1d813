/*
 * Checks that the fake export manager reports to its delegate in a fixed order, and that the fake
 * picker presenter runs a waiting block once at most.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/export_contract.h"
#include "app/editor/shell_contract.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {
namespace {

struct Recorder : MRWVideoExporterDelegate {
  std::vector<std::string> calls;
  void initSavingProgress() override { calls.push_back("init"); }
  void savingWillStart() override { calls.push_back("start"); }
  void finishSavingWithStatus(int s) override { calls.push_back("finish " + std::to_string(s)); }
  void shouldResetVideoPlayer() override { calls.push_back("reset"); }
};

TEST(FakeExportManager, ReportsInOrderAndOnlyToALiveDelegate) {
  FakeVideoExportManager m;
  auto d = std::make_shared<Recorder>();
  m.setVeExportDelegate(d);
  ui::ViewController presenter;
  m.presentShareOptionsFor(presenter);
  ASSERT_EQ(m.presentedFor.size(), 1u);

  m.finishWith(SavingStatus::Failed);
  // The failed status arrives as the integer 4, between the start and the player reset.
  EXPECT_EQ(d->calls, (std::vector<std::string>{"init", "start", "finish 4", "reset"}));

  d.reset();
  m.finishWith(SavingStatus::Saved);  // a gone delegate is simply not told
}

TEST(FakePickerPresenter, GrantRunsTheBlockOnceAndAuthorisedAsksNothing) {
  FakePickerPresenter p;
  int ran = 0;
  p.askForAuthorization(0, [&] { ++ran; });
  p.grant();
  p.grant();
  EXPECT_EQ(ran, 1);
  p.askForAuthorization(0, [&] { ++ran; });
  // Once authorised, a further request neither runs its block nor counts: ran and requests both
  // stay 1.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(p.requests, 1);

  FakePickerPresenter denied;
  denied.askForAuthorization(0, [&] { ++ran; });
  denied.deny();
  // ran is shared with the first presenter, so 1 here means the denied block did not run.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(denied.settingsAlerts, 1);
}

}  // namespace
}  // namespace sonvelle
