/*
 * Checks camera access against real preference files in temporary homes. Each table row prepares a
 * home, a setting, a stored status and a hook, sends one request, waits for the answer through a
 * promise, then reopens the file to see which status was kept. A last test feeds in a number that
 * is not a status.
 */
#include "platform/media/camera_authorization.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

using Status = CameraAuthorizationStatus;

class CameraAuthorizationTest : public ::testing::Test {
protected:
  // The hook and the open store are process-wide, so they are dropped on both sides of a test to
  // keep one from leaking into the next.
  void SetUp() override { CameraAuthorization::resetForTesting(); }
  void TearDown() override { CameraAuthorization::resetForTesting(); }
  testsupport::TempDir dir{"camera-access"};
};

// What a request answers from each starting point, and that the answer outlives the process's
// memory of it (it is read back from the home folder).
TEST_F(CameraAuthorizationTest, RequestAnswersOnAWorkerAndTheStatusIsKeptInTheHome) {
  struct Case {
    const char* name;
    Status before;
    const char* setting;  // "requestAnswer" in the file; "" leaves it unset
    // nullopt installs no hook, so the setting decides; false is a hook that refuses.
    std::optional<bool> hook;
    bool granted;
    Status after;
  };
  const Case cases[] = {
      {"default grants", Status::NotDetermined, "", std::nullopt, true, Status::Authorized},
      {"setting denies", Status::NotDetermined, "deny", std::nullopt, false, Status::Denied},
      {"the hook overrides the setting", Status::NotDetermined, "deny", true, true, Status::Authorized},
      {"denied stays denied", Status::Denied, "", true, false, Status::Denied},
      {"restricted stays restricted", Status::Restricted, "", true, false, Status::Restricted},
      {"authorised answers at once", Status::Authorized, "deny", false, true, Status::Authorized},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each row keeps the status decided in one row from answering the next.
    core::Paths::setHome(dir.file("home" + std::to_string(round++)));
    // Must follow setHome(), since an open store keeps its old path.
    CameraAuthorization::resetForTesting();
    // Written before this round first opens the class's own store.
    if (*c.setting)
      core::UserDefaults(core::Paths::preferences() + "/camera-access.json").setString("requestAnswer", c.setting);
    if (c.before != Status::NotDetermined) CameraAuthorization::setStatus(c.before);
    if (c.hook) CameraAuthorization::setRequestHook([answer = *c.hook] { return answer; });
    EXPECT_EQ(CameraAuthorization::authorizationStatus(), c.before);

    std::promise<std::pair<bool, std::thread::id>> answered;
    CameraAuthorization::requestAccess([&answered](bool granted) {
      answered.set_value({granted, std::this_thread::get_id()});
    });
    auto future = answered.get_future();
    // The limit turns a handler that never runs into a failure instead of a hang.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [granted, thread] = future.get();
    EXPECT_EQ(granted, c.granted);
    EXPECT_NE(thread, std::this_thread::get_id()) << "answers on a worker";

    CameraAuthorization::resetForTesting();  // read back from the file
    EXPECT_EQ(CameraAuthorization::authorizationStatus(), c.after);
  }
}

TEST_F(CameraAuthorizationTest, AStatusOutsideTheKnownValuesReadsAsNotDetermined) {
  core::Paths::setHome(dir.file("home"));
  // 9 lies just outside the accepted 0 to 3.
  core::UserDefaults(core::Paths::preferences() + "/camera-access.json").setInteger("status", 9);
  EXPECT_EQ(CameraAuthorization::authorizationStatus(), Status::NotDetermined);
}

}  // namespace
}  // namespace media
