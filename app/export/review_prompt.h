#pragma once

#include <memory>

namespace sonvelle {

// The platform's review prompt as the save flow asks for it. The real store review belongs to
// the app shell's platform piece; until it is wired in, the default only logs the request.
class ReviewPrompt {
public:
  virtual ~ReviewPrompt() = default;
  virtual void requestReview() = 0;
};

class LoggingReviewPrompt : public ReviewPrompt {
public:
  void requestReview() override;
};

class RecordingReviewPrompt : public ReviewPrompt {
public:
  void requestReview() override { ++requests; }
  int requests = 0;
};

}  // namespace sonvelle
