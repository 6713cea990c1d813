/*
 * Fetches a page over HTTP and shows its readable text in one label inside a scroll view.
 * loadRequest checks the address and starts a task; the completion turns the body into text and
 * then hops to the main queue, where the label, the stored text and the delegate are touched.
 * Setting new text asks for a layout, and layoutSubviews then sizes the label and the scrollable
 * content to it. The callbacks hold the view weakly, so a view destroyed during a load is left
 * alone and its delegate hears nothing.
 */
#include "app/shell/web_view.h"

#include <cctype>

#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/net/curl_http_client.h"

namespace sonvelle {

WebView::WebView(const core::Rect& frame, std::shared_ptr<net::HTTPClient> client)
    : ui::ScrollView(frame), client_(std::move(client)), label_(std::make_shared<ui::Label>()) {
  label_->setNumberOfLines(0);
  label_->setTextColor(ui::Color::whiteColor());
  label_->setFont(ui::Font::systemFont(15));
  addSubview(label_);
}

void WebView::layoutSubviews() {
  ui::ScrollView::layoutSubviews();
  // The 32 is a margin of 16 on both sides: a view 320 wide gives the label 288, and text 100 high
  // gives content 132 high.
  const double width = bounds().width() - 32;
  core::Size fit = label_->sizeThatFits({width, 1e6});
  label_->setFrame(core::Rect::make(16, 16, width, fit.height));
  setContentSize({bounds().width(), fit.height + 32});
}

std::string WebView::textOfHTML(const std::string& html) {
  std::string out;
  size_t i = 0;
  // Only the page is lowered, so word must be passed in lower case. Reaching the end of the page
  // counts as no match.
  auto lowerAt = [&](size_t at, const char* word) {
    for (size_t k = 0; word[k]; ++k)
      if (at + k >= html.size() || std::tolower((unsigned char)html[at + k]) != word[k]) return false;
    return true;
  };
  while (i < html.size()) {
    if (html[i] == '<') {
      for (const char* skipped : {"script", "style"}) {
        if (lowerAt(i + 1, skipped)) {
          std::string close = std::string("</") + skipped;
          size_t end = i;
          while (end < html.size() && !lowerAt(end, close.c_str())) ++end;
          // Stops at the closing tag, which the search for '>' below then drops; an unclosed
          // script or style swallows the rest of the page.
          i = end;
        }
      }
      bool block = lowerAt(i + 1, "p") || lowerAt(i + 1, "br") || lowerAt(i + 1, "/p") || lowerAt(i + 1, "li") ||
                   lowerAt(i + 1, "h") || lowerAt(i + 1, "/h") || lowerAt(i + 1, "div");
      size_t end = html.find('>', i);
      i = end == std::string::npos ? html.size() : end + 1;
      // Breaks never open the text or double up: <p>a</p><p>b</p> gives a and b on two lines.
      if (block && !out.empty() && out.back() != '\n') out += '\n';
      continue;
    }
    if (html[i] == '&') {
      static const std::pair<const char*, const char*> kEntities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
      bool decoded = false;
      // Decoded text is not scanned again, so &amp;lt; comes out as &lt;. An unknown entity is
      // copied as it stands.
      for (auto [entity, text] : kEntities)
        if (html.compare(i, std::string(entity).size(), entity) == 0) {
          out += text;
          i += std::string(entity).size();
          decoded = true;
          break;
        }
      if (decoded) continue;
    }
    char c = html[i++];
    if (std::isspace((unsigned char)c)) {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && std::isspace((unsigned char)out.back())) out.pop_back();
  return out;
}

void WebView::loadRequest(const std::string& address) {
  auto url = core::URL::fromString(address);
  std::weak_ptr<ui::View> weak = weak_from_this();
  auto fail = [weak](const std::string& why) {
    if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
      if (auto d = self->delegate.lock()) d->didFailLoadWithError(*self, why);
  };
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
    // Goes through the queue although the answer is known, so the delegate is not called from
    // inside loadRequest.
    core::Queue::main().async([fail] { fail("not a web address"); });
    return;
  }
  auto client = client_ ? client_ : net::CurlHTTPClient::shared();
  task_ = client->dataTask(net::Request(*url), [weak, fail](const net::Response& response, const std::string& body,
                                                            const std::optional<net::TaskError>& error) {
    // Integer division accepts 200 to 299: 204 / 100 is 2, 304 / 100 is 3.
    std::string text = !error && response.status / 100 == 2 ? textOfHTML(body) : "";
    bool ok = !error && response.status / 100 == 2;
    std::string why = error ? error->error.message : "status " + std::to_string(response.status);
    core::Queue::main().async([weak, fail, ok, text, why] {
      auto self = std::static_pointer_cast<WebView>(weak.lock());
      if (!self) return;
      self->task_.reset();
      if (!ok) return fail(why);
      self->text_ = text;
      self->label_->setText(text);
      self->setNeedsLayout();
      if (auto d = self->delegate.lock()) d->webViewDidFinishLoad(*self);
    });
  });
  task_->resume();
}

}  // namespace sonvelle
