// The home screen's storyboard scene: its views, outlets and actions, laid out for the
// window's safe area.
#include <algorithm>
#include <cmath>

#include "app/services/app_bundle.h"
#include "app/shell/all_project_view_controller.h"

namespace sonvelle {

namespace {

// The two card labels have no outlets, so the layout finds them again by these tags. viewWithTag
// searches a whole subtree, so the values must stay distinct from each other and from
// kTagProjectsHeading (301).
constexpr int kTagPromotionTitle = 302;
constexpr int kTagPromotionSubtitle = 303;
const ui::Color kBackground(18 / 255.0, 18 / 255.0, 20 / 255.0, 1);
const ui::Color kCard(0.16, 0.13, 0.20, 1);

std::shared_ptr<ui::Label> makeLabel(const std::string& text, double size, ui::FontWeight weight, ui::Color color) {
  auto label = std::make_shared<ui::Label>();
  label->setText(text);
  label->setFont(ui::Font::systemFont(size, weight));
  label->setTextColor(color);
  return label;
}

}  // namespace

// Only the root gets a frame here; layoutHomeInterface places the rest from the view's size and
// safe area. Subviews added later lie above earlier ones, which lets the See All button share the
// heading's row.
void AllProjectViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(kBackground);

  auto topBar = std::make_shared<ui::View>();
  auto title = makeLabel("Sonvelle", 24, ui::FontWeight::Bold, ui::Color::whiteColor());
  topBar->addSubview(title);
  auto settings = std::make_shared<ui::Button>();
  settings->setImage(AppBundle::image("home_settings"), ui::ControlStateNormal);
  settings->addTarget(this, "drawerButtonPressed:", ui::ControlEventTouchUpInside,
                      [this](ui::Control&, const ui::Event*) { drawerButtonPressed(); });
  topBar->addSubview(settings);
  root->addSubview(topBar);

  // The promotion area: a card that the carousel covers when there are promotions.
  auto promotions = std::make_shared<ui::View>();
  promotions->setBackgroundColor(kCard);
  promotions->setCornerRadius(14);
  // Clipping gives the carousel that covers this card the same rounded corners.
  promotions->setClipsToBounds(true);
  auto promoTitle = makeLabel("Put music on your videos", 20, ui::FontWeight::Bold, ui::Color::whiteColor());
  promoTitle->setTag(kTagPromotionTitle);
  promotions->addSubview(promoTitle);
  auto promoSubtitle =
      makeLabel("Pick a clip, add a track, share it.", 14, ui::FontWeight::Regular, ui::Color(1, 1, 1, 0.7));
  promoSubtitle->setTag(kTagPromotionSubtitle);
  promotions->addSubview(promoSubtitle);
  root->addSubview(promotions);

  auto heading = makeLabel("My Projects", 18, ui::FontWeight::Semibold, ui::Color::whiteColor());
  heading->setTag(kTagProjectsHeading);
  root->addSubview(heading);
  auto seeAll = std::make_shared<ui::Button>();
  seeAll->setTitle("See All", ui::ControlStateNormal);
  seeAll->setHidden(true);
  root->addSubview(seeAll);

  auto projects = std::make_shared<ui::View>();
  root->addSubview(projects);

  auto createArea = std::make_shared<MRWGradienView>();
  auto create = std::make_shared<MRWGradientButton>();
  create->setTitle("+  Create New Project", ui::ControlStateNormal);
  create->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  create->titleLabel()->setFont(ui::Font::systemFont(18, ui::FontWeight::Bold));
  create->addTarget(this, "btnCreateNewPressed:", ui::ControlEventTouchUpInside,
                    [this](ui::Control&, const ui::Event*) {
                      if (projectFlow_) projectFlow_->createNewProject();
                    });
  createArea->addSubview(create);
  root->addSubview(createArea);

  // The outlets are weak: once this function returns, the view tree under root is what keeps these
  // views alive.
  viewTopBar = topBar;
  lblMainTitle = title;
  btnSettings = settings;
  viewPromotionContainer = promotions;
  btnSeeAllProjects = seeAll;
  viewProjectsSection = projects;
  viewCreateNew = createArea;
  btnCreateNew = create;
  setView(root);
}

// Frames follow the view's size and the window's safe area (the storyboard's constraints).
void layoutHomeInterface(AllProjectViewController& home) {
  auto root = home.view();
  core::Rect bounds = root->bounds();
  core::EdgeInsets safe = root->safeAreaInsets();
  double width = bounds.size.width;
  bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  double margin = pad ? 40 : 16;
  // y is the top of the next row. On a 390 by 844 phone with insets of 47 and 34, the bar starts
  // at 47, the card at 107 with height 172, the heading at 303, the projects at 335 and the create
  // area at 698, which leaves the projects 363 points. A missing bar or card takes no space, so
  // the rows below it move up.
  double y = safe.top;
  if (auto bar = home.viewTopBar.lock()) {
    bar->setFrame(core::Rect::make(0, y, width, 52));
    if (auto title = home.lblMainTitle.lock())
      title->setFrame(core::Rect::make(margin, 8, width - 2 * margin - 48, 36));
    // The title ends 8 points before this 40-point button, hence the 48 taken off its width.
    if (auto settings = home.btnSettings.lock()) settings->setFrame(core::Rect::make(width - margin - 40, 6, 40, 40));
    y += 60;
  }
  if (auto promotions = home.viewPromotionContainer.lock()) {
    double cardWidth = width - 2 * margin;
    double cardHeight = std::round(cardWidth * (pad ? 0.32 : 0.48));
    promotions->setFrame(core::Rect::make(margin, y, cardWidth, cardHeight));
    // Both texts are placed from the card's bottom edge: in a 172-point card the title spans 94 to
    // 124 and the subtitle 128 to 150.
    if (auto t = promotions->viewWithTag(kTagPromotionTitle))
      t->setFrame(core::Rect::make(20, cardHeight - 78, cardWidth - 40, 30));
    if (auto s = promotions->viewWithTag(kTagPromotionSubtitle))
      s->setFrame(core::Rect::make(20, cardHeight - 44, cardWidth - 40, 22));
    y += cardHeight + 24;
  }
  if (auto heading = root->viewWithTag(kTagProjectsHeading))
    heading->setFrame(core::Rect::make(margin, y, width - 2 * margin, 24));
  if (auto seeAll = home.btnSeeAllProjects.lock()) seeAll->setFrame(core::Rect::make(width - margin - 80, y, 80, 24));
  y += 32;
  double createHeight = pad ? 140 : 112;
  // Measured up from the bottom inset, so the projects section gets what is left above it. On a
  // short view that difference can be negative, and the section's height is then held at zero.
  double createTop = bounds.size.height - safe.bottom - createHeight;
  if (auto projects = home.viewProjectsSection.lock())
    projects->setFrame(core::Rect::make(0, y, width, std::max(0.0, createTop - y)));
  if (auto area = home.viewCreateNew.lock()) {
    // The area runs on through the bottom inset to the view's edge, while the button is centred in
    // createHeight alone and so stays above the inset.
    area->setFrame(core::Rect::make(0, createTop, width, createHeight + safe.bottom));
    // The cap matters on wide views: a 390-point phone gives 342, while a 1024-point pad gives 520
    // instead of 928.
    double buttonWidth = std::min(width - 2 * margin - 16, 520.0);
    if (auto button = home.btnCreateNew.lock())
      button->setFrame(core::Rect::make((width - buttonWidth) / 2, (createHeight - 56) / 2, buttonWidth, 56));
  }
}

}  // namespace sonvelle
