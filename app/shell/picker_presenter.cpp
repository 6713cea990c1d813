/*
 * Brings the media picker onto a screen's navigation stack once access to the photo library is
 * full. An embed call stores the screen weakly, checks or requests access and hops to the main
 * queue, where the picker is made on first use, the guards against a second push are tried and the
 * push is done. A refusal ends in an alert that leads to the app's settings. Work that runs later
 * holds the shared instance or the screen weakly and stops quietly when it is gone.
 */
#include "app/shell/picker_presenter.h"

#include <fmt/format.h>

#include "app/services/app_bundle.h"
#include "app/services/picker_analytics.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/photos/authorization.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

constexpr const char* kAppSettingsURL = "app-settings:";

// Returned by reference so that creating and resetting the instance both write to the same static
// pointer.
std::shared_ptr<PickerPresenter>& sharedSlot() {
  static std::shared_ptr<PickerPresenter> instance;
  return instance;
}

std::function<std::shared_ptr<PickerFactory>()>& defaultFactorySlot() {
  static std::function<std::shared_ptr<PickerFactory>()> make;
  return make;
}

// The platform's older status reads limited access as authorised; here limited (4) is no access.
photos::AuthorizationStatus fullStatus() {
  return photos::Authorization::authorizationStatusForAccessLevel(photos::AccessLevel::ReadWrite);
}

// A request's answer, with limited access told apart.
bool answerIsAuthorized(photos::AuthorizationStatus answer) {
  // The answer alone is not enough: if the user picks limited access and the request still reports
  // Authorized, the read-write status is Limited and the result is false.
  return answer == photos::AuthorizationStatus::Authorized && fullStatus() == photos::AuthorizationStatus::Authorized;
}

}  // namespace

std::shared_ptr<PickerPresenter> PickerPresenter::sharedInstance() {
  auto& instance = sharedSlot();
  if (!instance) {
    instance = std::make_shared<PickerPresenter>();
    // The default factory is asked just here, when the instance is made; setting another default
    // later leaves an existing instance with the factory it has.
    if (auto& make = defaultFactorySlot()) instance->factory_ = make();
  }
  return instance;
}

void PickerPresenter::resetForTesting() { sharedSlot().reset(); }

void PickerPresenter::setDefaultPickerFactory(std::function<std::shared_ptr<PickerFactory>()> make) {
  defaultFactorySlot() = std::move(make);
}

void PickerPresenter::embedOn(const std::shared_ptr<ui::ViewController>& host, long mediaType, bool animated) {
  // Stored before the access check because the push and the alert both run later and read the
  // screen from here.
  presenter = host;
  if (userAccessAuthorized()) {
    pushPickerWithMediaType(mediaType, animated);
    return;
  }
  // Weak, so a prompt left unanswered doesn't keep the bridge alive.
  std::weak_ptr<PickerPresenter> weakSelf = shared_from_this();
  photos::Authorization::requestAuthorization([weakSelf, mediaType, animated](photos::AuthorizationStatus status) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (answerIsAuthorized(status)) {
      self->pushPickerWithMediaType(mediaType, animated);
      return;
    }
    // Limited access counts as none, as do refused, restricted and denied.
    core::Queue::main().async([weakSelf] {
      if (auto s = weakSelf.lock()) showSettingAlert(s->presenter.lock());
    });
  });
}

void PickerPresenter::pushPickerWithMediaType(long mediaType, bool animated) {
  // Callers may be on any queue, such as the one that delivers the access answer; the stack and
  // the picker are touched on the main queue.
  std::weak_ptr<PickerPresenter> weakSelf = shared_from_this();
  core::Queue::main().async([weakSelf, mediaType, animated] {
    if (auto self = weakSelf.lock()) self->pushOnMain(mediaType, animated);
  });
}

void PickerPresenter::pushOnMain(long mediaType, bool animated) {
  auto host = presenter.lock();
  if (!host) return;
  // The picker is kept after the first push, so later calls show the same one, with the media type
  // and client it was made with.
  if (!mediaPicker) {
    if (!factory_) {
      core::log("MRWPickerPresenter => no picker library");
      return;
    }
    mediaPicker = factory_->mediaPickerController(mediaType, host);
    if (!mediaPicker) return;
    factory_->setEventTracker(*mediaPicker, host);
  }
  // Tried before the stack check: while a push is under way the call ends here, and once the guard
  // has run out a picker still on the stack is caught below.
  if (boolPickerIsPreparingToPresent) {
    core::log("MRWPickerPresenter => boolPickerIsPreparingToPresent");
    return;
  }
  if (stackHoldsPicker(*host)) {
    core::log("MRWPickerPresenter => Already Presented");
    boolPickerIsPreparingToPresent = false;
    return;
  }
  auto* navigation = host->navigationController();
  // Leaves before the flag is set, so a host without a navigation controller doesn't block the
  // next attempt.
  if (!navigation) return;
  factory_->setBoolShouldShow4kVideo(*mediaPicker, true);
  // Set before the push and cleared 0.5 s later: a second call at 0.3 s is refused by the flag,
  // one at 0.6 s goes on to the stack check.
  boolPickerIsPreparingToPresent = true;
  navigation->pushViewController(mediaPicker, animated);
  std::weak_ptr<PickerPresenter> weakSelf = shared_from_this();
  core::Queue::main().asyncAfter(kPushGuardSeconds, [weakSelf] {
    if (auto self = weakSelf.lock()) self->boolPickerIsPreparingToPresent = false;
  });
  sendLibraryReportOnce();
}

bool PickerPresenter::stackHoldsPicker(const ui::ViewController& host) const {
  // Without a navigation controller or a factory no picker can be recognised, so the answer is
  // false.
  auto* navigation = host.navigationController();
  if (!navigation || !factory_) return false;
  for (const auto& controller : navigation->viewControllers())
    if (factory_->isPicker(controller.get())) return true;
  return false;
}

void PickerPresenter::sendLibraryReportOnce() {
  if (libraryReported_) return;
  // Set before sending, so the report goes out once for this instance, however often the picker is
  // pushed.
  libraryReported_ = true;
  PickerAnalytics().sendPickerEvents();
}

bool PickerPresenter::userAccessAuthorized() const { return fullStatus() == photos::AuthorizationStatus::Authorized; }

void PickerPresenter::askForAuthorization(int, std::function<void()> onGranted) {
  // With full access already given, nothing is asked and onGranted is not run; a caller has to
  // handle that case itself.
  if (userAccessAuthorized()) return;
  photos::Authorization::requestAuthorization([onGranted = std::move(onGranted)](photos::AuthorizationStatus status) {
    core::Queue::main().async([onGranted, status] {
      // Granted without a block to run: nothing to say (telling the user access was denied
      // would be wrong).
      if (answerIsAuthorized(status)) {
        if (onGranted) onGranted();
        return;
      }
      // No presenter is needed on this road: the alert goes over whatever screen is visible when
      // the answer arrives.
      showSettingAlert(visibleViewController());
    });
  });
}

std::string PickerPresenter::appDisplayName() {
  if (auto info = AppBundle::plist("Info")) {
    std::string name = (*info)["CFBundleDisplayName"].stringValue();
    if (!name.empty()) return name;
  }
  // Used when the Info plist is not found or its display name is empty, so the alert's sentence
  // keeps a subject.
  return "Sonvelle";
}

void PickerPresenter::showSettingAlert(const std::shared_ptr<ui::ViewController>& host) {
  if (!host) return;
  // The alert is presented in a later main-queue turn; the weak reference lets a screen that
  // closes in between go, and no alert is shown then.
  std::weak_ptr<ui::ViewController> weakHost = host;
  core::Queue::main().async([weakHost] {
    auto target = weakHost.lock();
    if (!target) return;
    auto alert = ui::AlertController::alertControllerWithTitle(
        "Permission Denied!",
        fmt::format("{} does not have access to Photo Library. Open Settings and enable access. Thank you.",
                    appDisplayName()),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
    alert->addAction(ui::AlertAction::make("Settings", ui::AlertActionStyle::Default, [](ui::AlertAction&) {
      auto& application = ui::Application::shared();
      if (application.canOpenURL(kAppSettingsURL)) application.openURL(kAppSettingsURL);
    }));
    target->presentViewController(alert, true);
  });
}

std::shared_ptr<ui::ViewController> PickerPresenter::visibleViewController() {
  auto& application = ui::Application::shared();
  ui::Window* window = nullptr;
  if (auto delegate = application.delegate(); delegate && delegate->window) window = delegate->window.get();
  // The key window is a fallback for when there is no delegate or the delegate has no window.
  if (!window) window = application.keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) return nullptr;
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root)) {
    auto* visible = navigation->visibleViewController();
    // The navigation controller hands out a raw pointer, so shared ownership is taken from the
    // screen itself; with no visible screen the root is returned.
    return visible ? visible->shared_from_this() : root;
  }
  return root;
}

}  // namespace sonvelle
