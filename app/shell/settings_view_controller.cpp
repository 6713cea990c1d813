/*
 * Shows the settings table and carries out what its rows ask for. The table calls back into the
 * controller for counts, heights, cells and taps, and the section and row numbers are the only
 * link between a row's text and its action. Section 0 holds just the large title, 1 the theme
 * choice, 2 support and 3 general. A tap on a theme tile is handled in the cell itself, which
 * stores the choice and posts a notification. The scene must be registered before a storyboard can
 * create the screen.
 */
#include "app/shell/settings_view_controller.h"

#include "app/services/app_bundle.h"
#include "app/services/app_storyboard.h"
#include "app/services/snvl_theme_manager.h"
#include "app/shell/shell_settings.h"
#include "app/shell/menu_support.h"
#include "app/shell/tutorial_view_controller.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

const ui::Color kPageColor(0.07, 0.07, 0.08, 1);
const ui::Color kRowText(0.95, 0.95, 0.97, 1);

// A colour that the bundle does not have is replaced by the fallback, so a missing asset still
// gives a usable colour.
ui::Color named(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

struct Row {
  const char* text;
  const char* icon;
};
// The position in these arrays is the row number. numberOfRowsInSection and
// didSelectRowAtIndexPath repeat the sizes and the order by hand, so a row added or moved here
// needs a change in both.
constexpr Row kSupportRows[] = {{"Contact Support Team", "st_contact"}, {"Can not use My Music in this app", "st_faq"}};
constexpr Row kGeneralRows[] = {
    {"Tutorial", "st_tutorial"}, {"Terms of Use", "st_terms"}, {"Privacy Policy", "st_privacy"}};

// The handler keeps the cell as a raw pointer, which holds as long as the tile stays inside that
// cell. The button must be a direct child of the tile, since btnThemeTypePressed finds the tile
// through the button's superview and not through the tag.
std::shared_ptr<ThemeTypeView> makeTile(const std::string& title, int tag, ThemeSupportCell* cell) {
  auto tile = std::make_shared<ThemeTypeView>();
  tile->setCornerRadius(8);
  tile->setBackgroundColor(ui::Color(1, 1, 1, 0.06));
  auto mark = std::make_shared<ui::View>();
  mark->setBackgroundColor(ui::Color::rgb255(255, 106, 32));
  mark->setCornerRadius(8);
  mark->setUserInteractionEnabled(false);
  tile->addSubview(mark);
  auto button = std::make_shared<ui::Button>();
  button->setTitle(title, ui::ControlStateNormal);
  button->setTag(tag);
  button->addTarget(
      cell, "btnThemeTypePressed:", ui::ControlEventTouchUpInside,
      [cell](ui::Control& c, const ui::Event*) { cell->btnThemeTypePressed(static_cast<ui::Button&>(c)); });
  tile->addSubview(button);
  // Both members must be set: ThemeSupportCell::layoutSubviews uses them without a null check.
  tile->selectionView = mark;
  tile->ttBtn = button;
  return tile;
}

}  // namespace

// ---- Cells ----

SettingsRowCell::SettingsRowCell() {
  setBackgroundColor(ui::Color::clearColor());
  setClipsToBounds(true);  // a row of height 0 shows nothing
  auto root = contentView();
  auto icon = std::make_shared<ui::ImageView>();
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  root->addSubview(icon);
  // Outlets are weak throughout these cells. The content view owns the subviews, so each one is
  // added before its local pointer goes out of scope.
  imgView = icon;
  auto text = std::make_shared<ui::Label>();
  text->setFont(ui::Font::systemFont(isPad() ? 18 : 16));
  text->setTextColor(named("Color_Text_Title", kRowText));
  root->addSubview(text);
  lblText = text;
  auto arrow = std::make_shared<ui::ImageView>(AppBundle::image("st_arrow"));
  arrow->setContentMode(ui::ContentMode::Center);
  root->addSubview(arrow);
  imgViewArrow = arrow;
  auto line = std::make_shared<ui::View>();
  line->setBackgroundColor(ui::Color(1, 1, 1, 0.08));
  root->addSubview(line);
  viewSeparator = line;
}

void SettingsRowCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  const double inset = SettingsViewController::getLeftInset();
  // One standard row height is used instead of the cell's own, because the theme cell can be two
  // rows high and its icon and text belong on the first. Only the separator follows the real
  // bottom edge.
  const double rowHeight = SettingsViewController::getCellHeight();
  if (auto v = imgView.lock()) v->setFrame(core::Rect::make(inset, (rowHeight - 26) / 2, 26, 26));
  // In a cell 375 wide with inset 20, the text starts at 62 and is 269 wide, so it ends at 331, 12
  // points before the arrow at 343.
  if (auto v = lblText.lock()) v->setFrame(core::Rect::make(inset + 42, 0, b.width() - inset * 2 - 42 - 24, rowHeight));
  if (auto v = imgViewArrow.lock()) v->setFrame(core::Rect::make(b.width() - inset - 12, (rowHeight - 20) / 2, 12, 20));
  if (auto v = viewSeparator.lock())
    v->setFrame(core::Rect::make(inset + 42, b.height() - 1, b.width() - inset * 2 - 42, 1));
}

// The base constructor has already built the icon, text, arrow and separator; the tiles are added
// on top of them.
ThemeSupportCell::ThemeSupportCell(bool pad) : pad_(pad) {
  auto d = makeTile("Default", 0, this), k = makeTile("Dark", 1, this), l = makeTile("Light", 2, this);
  for (auto& t : {d, k, l}) contentView()->addSubview(t);
  ttDefault = d;
  ttDark = k;
  ttLight = l;
}

void ThemeSupportCell::layoutSubviews() {
  SettingsRowCell::layoutSubviews();
  const core::Rect b = contentView()->bounds();
  const double inset = SettingsViewController::getLeftInset();
  const double top = pad_ ? 0 : SettingsViewController::getCellHeight();
  const double tileY = top + 6, tileH = SettingsViewController::getCellHeight() - 12;
  // Tiles beside the text on a pad, on a second line elsewhere.
  double x = pad_ ? b.width() / 2 : inset;
  // The 16 is the two gaps of 8 between three tiles. In a cell 375 wide off the pad this gives
  // (335 - 16) / 3, about 106 each; on a pad 768 wide it gives (384 - 40 - 16) / 3, about 109.
  double width = ((pad_ ? b.width() / 2 - inset : b.width() - 2 * inset) - 16) / 3;
  for (auto& weak : {ttDefault, ttDark, ttLight}) {
    if (auto t = weak.lock()) {
      t->setFrame(core::Rect::make(x, tileY, width, tileH));
      t->selectionView->setFrame(t->bounds());
      t->ttBtn->setFrame(t->bounds());
    }
    x += width + 8;
  }
}

// Brings the tiles in line with the stored theme. All marks are cleared first, since a reused cell
// may still show an earlier choice, and a stored value other than dark or light selects the
// Default tile.
void ThemeSupportCell::updateSelectedThemeView() {
  for (auto& weak : {ttDefault, ttDark, ttLight})
    if (auto t = weak.lock()) t->markToolAsSelected(false);
  switch (SNVLThemeManager::getSelectedThemeType()) {
    case SNVLThemeTypeDark:
      ttSelected = ttDark.lock();
      break;
    case SNVLThemeTypeLight:
      ttSelected = ttLight.lock();
      break;
    default:
      ttSelected = ttDefault.lock();
      break;
  }
  if (ttSelected) ttSelected->markToolAsSelected(true);
}

void ThemeSupportCell::btnThemeTypePressed(ui::Button& sender) {
  if (ttSelected) ttSelected->markToolAsSelected(false);
  // The pressed tile is found by comparing the button's parent with the three outlets. If none
  // matches, no tile is marked and the type stays at the system value.
  auto* tile = sender.superview();
  ttSelected.reset();
  for (auto& weak : {ttDefault, ttDark, ttLight})
    if (auto t = weak.lock(); t && t.get() == tile) ttSelected = t;
  if (ttSelected) ttSelected->markToolAsSelected(true);
  // The Default tile has no test of its own below: it is the system type that remains when neither
  // Dark nor Light matches.
  int type = SNVLThemeTypeSystem;
  if (ttSelected && ttSelected == ttDark.lock()) type = SNVLThemeTypeDark;
  if (ttSelected && ttSelected == ttLight.lock()) type = SNVLThemeTypeLight;
  // Stored before the notification goes out, so that an observer that reads the theme manager
  // already gets the new type.
  SNVLThemeManager::setSelectedThemeType(type);
  core::NotificationCenter::defaultCenter().post(kThemeChangeNotification);
}

// Lays three buttons edge to edge at x = 100, 170 and 240. Each handler captures its position from
// 0 and calls pressed() at tap time, when the object is complete and the subclass's version runs.
ThreeButtonCell::ThreeButtonCell() {
  std::weak_ptr<ui::Button>* outlets[] = {&btn1, &btn2, &btn3};
  for (int i = 0; i < 3; ++i) {
    auto b = std::make_shared<ui::Button>();
    b->setFrame(core::Rect::make(100 + i * 70, 8, 70, 28));
    b->addTarget(this, "btn:", ui::ControlEventTouchUpInside,
                 [this, i](ui::Control& c, const ui::Event*) { pressed(i, static_cast<ui::Button&>(c)); });
    contentView()->addSubview(b);
    *outlets[i] = b;
  }
  auto line = std::make_shared<ui::View>();
  contentView()->addSubview(line);
  viewSeparator = line;
}

OrientationTableViewCell::OrientationTableViewCell() {
  // Ends at x = 100, where the first button begins.
  auto l = std::make_shared<ui::Label>(core::Rect::make(10, 8, 90, 28));
  contentView()->addSubview(l);
  lblOrientaion = l;
}

void OrientationTableViewCell::pressed(int number, ui::Button& sender) {
  // The delegate gets the button's position and its tag; the constructors here set no tag.
  if (auto d = delegate.lock()) d->selectedBtnNo(number, sender.tag());
}

ExportTableViewCell::ExportTableViewCell() {
  auto l = std::make_shared<ui::Label>(core::Rect::make(10, 8, 90, 28));
  contentView()->addSubview(l);
  lblExport = l;
  // The three read as one segmented control (the layer rounds all four corners of the ends).
  if (auto b = btn1.lock()) b->setCornerRadius(2);
  if (auto b = btn3.lock()) b->setCornerRadius(2);
}

void ExportTableViewCell::pressed(int number, ui::Button& sender) {
  core::log("{}", sender.tag());
  if (auto d = delegate.lock()) d->selectedButtonNO(number, sender.tag());
}

// ---- Screen ----

double SettingsViewController::getLargeTitleHeight() { return isPad() ? 60 : 50; }
double SettingsViewController::getHeaderHeight() { return isPad() ? 40 : 30; }
double SettingsViewController::getFooterHeight() { return isPad() ? 40 : 30; }
double SettingsViewController::getCellHeight() { return isPad() ? 60 : 50; }
double SettingsViewController::getLeftInset() { return isPad() ? 40 : 20; }

// The storyboard scene: a top bar with the small title and the close button over the table.
void SettingsViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(named("Color_Background", kPageColor));
  auto table = std::make_shared<ui::TableView>(root->bounds());
  table->setBackgroundColor(ui::Color::clearColor());
  root->addSubview(table);
  auto bar = std::make_shared<ui::Label>();
  bar->setText("Settings");
  bar->setFont(ui::Font::boldSystemFont(17));
  bar->setTextColor(named("Color_Text_Title", kRowText));
  bar->setTextAlignment(ui::TextAlignment::Center);
  root->addSubview(bar);
  auto close = std::make_shared<ui::Button>();
  close->setImage(AppBundle::image("st_close"), ui::ControlStateNormal);
  close->addTarget(this, "btnClosePressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control&, const ui::Event*) { btnClosePressed(); });
  root->addSubview(close);
  // The outlets are weak, so root must be handed to setView before this method returns, or the
  // whole tree would be freed with the local pointers.
  settingsTableView = table;
  lblTopBarTitle = bar;
  btnClose = close;
  setView(root);
}

// Runs after each layout because the safe area and the size can change. With a top inset of 47 in
// a view 812 high, the bar covers 47 to 91 and the table gets the remaining 721.
void SettingsViewController::viewDidLayoutSubviews() {
  const core::Rect b = view()->bounds();
  const double top = view()->safeAreaInsets().top;
  const double barHeight = 44;
  if (auto bar = lblTopBarTitle.lock()) bar->setFrame(core::Rect::make(60, top, b.width() - 120, barHeight));
  if (auto close = btnClose.lock()) close->setFrame(core::Rect::make(b.width() - getLeftInset() - 40, top + 2, 40, 40));
  if (auto table = settingsTableView.lock())
    table->setFrame(core::Rect::make(0, top + barHeight, b.width(), b.height() - top - barHeight));
}

void SettingsViewController::viewDidLoad() {
  ThemeSupportedViewController::viewDidLoad();
  auto table = settingsTableView.lock();
  if (table) {
    // shared_from_this() needs an owning shared_ptr, so the table is connected here and not in a
    // constructor.
    auto self = std::static_pointer_cast<SettingsViewController>(shared_from_this());
    table->delegate = self;
    table->dataSource = self;
    // Both identifiers must be registered before the first cell is requested.
    // cellForRowAtIndexPath casts the dequeued cells statically and relies on these factories for
    // their types.
    table->registerClass([] { return std::make_shared<SettingsRowCell>(); }, SettingsRowCell::kIdentifier);
    bool pad = isPad();
    table->registerClass([pad] { return std::make_shared<ThemeSupportCell>(pad); }, ThemeSupportCell::kIdentifier);
  }
  // The large title in the header of section 0 is in view at first, so the small one starts
  // hidden.
  if (auto bar = lblTopBarTitle.lock()) bar->setHidden(true);
}

void SettingsViewController::viewWillAppear(bool) { updateTopBarTitle(); }

void SettingsViewController::reloadTable() {
  if (auto table = settingsTableView.lock()) table->reloadData();
}

void SettingsViewController::updateTopBarTitle() {
  auto table = settingsTableView.lock();
  auto bar = lblTopBarTitle.lock();
  // The small title takes over once the large one has almost scrolled away: past an offset of 38
  // points, or 48 on a pad.
  if (table && bar) bar->setHidden(!(table->contentOffset().y > getLargeTitleHeight() - 12));
}

// Stretches a slight overflow to a full 20 points of scrolling: content 610 high in a frame of 600
// becomes 620. Content that fits, or that overflows by 20 or more, is left alone.
void SettingsViewController::adjustContentSizeFrom(ui::TableView& table) {
  double d = table.contentSize().height - table.frame().height();
  if (d > 0 && d < 20) {
    core::log("Setting ContentSize {:f} {:f}", table.contentSize().width, table.contentSize().height);
    table.setContentSize({table.contentSize().width, table.frame().height() + 20});
    core::log("Setting ContentSize => {:f} {:f}", table.contentSize().width, table.contentSize().height);
  }
}

int SettingsViewController::numberOfRowsInSection(ui::TableView&, int section) {
  // The row count happens to equal the section number: none for the title, one theme row, two
  // support rows and three general rows. Other sections are empty.
  return section >= 0 && section <= 3 ? section : 0;
}

std::shared_ptr<ui::TableViewCell> SettingsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
  adjustContentSizeFrom(table);
  if (ip.section == 1) {
    auto cell = std::static_pointer_cast<ThemeSupportCell>(
        table.dequeueReusableCellWithIdentifier(ThemeSupportCell::kIdentifier));
    if (auto l = cell->lblText.lock()) l->setText("Appearance");
    if (auto s = cell->viewSeparator.lock()) s->setHidden(true);
    if (auto i = cell->imgView.lock()) i->setImage(AppBundle::image("st_dark-mode"));
    if (auto a = cell->imgViewArrow.lock()) a->setHidden(true);
    tSupportCell = cell;
    // The marks are read from the stored theme each time the row is supplied, so reloading the
    // table also refreshes them.
    cell->updateSelectedThemeView();
    return cell;
  }
  auto cell =
      std::static_pointer_cast<SettingsRowCell>(table.dequeueReusableCellWithIdentifier(SettingsRowCell::kIdentifier));
  if (auto l = cell->lblText.lock()) l->setTextAlignment(ui::TextAlignment::Left);
  // The else branch means section 3: section 0 has no rows and section 1 has returned above.
  if (ip.section == 2)
    adjustSupportSectionCell(*cell, ip.row());
  else
    adjustGeneralSectionCell(*cell, ip.row());
  if (auto a = cell->imgViewArrow.lock()) a->setHidden(false);
  return cell;
}

void SettingsViewController::adjustSupportSectionCell(SettingsRowCell& cell, int index) {
  // An index outside the array leaves the cell as it was dequeued, including any text from an
  // earlier use.
  if (index < 0 || index >= int(std::size(kSupportRows))) return;
  if (auto l = cell.lblText.lock()) l->setText(kSupportRows[index].text);
  if (auto i = cell.imgView.lock()) i->setImage(AppBundle::image(kSupportRows[index].icon));
  if (auto s = cell.viewSeparator.lock()) s->setHidden(false);
}

void SettingsViewController::adjustGeneralSectionCell(SettingsRowCell& cell, int index) {
  if (index < 0 || index >= int(std::size(kGeneralRows))) return;
  if (auto l = cell.lblText.lock()) l->setText(kGeneralRows[index].text);
  if (auto i = cell.imgView.lock()) i->setImage(AppBundle::image(kGeneralRows[index].icon));
  if (auto s = cell.viewSeparator.lock()) s->setHidden(true);
}

// With theme support off, the row stays in the table at height 0 instead of being removed, so the
// section numbers used elsewhere do not shift. Off the pad it takes two row heights, 100 points,
// as the tiles go on a second line.
std::optional<double> SettingsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
  if (ip.section != 1) return getCellHeight();
  if (!SNVLThemeManager::isThemeSupportEnabled()) return 0.0;
  return isPad() ? getCellHeight() : 2 * getCellHeight();
}

std::optional<double> SettingsViewController::heightForHeaderInSection(ui::TableView&, int section) {
  // Section 0 exists for the large title alone: 50 + 30 = 80 points, or 100 on a pad.
  return section == 0 ? getLargeTitleHeight() + getHeaderHeight() : getHeaderHeight();
}

std::optional<double> SettingsViewController::heightForFooterInSection(ui::TableView&, int section) {
  // The footer closes up together with the hidden theme row; the section's header keeps its
  // height.
  if (section == 1 && !SNVLThemeManager::isThemeSupportEnabled()) return 0.0;
  return getFooterHeight();
}

std::shared_ptr<ui::View> SettingsViewController::viewForHeaderInSection(ui::TableView&, int section) {
  const double width = view()->bounds().width();
  const double inset = getLeftInset();
  auto header = std::make_shared<ui::View>(core::Rect::make(0, 0, width, getHeaderHeight()));
  header->setBackgroundColor(ui::Color::clearColor());
  auto label = std::make_shared<ui::Label>();
  label->setBackgroundColor(ui::Color::clearColor());
  if (section == 0) {
    label->setFrame(core::Rect::make(inset, 0, width - 2 * inset, getLargeTitleHeight()));
    label->setText("Settings");
    label->setFont(ui::Font::boldSystemFont(isPad() ? 34 : 24));
    label->setTextColor(named("Color_Text_Title", kRowText));
  } else {
    label->setFrame(core::Rect::make(inset, 0, width - 2 * inset, getHeaderHeight()));
    // Sections 1 and 3 get an empty label, so their headers serve as plain spacing.
    label->setText(section == 2 ? "SUPPORT" : "");
    label->setFont(ui::Font::boldSystemFont(isPad() ? 14 : 11));
    label->setTextColor(named("Color_ST_Header", ui::Color::grayColor()));
  }
  header->addSubview(label);
  return header;
}

std::shared_ptr<ui::View> SettingsViewController::viewForFooterInSection(ui::TableView&, int section) {
  // Other sections have no footer view, but the height given above still separates them.
  if (section != 3) return nullptr;
  const double width = view()->bounds().width();
  const double inset = getLeftInset();
  auto footer = std::make_shared<ui::View>(core::Rect::make(0, 0, width, getFooterHeight()));
  footer->setBackgroundColor(ui::Color::clearColor());
  auto label = std::make_shared<ui::Label>(core::Rect::make(inset, 0, width - 2 * inset, getFooterHeight()));
  label->setBackgroundColor(ui::Color::clearColor());
  label->setFont(ui::Font::boldSystemFont(10));
  label->setTextColor(named("Color_ST_Header", ui::Color::grayColor()));
  label->setNumberOfLines(0);
  label->setText(core::Settings::shared().string(shell_setting::kSettingsFooter));
  footer->addSubview(label);
  return footer;
}

// The numbers must follow the order of kSupportRows and kGeneralRows. A tap on the theme row is
// only deselected, because its tiles have buttons of their own.
void SettingsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
  table.deselectRowAtIndexPath(ip, true);
  if (ip.section == 2 && ip.row() == 0) contactUs();
  if (ip.section == 2 && ip.row() == 1) openUrl(webPage("drmmusic.html"));
  if (ip.section == 3 && ip.row() == 0) presentTutorial();
  if (ip.section == 3 && ip.row() == 1) presentTermsOfUse();
  if (ip.section == 3 && ip.row() == 2) presentPrivacy();
}

// ---- Actions ----

std::string SettingsViewController::getImageDeviceSpecification() {
  return MenuSupport::deviceSpecificationJPEG(*view());
}

wickbase::ContactUsContent SettingsViewController::createContent() { return MenuSupport::createContent(*view()); }

void SettingsViewController::contactUs() { MenuSupport::contactUs(*this, *view(), email); }

void SettingsViewController::showAlertForShareOption(const std::string& message, bool withCancelOption) {
  MenuSupport::showAlertForShareOption(*this, message, withCancelOption);
}

// Joins with one slash whether or not the site setting ends in one. With an empty setting the bare
// page name is returned.
std::string SettingsViewController::webPage(const std::string& page) {
  std::string site = core::Settings::shared().string(shell_setting::kWebSiteURL);
  if (!site.empty() && site.back() != '/') site += '/';
  return site + page;
}

void SettingsViewController::openUrl(const std::string& address) {
  // An address that the system cannot open is only logged; the user sees no message.
  if (ui::Application::shared().canOpenURL(address))
    ui::Application::shared().openURL(address);
  else
    core::log("Web page not opened: {}", address);
}

void SettingsViewController::presentTutorial() {
  auto tutorial = TutorialViewController::fromMainStoryboard("Button");
  // If the scene cannot be made, the tap has no effect.
  if (!tutorial) return;
  tutorial->modalPresentationStyle = ui::ModalPresentationStyle::FullScreen;
  presentViewController(tutorial, true);
}

void SettingsViewController::presentFAQ() {
  auto list = AppStoryboard::storyboard("FAQViewController")->viewControllerByStoryboardID("FAQViewController");
  if (!list) return;
  // This style keeps the settings screen visible behind the list where the list is transparent.
  list->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  presentViewController(list, true);
}

void SettingsViewController::btnClosePressed() {
  // The screen does not dismiss itself. Whoever shows it must set the delegate and close it from
  // closeSettings(); with no live delegate the button does nothing.
  if (auto d = delegate.lock()) d->closeSettings();
}

// Call this before the scene is looked up by name; each lookup that runs the factory gets a new
// controller.
void registerSettingsScene() {
  ui::Storyboard::registerViewController(SettingsViewController::kStoryboard, SettingsViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<SettingsViewController>(); });
}

}  // namespace sonvelle
