/*
 * Declares a table-driven settings page and the cells that fill it. The controller is its own
 * table's data source and delegate, so section counts, heights, header and footer views and cells
 * come from its methods, and a tapped row comes back through didSelectRowAtIndexPath. Scrolling
 * feeds the top bar title, and button choices made in the three-button cells end in a table
 * reload. Widgets are reached through weak pointers, while the mail object, the appearance cell
 * and the selected tile are held strongly.
 */
#pragma once

#include <memory>
#include <string>

#include "app/services/theme_type_view.h"
#include "app/shell/settings_screen.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "wickbase/email_share.h"

namespace sonvelle {

// The row of the support and general sections: text, icon, arrow and a line under it.
class SettingsRowCell : public ui::TableViewCell {
public:
  static constexpr const char* kIdentifier = "SettingsRowCell";
  SettingsRowCell();
  void layoutSubviews() override;
  // These handles don't keep the widgets alive, so lock them at each use and allow for null once a
  // widget has gone.
  std::weak_ptr<ui::Label> lblText;
  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::ImageView> imgViewArrow;
  std::weak_ptr<ui::View> viewSeparator;
};

// The appearance row: three tiles for the default, dark and light appearance.
class ThemeSupportCell : public SettingsRowCell {
public:
  // Hides the base class's constant of the same name. Which identifier is used depends on the
  // class it is read through, not on the object's runtime type.
  static constexpr const char* kIdentifier = "ThemeSupportCell";
  explicit ThemeSupportCell(bool pad);
  void layoutSubviews() override;
  void updateSelectedThemeView();
  void btnThemeTypePressed(ui::Button& sender);

  std::weak_ptr<ThemeTypeView> ttDefault;
  std::weak_ptr<ThemeTypeView> ttDark;
  std::weak_ptr<ThemeTypeView> ttLight;
  // A strong reference to one of the three tiles above. In a fresh home it is the same object as
  // ttDefault, and a press on another tile moves the choice.
  std::shared_ptr<ThemeTypeView> ttSelected;

private:
  bool pad_;
};

// Three-button cells that nothing shows yet.
class OrientationDelegate {
public:
  virtual ~OrientationDelegate() = default;
  virtual void selectedBtnNo(int button, int row) = 0;
};
class ExportDelegate {
public:
  virtual ~ExportDelegate() = default;
  // The name differs from selectedBtnNo, so a class that inherits both interfaces overrides each
  // one separately.
  virtual void selectedButtonNO(int button, int row) = 0;
};
class ThreeButtonCell : public ui::TableViewCell {
public:
  ThreeButtonCell();
  std::weak_ptr<ui::Button> btn1, btn2, btn3;
  std::weak_ptr<ui::View> viewSeparator;

protected:
  // Left to the subclasses because their delegates have different types and differently named
  // methods. The number tells which of the three buttons was pressed.
  virtual void pressed(int number, ui::Button& sender) = 0;
};
class OrientationTableViewCell : public ThreeButtonCell {
public:
  OrientationTableViewCell();
  std::weak_ptr<ui::Label> lblOrientaion;
  std::weak_ptr<OrientationDelegate> delegate;

protected:
  void pressed(int number, ui::Button& sender) override;
};
class ExportTableViewCell : public ThreeButtonCell {
public:
  ExportTableViewCell();  // the first and last buttons round their outer corners
  std::weak_ptr<ui::Label> lblExport;
  std::weak_ptr<ExportDelegate> delegate;

protected:
  void pressed(int number, ui::Button& sender) override;
};

// The settings page that home slides in: appearance, support and general rows.
class SettingsViewController : public ThemeSupportedViewController,
                               public SettingsScreen,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public OrientationDelegate,
                               public ExportDelegate {
public:
  static constexpr const char* kStoryboard = "Settings";
  static constexpr const char* kIdentifier = "SettingsViewController";

  std::weak_ptr<ui::TableView> settingsTableView;
  std::weak_ptr<ui::Label> lblTopBarTitle;
  std::weak_ptr<ui::Button> btnClose;
  std::weak_ptr<SettingDelegate> delegate;
  std::shared_ptr<wickbase::EmailShare> email;
  // Strong, so the cell stays valid even when the table lets go of it.
  std::shared_ptr<ThemeSupportCell> tSupportCell;

  // Sizes of the page (pad / other).
  static double getLargeTitleHeight();
  static double getHeaderHeight();
  static double getFooterHeight();
  static double getCellHeight();
  static double getLeftInset();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // SettingsScreen
  void setSettingDelegate(std::weak_ptr<SettingDelegate> d) override { delegate = std::move(d); }
  void reloadTable() override;

  // Table
  int numberOfSectionsInTableView(ui::TableView&) override { return 4; }
  // Section 0 has no rows and serves only to carry the large title band as its header. Support
  // rows are in section 2 and general rows in section 3.
  int numberOfRowsInSection(ui::TableView&, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
  // A row can be present and still have height 0: with theme support off, the appearance row in
  // section 1 collapses this way instead of leaving the count.
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView&, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
  // May return null, as it does for section 2, so callers must not assume a view.
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
  void scrollViewDidScroll(ui::ScrollView&) override { updateTopBarTitle(); }

  // Runs on each scroll callback, so it has to be cheap and give the same result when repeated at
  // one offset.
  void updateTopBarTitle();
  // A table whose content is taller than its frame by less than 20 gets frame + 20.
  static void adjustContentSizeFrom(ui::TableView& table);

  void contactUs();
  wickbase::ContactUsContent createContent();
  std::string getImageDeviceSpecification();  // the JPEG bytes ("" when none)
  void presentTutorial();
  void presentFAQ();
  void presentAllApps() {}
  void presentTermsOfUse() { openUrl(webPage("terms.html")); }
  void presentPrivacy() { openUrl(webPage("privacy.html")); }
  // The in-app browser's stand-in: the system browser.
  void openUrl(const std::string& address);
  // Puts the page name after the configured web_site_url. A base without a trailing slash gets
  // exactly one slash before "terms.html".
  static std::string webPage(const std::string& page);
  void btnClosePressed();
  void showAlertForShareOption(const std::string& message, bool withCancelOption);

  // Both answers ignore the button and row they are given and simply rebuild the table.
  void selectedButtonNO(int, int) override { reloadTable(); }
  void selectedBtnNo(int, int) override { reloadTable(); }

private:
  void adjustSupportSectionCell(SettingsRowCell& cell, int index);
  void adjustGeneralSectionCell(SettingsRowCell& cell, int index);
};

// Has to run before the scene is looked up, and before registerShellScenes decides whether a
// placeholder settings page is needed.
void registerSettingsScene();

}  // namespace sonvelle
