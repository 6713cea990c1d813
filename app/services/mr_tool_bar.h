#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/mr_tool_bar_setting_info.h"
#include "app/services/mr_tool_info.h"
#include "app/services/mr_tool_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/visual_effect_view.h"

namespace sonvelle {

class MRToolBarDelegate {
public:
  virtual ~MRToolBarDelegate() = default;
  virtual void toolPressed(MRToolItem& /*item*/) {}
};

// A horizontal bar of image tools whose layout numbers and tool list come from two JSON
// resources. Make it with make<Bar>(frame): the hooks below are asked while it is built.
class MRToolBar : public ui::View, public MRToolItemDelegate {
public:
  explicit MRToolBar(const core::Rect& frame);

  template <class Bar = MRToolBar>
  static std::shared_ptr<Bar> make(const core::Rect& frame) {
    auto bar = std::make_shared<Bar>(frame);
    bar->initialization();
    return bar;
  }

  std::shared_ptr<ui::ScrollView> scViewToolContainer;
  std::shared_ptr<ui::VisualEffectView> viewBlur;
  std::shared_ptr<ui::View> topBorderline;
  std::shared_ptr<ui::View> bottomBorderline;
  std::weak_ptr<MRToolBarDelegate> customDelegate;

  // Hooks a variant overrides.
  virtual std::string getSettingInfoJsonFilename() const { return "MRToolBarSettingInfo"; }
  virtual std::string getAllToolsInfoJsonFilename() const { return "MRToolBarAllToolInfo"; }
  virtual bool shouldSortToolsByOrder() const { return false; }
  virtual bool shouldSetUpperBorderline() const { return false; }
  virtual bool shouldSetLowerBorderline() const { return false; }
  virtual ui::Color getBorderColor() const { return ui::Color::white(0.0, 0.1); }
  virtual void setAditionalThings() {}
  virtual void animateToolBarForTool(MRToolItem& item);
  virtual void modifyItem(MRToolItem& /*item*/, const MRToolInfo& /*info*/) {}

  void initialization();
  void toolItemPressed(MRToolItem& item) override;
  void deselectAllTools();
  // Deselects every tool and sends touch-up-inside to each tool of that title.
  void selectToolOfTitle(const std::string& title);
  // The first tool of that title; every tool checked on the way is deselected.
  std::shared_ptr<MRToolItem> getToolOfTitle(const std::string& title);
  void activeTool(bool active, const std::string& title);
  void deactiveToolOfTitle(const std::string& /*title*/) {}
  void fitToolBarItems();
  void enableScrollingBounch(bool bounce);
  static std::vector<std::shared_ptr<MRToolInfo>>& getSortedArray(std::vector<std::shared_ptr<MRToolInfo>>& tools);

  std::vector<std::shared_ptr<MRToolItem>> items() const;

private:
  void addBackground();
  void addToolContainer();
  void addTools();
  MRToolBarSettingInfo getUpdateValue(MRToolBarSettingInfo info) const;
  void adjustBorders();
  std::shared_ptr<ui::View> border(std::shared_ptr<ui::View>& slot, const core::Rect& frame);
};

}  // namespace sonvelle
