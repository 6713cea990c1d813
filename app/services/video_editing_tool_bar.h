#pragma once

#include "app/services/mr_tool_bar.h"

namespace sonvelle {

// The video-editing tool bar: its own files, tools in order, borders, no pop animation.
class VideoEditingToolBar : public MRToolBar {
public:
  using MRToolBar::MRToolBar;
  std::string getSettingInfoJsonFilename() const override { return "VideoEditingToolBarSettingInfo"; }
  std::string getAllToolsInfoJsonFilename() const override { return "VideoEditingToolBarAllToolsInfo"; }
  bool shouldSortToolsByOrder() const override { return true; }
  bool shouldSetUpperBorderline() const override { return true; }
  bool shouldSetLowerBorderline() const override { return true; }
  ui::Color getBorderColor() const override { return ui::Color::white(1.0, 0.1); }
  void setAditionalThings() override {
    MRToolBar::setAditionalThings();
    setClipsToBounds(true);
  }
  void animateToolBarForTool(MRToolItem& /*item*/) override {}
};

}  // namespace sonvelle
