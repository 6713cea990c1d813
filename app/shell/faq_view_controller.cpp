/*
 * Shows a list of help questions and, for the chosen one, a second screen with either a web page
 * or plain text. The list controller builds its views, loads the questions and then connects
 * itself as data source and delegate; a tap fetches the content controller from the storyboard and
 * gives it the question before presenting it. The content controller picks its mode from whether
 * the question has an address, then follows the web view's callbacks to show the page or an error.
 * registerFAQScenes has to run before either screen is looked up by identifier.
 */
#include "app/shell/faq_view_controller.h"

#include "app/services/device_detector.h"
#include "app/services/app_storyboard.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "wickbase/internet_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr const char* kCellIdentifier = "FAQCollectionViewCellIdentifier";
bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }
}  // namespace

// Creates the subviews without frames; layoutSubviews places them once the cell has a size. The
// content view keeps them alive, while the members only refer to them weakly.
FAQCollectionViewCell::FAQCollectionViewCell() {
  auto label = std::make_shared<ui::Label>();
  label->setNumberOfLines(2);
  label->setTextColor(ui::Color::whiteColor());
  label->setFont(ui::Font::systemFont(16));
  contentView()->addSubview(label);
  lblFAQDescription = label;
  auto line = std::make_shared<ui::View>();
  line->setBackgroundColor(ui::Color(1, 1, 1, 0.12));
  contentView()->addSubview(line);
  viewSeparator = line;
}

// Runs again whenever the cell's size changes, so nothing here may depend on an earlier frame. At
// a width of 375 the label and the line are both 335 wide, and the line takes the last point of
// the height.
void FAQCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  if (auto l = lblFAQDescription.lock()) l->setFrame(core::Rect::make(20, 0, b.width() - 40, b.height()));
  if (auto s = viewSeparator.lock()) s->setFrame(core::Rect::make(20, b.height() - 1, b.width() - 40, 1));
}

// Builds the page address from the configured site, adding a slash only if the site does not
// already end in one. Without a configured site the page stays unset, and the content screen then
// takes its text branch instead of loading anything.
std::vector<FAQModels> FAQViewController::loadFAQuestions() {
  std::string site = core::Settings::shared().string("help_site_url");
  std::optional<std::string> page;
  if (!site.empty()) page = site + (site.back() == '/' ? "" : "/") + "en-us/ht204406";
  return {FAQModels{"Use iCloud Music", "How to use iCloud music?", page, ""}};
}

// Pads get a fixed row height of 60. Elsewhere the height grows with the width: 320 gives 60, and
// 375 gives 70.3125.
core::Size FAQViewController::cellSize(double width) { return {width, isPad() ? 60.0 : 0.1875 * width}; }

// The status bar stays visible only on phones with a notch.
bool FAQViewController::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

void FAQViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  // The list starts at 64, below the close button, which covers 20 to 60. Its flexible width and
  // height let it follow the root view when that is resized.
  auto list = std::make_shared<ui::CollectionView>(
      core::Rect::make(0, 64, root->bounds().width(), root->bounds().height() - 64), layout);
  list->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(list);
  auto cross = std::make_shared<ui::Button>();
  cross->setFrame(core::Rect::make(root->bounds().width() - 56, 20, 40, 40));
  cross->setTitle("✕", ui::ControlStateNormal);
  // The callback captures the bare controller pointer, so the button must not fire after the
  // controller is gone.
  cross->addTarget(this, "btnCrossPressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control&, const ui::Event*) { btnCrossPressed(); });
  root->addSubview(cross);
  // A weak reference: the list stays alive because it was already added to the root view.
  colFAQuestions = list;
  setView(root);
}

void FAQViewController::viewDidLoad() {
  // The questions are loaded before the list is connected, so the reload below already finds them.
  arrFAQuestions = loadFAQuestions();
  if (auto list = colFAQuestions.lock()) {
    // shared_from_this needs a controller owned by a shared_ptr, which the factories in
    // registerFAQScenes provide.
    auto self = std::static_pointer_cast<FAQViewController>(shared_from_this());
    // The cell class must be registered under this identifier before the reload, because
    // cellForItemAtIndexPath dequeues by it.
    list->registerClass([] { return std::make_shared<FAQCollectionViewCell>(); }, kCellIdentifier);
    list->delegate = self;
    list->dataSource = self;
    list->reloadData();
  }
}

std::shared_ptr<ui::CollectionViewCell> FAQViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                  const ui::IndexPath& ip) {
  // A dequeued cell may have shown another question, so the text and the separator's visibility
  // are both set anew. The cast is unchecked and relies on the class registered in viewDidLoad.
  auto cell =
      std::static_pointer_cast<FAQCollectionViewCell>(view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip));
  if (size_t(ip.item) < arrFAQuestions.size()) {
    if (auto l = cell->lblFAQDescription.lock()) l->setText(arrFAQuestions[size_t(ip.item)].strFAQDesctiption);
    // The last row has no line below it. With a single question, item 0 gives 0 + 1 == 1, so its
    // separator is hidden.
    if (auto s = cell->viewSeparator.lock()) s->setHidden(size_t(ip.item) + 1 == arrFAQuestions.size());
  }
  return cell;
}

std::optional<core::Size> FAQViewController::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                    const ui::IndexPath&) {
  // The width comes from the controller's root view, so rows span the full screen width.
  return cellSize(view()->bounds().width());
}

void FAQViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  if (size_t(ip.item) < arrFAQuestions.size()) loadDataForModel(arrFAQuestions[size_t(ip.item)]);
}

void FAQViewController::loadDataForModel(const FAQModels& model) {
  auto content = std::dynamic_pointer_cast<FAQContentViewController>(
      AppStoryboard::storyboard(kStoryboard)->viewControllerByStoryboardID(FAQContentViewController::kIdentifier));
  // The cast gives null if the storyboard's controller is of another type; the tap then has no
  // effect.
  if (!content) return;
  // Must come before presenting, since the content screen reads the model in viewDidLoad and does
  // not look at it again later.
  content->modelFAQ = model;
  content->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  presentViewController(content, true);
}

bool FAQContentViewController::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

void FAQContentViewController::loadView() {
  const core::Rect screen = ui::Screen::main().bounds();
  auto parent = std::make_shared<MRWResizeParentView>(screen);
  parent->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto back = std::make_shared<ui::Button>();
  back->setFrame(core::Rect::make(8, 20, 60, 40));
  back->setTitle("Back", ui::ControlStateNormal);
  back->addTarget(this, "btnBackPressed:", ui::ControlEventTouchUpInside,
                  [this](ui::Control&, const ui::Event*) { btnBackPressed(); });
  parent->addSubview(back);
  auto title = std::make_shared<ui::Label>(core::Rect::make(70, 20, screen.width() - 140, 40));
  title->setTextColor(ui::Color::whiteColor());
  title->setFont(ui::Font::boldSystemFont(17));
  title->setTextAlignment(ui::TextAlignment::Center);
  parent->addSubview(title);
  const core::Rect body = core::Rect::make(0, 64, screen.width(), screen.height() - 64);
  auto web = std::make_shared<WebView>(body);
  web->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  parent->addSubview(web);
  // The text label lies over the web view in the same area, inset by 16 on each side. viewDidLoad
  // hides whichever of the two is not needed. Spinner and error label are added after both so that
  // they appear on top.
  auto instructions = std::make_shared<ui::Label>(body.insetBy(16, 16));
  instructions->setNumberOfLines(0);
  instructions->setTextColor(ui::Color::whiteColor());
  parent->addSubview(instructions);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  spinner->setFrame(core::Rect::make(screen.width() / 2 - 20, screen.height() / 2 - 20, 40, 40));
  parent->addSubview(spinner);
  auto error = std::make_shared<ui::Label>(core::Rect::make(20, screen.height() / 2 - 20, screen.width() - 40, 40));
  error->setTextColor(ui::Color::whiteColor());
  error->setTextAlignment(ui::TextAlignment::Center);
  error->setHidden(true);
  parent->addSubview(error);
  viewParent = parent;
  lblTitle = title;
  webContent = web;
  acLoadingProgress = spinner;
  lblErrorMessage = error;
  textViewInstructions = instructions;
  setView(parent);
}

// An address selects the web page; without one the web view is hidden and the model's instruction
// text is shown.
void FAQContentViewController::viewDidLoad() {
  if (auto t = lblTitle.lock()) t->setText(modelFAQ.strFAQTitle);
  if (modelFAQ.urlContent) {
    if (auto i = textViewInstructions.lock()) i->setHidden(true);
    loadDataOfURL(*modelFAQ.urlContent);
  } else {
    if (auto w = webContent.lock()) w->setHidden(true);
    if (auto i = textViewInstructions.lock()) i->setText(modelFAQ.strInstruction);
  }
}

void FAQContentViewController::viewWillAppear(bool) {
  // Applied at each appearance and not just once at loading.
  if (auto p = viewParent.lock()) p->applyResizedSafeArea();
}

// Puts the screen into its loading state and starts the request. The web view stays hidden until
// webViewDidFinishLoad, so a half-loaded page is not seen, and an error from an earlier attempt is
// cleared.
void FAQContentViewController::loadDataOfURL(const std::string& address) {
  auto web = webContent.lock();
  if (!web) return;
  // Set before the request starts, so that its finish or failure reaches this controller.
  web->delegate = std::static_pointer_cast<FAQContentViewController>(shared_from_this());
  web->setHidden(true);
  if (auto s = acLoadingProgress.lock()) {
    s->setHidden(false);
    s->startAnimating();
  }
  if (auto e = lblErrorMessage.lock()) e->setHidden(true);
  web->loadRequest(address);
  web->setContentOffset({0, 0});
}

void FAQContentViewController::webViewDidFinishLoad(WebView& web) {
  web.setHidden(false);
  if (auto s = acLoadingProgress.lock()) s->stopAnimating();
}

// The web view was hidden when loading began and is not shown here, so the message stands alone on
// the background. Connectivity is asked at the moment of failure and only chooses between the two
// texts.
void FAQContentViewController::didFailLoadWithError(WebView&, const std::string& error) {
  core::log("Help page not loaded: {}", error);
  bool connected = wickbase::MRWInternetConnection::sharedInstance().isInternetConnected();
  if (auto e = lblErrorMessage.lock()) {
    e->setText(connected ? "Failed to load data." : "No Internet Connection.");
    e->setHidden(false);
  }
  if (auto s = acLoadingProgress.lock()) {
    s->stopAnimating();
    s->setHidden(true);
  }
}

// Each factory call makes a new controller, so a content screen does not inherit the model of an
// earlier one.
void registerFAQScenes() {
  ui::Storyboard::registerViewController(FAQViewController::kStoryboard, FAQViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<FAQViewController>(); });
  ui::Storyboard::registerViewController(FAQViewController::kStoryboard, FAQContentViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<FAQContentViewController>(); });
}

}  // namespace sonvelle
