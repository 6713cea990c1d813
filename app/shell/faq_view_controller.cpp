#include "app/shell/faq_view_controller.h"

#include "app/services/device_detector.h"
#include "platform/core/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr const char* kCellIdentifier = "FAQCollectionViewCellIdentifier";
bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }
}  // namespace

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

void FAQCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  if (auto l = lblFAQDescription.lock()) l->setFrame(core::Rect::make(20, 0, b.width() - 40, b.height()));
  if (auto s = viewSeparator.lock()) s->setFrame(core::Rect::make(20, b.height() - 1, b.width() - 40, 1));
}

std::vector<FAQModels> FAQViewController::loadFAQuestions() {
  std::string site = core::Settings::shared().string("help_site_url");
  std::optional<std::string> page;
  if (!site.empty()) page = site + (site.back() == '/' ? "" : "/") + "en-us/ht204406";
  return {FAQModels{"Use iCloud Music", "How to use iCloud music?", page, ""}};
}

core::Size FAQViewController::cellSize(double width) { return {width, isPad() ? 60.0 : 0.1875 * width}; }

bool FAQViewController::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

void FAQViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  auto list = std::make_shared<ui::CollectionView>(
      core::Rect::make(0, 64, root->bounds().width(), root->bounds().height() - 64), layout);
  list->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(list);
  auto cross = std::make_shared<ui::Button>();
  cross->setFrame(core::Rect::make(root->bounds().width() - 56, 20, 40, 40));
  cross->setTitle("✕", ui::ControlStateNormal);
  cross->addTarget(this, "btnCrossPressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control&, const ui::Event*) { btnCrossPressed(); });
  root->addSubview(cross);
  colFAQuestions = list;
  setView(root);
}

void FAQViewController::viewDidLoad() {
  arrFAQuestions = loadFAQuestions();
  if (auto list = colFAQuestions.lock()) {
    auto self = std::static_pointer_cast<FAQViewController>(shared_from_this());
    list->registerClass([] { return std::make_shared<FAQCollectionViewCell>(); }, kCellIdentifier);
    list->delegate = self;
    list->dataSource = self;
    list->reloadData();
  }
}

std::shared_ptr<ui::CollectionViewCell> FAQViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                  const ui::IndexPath& ip) {
  auto cell =
      std::static_pointer_cast<FAQCollectionViewCell>(view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip));
  if (size_t(ip.item) < arrFAQuestions.size()) {
    if (auto l = cell->lblFAQDescription.lock()) l->setText(arrFAQuestions[size_t(ip.item)].strFAQDesctiption);
    if (auto s = cell->viewSeparator.lock()) s->setHidden(size_t(ip.item) + 1 == arrFAQuestions.size());
  }
  return cell;
}

std::optional<core::Size> FAQViewController::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                    const ui::IndexPath&) {
  return cellSize(view()->bounds().width());
}

void registerFAQScenes() {
  ui::Storyboard::registerViewController(FAQViewController::kStoryboard, FAQViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<FAQViewController>(); });
}

}  // namespace sonvelle
