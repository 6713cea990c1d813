/*
 * Draws the overlay shown during an import: a dimmed cover with a panel holding headers, a count,
 * a progress ring, a percentage and a cancel button. The constructor builds the views, and
 * layoutSubviews places them. The owner then drives it through updateCompletionCount, setProgress
 * and showDownloadProgressView, and showCancelBtn switches it to the iCloud wording with the
 * button. A press on that button goes to the delegate, which is held weakly.
 */
#include "snapwell/download_progress.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"

namespace snapwell {

namespace {

const ui::Color kRingColor{217 / 255.0, 95 / 255.0, 33 / 255.0, 1};
constexpr double kPanelWidth = 260, kPanelHeight = 280, kRingSide = 110;

std::shared_ptr<ui::Label> makeLabel(double size, ui::FontWeight weight, ui::Color color) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFont(size, weight));
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  return label;
}

}  // namespace

std::string percentText(double progress) {
  // The cast drops the fraction, so 0.5 gives "50 %" and 0.05 gives "05 %", while 0.004 becomes 0
  // and shows the processing text, as do negative values.
  long percent = static_cast<long>(progress * 100);
  if (percent <= 0) return "Processing...";
  return fmt::format("{:02d} {}", percent, "%");
}

MRWDownloadProgress::MRWDownloadProgress(const core::Rect& frame) : ui::View(frame) { buildViews(); }

// The layout the interface file would hold: a dark panel in the middle of a dimmed cover.
void MRWDownloadProgress::buildViews() {
  setBackgroundColor(ui::Color::white(0, 0.55));
  panel_ = std::make_shared<ui::View>(core::Rect{{0, 0}, {kPanelWidth, kPanelHeight}});
  panel_->setBackgroundColor(ui::Color{27 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  panel_->layer()->setCornerRadius(14);
  addSubview(panel_);

  lblHeader1 = makeLabel(17, ui::FontWeight::Bold, ui::Color::whiteColor());
  lblHeader2 = makeLabel(13, ui::FontWeight::Regular, ui::Color::white(0.75));
  lblCompletionCount = makeLabel(15, ui::FontWeight::Regular, ui::Color::whiteColor());
  lblDownloadProgress = makeLabel(15, ui::FontWeight::Bold, ui::Color::whiteColor());
  lblMsg = makeLabel(12, ui::FontWeight::Regular, ui::Color::white(0.75));
  viewDownloadProgress = std::make_shared<ZWRoundProgressViewPicker>(core::Rect{{0, 0}, {kRingSide, kRingSide}});
  btnCancel = ui::Button::buttonWithType(ui::ButtonType::System);
  btnCancel->setTitle("Cancel", ui::ControlStateNormal);
  btnCancel->addTarget(this, "btnDownloadCancelPressed:", ui::ControlEventTouchUpInside,
                       [this](auto&&...) { btnDownloadCancelPressed(); });
  for (auto view : std::initializer_list<std::shared_ptr<ui::View>>{
           lblHeader1, lblHeader2, lblCompletionCount, viewDownloadProgress, lblDownloadProgress, btnCancel})
    panel_->addSubview(view);
  // Runs last because it uses the ring created above.
  initializaion();
}

void MRWDownloadProgress::layoutSubviews() {
  auto b = bounds();
  // Only the centre depends on the cover's size; the children use fixed panel coordinates, so the
  // ring starts at x (260 - 110) / 2 = 75 and the button at (260 - 120) / 2 = 70.
  panel_->setCenter({b.size.width / 2, b.size.height / 2});
  double w = kPanelWidth;
  lblHeader1->setFrame({{0, 18}, {w, 22}});
  lblHeader2->setFrame({{0, 42}, {w, 18}});
  lblCompletionCount->setFrame({{0, 64}, {w, 20}});
  viewDownloadProgress->setFrame({{(w - kRingSide) / 2, 92}, {kRingSide, kRingSide}});
  lblDownloadProgress->setFrame({{0, 206}, {w, 20}});
  btnCancel->setFrame({{(w - 120) / 2, 234}, {120, 36}});
}

std::shared_ptr<MRWDownloadProgress> MRWDownloadProgress::initWithParentView(ui::View& parent) {
  // The overlay is not hidden here, but the idle timer is left alone until
  // showDownloadProgressView is called; the caller also has to set customDelegate to hear about a
  // cancel.
  auto overlay = std::make_shared<MRWDownloadProgress>(parent.frame());
  overlay->setCenter(parent.center());
  overlay->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  parent.addSubview(overlay);
  return overlay;
}

void MRWDownloadProgress::initializaion() {
  viewDownloadProgress->setTintColor(kRingColor);
  viewDownloadProgress->setTrackColor(kRingColor);
  viewDownloadProgress->setProgress(0, false);
}

void MRWDownloadProgress::setHeaders(const char* first, const char* second) {
  lblHeader1->setText(first);
  lblHeader2->setText(second);
}

void MRWDownloadProgress::btnDownloadCancelPressed() {
  // Hidden before the delegate is told, so it can't be pressed twice; showCancelBtn brings it
  // back. The overlay itself stays up.
  btnCancel->setHidden(true);
  setHeaders("Importing", "from library");
  if (auto delegate = customDelegate.lock()) delegate->cancelDownload();
}

void MRWDownloadProgress::updateCompletionCount(long done, long total) {
  lblCompletionCount->setText(fmt::format("{}/{}", done, total));
}

void MRWDownloadProgress::showCancelBtn() {
  btnCancel->setHidden(false);
  setHeaders("DOWNLOADING", "from iCloud");
}

void MRWDownloadProgress::setProgress(double progress) {
  viewDownloadProgress->setProgress(static_cast<float>(progress));
  lblDownloadProgress->setText(percentText(progress));
}

void MRWDownloadProgress::showDownloadProgressView(bool show) {
  setHidden(!show);
  // Keeps the device awake while the overlay shows, so a call with true needs a later one with
  // false; otherwise the timer stays disabled.
  ui::Application::shared().setIdleTimerDisabled(show);
  core::log("IdleTimerDisabled Picker : {}", show ? "YES" : "NO");
}

}  // namespace snapwell
