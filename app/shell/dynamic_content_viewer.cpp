/*
 * Shows promotions as a sideways carousel that can advance by itself and appear endless. The
 * viewer sizes and owns the collection view, which feeds cards to its cells; a cell fetches its
 * image through the promotion. For endless scrolling the card list is repeated, and the position
 * jumps without animation from the outer copies to the same card in a middle one. Timer, dragging
 * and reloads meet in updateContentToIndex. Auto-scrolling must be set before contents are
 * updated, since the repeated list is built then.
 */
#include "app/shell/dynamic_content_viewer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/run_loop_mode.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "snapwell/network_monitor.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr double kAutoChangeSeconds = 5.0;
// The wait before the silent jump, meant to cover the animated scroll that comes first.
constexpr double kSettleJumpSeconds = 0.5;

bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

}  // namespace

// ---- Cell ----

// The cell's interface file: the image fills the card; the texts and the button sit on a dark
// band along its bottom (placed in layoutSubviews).
namespace {
// The band has no member of its own, so layoutSubviews finds it by this tag.
constexpr int kBandTag = 10002;
}

// Subviews are added from back to front: image, band, texts, button. The members are weak, and the
// content view owns the views. Except for the button, they get their frames in layoutSubviews.
DynamicContentCollectionViewCell::DynamicContentCollectionViewCell() {
  setFrame(core::Rect::make(0, 0, 335, 160));
  auto root = contentView();
  auto image = std::make_shared<ui::ImageView>();
  image->setContentMode(ui::ContentMode::ScaleAspectFill);
  image->setBackgroundColor(ui::Color(0.16, 0.16, 0.18, 1));
  root->addSubview(image);
  imgView = image;
  auto band = std::make_shared<ui::View>();
  band->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
  band->setTag(kBandTag);
  root->addSubview(band);
  auto header = std::make_shared<ui::Label>();
  header->setFont(ui::Font::boldSystemFont(20));
  header->setTextColor(ui::Color::whiteColor());
  root->addSubview(header);
  lblHeader = header;
  auto sub = std::make_shared<ui::Label>();
  sub->setFont(ui::Font::systemFont(16));
  sub->setTextColor(ui::Color(1, 1, 1, 0.8));
  root->addSubview(sub);
  lblSubHeader = sub;
  auto button = std::make_shared<ui::Button>();
  button->setFrame(core::Rect::make(0, 0, 92, 34));
  button->setBackgroundColor(ui::Color::rgb255(255, 106, 32));
  button->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  button->titleLabel()->setFont(ui::Font::systemFont(14, ui::FontWeight::Medium));
  button->addTarget(this, "btnGetNowPressed:", ui::ControlEventTouchUpInside,
                    [this](ui::Control&, const ui::Event*) { btnGetNowPressed(); });
  root->addSubview(button);
  btnGetNow = button;
  // Called by hand and last, because it places the spinner relative to the image view.
  awakeFromNib();
}

void DynamicContentCollectionViewCell::awakeFromNib() {
  contentView()->setCornerRadius(6);
  contentView()->setClipsToBounds(true);
  auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator->color = ui::Color::whiteColor();
  indicator->setFrame(bounds());
  indicator->setTag(kIndicatorTag);
  // Visibility is left to showActivityIndicator and hideActivityIndicator, which set it along with
  // the animation.
  indicator->hidesWhenStopped = false;
  // Below every other subview: over the image's placeholder grey, under the texts.
  contentView()->insertSubviewAbove(indicator, imgView.lock().get());
  indicator->setHidden(true);
}

void DynamicContentCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  const double w = b.width(), h = b.height();
  if (auto v = imgView.lock()) v->setFrame(b);
  // The band takes the lowest 66 points, and the offsets of texts and button are counted from the
  // bottom as well. In a card 160 high the band starts at 94, the header at 100 and the button at
  // 110.
  if (auto band = contentView()->viewWithTag(kBandTag)) band->setFrame(core::Rect::make(0, h - 66, w, 66));
  auto button = btnGetNow.lock();
  // The texts give up 104 points while the button shows: a card 335 wide leaves them 203, or 307
  // without the button. A change in the button's visibility therefore needs a new layout.
  double textWidth = w - 28 - (button && !button->isHidden() ? 104 : 0);
  if (auto l = lblHeader.lock()) l->setFrame(core::Rect::make(14, h - 60, textWidth, 26));
  if (auto l = lblSubHeader.lock()) l->setFrame(core::Rect::make(14, h - 32, textWidth, 22));
  if (button) button->setFrame(core::Rect::make(w - 104, h - 50, 92, 34));
  if (auto indicator = contentView()->viewWithTag(kIndicatorTag)) {
    // The spinner draws to its bounds: a square in the middle of the card, at 0.6 of its size.
    const double side = std::min(b.width(), b.height()) * 0.5;
    // The scale is lifted before the frame is set and put back after it, so the scale of the last
    // pass does not distort the new frame. For a card of 335 by 160 the side is 80, drawn at 48,
    // centred above the band.
    indicator->setTransform(core::AffineTransform::identity());
    indicator->setFrame(core::Rect::make((w - side) / 2, (h - 66 - side) / 2, side, side));
    indicator->setTransform(core::AffineTransform::makeScale(0.6, 0.6));
  }
}

void DynamicContentCollectionViewCell::prepareForReuse() {
  // Clears what the last card showed, so that its picture and texts do not flash up under the next
  // one.
  if (auto v = imgView.lock()) v->setImage(nullptr);
  if (auto l = lblHeader.lock()) l->setText("");
  if (auto l = lblSubHeader.lock()) l->setText("");
  if (auto b = btnGetNow.lock()) {
    b->setTitle("", ui::ControlStateNormal);
    b->setHidden(true);
  }
  hideActivityIndicator();
}

void DynamicContentCollectionViewCell::setContent(std::shared_ptr<DynamicContent> content) {
  // Stored before the fetch starts, because the image callback compares content_ with the content
  // it asked for.
  content_ = std::move(content);
  configureCellWithContent(content_);
}

void DynamicContentCollectionViewCell::configureCellWithContent(const std::shared_ptr<DynamicContent>& content) {
  if (!content) return;
  if (auto b = btnGetNow.lock()) {
    b->setHidden(!content->actionLink.has_value());
    b->setTitle(content->titleButton, ui::ControlStateNormal);
    // Half the height, 17 for a button 34 high, gives fully rounded ends.
    b->setCornerRadius(b->frame().height() / 2);
    b->setClipsToBounds(true);
  }
  showActivityIndicator();
  if (auto l = lblHeader.lock()) l->setText(content->title);
  if (auto l = lblSubHeader.lock()) l->setText(content->subTitle);
  // The text width depends on whether the button is hidden, which may just have changed.
  setNeedsLayout();
  if (!content->promotion) return;
  // Weak references, so a slow fetch keeps neither the cell nor its content alive.
  std::weak_ptr<ui::View> weakSelf = weak_from_this();
  std::weak_ptr<DynamicContent> asked = content;
  content->promotion->asynchFetch([weakSelf, asked](std::shared_ptr<ui::Image> image) {
    auto self = std::static_pointer_cast<DynamicContentCollectionViewCell>(weakSelf.lock());
    // A reused cell shows another card by now: its image is not this one.
    if (!self || !image || self->content_ != asked.lock()) return;
    self->hideActivityIndicator();
    if (auto v = self->imgView.lock()) v->setImage(image);
  });
}

void DynamicContentCollectionViewCell::btnGetNowPressed() {
  if (content_ && content_->promotion) content_->promotion->performAction();
}

void DynamicContentCollectionViewCell::showActivityIndicator() {
  // The lookup by tag gives a plain view; if it is missing or of another type, nothing happens.
  if (auto v = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(contentView()->viewWithTag(kIndicatorTag))) {
    v->setHidden(false);
    v->startAnimating();
  }
}

void DynamicContentCollectionViewCell::hideActivityIndicator() {
  if (auto v = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(contentView()->viewWithTag(kIndicatorTag))) {
    v->stopAnimating();
    v->setHidden(true);
  }
}

// ---- Collection view ----

DynamicContentCollectionView::DynamicContentCollectionView(const core::Rect& frame, std::shared_ptr<CustomFlow> layout)
    : ui::CollectionView(frame, layout), customFlow(std::move(layout)) {}

// Finishes the set-up that needs a shared pointer to the view: the delegate, the data source and
// the observers' weak reference are not available inside the constructor. The first contents are
// shown once, without copies; updateDataSourceWithContents builds the repeated list.
std::shared_ptr<DynamicContentCollectionView> DynamicContentCollectionView::create(const core::Rect& frame,
                                                                                   std::shared_ptr<CustomFlow> layout,
                                                                                   const DynamicContentList& contents) {
  auto view = std::make_shared<DynamicContentCollectionView>(frame, layout);
  view->registerClass([] { return std::make_shared<DynamicContentCollectionViewCell>(); }, kCellIdentifier);
  view->setBackgroundColor(ui::Color::clearColor());
  view->showsHorizontalScrollIndicator = false;
  view->showsVerticalScrollIndicator = false;
  view->alwaysBounceHorizontal = true;
  view->arrActualDataSource = contents;
  view->arrDataSource = contents;
  view->circularMultiplier = 1;
  view->delegate = view;
  view->dataSource = view;
  view->observeNotifications();
  view->customFlow->initialSetting();
  return view;
}

DynamicContentCollectionView::~DynamicContentCollectionView() {
  // The repeating timer and the observers are registered outside the view, so they are withdrawn
  // here. Their callbacks hold it weakly and do not delay this.
  if (timerContentChange) timerContentChange->invalidate();
  for (auto token : observers_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

void DynamicContentCollectionView::observeNotifications() {
  auto& center = core::NotificationCenter::defaultCenter();
  std::weak_ptr<ui::View> weakSelf = weak_from_this();
  // Locks the view anew at each notification; null means it is gone.
  auto self = [weakSelf] { return std::static_pointer_cast<DynamicContentCollectionView>(weakSelf.lock()); };
  observers_.push_back(center.addObserver(
      snapwell::kNetworkReachabilityDidChangeNotification, nullptr, [self](const core::Notification&) {
        auto view = self();
        // Reloading sets the cells' contents again, which asks for their images once more now that
        // there is a connection.
        if (view && wickbase::MRWInternetConnection::sharedInstance().isInternetConnected()) view->reloadData();
      }));
  observers_.push_back(
      center.addObserver(ui::ApplicationWillResignActiveNotification, nullptr, [self](const core::Notification&) {
        if (auto view = self()) view->enableContentChangeTimer(false);
      }));
  observers_.push_back(
      center.addObserver(ui::ApplicationDidBecomeActiveNotification, nullptr, [self](const core::Notification&) {
        // Brings the timer back only if auto-scrolling was wanted; enableContentChangeTimer also
        // checks that the list is circular.
        if (auto view = self()) view->enableContentChangeTimer(view->autoScrollingEnable);
      }));
}

void DynamicContentCollectionView::setAutoScrollingEnable(bool enable) {
  // Ten copies leave room to scroll both ways from the middle one. The list on screen stays as it
  // is until the next update of the contents.
  circularMultiplier = enable ? 10 : 1;
  autoScrollingEnable = enable;
}

void DynamicContentCollectionView::updateDataSourceWithContents(const DynamicContentList& contents) {
  arrActualDataSource = contents;
  // Comes before the reload because it also decides whether circular scrolling is active.
  arrDataSource = getCircularDataFor(contents);
  reloadCircularData();
}

DynamicContentList DynamicContentCollectionView::getCircularDataFor(const DynamicContentList& contents) {
  boolCircularScrollingActivated = false;
  // The number of cards that fit on a page. With no more than that there is nothing to scroll to,
  // so the list is not repeated.
  size_t threshold = isPad() ? 2 : 1;
  size_t count = contents.size();
  if (count > threshold) {
    count *= size_t(circularMultiplier);
    boolCircularScrollingActivated = autoScrollingEnable;
  }
  DynamicContentList shown;
  // With 3 cards and 10 copies this gives 30 entries, where entry 16 is card 1. An empty list
  // skips the loop, so there is no division by zero.
  for (size_t i = 0; i < count; ++i) shown.push_back(contents[i % contents.size()]);
  return shown;
}

void DynamicContentCollectionView::reloadCircularData() {
  // Stops the ticks while the data changes. The settling step below starts the timer again if the
  // list is circular.
  enableContentChangeTimer(false);
  reloadData();
  std::weak_ptr<ui::View> weakSelf = weak_from_this();
  // Once the reload has been laid out: settle on the first card of the middle copy.
  core::Queue::main().async([weakSelf] {
    auto self = std::static_pointer_cast<DynamicContentCollectionView>(weakSelf.lock());
    if (!self || self->arrDataSource.empty() || !self->boolCircularScrollingActivated) return;
    // The layout must know the new cells before it can scroll to one of them.
    self->layoutIfNeeded();
    // With 3 cards and 10 copies this is index 15, which leaves five copies on either side or
    // nearly so.
    self->updateContentToIndex(int64_t(self->arrActualDataSource.size()) * (self->circularMultiplier / 2), false);
  });
}

void DynamicContentCollectionView::updateContentToIndex(int64_t index, bool forAutoChange) {
  // Without copies there is no twin card to jump to, so the cards are just reloaded and no timer
  // starts.
  if (!boolCircularScrollingActivated) {
    reloadData();
    return;
  }
  const int64_t c = int64_t(arrActualDataSource.size());
  const int64_t half = (circularMultiplier / 2) * c;
  const int64_t last = (circularMultiplier - 1) * c;
  int64_t resting = index;
  // An index in the last copy moves to the same card in the middle. With 3 cards, half is 15 and
  // last is 27, so 28 becomes 16, which is card 1 in both places.
  if (index >= last) resting = half + (index - last);
  // An index in the first copy moves forward by whole copies: 1 becomes 1 + 15 - 3 = 13, again
  // card 1.
  if (resting < c) resting = resting + half - c;
  // After a drag or a reload the list is at rest, so the jump happens at once and the five seconds
  // start afresh.
  if (!forAutoChange) {
    customFlow->scrollToCircularIndex(resting, false);
    enableContentChangeTimer(true);
    return;
  }
  // A timed change first glides to the neighbouring card, even inside the last copy, so that the
  // viewer sees a normal step.
  customFlow->scrollToCircularIndex(index, true);
  if (resting == index) return;
  std::weak_ptr<ui::View> weakSelf = weak_from_this();
  // Then it swaps to the twin card without animation. Jumping sooner would cut the glide short.
  core::Queue::main().asyncAfter(kSettleJumpSeconds, [weakSelf, resting] {
    if (auto self = std::static_pointer_cast<DynamicContentCollectionView>(weakSelf.lock()))
      self->customFlow->scrollToCircularIndex(resting, false);
  });
}

void DynamicContentCollectionView::enableContentChangeTimer(bool enable) {
  // The old timer goes first in either case, so repeated calls leave at most one running.
  if (timerContentChange) timerContentChange->invalidate();
  timerContentChange.reset();
  if (enable && boolCircularScrollingActivated) {
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The default mode: no tick while a finger holds a scroll view.
    timerContentChange = core::scheduledTimerInDefaultMode(kAutoChangeSeconds, true, [weakSelf](core::Timer& timer) {
      auto self = std::static_pointer_cast<DynamicContentCollectionView>(weakSelf.lock());
      // The view is gone, so the repeating timer ends itself.
      if (!self) return timer.invalidate();
      self->changeToNextContent();
    });
  }
  core::log("DynamicContent enableContentChangeTimer {}", timerContentChange ? "YES" : "NO");
}

void DynamicContentCollectionView::changeToNextContent() { updateContentToIndex(customFlow->currentIndex + 1, true); }

void DynamicContentCollectionView::contentActionForIndex(int64_t index) {
  // The index counts through the copies, and so does arrDataSource, so no remainder is needed to
  // find the card.
  if (index < 0 || size_t(index) >= arrDataSource.size()) return;
  if (auto promotion = arrDataSource[size_t(index)]->promotion) promotion->performAction();
}

std::shared_ptr<ui::CollectionViewCell> DynamicContentCollectionView::cellForItemAtIndexPath(ui::CollectionView&,
                                                                                             const ui::IndexPath& ip) {
  auto cell = std::static_pointer_cast<DynamicContentCollectionViewCell>(
      dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip));
  cell->setBackgroundColor(ui::Color::clearColor());
  // With an empty list k stays the item number and fails the next check, so the cell gets no
  // content and no remainder by zero is taken.
  size_t k = arrDataSource.empty() ? size_t(ip.item) : size_t(ip.item) % arrDataSource.size();
  if (k < arrDataSource.size()) cell->setContent(arrDataSource[k]);
  if (auto image = cell->imgView.lock()) {
    image->setCornerRadius(5);
    image->setClipsToBounds(true);
  }
  return cell;
}

void DynamicContentCollectionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  // A tap on the card runs the same promotion action as its button.
  contentActionForIndex(ip.item);
}

void DynamicContentCollectionView::scrollViewWillBeginDragging(ui::ScrollView&) { enableContentChangeTimer(false); }

void DynamicContentCollectionView::scrollViewDidEndDecelerating(ui::ScrollView&) {
  // Once the list stops after a drag, this leaves the outer copies if needed and restarts the
  // timer that the drag had stopped.
  updateContentToIndex(customFlow->currentIndex, false);
}

// ---- Viewer ----

std::shared_ptr<DynamicContentViewer> DynamicContentViewer::embedInView(const std::shared_ptr<ui::View>& host,
                                                                        const DynamicContentList& contents) {
  auto viewer = std::make_shared<DynamicContentViewer>(host->bounds());
  viewer->setBackgroundColor(ui::Color::clearColor());
  viewer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleLeftMargin | ui::FlexibleRightMargin |
                              ui::FlexibleTopMargin);
  viewer->viewHeight = host->bounds().height();
  // Called after make_shared because it uses shared_from_this. The viewer must already have its
  // frame too, since the card size comes from its bounds.
  viewer->createCollectionViewWithContents(contents);
  viewer->setAlpha(0);
  host->addSubview(viewer);
  // The closure holds the viewer for the length of the fade.
  ui::View::animate(0.2, [viewer] { viewer->setAlpha(1); });
  return viewer;
}

void DynamicContentViewer::createCollectionViewWithContents(const DynamicContentList& contents) {
  const double W = bounds().width(), H = bounds().height();
  const double s = isPad() ? 20 : 10;
  auto layout = std::make_shared<CustomFlow>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  layout->sectionInset = {};
  layout->minimumInteritemSpacing = s;
  layout->minimumLineSpacing = s;
  // Leaves 2s free on both sides. At width 375 with s 10 a card is 335 wide, and since the gap is
  // 10, the neighbours show by 10 points at the edges.
  double itemWidth = W - 4 * s;
  // At width 768 with s 20 this is (688 - 20) / 2 = 334, so two cards and their gap fill the 688
  // points.
  if (isPad()) itemWidth = (itemWidth - s) / 2;  // two cards to a page
  layout->itemSize = {itemWidth, H};
  auto view = DynamicContentCollectionView::create(bounds(), layout, contents);
  view->setBackgroundColor(ui::Color::clearColor());
  // The same 2s on both sides that the card width left out, so the first and last cards can rest
  // in the centre.
  view->setContentInset({0, 2 * s, 0, 2 * s});
  view->setContentOffset({-2 * s, 0});  // the first card rests 2s from the left edge
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleLeftMargin | ui::FlexibleTopMargin |
                            ui::FlexibleBottomMargin);
  view->dynamicContentDelegate = std::static_pointer_cast<DynamicContentViewer>(shared_from_this());
  addSubview(view);
  collectionView = view;
}

void DynamicContentViewer::updateContentViewerWithContents(const DynamicContentList& contents) {
  if (auto view = collectionView.lock()) view->updateDataSourceWithContents(contents);
}

void DynamicContentViewer::updateContentViewerWithContents(const std::vector<PromotionInfo>& promotions) {
  updateContentViewerWithContents(CarouselPromotionSource::contentsFrom(promotions));
}

void DynamicContentViewer::setAutoScrollEnable(bool enable) {
  // Changes the settings only; a later updateContentViewerWithContents builds the list to match.
  if (auto view = collectionView.lock()) view->setAutoScrollingEnable(enable);
}

void DynamicContentViewer::contentDidEmpty() {
  // A strong reference, so the viewer lives until the slide has ended and it has left its
  // superview.
  auto self = std::static_pointer_cast<DynamicContentViewer>(shared_from_this());
  core::Rect up = frame();
  // One full height upwards, so the viewer leaves the place it filled.
  up.origin.y -= up.size.height;
  ui::View::animateWithSpring(
      0.5, 0, 1.0, 1.0, ui::AnimationOptionCurveEaseOut, [self, up] { self->setFrame(up); },
      [self](bool) { self->removeFromSuperview(); });
}

// ---- Home's source ----

DynamicContentList CarouselPromotionSource::contentsFrom(const std::vector<PromotionInfo>& promotions) {
  PromotionList list;
  // Builds new Promotion objects from the plain records, in order, so cards made here do not share
  // them with the container.
  for (const auto& info : promotions) list.push_back(Promotion::initWithInfo(info));
  return DynamicContent::createContentsFromPromotion(list);
}

void CarouselPromotionSource::readOnce(Answer first, Answer onChange) {
  // Reduces promotions to plain records for the caller. A missing list becomes an empty one, so
  // the caller cannot tell the two apart.
  auto records = [](const std::optional<PromotionList>& promotions) {
    std::vector<PromotionInfo> infos;
    for (const auto& p : promotions.value_or(PromotionList{})) infos.push_back(p->info);
    return infos;
  };
  // Both callbacks go through the same conversion, and either may be left empty.
  PromotionContainer::shared().readOnce(
      [first, records](const std::optional<PromotionList>& p) {
        if (first) first(records(p));
      },
      [onChange, records](const std::optional<PromotionList>& p) {
        if (onChange) onChange(records(p));
      });
}

std::shared_ptr<PromotionViewer> CarouselPromotionSource::embedInView(const std::shared_ptr<ui::View>& host,
                                                                      const std::vector<PromotionInfo>& promotions) {
  // With no host or nothing to show, no viewer is created and the caller gets null.
  if (!host || promotions.empty()) return nullptr;
  return DynamicContentViewer::embedInView(host, contentsFrom(promotions));
}

}  // namespace sonvelle
