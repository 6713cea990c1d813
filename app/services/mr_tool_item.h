#pragma once

#include <memory>

#include "app/services/mr_tool_info.h"
#include "platform/ui/control.h"
#include "platform/ui/button.h"

namespace sonvelle {

class MRToolItem;

class MRToolItemDelegate {
public:
  virtual ~MRToolItemDelegate() = default;
  virtual void toolItemPressed(MRToolItem& /*item*/) {}
};

// An image button made from a tool record; its images fill the button.
class MRToolItem : public ui::Button {
public:
  MRToolItem(const core::Rect& frame, std::shared_ptr<MRToolInfo> info);

  std::shared_ptr<MRToolInfo> infoTool;
  std::weak_ptr<MRToolItemDelegate> customDelegate;

  void btnToolItemPressed(MRToolItem& sender);
  void layoutSubviews() override;

private:
  void initialization();
};

}  // namespace sonvelle
