#pragma once

#include <memory>

namespace sys {

// The platform's in-app review prompt. There is no app store here: the real one only logs.
class StoreReview {
public:
  virtual ~StoreReview() = default;
  virtual void requestReview() = 0;

  static std::shared_ptr<StoreReview> shared();                // a LoggingStoreReview by default
  static void setShared(std::shared_ptr<StoreReview> review);  // null: back to the default
};

class LoggingStoreReview : public StoreReview {
public:
  void requestReview() override;
};

class RecordingStoreReview : public StoreReview {
public:
  void requestReview() override { ++requests; }
  int requests = 0;
};

}  // namespace sys
