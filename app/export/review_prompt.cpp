/*
 * Answers a review request by writing one log line.
 */
#include "app/export/review_prompt.h"

#include "platform/core/log.h"

namespace sonvelle {

void LoggingReviewPrompt::requestReview() { core::log("Review prompt requested"); }

}  // namespace sonvelle
