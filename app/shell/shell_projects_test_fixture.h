#pragma once

// The project store in a fresh home folder, on the virtual clock with a phone profile and a
// window to put screens in.
#include <memory>

#include "app/services/project_store_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"

namespace sonvelle {

class ShellProjectsTest : public ProjectStoreFixture {
protected:
  void SetUp() override {
    core::Clock::useVirtual();
    ProjectStoreFixture::SetUp();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
  }
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    window.reset();
    ProjectStoreFixture::TearDown();
  }
  std::shared_ptr<ui::Window> makeWindow(std::shared_ptr<ui::ViewController> root) {
    window = std::make_shared<ui::Window>();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
  }
  static void advance(double seconds) { core::Clock::current().advance(seconds); }
  static void idle() { core::Clock::current().runUntilIdle(); }

  std::shared_ptr<ui::Window> window;
};

}  // namespace sonvelle
