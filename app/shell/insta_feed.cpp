/*
 * Fetches recent posts over HTTP and turns the JSON answer into records, leaving unset what is
 * missing or of the wrong type. InstagramManager builds the request from two settings, allows one
 * at a time through task_, which the mutex guards, and hands the body to InstaResponse, which
 * builds the nested records from the top down. Results reach the caller on the main queue, never
 * from inside fetch.
 */
#include "app/shell/insta_feed.h"

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/core/url.h"
#include "platform/net/curl_http_client.h"

namespace sonvelle {

namespace {

std::optional<std::string> textFor(const core::Value& info, std::string_view key) {
  const core::Value* v = info.find(key);
  return v && v->isString() ? std::optional(v->stringValue()) : std::nullopt;
}

std::optional<double> number(const core::Value& info, std::string_view key) {
  const core::Value* v = info.find(key);
  return v && v->isNumber() ? std::optional(v->doubleValue()) : std::nullopt;
}

// A dictionary without usable keys still gives an image, with all its fields unset; only a missing
// or wrongly typed entry gives none.
std::optional<InstaImage> image(const core::Value& images, std::string_view key) {
  const core::Value* v = images.find(key);
  if (!v || !v->isDictionary()) return std::nullopt;
  return InstaImage::initWithInfo(*v);
}

}  // namespace

InstaImage InstaImage::initWithInfo(const core::Value& info) {
  return {number(info, "width"), number(info, "height"), textFor(info, "url")};
}

FeedCaption FeedCaption::initWithInfo(const core::Value& info) {
  FeedCaption c{textFor(info, "id"), textFor(info, "text"), info["tags"], std::nullopt};
  // The count sits one level down: {"likes": {"count": 12}} gives 12, while a bare number under
  // "likes" leaves it unset.
  if (const core::Value* likes = info.find("likes"); likes && likes->isDictionary()) c.likes = number(*likes, "count");
  return c;
}

InstaFeed InstaFeed::initWithInfo(const core::Value& info) {
  InstaFeed f;
  f.insID = textFor(info, "id");
  const core::Value& images = info["images"];
  f.thumbnail = image(images, "thumbnail");
  f.low = image(images, "low_resolution");
  f.standard = image(images, "standard_resolution");
  if (const core::Value* caption = info.find("caption"); caption && caption->isDictionary())
    f.caption = FeedCaption::initWithInfo(*caption);
  return f;
}

InstaResponse InstaResponse::initWithInfo(const core::Value& info) {
  InstaResponse r;
  // Items that aren't dictionaries are dropped, so the list can be shorter than the array received
  // and positions may not match.
  if (const core::Value* data = info.find("data"); data && data->isArray())
    for (const auto& item : data->arrayValue())
      if (item.isDictionary()) r.data.push_back(InstaFeed::initWithInfo(item));
  r.meta = info["meta"];
  r.pagination = info["pagination"];
  return r;
}

InstagramManager& InstagramManager::shared() {
  static InstagramManager manager;
  return manager;
}

bool InstagramManager::isFetching() const {
  std::lock_guard lock(mutex_);
  return task_ != nullptr;
}

void InstagramManager::fetch(Completion completion) {
  std::unique_lock lock(mutex_);
  if (task_) return;
  std::string base = core::Settings::shared().string("photo_feed_api_url");
  std::string token = core::Settings::shared().string("photo_feed_access_token");
  // The path added below starts with a slash, so one at the end of the setting would double it.
  if (!base.empty() && base.back() == '/') base.pop_back();
  // The token is a setting and never written to the log.
  auto url = core::URL::fromString(
      base + "/v1/users/self/media/recent?access_token=" + core::percentEncodePathComponent(token));
  if (base.empty() || !url) {
    core::log("Photo feed: no API address");
    // Posted and not called directly, so that the caller sees the same order as with a real
    // request. Both arguments are empty, and task_ stays unset, so a later fetch can try again.
    core::Queue::main().async([completion] {
      if (completion) completion(std::nullopt, std::nullopt);
    });
    return;
  }
  auto client = client_ ? client_ : net::CurlHTTPClient::shared();
  task_ =
      client->dataTask(net::Request(*url), [this, completion](const net::Response& response, const std::string& body,
                                                              const std::optional<net::TaskError>& error) {
        {
          // Cleared before the completion is posted, so a completion may start the next fetch. The
          // lock ends with this block and isn't held while parsing.
          std::lock_guard lock(mutex_);
          task_.reset();
        }
        std::optional<InstaResponse> answer;
        // A 200 whose body can't be parsed still counts as an answer, built from an empty value.
        if (!error && response.status == 200)
          answer = InstaResponse::initWithInfo(core::parseJSON(body).value_or(core::Value()));
        core::Queue::main().async([completion, answer, error] {
          // Another status without a transport error, such as 404, gives the completion neither a
          // response nor an error.
          if (completion) completion(answer, answer ? std::nullopt : error);
        });
      });
  // This copy keeps the task alive through resume(), even if the callback has already reset task_.
  auto started = task_;
  lock.unlock();  // a client may answer on this thread
  started->resume();
}

}  // namespace sonvelle
