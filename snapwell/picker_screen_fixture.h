#pragma once

#include "platform/photos/authorization.h"
#include "platform/ui/application.h"
#include "testsupport/photo_library.h"

namespace snapwell {

// The picker's screens under test: a fresh library folder, a fresh application on a phone,
// library access granted.
class PickerScreenFixture : public testsupport::PhotoLibraryFixture {
protected:
  void SetUp() override {
    PhotoLibraryFixture::SetUp();
    ui::Application::shared().resetForTesting();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
    photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  }
};

}  // namespace snapwell
