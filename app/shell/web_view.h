#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_client.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace sonvelle {

class WebView;

class WebViewDelegate {
public:
  virtual ~WebViewDelegate() = default;
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void didFailLoadWithError(WebView&, const std::string& /*error*/) {}
};

// Stands in for a web view (there is no HTML engine here): loads a page through the HTTP
// client and shows its text without tags, scripts or styles. Answers on the main queue.
class WebView : public ui::ScrollView {
public:
  explicit WebView(const core::Rect& frame, std::shared_ptr<net::HTTPClient> client = nullptr);
  std::weak_ptr<WebViewDelegate> delegate;
  void loadRequest(const std::string& address);
  const std::string& text() const { return text_; }
  // The readable text of an HTML page: tags dropped, script and style bodies skipped, common
  // entities decoded, runs of blanks folded.
  static std::string textOfHTML(const std::string& html);
  void layoutSubviews() override;

private:
  std::shared_ptr<net::HTTPClient> client_;
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<net::Task> task_;
  std::string text_;
};

}  // namespace sonvelle
