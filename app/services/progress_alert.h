#pragma once

#include <memory>

#include "app/services/circular_progress_view.h"
#include "platform/ui/alert.h"

namespace sonvelle {

class ProgressAlertDelegate {
public:
  virtual ~ProgressAlertDelegate() = default;
  virtual void cancelAction() = 0;
};

// A modal alert with a progress ring, two lines of text and "Cancel", shown while the person
// mask is prepared.
class ProgressAlert {
public:
  ProgressAlert();
  virtual ~ProgressAlert() = default;

  std::weak_ptr<ProgressAlertDelegate> delegate() const { return *delegate_; }
  void setDelegate(std::weak_ptr<ProgressAlertDelegate> delegate) { *delegate_ = std::move(delegate); }
  // On the top-most controller of the key window; nothing without one.
  void show();
  void setProgressWithValue(float percent);
  void dismiss();

  std::shared_ptr<ui::AlertController> alertCtrl;
  std::shared_ptr<CircularProgressView> progressView;

protected:
  virtual void buildAlert();

private:
  // Shared with the Cancel action, which may outlive this object while the alert is up.
  std::shared_ptr<std::weak_ptr<ProgressAlertDelegate>> delegate_ =
      std::make_shared<std::weak_ptr<ProgressAlertDelegate>>();
};

}  // namespace sonvelle
