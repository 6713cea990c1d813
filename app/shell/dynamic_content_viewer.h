/*
 * Declares a strip of promotion cards that moves sideways and can turn by itself in a circle. Home
 * hands database records to CarouselPromotionSource, which embeds a DynamicContentViewer in the
 * host view, and the viewer passes the cards on to the collection view inside it. That collection
 * view is its own data source and flow-layout delegate: it keeps the cards once, derives the list
 * it shows from them, and fills one cell per entry. Timer, layout index and shown list belong
 * together, so a change of contents has to keep all three in step.
 */
#pragma once

#include <memory>
#include <vector>

#include "app/services/custom_flow.h"
#include "app/services/shell_neighbours.h"
#include "app/shell/dynamic_content.h"
#include "platform/core/notification_center.h"
#include "platform/core/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

class DynamicContentCollectionDelegate {
public:
  virtual ~DynamicContentCollectionDelegate() = default;
  virtual void contentDidEmpty() = 0;
};

// One card: the background image, headline, second line and the action button.
class DynamicContentCollectionViewCell : public ui::CollectionViewCell {
public:
  // The spinner has no member of its own; it is found by this tag with viewWithTag on the cell's
  // content view.
  static constexpr int kIndicatorTag = 10001;
  DynamicContentCollectionViewCell();  // lays itself out, then awakeFromNib
  void awakeFromNib();
  void layoutSubviews() override;
  void prepareForReuse() override;

  std::shared_ptr<DynamicContent> content() const { return content_; }
  void setContent(std::shared_ptr<DynamicContent> content);
  void configureCellWithContent(const std::shared_ptr<DynamicContent>& content);
  void btnGetNowPressed();
  void showActivityIndicator();
  void hideActivityIndicator();

  // Weak references, so lock each one and test it before use; the cell does not keep these views
  // alive through them.
  std::weak_ptr<ui::Label> lblHeader;
  std::weak_ptr<ui::Label> lblSubHeader;
  std::weak_ptr<ui::Button> btnGetNow;
  std::weak_ptr<ui::ImageView> imgView;

private:
  std::shared_ptr<DynamicContent> content_;
};

// The paging strip of cards; with auto-scrolling on it turns in an endless circle.
class DynamicContentCollectionView : public ui::CollectionView,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegateFlowLayout {
public:
  static std::shared_ptr<DynamicContentCollectionView> create(const core::Rect& frame,
                                                              std::shared_ptr<CustomFlow> layout,
                                                              const DynamicContentList& contents);
  DynamicContentCollectionView(const core::Rect& frame, std::shared_ptr<CustomFlow> layout);
  ~DynamicContentCollectionView() override;

  // The cards once each, in order. arrDataSource below is what the strip shows: with three cards
  // and auto-scrolling on it holds 30 entries, and entry 26 is card 26 % 3 = 2.
  DynamicContentList arrActualDataSource;
  DynamicContentList arrDataSource;
  int64_t circularMultiplier = 1;
  bool autoScrollingEnable = false;
  bool boolCircularScrollingActivated = false;
  // Null whenever the strip is not turning by itself: with a single card, during a drag, or while
  // the application is inactive.
  std::shared_ptr<core::Timer> timerContentChange;
  std::shared_ptr<CustomFlow> customFlow;
  std::weak_ptr<DynamicContentCollectionDelegate> dynamicContentDelegate;

  void setAutoScrollingEnable(bool enable);
  void updateDataSourceWithContents(const DynamicContentList& contents);
  DynamicContentList getCircularDataFor(const DynamicContentList& contents);
  void reloadCircularData();
  void updateContentToIndex(int64_t index, bool forAutoChange);
  void enableContentChangeTimer(bool enable);
  void changeToNextContent();
  void contentActionForIndex(int64_t index);

  using ui::CollectionView::cellForItemAtIndexPath;
  using ui::CollectionView::numberOfItemsInSection;
  // Counts the shown list, repeats included, so an index path can exceed the number of distinct
  // cards. Declaring this overload would hide the base's one of the same name, which is why the
  // using lines stand above.
  int numberOfItemsInSection(ui::CollectionView&, int) override { return int(arrDataSource.size()); }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;
  void scrollViewWillBeginDragging(ui::ScrollView&) override;
  void scrollViewDidEndDecelerating(ui::ScrollView&) override;

private:
  // Resigning active stops the timer and becoming active starts it again.
  void observeNotifications();
  std::vector<core::NotificationCenter::Token> observers_;
};

// The promotion strip that home embeds in its promotion area.
class DynamicContentViewer : public ui::View, public DynamicContentCollectionDelegate, public PromotionViewer {
public:
  using ui::View::View;
  static std::shared_ptr<DynamicContentViewer> embedInView(const std::shared_ptr<ui::View>& host,
                                                           const DynamicContentList& contents);
  void createCollectionViewWithContents(const DynamicContentList& contents);
  void updateContentViewerWithContents(const DynamicContentList& contents);
  void setAutoScrollEnable(bool enable) override;
  // Moves the viewer up by its own height, then takes it out of its superview once the half-second
  // slide is over.
  void contentDidEmpty() override;
  // Home's interface: the database records of the cards.
  void updateContentViewerWithContents(const std::vector<PromotionInfo>& promotions) override;

  // May be expired, so callers lock it and test the result before reaching the strip.
  std::weak_ptr<DynamicContentCollectionView> collectionView;
  double viewHeight = 0;
};

// The real promotion source for home: the database's cards in this carousel.
class CarouselPromotionSource : public PromotionSource {
public:
  void readOnce(Answer first, Answer onChange) override;
  std::shared_ptr<PromotionViewer> embedInView(const std::shared_ptr<ui::View>& host,
                                               const std::vector<PromotionInfo>& promotions) override;
  static DynamicContentList contentsFrom(const std::vector<PromotionInfo>& promotions);
};

}  // namespace sonvelle
