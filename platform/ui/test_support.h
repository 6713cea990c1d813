/*
 * Puts the state that ui tests share, such as the clock, the application and the device profile,
 * into a known condition around each test, and offers helpers for windows, callback order and
 * colours. A test usually makes its window after setup and then moves time by hand through the
 * virtual clock. Recording controllers can share one log, which shows the order of callbacks
 * between controllers as well as within one.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/ui.h"

namespace ui::testing {

// Every ui test runs on the virtual clock with a fresh application and a phone profile.
class UITest : public ::testing::Test {
protected:
  // A fixture that overrides this must call it before making windows or views, as the reset would
  // otherwise come after them.
  void SetUp() override {
    core::Clock::useVirtual();
    Application::shared().resetForTesting();
    Device::current().setProfile(DeviceProfile::phone());
    setCurrentUserInterfaceStyle(UserInterfaceStyle::Light);
  }
  // Pending work runs while the window still exists; the fixture then lets go of the window before
  // the application is reset.
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    window.reset();
    Application::shared().resetForTesting();
  }
  std::shared_ptr<Window> makeWindow(std::shared_ptr<ViewController> root) {
    window = std::make_shared<Window>();
    // The root is set before the window is shown, so it is in place when the window becomes key.
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
  }
  static void advance(double seconds) { core::Clock::current().advance(seconds); }
  static void idle() { core::Clock::current().runUntilIdle(); }

  std::shared_ptr<Window> window;
};

// A controller that writes its callbacks into a shared log as "<name>.<callback>".
class RecordingController : public ViewController {
public:
  RecordingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
      : name_(std::move(name)), log_(std::move(log)) {
    // Reads the member because the parameter has already been moved from.
    setTitle(name_);
  }
  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool) override { note("viewWillAppear"); }
  void viewDidAppear(bool) override { note("viewDidAppear"); }
  void viewWillDisappear(bool) override { note("viewWillDisappear"); }
  void viewDidDisappear(bool) override { note("viewDidDisappear"); }
  void viewWillLayoutSubviews() override {
    // Passes are counted even with logLayout off, so a test can check layout without layout
    // entries mixing into its expected callback order.
    ++layoutPasses;
    if (logLayout) note("viewWillLayoutSubviews");
  }
  void viewDidLayoutSubviews() override {
    if (logLayout) note("viewDidLayoutSubviews");
  }
  // The log pointer is used unchecked, so the controller must be given a non-null vector.
  void note(const std::string& what) { log_->push_back(name_ + "." + what); }
  int layoutPasses = 0;
  bool logLayout = false;

private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
};

inline std::string pixelString(const Color& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.red, c.green, c.blue, c.alpha);
  return buf;
}

// True when two colours agree within tol on every component.
inline ::testing::AssertionResult near(const Color& got, const Color& want, double tol = 0.02) {
  // The tolerance applies to each component separately, not to their sum: with 0.02, a red of 0.51
  // matches 0.50 but 0.53 does not.
  if (std::abs(got.red - want.red) <= tol && std::abs(got.green - want.green) <= tol &&
      std::abs(got.blue - want.blue) <= tol && std::abs(got.alpha - want.alpha) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << pixelString(got) << ", want " << pixelString(want);
}

}  // namespace ui::testing
